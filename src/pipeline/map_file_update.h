#pragma once

#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "io/file_error.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "mods/redefined_types.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run.h"
#include "run/run_progress.h"
#include "run/walk_options.h"
#include "wad/wad_walk.h"

namespace morvane {

struct FileUpdateResult : WalkResult {
  bool archive = false;
  std::int64_t wad_entries = 0;         // of an archive: the WADs it holds
  std::int64_t unreadable_entries = 0;  // of those, the ones that could not be read
  // Why the first WAD entry that could not be read could not, or else the
  // first map: "maps/MAP01.wad: it is encrypted", "MAP03: its TEXTMAP does
  // not parse: ...".
  std::string first_unreadable;
};

// Where the file holds maps, or WAD entries, and not one map in it could be
// read, what a summary says of that ("none of its 3 maps could be read");
// else "". Such a run fails, as for a file refused as damaged: nothing was
// done of what was asked.
std::string NoMapCouldBeRead(const FileUpdateResult& result);

// The same as an error naming `path`, with the first reason.
FileError NoMapCouldBeReadError(const std::string& path, const FileUpdateResult& result);

// Shuffles the maps of one file as `run` says: a WAD, or a ZIP archive (.pk3
// and its kin, told by content, opened with `open_archive`, which may be
// empty where archives cannot be read) whose WAD entries each get their maps
// shuffled, in the order of its central directory. An archive is always
// rebuilt whole into a new file, and only when a map in it changed; its
// other entries are copied as they are stored. A file that is neither is
// refused before anything is written, with a FileError(kDamaged) of
// FileFormat::kNone.
FileUpdateResult UpdateMapFile(RandomAccessFile& file, Run& run, const ArchiveOpener& open_archive);

}  // namespace morvane
