#include "io/file_copy.h"

#include <algorithm>
#include <optional>

#include "io/byte_block.h"

namespace morvane {
namespace {

// The most the system copies between two stops.
constexpr std::int64_t kSystemCopyChunk = std::int64_t{8} << 20;

}  // namespace

void CopyRange(RandomAccessFile& from, std::int64_t offset, std::int64_t size, RandomAccessFile& to,
               std::int64_t to_offset, const std::function<void()>& check_stop) {
  bool system_copies = true;
  std::optional<ByteBlock> block;  // only where the system does not copy
  while (size > 0) {
    if (check_stop) check_stop();
    if (system_copies) {
      const std::int64_t moved =
          to.CopyIn(from, offset, to_offset, std::min(size, kSystemCopyChunk));
      if (moved > 0) {
        offset += moved;
        to_offset += moved;
        size -= moved;
        continue;
      }
      system_copies = false;
      block.emplace(kBlockSize);
    }
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(size, kBlockSize));
    ReadExactly(from, offset, std::span(block->data(), count));
    to.WriteAt(to_offset, std::span(block->data(), count));
    offset += static_cast<std::int64_t>(count);
    to_offset += static_cast<std::int64_t>(count);
    size -= static_cast<std::int64_t>(count);
  }
}

}  // namespace morvane
