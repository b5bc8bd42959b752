#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "io/file_error.h"
#include "io/random_access_file.h"

namespace morvane {

// `size` bytes of another file from `offset`, read as a file of their own:
// many short files kept back to back in one, without a descriptor each.
// Read only; the file it views must outlive it.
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

  void WriteAt(std::int64_t, std::span<const std::byte>) override {
    throw FileError(FileError::Kind::kWrite, file_.Path(), "a slice of it is read only");
  }

 private:
  RandomAccessFile& file_;
  std::int64_t offset_, size_;
};

}  // namespace morvane
