#include "wad/memory_file.h"

#include <algorithm>

#include "wad/wad_error.h"

namespace morvane {

std::size_t MemoryFile::ReadAt(std::int64_t offset, std::span<std::byte> out) {
  if (offset < 0) throw WadError(WadError::Kind::kRead, path_, "Invalid argument");
  if (offset >= Size()) return 0;
  const auto start = static_cast<std::size_t>(offset);
  const std::size_t count = std::min(out.size(), bytes_.size() - start);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), count, out.begin());
  return count;
}

void MemoryFile::WriteAt(std::int64_t offset, std::span<const std::byte> data) {
  if (offset < 0 || offset > Size() ||
      data.size() > bytes_.size() - static_cast<std::size_t>(offset)) {
    throw WadError(WadError::Kind::kWrite, path_, "The write would grow the file");
  }
  std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace morvane
