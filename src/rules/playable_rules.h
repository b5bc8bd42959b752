#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mods/redefined_types.h"
#include "mods/umapinfo.h"
#include "random/random_source.h"
#include "things/categories.h"
#include "things/thing_groups.h"

namespace morvane {

// Rules that keep a map playable in engines that follow the original games:
// a boss map keeps the monsters its exit waits for, a Doom 1 map (ExMy) is
// never given a type that the first game lacks, and the types that the
// file's patches redefine are the mod's own: a thing of one is kept, and no
// draw gives one.
struct PlayableMapRules {
  std::span<const ThingType> kept;  // types that stay as they are
  bool doom1_only = false;          // E, digits, M, digits (E1M1, E1M10), in upper case
  bool from_umapinfo = false;       // `kept` is the map's UMAPINFO bossaction list
  bool umapinfo_cleared = false;    // ... which `bossaction = clear` emptied
  // The file's redefined types, or null for none; when set it must outlive
  // the rules (a ThingChanger reads it only while it is built).
  const RedefinedTypes* redefined = nullptr;

  // The rules for the map whose marker is `map_name`, compared as it is
  // written. Where `umapinfo` (may be null) has bossaction entries for the
  // map, they replace its boss defaults; `kept` then points into `umapinfo`,
  // which must outlive the rules. `redefined` (may be null) is the file's
  // set, kept by pointer.
  static PlayableMapRules ForMap(std::string_view map_name, const Umapinfo* umapinfo,
                                 const RedefinedTypes* redefined = nullptr);
};

// The rules of maps that share one THINGS lump, which is shuffled once for
// them all: a thing is kept where any map keeps it (its bosses, or UMAPINFO's
// list for it), and draws are Doom 1's where any map is a Doom 1 map. The
// redefined types are the file's, the same for every map. What rules()
// gives points into the object, which must outlive it and not be added to
// meanwhile.
class JoinedMapRules {
 public:
  explicit JoinedMapRules(const PlayableMapRules& first) { Add(first); }

  void Add(const PlayableMapRules& map);
  PlayableMapRules rules() const;

 private:
  std::vector<ThingType> kept_;
  PlayableMapRules joined_;
};

// What the playable rules did to one thing.
enum class PlayableOutcome {
  kAsUsual,            // replaced or left as without the rules
  kKeptBoss,           // a boss the map's exit waits for: kept, no draw
  kNarrowed,           // drawn from the Doom 1 types of its list alone
  kKeptNoDoom1Choice,  // its list has one Doom 1 type or none: kept, no draw
  kKeptRedefined,      // redefined by a patch: kept, no draw
  kKeptTooFewLeft,     // its list keeps fewer than two types no patch redefines: kept, no draw
};

// True for the types that Doom 1 lacks (Doom II's monsters, the megasphere).
bool IsDoom2OnlyType(ThingType type);

// Some of a group's candidates, in the list's order.
struct CandidateList {
  std::array<ThingType, 16> types;
  std::size_t count = 0;
};
// Those that Doom 1 has.
CandidateList Doom1CandidatesOf(const ThingGroup& group);
// Those a draw under `rules` may give (all, or Doom 1's; none redefined), and
// why a thing of the group is kept when fewer than two remain:
// kKeptNoDoom1Choice when Doom 1 alone leaves so few, else kKeptTooFewLeft;
// otherwise kNarrowed when Doom 1 took some away, else kAsUsual.
struct DrawCandidates {
  CandidateList candidates;
  PlayableOutcome outcome = PlayableOutcome::kAsUsual;
};
DrawCandidates DrawCandidatesOf(const ThingGroup& group, const PlayableMapRules& rules);

// ChangeThing under `rules`: a kept thing draws nothing; a narrowed draw is
// over the list with the Doom 1 types alone, in the list's order; a
// redefined type is kept, and the draw of any other is over the list without
// the redefined types.
ThingType ChangeThingPlayably(ThingType type, const CategorySwitches& switches,
                              RandomSource& random, const PlayableMapRules& rules,
                              PlayableOutcome& outcome);

}  // namespace morvane
