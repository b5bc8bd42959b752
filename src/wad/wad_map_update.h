#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "mods/redefined_types.h"
#include "mods/umapinfo.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run_progress.h"
#include "run/walk_options.h"

namespace morvane {

struct OpenedWad;
class ThingsRewrite;
class TextmapRewrite;
struct RebuildPlan;

// Where the WAD being walked sits and what it inherits.
struct WalkContext {
  std::string entry;                   // the archive entry holding the WAD; empty for a WAD file
  std::string first_map_name;          // names the first map (an archive's maps/NAME.wad)
  const Umapinfo* umapinfo = nullptr;  // the archive's, used where the WAD has none
  // Where a rebuilt file goes. Needed when a TEXTMAP changes, as its new
  // length moves every lump after it, and when `in_place` is false.
  FileStore* store = nullptr;
  // False: the file is only read, and the result always goes to a new file.
  bool in_place = true;
  // True: the file is a copy the caller made (an archive's entry, a copy for
  // a new name), which reaches the user only if the caller keeps it, so no
  // map written into it counts as written.
  bool in_copy = false;
  // The run this walk is part of, which it counts its maps into and asks to
  // stop; null: a run of the walk's own, never stopped.
  RunProgress* progress = nullptr;
  // Types that patches the walk does not read redefine: those given beside
  // the file, or an archive's whole set; null for none. Must outlive the walk.
  const RedefinedTypes* redefined = nullptr;
  // True: the WAD's own patch lumps are read on top of `redefined`, and the
  // whole set is told as notes before the first map. False in an archive,
  // whose walk has read and told every patch of it already.
  bool read_patches = true;
};

struct WalkResult {
  WalkSummary summary;
  // Set when the file is not rewritten in place: the new file, flushed, to
  // take the original's name (ReplacementFile::Commit).
  std::unique_ptr<ReplacementFile> replacement;
};

// One command on one WAD file: walks its directory and shuffles the things of
// every map, binary (THINGS) or UDMF (TEXTMAP), in directory order, from one
// random stream.
//
// Binary maps are rewritten in place, only their type fields. A TEXTMAP
// changes length when its types do, so a file with a changed TEXTMAP is
// rebuilt whole into a new file from the context's store, with every other
// byte as it was and the directory's offsets moved to match; the original is
// then not written at all. Such a file is walked twice: a pass that plans,
// marking where the random stream stood at each map and rewinding it, then
// the pass that writes, drawing each map from its mark.
//
// Before anything is written the header and the directory are checked
// against the file (WadDirectory), and a file that fails is refused with a
// damaged FileError. A THINGS lump that is not wholly its own bytes inside
// the file (it reaches past the end, lies over the header or the directory,
// or shares bytes with another lump) is left alone, and its map says why.
class WadMapUpdate {
 public:
  WadMapUpdate(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
               WalkEvents events = {}, WalkContext context = {});
  ~WadMapUpdate();

  WalkResult Run();

 private:
  enum class Pass {
    kPlan,     // draws and plans; writes nothing
    kInPlace,  // writes the binary maps where they lie
    kRebuild,  // writes every changed map into the rebuilt file
  };

  WalkResult RunCopy();
  // The file's own UMAPINFO, else the archive's.
  void LoadUmapinfo();
  // The types the file's patches redefine, told as notes.
  void LoadPatches();
  void Note(const std::string& note);
  // Draws every map and writes nothing, marking where each began, then goes
  // back to where it started.
  void Plan();
  void WalkMaps(Pass pass, RandomAccessFile* out);
  void WalkThings(std::size_t n, Pass pass, RandomAccessFile* out, MapResult& result);
  void PlanTextmap(std::size_t n, MapResult& result);
  void WriteTextmap(std::size_t n, Pass pass, MapResult& result, RandomAccessFile* out);
  // The `n`th map's name, for its rules and its report.
  std::string MarkerOf(std::size_t n) const;
  MapResult StartMap(std::size_t n, MapFormat format);

  RandomAccessFile& file_;
  WalkOptions options_;
  RandomSource& random_;
  WalkEvents events_;
  WalkContext context_;
  std::optional<RunProgress> own_progress_;
  RunProgress& progress_;

  // Made once the directory is read.
  std::unique_ptr<OpenedWad> wad_;
  std::unique_ptr<ThingsRewrite> things_;
  std::unique_ptr<TextmapRewrite> textmaps_;
  std::unique_ptr<RebuildPlan> plan_;
  std::optional<Umapinfo> umapinfo_;
  RedefinedTypes redefined_;
  // Of each map whose THINGS lump later maps share, as the pass walked it:
  // the game it was left alone as, if any.
  std::map<std::size_t, std::optional<Game>> shared_lumps_;
  WalkSummary summary_;
};

// Runs one command on `file`, in place.
WalkSummary UpdateWadMaps(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                          std::function<void(const MapResult&)> observer = {});

}  // namespace morvane
