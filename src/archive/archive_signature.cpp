#include "archive/archive_signature.h"

#include <array>
#include <cstddef>

namespace morvane {

bool LooksLikeZipArchive(RandomAccessFile& file) {
  std::array<std::byte, 4> magic{};
  if (file.ReadAt(0, magic) != magic.size()) return false;
  if (magic[0] != std::byte{'P'} || magic[1] != std::byte{'K'}) return false;
  const bool local_header = magic[2] == std::byte{3} && magic[3] == std::byte{4};
  const bool empty_archive = magic[2] == std::byte{5} && magic[3] == std::byte{6};
  return local_header || empty_archive;
}

}  // namespace morvane
