#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "io/file_error.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "mods/unreadable_patch.h"
#include "run/map_result.h"
#include "run/run.h"

namespace morvane {

// What a file's run came to, as the report's total says it.
struct FileTotals {
  WalkSummary summary;
  bool archive = false;
  std::int64_t wad_entries = 0;         // of an archive: the WADs it holds
  std::int64_t unreadable_entries = 0;  // of those, the ones that could not be read
  // Why the first WAD entry that could not be read could not, or else the
  // first map: "maps/MAP01.wad: it is encrypted", "MAP03: its TEXTMAP does
  // not parse: ...".
  std::string first_unreadable;
  // The first patch that could not be read, where one made every listed
  // type kept under the run's rules.
  std::optional<UnreadablePatch> unreadable_patch;
  bool rebuilt = false;  // a new file took the name
};

struct FileUpdateResult : FileTotals {
  // Set when the result is a new file: flushed, to take its name
  // (ReplacementFile::Commit).
  std::unique_ptr<ReplacementFile> replacement;
};

// Where the file holds maps, or WAD entries, and not one map in it could be
// read, what a summary says of that ("none of its 3 maps could be read");
// else "". Such a run fails, as for a file refused as damaged: nothing was
// done of what was asked.
std::string NoMapCouldBeRead(const FileTotals& totals);

// Where nothing changed because a patch could not be read, though the file
// had maps to shuffle, what that left: "the patch DECORATE could not be read
// (...), so every listed type was kept"; else "". The run still succeeds,
// and the file is as the run leaves it; the front ends tell the user so.
std::string KeptForAnUnreadablePatch(const FileTotals& totals);

// A file that held maps or WAD entries not one of which could be read, with
// the first reason; it carries the totals for the report.
class NothingCouldBeRead : public FileError {
 public:
  NothingCouldBeRead(const std::string& path, FileTotals totals);
  const FileTotals& totals() const { return totals_; }

 private:
  FileTotals totals_;
};

// The steps of one file but the commit, as `run` says: the probe (a ZIP
// archive, .pk3 and its kin, told by content and opened with
// `open_archive`, which may be empty where archives cannot be read; else a
// WAD), the file's inputs, each map source, and the write. An archive is
// always rebuilt whole into a new file, and only when a map in it changed;
// its other entries are copied as they are stored. A file that is neither
// is refused before anything is written, with a FileError(kDamaged) of
// FileFormat::kNone.
FileUpdateResult WalkFile(RandomAccessFile& file, Run& run, const ArchiveOpener& open_archive);

// The one call of the front ends: WalkFile; NothingCouldBeRead where nothing
// could be read; then the commit of the new file, where there is one, over
// `file` (Destination::kInPlace: renamed over it while it is held, and `file`
// let go) or under its own name, with a stop asked first. Where memory runs
// out in the walk, a FileError (kOutOfMemory) that names the file.
FileTotals ShuffleFile(std::unique_ptr<RandomAccessFile>& file, Run& run,
                       const ArchiveOpener& open_archive);

}  // namespace morvane
