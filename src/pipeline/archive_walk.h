#pragma once

#include "io/random_access_file.h"
#include "pipeline/shuffle_file.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run.h"
#include "run/run_progress.h"
#include "run/walk_options.h"

namespace morvane {

// WalkFile for a ZIP archive: each WAD entry is taken out into a scratch
// file and walked there, in the order of the central directory, under the
// archive's UMAPINFO; the archive is written anew with the entries that
// changed, into a replacement from the run's store. A damaged entry is
// noted and left alone. Nothing reaches the archive until it is written
// whole, so a stop leaves no map written.
FileUpdateResult UpdateArchive(RandomAccessFile& file, Run& run, const ArchiveOpener& open_archive);

}  // namespace morvane
