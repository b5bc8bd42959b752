#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/file_slice.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"

namespace morvane {

// Many entries of an archive back to back in a few scratch files, each a
// file of its own (FileSlice) that is written inside its bounds only: an
// archive of thousands of maps is taken apart with a few descriptors. A
// scratch file holds entries until the next would take it past `file_size`,
// so that no file grows larger than the largest entry would in a file of its
// own, where a limit on each file's size stands; then another is begun, up
// to kMaxFiles, the last of which takes the rest. With the rebuilt entries
// that keep files of their own (eight), an archive's walk then holds no more
// descriptors than it did with a scratch file for each entry.
class EntrySpool {
 public:
  static constexpr std::size_t kMaxFiles = 8;

  // The scratch files come from `store`, the first at the first Add.
  EntrySpool(FileStore& store, std::int64_t file_size) : store_(store), file_size_(file_size) {}

  // Room for `size` bytes at the end, as a file of its own.
  RandomAccessFile& Add(std::int64_t size);
  // A copy of all of `data` at the end, with `check_stop` asked between
  // blocks.
  RandomAccessFile& AddCopy(RandomAccessFile& data, const std::function<void()>& check_stop);

 private:
  FileStore& store_;
  std::int64_t file_size_;
  std::vector<std::unique_ptr<RandomAccessFile>> files_;
  std::int64_t size_ = 0;                           // of the last file
  std::vector<std::unique_ptr<FileSlice>> slices_;  // views of files_: declared after them
};

// A replacement that is only a scratch file: an entry's rebuilt WAD, which
// goes back into the archive rather than taking a name.
class ScratchReplacement : public ReplacementFile {
 public:
  explicit ScratchReplacement(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {}
  const std::string& Path() const override { return file_->Path(); }
  std::int64_t Size() const override { return file_->Size(); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    return file_->ReadAt(offset, out);
  }
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    file_->WriteAt(offset, data);
  }
  void Flush() override {}
  void Commit(std::unique_ptr<RandomAccessFile>&) override {}

 private:
  std::unique_ptr<RandomAccessFile> file_;
};

// Where the walk of an archive's entry puts a rebuilt WAD: a scratch file of
// the store the run was given.
class EntryStore : public FileStore {
 public:
  explicit EntryStore(FileStore& outer) : outer_(outer) {}
  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    return std::make_unique<ScratchReplacement>(outer_.CreateScratch());
  }
  std::unique_ptr<RandomAccessFile> CreateScratch() override { return outer_.CreateScratch(); }

 private:
  FileStore& outer_;
};

}  // namespace morvane
