#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace morvane {

// The size of the blocks that files are read, written and copied in: large
// enough that system calls cost little beside the bytes, small enough to
// stay in the cache.
inline constexpr std::size_t kBlockSize = 64 * 1024;

// Bytes to read a file into, left unset when made or grown: setting them
// first would touch every page of a large block from user space before the
// read fills it anyway.
class ByteBlock {
 public:
  explicit ByteBlock(std::size_t size)
      : bytes_(std::make_unique_for_overwrite<std::byte[]>(size)), size_(size) {}

  std::byte* data() { return bytes_.get(); }
  const std::byte* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::byte> span() { return {bytes_.get(), size_}; }

  // At least `size` bytes; what it held is lost when it grows.
  void Reserve(std::size_t size) {
    if (size <= size_) return;
    bytes_ = std::make_unique_for_overwrite<std::byte[]>(size);
    size_ = size;
  }

 private:
  std::unique_ptr<std::byte[]> bytes_;
  std::size_t size_;
};

}  // namespace morvane
