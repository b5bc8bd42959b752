#pragma once

// The one place the fault tests call the core: the walk of a WAD's maps in
// place, and one command on one file as the command line runs it, the walk
// and then the commit of its new file, if it made one; each with how far the
// run got, as the front ends tell it.

#include <cstdint>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "io/file_error.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "pipeline/shuffle_file.h"
#include "pipeline/wad_file_walk.h"
#include "random/random_source.h"
#include "run/run.h"

namespace morvane::testing {

struct CommandRun {
  std::optional<FileError> error;
  bool stopped_walk = false;  // the error is a WalkInterrupted, as the front ends expect
  int asks = 0;               // of the stop function
  // The maps walked, the maps written into the file as it stands, and the
  // maps' lines given out.
  std::int64_t maps_walked = 0, maps_written = 0, map_lines = 0;
};

// Shuffles the maps of the WAD `file` with `seed`, in place. Each map is
// told once it is written, so the lines are the maps written.
inline CommandRun WalkInPlace(RandomAccessFile& file, std::uint32_t seed) {
  CommandRun run;
  RandomSource random;
  random.RandomState = seed;
  try {
    UpdateWadMaps(file, {}, random, [&](const MapResult&) { ++run.map_lines; });
  } catch (const FileError& error) {
    run.error = error;
  }
  run.maps_walked = run.maps_written = run.map_lines;
  return run;
}

// Shuffles `file` with `seed`, new files from `store`, archives opened by
// `open_archive` (empty: none), and commits the new file if one was made.
// `stop_at`: the ask of the stop function that says stop (0: none).
inline CommandRun RunCommand(RandomAccessFile& file, FileStore& store,
                             const ArchiveOpener& open_archive, std::uint32_t seed,
                             int stop_at = 0) {
  CommandRun run;
  RandomSource random;
  random.RandomState = seed;
  Run::Setup setup;
  setup.stop = [&] { return ++run.asks == stop_at; };
  setup.events.map = [&](const MapResult&) { ++run.map_lines; };
  Run walk(file.Path(), random, std::move(setup));
  walk.UseStore(store);
  try {
    FileUpdateResult result = WalkFile(file, walk, open_archive);
    if (result.replacement) {
      std::unique_ptr<RandomAccessFile> held;
      result.replacement->Commit(held);
    }
  } catch (const WalkInterrupted& error) {
    run.error = error;
    run.stopped_walk = true;
  } catch (const FileError& error) {
    run.error = error;
  }
  run.maps_walked = walk.progress().maps_walked();
  run.maps_written = walk.progress().maps_written();
  return run;
}

}  // namespace morvane::testing
