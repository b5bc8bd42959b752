#pragma once

#include <vector>

#include "wad/random_access_file.h"

namespace morvane {

// A file held in memory: for tests, the fuzzer and anything else that has
// the bytes at hand. It never grows.
class MemoryFile : public RandomAccessFile {
 public:
  explicit MemoryFile(std::vector<std::byte> bytes, std::string path = "memory.wad")
      : bytes_(std::move(bytes)), path_(std::move(path)) {}

  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override;
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override;

  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  std::string path_;
};

}  // namespace morvane
