#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "io/random_access_file.h"

namespace morvane {

struct ArchiveEntry {
  std::string name;       // the full name in the archive, "maps/MAP01.wad"
  std::int64_t size = 0;  // uncompressed
  bool is_directory = false;
  // Where the entry's local header starts in the archive file; -1 where it
  // is not known. Entries with the same one share their stored data.
  std::int64_t data_offset = -1;
};

// A ZIP archive (a .pk3 and its kin), read from a RandomAccessFile and written
// whole into another. Errors are FileError: kDamaged naming the archive (and
// the entry) for what cannot be read, kRead or kWrite for the files.
class Archive {
 public:
  virtual ~Archive() = default;

  // The entries in the order of the central directory.
  virtual std::span<const ArchiveEntry> Entries() const = 0;

  // Writes the uncompressed data of entry `index` into `out` from offset 0.
  virtual void Extract(std::size_t index, RandomAccessFile& out) = 0;

  // Makes entry `index` hold all of `data` when the archive is written; it is
  // compressed again with its original method and keeps its name, place,
  // comment, extra fields and time. `data` must live until WriteTo ends.
  virtual void Replace(std::size_t index, RandomAccessFile& data) = 0;

  // Writes the whole archive, with its replacements, into the empty `out`.
  // Entries not replaced are copied as they are stored, not recompressed.
  // `stop` is asked now and then; when it answers true the writing ends
  // with FileError(kInterrupted).
  virtual void WriteTo(RandomAccessFile& out, const std::function<bool()>& stop = {}) = 0;
};

// Opens `file` as an archive, or throws FileError(kDamaged) saying what is
// wrong. `file` must outlive the archive.
using ArchiveOpener = std::function<std::unique_ptr<Archive>(RandomAccessFile& file)>;

}  // namespace morvane
