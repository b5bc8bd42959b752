#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "things/games.h"
#include "wad/wad_directory.h"

namespace morvane {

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

// The maps of one WAD's directory, their formats, the THINGS lumps they
// share, and which of them cannot be rewritten and why. Every pass of the
// walk indexes it.
//
// A THINGS lump is rewritten only where it is wholly its own bytes inside the
// file: one that reaches past the end of the file, lies over the header or
// the directory, or shares a byte with any other lump but the same THINGS
// lump of another map, is damaged, and its map is left alone. So nothing the
// walk writes lands in the directory, or in any lump but the one it
// rewrites.
class MapIndex {
 public:
  // Finds the maps of `directory`, which must outlive it, and judges every
  // THINGS lump. Throws FileError kDamaged for a file with a TEXTMAP that
  // holds more maps than a rebuild keeps notes on.
  explicit MapIndex(const WadDirectory& directory);

  // The maps in directory order: the `n`th, or null past the last.
  const WadMap* Map(std::size_t n) const { return n < maps_.size() ? &maps_[n] : nullptr; }
  // THINGS and TEXTMAP entries, as the directory was read.
  std::int64_t maps_in_file() const { return static_cast<std::int64_t>(maps_.size()); }
  bool has_textmap() const { return has_textmap_; }

  // The map's name for a report: the entry before its lump, as printable text.
  std::string MarkerOf(const WadMap& map) const;
  // "MAP01 (entry 1)", or "entry 0" for a map without a marker.
  std::string Describe(const WadMap& map) const;
  // The entries of the map whole, [first, end): its marker, where it has
  // one, and every lump of the map in order; a UDMF map's through its
  // ENDMAP, or up to the next map or the end where it has none.
  std::pair<std::int32_t, std::int32_t> LumpsOf(const WadMap& map) const;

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
  // A lump with bytes, wholly inside the file, by where it lies; a THINGS
  // lump carries its map.
  struct Span {
    LumpRange range;
    std::int32_t entry;
    std::int32_t whole_things;  // its map's place in the list, or -1
  };

  void FindMaps();
  MapFormat FormatOf(std::int32_t things_entry) const;
  // Notes every THINGS lump that is not wholly its own bytes inside the file
  // damaged, and links the maps that share one. Sorts the lumps once.
  void CheckThingsLumps();
  // Every lump wholly inside the file, by where it lies, judging each THINGS
  // lump's bounds on the way.
  std::vector<Span> CollectSpans();
  // False, with the map noted damaged, for a THINGS lump that does not lie
  // wholly inside the file; notes one over the header or the directory.
  bool JudgeThingsBounds(WadMap& map);
  // Notes the THINGS lumps that share bytes with another lump, and links
  // the maps that share one, in one sweep of the spans by place.
  void JudgeSpans(const std::vector<Span>& spans);
  // Links the maps, in directory order, whose entries name one THINGS lump;
  // notes the lump damaged for all of them if their formats differ.
  void ShareThingsLump(std::span<const std::int32_t> sharers);
  // CheckForRebuild's halves: the TEXTMAPs the rebuild moves, checked; then
  // those that cannot change length, noted.
  std::vector<std::pair<LumpRange, WadMap*>> CheckTextmapsForRebuild(bool things_drawn_per_map);
  void NoteTextmapsSharingBytes(std::vector<std::pair<LumpRange, WadMap*>>& textmaps);
  LumpRange HeaderRange() const;
  LumpRange DirectoryRange() const;
  // The first damage noted is the one a map keeps.
  static void Note(WadMap& map, LumpDamage damage, std::int32_t other = -1) {
    if (map.damaged()) return;
    map.damage = damage;
    map.damage_entry = other;
  }
  WadMap& MapAt(std::int32_t n) { return maps_[static_cast<std::size_t>(n)]; }

  const WadDirectory& directory_;
  std::vector<WadMap> maps_;
  bool has_textmap_ = false;
};

}  // namespace morvane
