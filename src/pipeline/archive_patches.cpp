#include "pipeline/archive_patches.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "io/file_error.h"
#include "wad/opened_wad.h"
#include "wad/wad_format.h"

namespace morvane {

ArchivePatches::ArchivePatches(ZipContainer& zip, FileStore& store, RedefinedTypes& redefined,
                               const RunProgress& progress)
    : zip_(zip),
      reading_(redefined, zip.Path(), [&progress] { progress.CheckStop(); }),
      extracted_(zip.EntryCount()) {
  for (std::size_t i = 0; i < zip.EntryCount() && !reading_.spent(); ++i) {
    progress.CheckStop();
    if (zip.IsWadEntry(i)) {
      ReadWadEntry(i, store);
    } else if (const std::optional<std::string_view> stem = zip.LumpName(i)) {
      if (const std::optional<PatchLump> kind = PatchLumpOfName(*stem)) {
        reading_.ReadPatchLump(zip, i, *kind);
      }
    }
  }
}

std::unique_ptr<RandomAccessFile> ArchivePatches::TakeExtracted(std::size_t index) {
  return std::move(extracted_[index]);
}

void ArchivePatches::ReadWadEntry(std::size_t index, FileStore& store) {
  const ArchiveEntry& entry = zip_.Entry(index);
  if (entry.size > kMaxWadSize) return;
  // An entry that shares its stored data with one read already holds the
  // same lumps: its walk takes it out for itself.
  if (entry.data_offset >= 0 && !wads_read_.insert(entry.data_offset).second) return;
  std::unique_ptr<RandomAccessFile> scratch = store.CreateScratch();
  try {
    zip_.archive().Extract(index, *scratch);
    OpenedWad wad(*scratch, entry.name);
    reading_.ReadPatchLumps(wad.directory);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    return;
  }
  // Each file held is a descriptor open until the walk: past a few, the
  // walk takes its entry out again rather than meet the process's limit.
  if (held_ < kMaxHeldExtracted) {
    extracted_[index] = std::move(scratch);
    ++held_;
  }
}

}  // namespace morvane
