#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/zip_container.h"
#include "inputs/patch_reading.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "mods/patch_lumps.h"
#include "mods/redefined_types.h"
#include "run/run_progress.h"

namespace morvane {

// The types an archive's patches redefine, which hold for all its maps, as
// engines load every patch of what they are given: its root entries named
// DEHACKED, MAPINFO, ZMAPINFO, DECORATE or ZSCRIPT up to the first dot, in
// any case ("dehacked.deh"), and the patch lumps of its WAD entries, in the
// order of the central directory. A root entry's includes name other entries
// by their full names, in any case; a WAD entry's name its own lumps.
//
// All of it is one PatchReading, with one bound for the whole archive.
// Entries whose local header is one (ArchiveEntry::data_offset) share their
// stored data, so it is taken out and read once: a root entry once for each
// way it is read in, a WAD entry's patches once.
//
// Each WAD entry is taken out into a scratch file to be read, and the first
// kMaxHeldExtracted of them are kept there for the walk of their maps, so a
// usual archive is taken apart once; the walk takes the others out again.
// Memory holds one patch text at a time, with the texts it is including. An
// entry that cannot be taken out or read as a WAD is left to the walk, which
// says why.
class ArchivePatches {
 public:
  static constexpr int kMaxHeldExtracted = 16;

  // Reads the patches of the archive `zip` into `redefined`, with scratch
  // files from `store`, asking `progress` to stop between entries, and
  // between pieces and blocks of text.
  ArchivePatches(ZipContainer& zip, FileStore& store, RedefinedTypes& redefined,
                 const RunProgress& progress);

  // The scratch file that entry `index` was taken out into, its bytes as in
  // the archive; null where there is none, or it was taken already.
  std::unique_ptr<RandomAccessFile> TakeExtracted(std::size_t index);

 private:
  void ReadWadEntry(std::size_t index, FileStore& store);

  ZipContainer& zip_;
  PatchReading reading_;
  std::set<std::int64_t> wads_read_;  // the data_offset of each WAD entry read
  std::vector<std::unique_ptr<RandomAccessFile>> extracted_;  // by entry
  int held_ = 0;                                              // of extracted_, not null
};

}  // namespace morvane
