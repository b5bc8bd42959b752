#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/extent.h"
#include "io/random_access_file.h"
#include "things/games.h"
#include "wad/wad_format.h"

namespace morvane {

// [begin, end) of a lump clipped to the file; empty when no byte of it is in
// the file.
struct LumpRange {
  std::int64_t begin = 0;
  std::int64_t end = 0;

  bool empty() const { return end <= begin; }
  std::int64_t size() const { return empty() ? 0 : end - begin; }
  bool Overlaps(const LumpRange& other) const {
    return !empty() && !other.empty() && begin < other.end && other.begin < end;
  }
};

// Whether `file` starts as a WAD file does: with "IWAD" or "PWAD". A read
// that fails or comes up short throws FileError(kRead).
bool LooksLikeWadFile(RandomAccessFile& file);

// Why a map's THINGS or TEXTMAP lump cannot be rewritten.
enum class LumpDamage : std::uint8_t {
  kNone,
  kNegativeOffset,
  kNegativeSize,
  kPastTheEnd,
  kOverTheHeader,
  kOverTheDirectory,
  kSharesBytes,           // with the lump of `damage_entry`
  kSharedAcrossFormats,   // a THINGS lump also the map `damage_entry`'s, of the other format
  kLumpOverTheHeader,     // a TEXTMAP, while the lump of `damage_entry` lies over the header
  kLumpOverTheDirectory,  // or over the directory, which a rebuild writes anew
};

// A map of the directory: its THINGS or TEXTMAP entry, and how its things are
// stored, judged once by the lumps that follow a THINGS entry.
struct WadMap {
  std::int32_t entry = 0;
  MapFormat format = MapFormat::kDoom;
  // Binary maps whose entries name one THINGS lump (the same offset and
  // size, as WAD optimisers leave them), by their place in the list of maps:
  // the first of them, and the next after this one (-1: none). A map that
  // shares its lump with none is its own first.
  std::int32_t first_sharer = 0;
  std::int32_t next_sharer = -1;
  LumpDamage damage = LumpDamage::kNone;
  std::int32_t damage_entry = -1;  // the other lump's entry, or the other map's place

  bool damaged() const { return damage != LumpDamage::kNone; }
};

// The header and the directory of one WAD file, read once and checked against
// the file, and the maps they hold. Every pass of the walk indexes it.
//
// A THINGS lump is rewritten only where it is wholly its own bytes inside the
// file: one that reaches past the end of the file, lies over the header or
// the directory, or shares a byte with any other lump but the same THINGS
// lump of another map, is damaged, and its map is left alone. So nothing the
// walk writes lands in the directory, or in any lump but the one it
// rewrites.
class WadDirectory {
 public:
  // Reads the header and the directory. Throws FileError: kOpen for a file
  // larger than a WAD's offsets can reach, kDamaged for a file that is not a
  // WAD (FileFormat::kNone), for a header or a directory that does not fit in
  // the file, or for a file with a TEXTMAP that holds more maps than a
  // rebuild keeps notes on.
  explicit WadDirectory(RandomAccessFile& file);

  std::int64_t file_size() const { return file_size_; }
  std::int32_t offset() const { return offset_; }  // of the directory in the file
  std::int32_t entry_count() const { return static_cast<std::int32_t>(entries_.size()); }

  std::int32_t LumpOffset(std::int32_t entry) const {
    return entries_[Index(entry)].lump_offset.get();
  }
  std::int32_t LumpSize(std::int32_t entry) const { return entries_[Index(entry)].lump_size.get(); }
  // All eight bytes of the entry's name.
  std::string_view Name(std::int32_t entry) const {
    const auto& name = entries_[Index(entry)].name;
    return {name.data(), name.size()};
  }
  LumpRange Range(std::int32_t entry) const;
  // Whether the lump lies wholly inside the file.
  ExtentFit Fit(std::int32_t entry) const {
    return FitIn({LumpOffset(entry), LumpSize(entry)}, file_size_);
  }
  // A lump with bytes, every one of them inside the file.
  bool WholeInFile(std::int32_t entry) const {
    return LumpSize(entry) > 0 && Fit(entry) == ExtentFit::kInside;
  }
  const RawDirectoryEntry& Raw(std::int32_t entry) const { return entries_[Index(entry)]; }

  // The maps in directory order: the `n`th, or null past the last.
  const WadMap* Map(std::size_t n) const { return n < maps_.size() ? &maps_[n] : nullptr; }
  // THINGS and TEXTMAP entries, as the directory was read.
  std::int64_t maps_in_file() const { return static_cast<std::int64_t>(maps_.size()); }
  bool has_textmap() const { return has_textmap_; }
  // The last entry named UMAPINFO, the one engines find.
  std::optional<std::int32_t> umapinfo() const { return umapinfo_; }
  // The entries that may redefine things (DEHACKED, MAPINFO, ZMAPINFO,
  // DECORATE, ZSCRIPT, in any case), in directory order, as engines read
  // every one of them.
  const std::vector<std::int32_t>& patch_lumps() const { return patch_lumps_; }

  // The map's name for a report: the entry before its lump, as printable text.
  std::string MarkerOf(const WadMap& map) const;
  // "MAP01 (entry 1)", or "entry 0" for a map without a marker.
  std::string Describe(const WadMap& map) const;

  // What a rebuild needs of a file with a TEXTMAP: no two TEXTMAPs share
  // bytes, and none covers the header or the directory; nor, when
  // `things_drawn_per_map`, do two maps share a THINGS lump (else FileError
  // kDamaged), as the rebuilt file would read otherwise than the walk
  // planned. A TEXTMAP that reaches past the end of the file, or shares
  // bytes with any other lump, cannot change length: it is noted damaged.
  void CheckForRebuild(bool things_drawn_per_map);
  // Why the THINGS or TEXTMAP lump of `map` cannot be rewritten, or "".
  std::string Damage(const WadMap& map) const;

 private:
  static std::size_t Index(std::int32_t entry) { return static_cast<std::size_t>(entry); }
  void FindMaps();
  MapFormat FormatOf(std::int32_t things_entry) const;
  // Notes every THINGS lump that is not wholly its own bytes inside the file
  // damaged, and links the maps that share one. Sorts the lumps once.
  void CheckThingsLumps();
  // Links the maps, in directory order, whose entries name one THINGS lump;
  // notes the lump damaged for all of them if their formats differ.
  void ShareThingsLump(std::span<const std::int32_t> sharers);
  // The first damage noted is the one a map keeps.
  static void Note(WadMap& map, LumpDamage damage, std::int32_t other = -1) {
    if (map.damaged()) return;
    map.damage = damage;
    map.damage_entry = other;
  }
  WadMap& MapAt(std::int32_t n) { return maps_[static_cast<std::size_t>(n)]; }

  std::string path_;
  std::int64_t file_size_ = 0;
  std::int32_t offset_ = 0;
  std::vector<RawDirectoryEntry> entries_;
  std::vector<WadMap> maps_;
  bool has_textmap_ = false;
  std::optional<std::int32_t> umapinfo_;
  std::vector<std::int32_t> patch_lumps_;
};

}  // namespace morvane
