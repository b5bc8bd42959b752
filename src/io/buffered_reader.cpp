#include "io/buffered_reader.h"

#include <algorithm>
#include <cstring>

#include "io/little_endian.h"

namespace morvane {

void BufferedReader::Read(std::span<std::byte> out) {
  while (!out.empty()) {
    const std::int64_t in_block = position_ - block_start_;
    if (block_length_ == 0 || in_block < 0 ||
        in_block >= static_cast<std::int64_t>(block_length_)) {
      Fill();
      continue;
    }
    const std::size_t count =
        std::min(out.size(), block_length_ - static_cast<std::size_t>(in_block));
    std::memcpy(out.data(), block_.data() + in_block, count);
    out = out.subspan(count);
    position_ += static_cast<std::int64_t>(count);
  }
}

std::int32_t BufferedReader::ReadInt32() {
  Le32 value;
  Read(std::as_writable_bytes(std::span(value.bytes)));
  return value.get();
}

void BufferedReader::Invalidate(std::int64_t begin, std::int64_t end) {
  const std::int64_t block_end = block_start_ + static_cast<std::int64_t>(block_length_);
  if (begin < block_end && block_start_ < end) block_length_ = 0;
}

void BufferedReader::Fill() {
  block_length_ = 0;
  block_start_ = position_;
  // Past the end there is nothing to read: a byte asked for there says so.
  const std::int64_t left = file_.Size() - position_;
  const auto count = static_cast<std::size_t>(
      left > 0 ? std::min<std::int64_t>(static_cast<std::int64_t>(block_.size()), left) : 1);
  ReadExactly(file_, position_, std::span(block_.data(), count));
  block_length_ = count;
}

}  // namespace morvane
