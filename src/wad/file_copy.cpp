#include "wad/file_copy.h"

#include <algorithm>
#include <optional>
#include <string>

#include "wad/byte_block.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

// The most the system copies between two stops.
constexpr std::int64_t kSystemCopyChunk = std::int64_t{8} << 20;
constexpr std::size_t kBlockSize = 64 * 1024;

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
    const std::size_t got = from.ReadAt(offset, std::span(block->data(), count));
    if (got != count) {
      throw WadError(WadError::Kind::kRead, from.Path(),
                     "The file ended early, at offset " +
                         std::to_string(offset + static_cast<std::int64_t>(got)) +
                         ": it is shorter than when it was opened");
    }
    to.WriteAt(to_offset, std::span(block->data(), count));
    offset += static_cast<std::int64_t>(count);
    to_offset += static_cast<std::int64_t>(count);
    size -= static_cast<std::int64_t>(count);
  }
}

}  // namespace morvane
