#include "io/random_access_file.h"

#include "io/file_error.h"

namespace morvane {

void ReadExactly(RandomAccessFile& file, std::int64_t offset, std::span<std::byte> out) {
  if (out.empty()) return;
  const std::size_t got = file.ReadAt(offset, out);
  if (got != out.size()) {
    throw FileError(FileError::Kind::kRead, file.Path(),
                    "The file ended early, at offset " +
                        std::to_string(offset + static_cast<std::int64_t>(got)) +
                        ": it is shorter than when it was opened");
  }
}

}  // namespace morvane
