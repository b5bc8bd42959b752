#include "wad/buffered_reader.h"

#include <algorithm>
#include <cstring>

#include "wad/wad_error.h"
#include "wad/wad_format.h"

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
  if (position_ < 0 || position_ >= file_.Size()) {
    throw WadError(WadError::Kind::kRead, file_.Path(),
                   "The file ended early: nothing to read at offset " + std::to_string(position_));
  }
  block_start_ = position_;
  const auto expected = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(block_.size()), file_.Size() - position_));
  const std::size_t got = file_.ReadAt(position_, std::span(block_.data(), expected));
  if (got < expected) {
    throw WadError(WadError::Kind::kRead, file_.Path(),
                   "The file ended early, at offset " + std::to_string(position_ + got) +
                       ": it is shorter than when it was opened");
  }
  block_length_ = got;
}

}  // namespace morvane
