#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/buffered_reader.h"
#include "io/byte_block.h"
#include "io/file_error.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "random/random_source.h"
#include "things/category_switches.h"
#include "things/games.h"
#include "things/umapinfo.h"
#include "wad/map_result.h"
#include "wad/wad_format.h"

namespace morvane {

struct WalkOptions {
  CategorySwitches switches;
  bool dry_run = false;        // draw and count as usual, write nothing
  bool exact = false;          // the plain lists on every map: no boss, Doom 1 or game rules
  bool judge_games = true;     // leave maps of other games alone (off: the user says Doom)
  std::function<bool()> stop;  // asked between blocks and maps; true ends the walk
};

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
};

struct WalkResult {
  WalkSummary summary;
  std::int64_t maps_in_file = 0;
  // Set when the file is not rewritten in place: the new file, flushed, to
  // take the original's name (ReplacementFile::Commit).
  std::unique_ptr<ReplacementFile> replacement;
};

// The walk was stopped by WalkOptions::stop. What was written stays; a file
// that was being built beside the original is dropped, so its maps were
// walked but none of them was rewritten.
class WalkInterrupted : public FileError {
 public:
  WalkInterrupted(const std::string& path, std::int64_t maps_rewritten, std::int64_t maps_walked,
                  std::int64_t maps_in_file);
  std::int64_t maps_rewritten() const { return maps_rewritten_; }  // as they stay in the file
  std::int64_t maps_walked() const { return maps_walked_; }
  std::int64_t maps_in_file() const { return maps_in_file_; }  // as far as it is known

 private:
  std::int64_t maps_rewritten_;
  std::int64_t maps_walked_;
  std::int64_t maps_in_file_;
};

// The largest file whose every offset the format's signed 32-bit fields can
// reach.
constexpr std::int64_t kMaxWadSize = std::int64_t{1} << 31;

// One command on one WAD file: walks its directory and shuffles the things of
// every map, binary (THINGS) or UDMF (TEXTMAP), in directory order, from one
// random stream.
//
// Binary maps are rewritten in place, only their type fields. A TEXTMAP
// changes length when its types do, so a file with a changed TEXTMAP is
// rebuilt whole into a new file from the context's store, with every other
// byte as it was and the directory's offsets moved to match; the original is
// then not written at all.
//
// Before anything is written the header and the directory's extent are
// checked against the file, and a file that fails is refused with
// FileError(kDamaged). A THINGS lump that reaches past the end of the file has
// only its whole records inside the file rewritten.
class WadMapUpdate {
 public:
  WadMapUpdate(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
               WalkEvents events = {}, WalkContext context = {});

  WalkResult Run();

  // Reads `count` bytes from the directory and appends them to `text`.
  void ReadStr(int count, std::string& text);

  // Rewrites, in place, the thing types of the binary lump at `lumpOffset`,
  // `lumpSize` bytes long, under the rules of `result`'s map.
  void Replace(std::int32_t lumpOffset, std::int32_t lumpSize, MapResult& result);

  RandomAccessFile& WadStream;
  std::int32_t LumpCount = 0;
  std::int32_t DirectoryOffset = 0;
  // The position of the next directory entry while a lump is rewritten; wide
  // enough for a directory that ends at the very end of a 2 GiB file.
  std::int64_t ResumePosition = 0;

 private:
  // A map's THINGS or TEXTMAP entry, noted before the walk.
  struct MapLump {
    std::int32_t index = 0;  // of its directory entry
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::string marker;
    bool textmap = false;
    MapFormat format = MapFormat::kDoom;  // of a binary map
    std::string damaged;                  // found before the walk: left alone
  };
  struct Plan;
  class MapRules;
  enum class Pass { kPlan, kInPlace, kRebuild };

  void CheckHeader();
  void ScanDirectory();
  // The file's own UMAPINFO, else the archive's.
  void LoadUmapinfo();
  void Note(const std::string& note);
  void CheckStop();
  MapResult StartMap(std::string marker, MapFormat format);
  void FinishMap(MapResult& result);

  WalkResult RunCopy();
  void WalkInPlace();
  void WalkMaps(Pass pass, Plan& plan, RandomAccessFile* rebuilt);
  void CheckMapLumps();
  static std::string Describe(const MapLump& lump);
  void BuildSplicedCopy(const Plan& plan, RandomAccessFile& out);

  MapFormat DetectFormat(std::int64_t things_index);
  void RewriteThings(RandomAccessFile& in, std::int64_t lump_offset, std::int64_t lump_size,
                     RandomAccessFile* out, std::int64_t out_offset, MapResult& result);
  // Draws for the things of a TEXTMAP; gives its new text when `build_text`
  // and a type changed, and in `new_size` its length.
  std::optional<std::string> ShuffleTextmap(const MapLump& lump, MapResult& result,
                                            std::int64_t* new_size, bool build_text);
  void WriteTypeFields(RandomAccessFile& out, std::int64_t offset,
                       std::span<const std::byte> fields, std::size_t record_size);

  WalkOptions options_;
  RandomSource& random_;
  WalkEvents events_;
  WalkContext context_;
  std::int64_t file_size_ = 0;
  BufferedReader directory_;
  ByteBlock lump_block_;

  // What the directory holds, from one read of it before the walk.
  std::int64_t maps_in_file_ = 0;
  std::int64_t maps_done_ = 0;
  bool has_textmap_ = false;
  bool writing_in_place_ = false;   // what is done so far stays in the file
  std::vector<MapLump> map_lumps_;  // only for a file with a TEXTMAP
  std::optional<std::pair<std::int32_t, std::int32_t>> umapinfo_lump_;  // offset, size
  std::optional<Umapinfo> umapinfo_;
  bool first_map_named_ = false;
  WalkSummary summary_;
};

// Runs one command on `file`, in place.
WalkSummary UpdateWadMaps(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                          std::function<void(const MapResult&)> observer = {});

}  // namespace morvane
