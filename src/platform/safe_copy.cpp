#include "platform/safe_copy.h"

#include <algorithm>
#include <vector>

#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "wad/wad_error.h"

namespace morvane {

namespace {

// The most the system copies between two stops.
constexpr std::int64_t kSystemCopyChunk = std::int64_t{8} << 20;

}  // namespace

void CopyFileData(RandomAccessFile& source, RandomAccessFile& out,
                  const std::function<bool()>& stop) {
  std::vector<std::byte> block;
  const std::int64_t size = source.Size();
  // The system's own copy first; what it does not move goes through `block`.
  bool system_copies = true;
  for (std::int64_t offset = 0; offset < size;) {
    if (stop && stop()) {
      throw WadError(WadError::Kind::kInterrupted, out.Path(), "The copy was not finished");
    }
    if (system_copies) {
      const std::int64_t moved =
          out.CopyIn(source, offset, offset, std::min(size - offset, kSystemCopyChunk));
      if (moved > 0) {
        offset += moved;
        continue;
      }
      system_copies = false;
      block.resize(64 * 1024);
    }
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - offset));
    const std::size_t got = source.ReadAt(offset, std::span(block.data(), want));
    if (got == 0) {
      throw WadError(WadError::Kind::kRead, source.Path(),
                     "The file ended early, at offset " + std::to_string(offset) +
                         ": it is shorter than when it was opened");
    }
    out.WriteAt(offset, std::span(block.data(), got));
    offset += static_cast<std::int64_t>(got);
  }
}

void CopyToNewFile(RandomAccessFile& source, const std::string& destination, bool replace,
                   const std::function<bool()>& stop) {
  const std::string full = FullPath(destination);
  try {
    const auto store = MakeFileStore(full, replace);
    const auto copy = store->CreateReplacement();
    CopyFileData(source, *copy, stop);
    std::unique_ptr<RandomAccessFile> nothing_held;
    copy->Commit(nothing_held);
  } catch (const WadError& error) {
    if (error.kind() == WadError::Kind::kExists || error.kind() == WadError::Kind::kInterrupted) {
      throw;
    }
    if (error.path() == full) throw WadError(WadError::Kind::kCopy, full, error.reason());
    throw WadError(WadError::Kind::kCopy, full,
                   "Reading \"" + error.path() + "\" failed: " + error.reason());
  }
}

}  // namespace morvane
