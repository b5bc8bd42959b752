#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "random/random_source.h"
#include "things/category_switches.h"
#include "things/thing_groups.h"
#include "things/umapinfo.h"

namespace morvane {

// Rules that keep a map playable in engines that follow the original games:
// a boss map keeps the monsters its exit waits for, and a Doom 1 map (ExMy)
// is never given a type that the first game lacks.
struct PlayableMapRules {
  std::span<const ThingType> kept;  // types that stay as they are
  bool doom1_only = false;          // E1M1 to E9M9, in upper case
  bool from_umapinfo = false;       // `kept` is the map's UMAPINFO bossaction list

  // The rules for the map whose marker is `map_name`, compared as it is
  // written. Where `umapinfo` (may be null) has bossaction entries for the
  // map, they replace its boss defaults; `kept` then points into `umapinfo`,
  // which must outlive the rules.
  static PlayableMapRules ForMap(std::string_view map_name, const Umapinfo* umapinfo);
};

// What the playable rules did to one thing.
enum class PlayableOutcome {
  kAsUsual,            // replaced or left as without the rules
  kKeptBoss,           // a boss the map's exit waits for: kept, no draw
  kNarrowed,           // drawn from the Doom 1 types of its list alone
  kKeptNoDoom1Choice,  // its list has one Doom 1 type or none: kept, no draw
};

// True for the types that Doom 1 lacks (Doom II's monsters, the megasphere).
bool IsDoom2OnlyType(ThingType type);

// A group's candidates that Doom 1 has, in the list's order.
struct Doom1Candidates {
  std::array<ThingType, 16> types;
  std::size_t count = 0;
};
Doom1Candidates Doom1CandidatesOf(const ThingGroup& group);

// ChangeThing under `rules`: a kept thing draws nothing; a narrowed draw is
// over the list with the Doom 1 types alone, in the list's order.
ThingType ChangeThingPlayably(ThingType type, const CategorySwitches& switches,
                              RandomSource& random, const PlayableMapRules& rules,
                              PlayableOutcome& outcome);

}  // namespace morvane
