#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/random_access_file.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run_progress.h"
#include "wad/wad_directory.h"

namespace morvane {

// A file rebuilt because its TEXTMAPs change length: where each changed
// TEXTMAP goes and how far everything after it moves, made by the pass that
// plans the rebuild and followed by the pass that writes it.
struct RebuildPlan {
  struct Splice {
    std::int32_t entry;  // the TEXTMAP's
    std::int64_t offset;
    std::int64_t size;
    std::int64_t new_size;
    std::int64_t new_offset = 0;
  };
  std::vector<Splice> splices;  // by offset, once Finish has run
  std::int64_t new_file_size = 0;

  // Where the stream stood as the planning pass began each map, by the
  // map's place, and once it had walked them all. The passes that write
  // begin each map where the plan did, so they draw what it drew.
  std::vector<RandomSource::Mark> starts;
  RandomSource::Mark end;

  // What the planning pass drew for a TEXTMAP: the writing pass takes it as
  // it is rather than parse the map again.
  struct Kept {
    std::int32_t entry;  // the TEXTMAP's
    MapResult result;
    std::optional<std::string> text;  // the rewritten TEXTMAP, when it changed
  };
  std::vector<Kept> kept;  // in walk order
  std::size_t next_kept = 0;
  std::int64_t kept_text = 0;  // bytes of the texts kept

  // The kept draws of the TEXTMAP at `entry`, or null.
  Kept* TakeKept(std::int32_t entry);

  // Orders the splices and works out where each lands.
  void Finish(std::int64_t file_size);

  // Where a byte at `position` of the original lands in the rebuilt file.
  std::int64_t Shift(std::int64_t position) const;

  const Splice* Find(std::int32_t entry) const;
};

// Writes the rebuilt file into the empty `out`: every byte of `in` but the
// changed TEXTMAPs' in its new place, and the directory with every offset
// moved and the new TEXTMAP sizes. The TEXTMAPs themselves are left for the
// writing pass. Asks `progress` to stop between blocks.
void BuildSplicedCopy(RandomAccessFile& in, const WadDirectory& directory, const RebuildPlan& plan,
                      RandomAccessFile& out, const RunProgress& progress);

}  // namespace morvane
