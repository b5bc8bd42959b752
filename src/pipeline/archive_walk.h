#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/zip_container.h"
#include "io/file_error.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "mods/umapinfo.h"
#include "pipeline/entry_spool.h"
#include "pipeline/shuffle_file.h"
#include "run/run.h"
#include "wad/opened_wad.h"
#include "wad/pwad_builder.h"
#include "wad/wad_walk.h"

namespace morvane {

class PatchReading;

// WalkFile for a ZIP archive, the steps of the WAD walk in an archive's
// shape. Its inputs are read first, once: its UMAPINFO, then (but with
// --exact) every patch, root entries and WAD entries' lumps alike, in the
// order of the central directory, each WAD entry taken out on the way into
// the spool (EntrySpool). Then each WAD entry's maps are walked in its spool
// slice, in the same order, under its own UMAPINFO or else the archive's; an
// entry that cannot be read is noted and left as it is stored. Last the
// archive is written anew with the entries that changed, into a replacement
// from the run's store. Nothing reaches the archive until it is written
// whole, so a stop leaves no map written.
class ArchiveWalk {
 public:
  // `file` is the archive's, and `archive` reads it; the run has a store.
  ArchiveWalk(RandomAccessFile& file, std::unique_ptr<Archive> archive, Run& run);
  ~ArchiveWalk();

  FileUpdateResult Walk();

 private:
  // A WAD entry as the walk has it.
  struct Taken {
    RandomAccessFile* data = nullptr;  // its bytes, in the spool
    std::optional<FileError> damaged;  // why it could not be taken out or opened
    std::unique_ptr<OpenedWad> wad;    // kept from the patches' reading, or for the walk
  };

  void ReadInputs();
  void ReadWadPatches(std::size_t entry, PatchReading& reading);
  // Takes the entry out into the spool, once; a kDamaged error is kept.
  bool TakeOut(std::size_t entry);
  // The entry opened as a WAD: kept, or opened again from the spool. Throws
  // its kDamaged error.
  OpenedWad& OpenedAt(std::size_t entry);
  void WalkEntries();
  void WalkEntry(std::size_t entry);
  void TellUnreadable(std::size_t entry, const std::string& note, const std::string& reason);
  // The words of an entry that could not be read, for what could not.
  void TellError(std::size_t entry, const FileError& error);
  void KeepReplaced(std::size_t entry, WalkResult& walked);
  // Said below the last copy's lines, once they are all walked.
  void TellSharedName(std::size_t entry);
  std::unique_ptr<ReplacementFile> Write();
  void Note(const std::string& entry, const std::string& text) const { run_.TellNote(entry, text); }

  RandomAccessFile& file_;
  // Declared before the files whose data it is handed.
  std::unique_ptr<Archive> archive_;
  ZipContainer zip_;
  Run& run_;
  FileStore& store_;
  EntryStore entry_store_;
  EntrySpool spool_;
  std::vector<Taken> taken_;  // by entry; views of the spool: declared after it
  std::optional<Umapinfo> umapinfo_;
  std::set<std::int64_t> wads_read_;   // the data_offset of each WAD entry read for its patches
  std::int64_t kept_directories_ = 0;  // bytes of the directories kept in taken_
  // Rebuilt entries whose data stays in the files they were built in.
  std::vector<std::unique_ptr<ReplacementFile>> own_files_;
  std::map<std::string, std::vector<std::size_t>> shared_names_;
  bool replaced_ = false;
  // With --pwad: the changed maps, gathered in place of the archive's rebuild.
  std::unique_ptr<PwadBuilder> pwad_;
  FileUpdateResult result_;
};

// The archive's step 1: refused where archives cannot be read here or no
// store was given (nothing is wrong with the file then), else opened and
// walked.
FileUpdateResult WalkArchive(RandomAccessFile& file, Run& run, const ArchiveOpener& open_archive);

}  // namespace morvane
