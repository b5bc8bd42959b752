#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/random_access_file.h"

namespace morvane {

// One entry of an archive's central directory, as the directory gives it.
struct ZipDirectoryEntry {
  std::string name;               // its bytes as they stand, in no encoding
  std::int64_t local_header = 0;  // where its local header starts in the file
  std::int64_t compressed_size = 0;
  std::int64_t size = 0;  // uncompressed
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
  bool unicode_name_field = false;  // it gives a name again in an Info-ZIP Unicode path field
};

// The central directory that engines and zip tools read: the one the last
// end-of-central-directory record of the file points to, through its ZIP64
// records where it has them.
struct ZipDirectory {
  std::vector<ZipDirectoryEntry> entries;
  std::int64_t end = 0;          // where the end record and its comment end
  std::int64_t bytes_after = 0;  // that the file holds past `end`
};

// Reads the directory of `file`. Every offset, size and count is checked
// against the file before it is used, and each entry's local header is
// looked for where the directory places it, with its data after it and
// before the directory. Throws FileError: kDamaged (an archive) saying what
// is wrong, or kRead. Time and memory grow with the directory, which lies
// inside the file.
ZipDirectory ReadZipDirectory(RandomAccessFile& file);

// An entry's name fit for a message: every control byte written as \xNN.
std::string PrintableEntryName(std::string_view name);

// What differs between the entries `read` lists and those of the archive
// rebuilt from it (`written`), in words, or "" where nothing does: their
// number, order and names byte for byte, and for the entries not
// `replaced`, their stored sizes, CRC and method. `replaced` has one flag an
// entry of `read`.
std::string WrittenEntriesDiffer(const ZipDirectory& read, const ZipDirectory& written,
                                 const std::vector<bool>& replaced);

}  // namespace morvane
