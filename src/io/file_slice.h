#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "io/file_error.h"
#include "io/random_access_file.h"

namespace morvane {

// `size` bytes of another file from `offset`, as a file of their own: many
// short files kept back to back in one, without a descriptor each. Writes
// land in the other file, inside the slice's bounds only, as in a file that
// never grows. The file it views must outlive it.
class FileSlice : public RandomAccessFile {
 public:
  FileSlice(RandomAccessFile& file, std::int64_t offset, std::int64_t size)
      : file_(file), offset_(offset), size_(size) {}

  const std::string& Path() const override { return file_.Path(); }
  std::int64_t Size() const override { return size_; }

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    if (offset < 0 || offset >= size_) return 0;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(out.size()), size_ - offset));
    return file_.ReadAt(offset_ + offset, out.first(wanted));
  }

  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    if (offset < 0 || static_cast<std::int64_t>(data.size()) > size_ - offset) {
      throw FileError(FileError::Kind::kWrite, file_.Path(),
                      "A write would reach past the end of a part of it");
    }
    file_.WriteAt(offset_ + offset, data);
  }

  std::int64_t CopyIn(RandomAccessFile& source, std::int64_t source_offset, std::int64_t offset,
                      std::int64_t size) override {
    if (offset < 0 || size > size_ - offset) return 0;  // the write that follows refuses it
    return file_.CopyIn(source, source_offset, offset_ + offset, size);
  }

 private:
  RandomAccessFile& file_;
  std::int64_t offset_, size_;
};

}  // namespace morvane
