#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "mods/redefined_types.h"
#include "mods/umapinfo.h"
#include "run/map_result.h"
#include "run/run.h"
#include "wad/opened_wad.h"

namespace morvane {

class ThingsRewrite;
class TextmapRewrite;
struct RebuildPlan;

// What the maps of one WAD draw under, gathered before the walk.
struct WadFacts {
  std::string entry;                   // the archive entry holding the WAD; "" for a WAD file
  std::string first_map_name;          // names the first map (an archive's maps/NAME.wad)
  const Umapinfo* umapinfo = nullptr;  // its own, else the archive's; may be null
  const RedefinedTypes* redefined = nullptr;  // the run's set; null with --exact
};

// Where the walk's writes land.
struct WadPlace {
  // The file is a copy the caller made (an archive's entry, a copy for a new
  // name), which reaches the user only if the caller keeps it, so no map
  // written into it counts as written.
  bool in_copy = false;
  // Where a rebuilt file goes, when a TEXTMAP changes, as its new length
  // moves every lump after it; may be null where none can be made.
  FileStore* rebuilds = nullptr;
};

// A map as the writing pass left it, for a caller that gathers the changed
// ones (--pwad).
struct WalkedMap {
  std::string marker;    // as the report names it
  bool changed = false;  // its THINGS or TEXTMAP is not the source's
};

struct WalkResult {
  WalkSummary summary;
  // Every map, in directory order; empty for a dry run.
  std::vector<WalkedMap> maps;
  // Set when the file is not rewritten in place: the new file, flushed, to
  // take the original's name (ReplacementFile::Commit).
  std::unique_ptr<ReplacementFile> replacement;
};

// The walk of one WAD's maps: shuffles the things of every map, binary
// (THINGS) or UDMF (TEXTMAP), in directory order, from the run's one random
// stream, counting into the run's progress and asking its stop.
//
// Binary maps are rewritten in place, only their type fields. A TEXTMAP
// changes length when its types do, so a file with a changed TEXTMAP is
// rebuilt whole into a new file, with every other byte as it was and the
// directory's offsets moved to match; the original is then not written at
// all. Such a file is walked twice: a pass that plans, marking where the
// random stream stood at each map and rewinding it, then the pass that
// writes, drawing each map from its mark.
//
// A THINGS lump that is not wholly its own bytes inside the file (it reaches
// past the end, lies over the header or the directory, or shares bytes with
// another lump) is left alone, and its map says why.
class WadWalk {
 public:
  // Walks the file `wad` was opened from; `wad` and `run` must outlive it.
  WadWalk(OpenedWad& wad, Run& run, WadFacts facts, WadPlace place);
  ~WadWalk();

  // Checks what a rebuild needs, then walks every map.
  WalkResult Walk();

 private:
  enum class Pass {
    kPlan,     // draws and plans; writes nothing
    kInPlace,  // writes the binary maps where they lie
    kRebuild,  // writes every changed map into the rebuilt file
  };

  // Draws every map and writes nothing, marking where each began, then goes
  // back to where it started.
  void Plan();
  // Lays the rebuilt file out, copies it and writes the changed maps there.
  std::unique_ptr<ReplacementFile> Rebuild();
  void WalkMaps(Pass pass, RandomAccessFile* out);
  void WalkThings(std::size_t n, Pass pass, RandomAccessFile* out, MapResult& result);
  void PlanTextmap(std::size_t n, MapResult& result);
  void WriteTextmap(std::size_t n, Pass pass, MapResult& result, RandomAccessFile* out);
  // The `n`th map's name, for its rules and its report.
  std::string MarkerOf(std::size_t n) const;
  MapResult StartMap(std::size_t n, MapFormat format);

  OpenedWad& wad_;
  RandomAccessFile& file_;
  Run& run_;
  const WalkOptions& options_;
  RandomSource& random_;
  WadFacts facts_;
  WadPlace place_;

  std::unique_ptr<ThingsRewrite> things_;
  std::unique_ptr<TextmapRewrite> textmaps_;
  std::unique_ptr<RebuildPlan> plan_;
  // Of each map whose THINGS lump later maps share, as the pass walked it:
  // the game it was left alone as, if any.
  std::map<std::size_t, std::optional<Game>> shared_lumps_;
  WalkSummary summary_;
  std::vector<WalkedMap> walked_;
};

}  // namespace morvane
