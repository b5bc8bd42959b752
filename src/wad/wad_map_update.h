#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "random/random_source.h"
#include "things/category_switches.h"
#include "things/safe_rules.h"
#include "wad/buffered_reader.h"
#include "wad/random_access_file.h"
#include "wad/wad_error.h"
#include "wad/wad_format.h"

namespace morvane {

struct WalkOptions {
  CategorySwitches switches;
  bool dry_run = false;  // draw and count as usual, write nothing
  bool safe = false;     // keep maps playable: boss maps, Doom 1 types (SafeMapRules)
  // Asked between maps and between the 64 KiB blocks of a map; when it answers
  // true the walk ends with WalkInterrupted, every block it wrote whole.
  std::function<bool()> stop;
};

// The walk ended early because WalkOptions::stop asked it to.
class WalkInterrupted : public WadError {
 public:
  WalkInterrupted(std::string path, std::int64_t maps_done, std::int64_t maps_total)
      : WadError(
            Kind::kInterrupted, std::move(path),
            std::to_string(maps_done) + " of " + std::to_string(maps_total) + " maps rewritten"),
        maps_done_(maps_done),
        maps_total_(maps_total) {}

  std::int64_t maps_done() const { return maps_done_; }    // whole maps rewritten
  std::int64_t maps_total() const { return maps_total_; }  // maps in the file

 private:
  std::int64_t maps_done_;
  std::int64_t maps_total_;
};

// What the safe rules did in one map.
struct SafeCounts {
  std::int64_t kept_bosses = 0;     // bosses an exit waits for, kept
  std::int64_t narrowed = 0;        // draws limited to Doom 1 types
  std::int64_t kept_no_choice = 0;  // kept: no other Doom 1 type to draw
  bool any() const { return kept_bosses + narrowed + kept_no_choice > 0; }
};

// What the walk did to one THINGS lump.
struct MapResult {
  std::string marker;  // the entry before the THINGS lump, as printable text
  ThingFormat format = ThingFormat::kDoom;
  std::int64_t records = 0;  // whole records the lump's size declares
  std::int64_t things = 0;   // of those, the ones lying wholly inside the file
  std::int64_t changed = 0;  // things whose type is now another
  SafeCounts safe;

  bool clipped() const { return things < records; }
};

struct WalkSummary {
  std::int64_t maps = 0;
  std::int64_t things = 0;
  std::int64_t changed = 0;
  std::int64_t clipped_maps = 0;
};

using MapObserver = std::function<void(const MapResult&)>;

// The largest file whose every offset the format's signed 32-bit fields can
// reach.
constexpr std::int64_t kMaxWadSize = std::int64_t{1} << 31;

// One command: walks the directory of an open WAD file and rewrites the thing
// types of every lump whose name starts with THINGS. It lives for one walk.
//
// Before anything is written the header and the directory's extent are
// checked against the file, and a file that fails is refused with
// WadError(kDamaged). A THINGS lump that reaches past the end of the file has
// only its whole records inside the file rewritten. Only the type fields of
// those records are ever changed.
class WadMapUpdate {
 public:
  WadMapUpdate(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
               MapObserver observer = {});

  WalkSummary Run();

  // Reads `count` bytes from the directory and appends them to `text`.
  void ReadStr(int count, std::string& text);

  // Rewrites the thing types of the lump at `lumpOffset`, `lumpSize` bytes long.
  void Replace(std::int32_t lumpOffset, std::int32_t lumpSize, MapResult& result);

  RandomAccessFile& WadStream;
  std::int32_t LumpCount = 0;
  std::int32_t DirectoryOffset = 0;
  // The position of the next directory entry while a lump is rewritten; wide
  // enough for a directory that ends at the very end of a 2 GiB file.
  std::int64_t ResumePosition = 0;

 private:
  ThingFormat DetectFormat(std::int64_t things_index);
  bool StopAsked() const { return options_.stop && options_.stop(); }
  // Counts the maps from the current entry on and throws WalkInterrupted.
  [[noreturn]] void Interrupt();
  ThingType ChangeSafely(ThingType type, const SafeMapRules& rules, SafeCounts& counts);
  // Writes a block's run of type fields, `record_size` bytes apart.
  void WriteTypeFields(std::int64_t offset, std::span<const std::byte> fields,
                       std::size_t record_size);

  WalkOptions options_;
  RandomSource& random_;
  MapObserver observer_;
  std::int64_t file_size_ = 0;
  BufferedReader directory_;
  std::vector<std::byte> lump_block_;
  std::int32_t entry_ = 0;      // the directory entry of the map being rewritten
  std::int64_t maps_done_ = 0;  // maps rewritten before it
};

// Runs one command on `file`.
inline WalkSummary UpdateWadMaps(RandomAccessFile& file, const WalkOptions& options,
                                 RandomSource& random, MapObserver observer = {}) {
  return WadMapUpdate(file, options, random, std::move(observer)).Run();
}

}  // namespace morvane
