#pragma once

#include <functional>

#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run.h"
#include "run/walk_options.h"
#include "wad/wad_walk.h"

namespace morvane {

// A WAD file from open to the walk of its maps: the directory and the map
// index, then its inputs once (its UMAPINFO, and, but with --exact, its
// patches on top of the run's set, told as notes), then its maps. With
// Destination::kNewFile (and not a dry run) the file is first copied into a
// new file from the run's store, and the copy is walked and kept as the
// result, with what is wrong with the copy's bytes said of the original.
// With Destination::kPwad the copy is a scratch file, and the result is the
// PWAD of the maps that changed in it (PwadBuilder), or none.
// Throws FileError: kDamaged for a file that is not a WAD or whose
// directory does not fit it, kOpen for one over 2 GiB.
WalkResult WalkWadFile(RandomAccessFile& file, Run& run);

// The WAD that an archive's entry holds, taken out and opened: its own
// UMAPINFO, else `facts.umapinfo` (the archive's), and the run's set, which
// the archive's walk read whole, with no patch read here. Nothing reaches
// the archive until it is written whole, so the WAD is a copy; a rebuilt
// one goes to `rebuilds`. A WAD of no entries gives an empty result and no
// note.
WalkResult WalkWadEntry(OpenedWad& wad, Run& run, const WadFacts& facts, FileStore& rebuilds);

// For tests and benchmarks: a WAD in place, with no store, no stop and no
// patches beside it.
WalkSummary UpdateWadMaps(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                          std::function<void(const MapResult&)> observer = {});

}  // namespace morvane
