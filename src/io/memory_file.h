#pragma once

#include <memory>
#include <vector>

#include "io/random_access_file.h"
#include "io/replacement_file.h"

namespace morvane {

// A file held in memory: for tests, the fuzzer and anything else that has
// the bytes at hand. A fixed file never grows, as a file opened for an
// in-place rewrite must not; a growing one takes writes past its end.
class MemoryFile : public RandomAccessFile {
 public:
  enum class Growth { kFixed, kGrows };

  explicit MemoryFile(std::vector<std::byte> bytes, std::string path = "memory.wad",
                      Growth growth = Growth::kFixed)
      : bytes_(std::move(bytes)), path_(std::move(path)), growth_(growth) {}

  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override;
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override;

  const std::vector<std::byte>& bytes() const { return bytes_; }
  // Cuts the file short, or grows it with zeros, as another program might.
  void Resize(std::size_t size) { bytes_.resize(size); }

 private:
  std::vector<std::byte> bytes_;
  std::string path_;
  Growth growth_;
};

// Replacements and scratch files in memory. A committed replacement's bytes
// land in `committed`, as a rename would put them under the target's name.
class MemoryFileStore : public FileStore {
 public:
  explicit MemoryFileStore(std::string target = "memory.wad") : target_(std::move(target)) {}

  std::unique_ptr<ReplacementFile> CreateReplacement() override;
  std::unique_ptr<RandomAccessFile> CreateScratch() override;

  // The bytes of the last committed replacement, if any was committed.
  const std::unique_ptr<std::vector<std::byte>>& committed() const { return committed_; }
  int replacements_created() const { return replacements_created_; }
  int live_files() const { return live_files_; }  // made and not yet destroyed

 private:
  class Replacement;
  class Scratch;
  std::string target_;
  std::unique_ptr<std::vector<std::byte>> committed_;
  int replacements_created_ = 0;
  int live_files_ = 0;
};

}  // namespace morvane
