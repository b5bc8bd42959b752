#include "archive/archive_signature.h"

#include <array>
#include <cstring>

namespace morvane {

bool LooksLikeZipArchive(RandomAccessFile& file) {
  std::array<char, 4> magic{};
  if (file.Size() < 4 || file.ReadAt(0, std::as_writable_bytes(std::span(magic))) != 4)
    return false;
  return std::memcmp(magic.data(), "PK\3\4", 4) == 0 || std::memcmp(magic.data(), "PK\5\6", 4) == 0;
}

}  // namespace morvane
