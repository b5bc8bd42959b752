#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "things/games.h"
#include "things/thing_groups.h"

namespace morvane {

// The rule that kept a thing as it was, where one did.
enum class KeptRule : std::uint8_t {
  kNone,        // drawn
  kBoss,        // a boss the map's exit waits for (its boss row, or UMAPINFO's)
  kDoom1,       // a Doom 1 map, and its list holds too few Doom 1 types
  kRedefined,   // a patch redefines its type
  kTooFewLeft,  // its list keeps fewer than two types no patch redefines
};
inline constexpr std::size_t kKeptRuleCount = 5;

// The rule's word, as the spoiler log and the JSON report give it: "" for
// kNone, "boss", "doom 1", "redefined", "too few left".
constexpr std::string_view KeptRuleWord(KeptRule rule) {
  constexpr std::string_view kWords[kKeptRuleCount] = {"", "boss", "doom 1", "redefined",
                                                       "too few left"};
  return kWords[static_cast<std::size_t>(rule)];
}

// What the playable rules did in one map.
struct RuleCounts {
  std::int64_t kept_bosses = 0;     // bosses an exit waits for, kept
  std::int64_t narrowed = 0;        // draws limited to Doom 1 types
  std::int64_t kept_no_choice = 0;  // kept: no other Doom 1 type to draw
  std::int64_t kept_redefined = 0;  // kept: a patch redefines its type
  std::int64_t kept_too_few = 0;    // kept: its list keeps fewer than two types no patch redefines
  std::vector<ThingType> too_few_types;  // ... those things' types, in ascending order
  bool umapinfo = false;                 // UMAPINFO named the map's bosses
  bool umapinfo_cleared = false;         // ... as none: `bossaction = clear`

  // How many things `rule` kept (kNone: none).
  std::int64_t Kept(KeptRule rule) const {
    switch (rule) {
      case KeptRule::kBoss:
        return kept_bosses;
      case KeptRule::kDoom1:
        return kept_no_choice;
      case KeptRule::kRedefined:
        return kept_redefined;
      case KeptRule::kTooFewLeft:
        return kept_too_few;
      case KeptRule::kNone:
        break;
    }
    return 0;
  }
  bool any() const {
    return kept_bosses + narrowed + kept_no_choice + kept_redefined + kept_too_few > 0 || umapinfo;
  }
};

// What the walk did to one map.
struct MapResult {
  std::string entry;   // the archive entry holding the map; empty in a WAD file
  std::string marker;  // the map's name, as printable text
  MapFormat format = MapFormat::kDoom;
  std::int64_t things = 0;   // things read: the lump's whole records
  std::int64_t changed = 0;  // things whose type is now another
  RuleCounts rules;
  std::optional<Game> other_game;  // left alone: that game's map
  std::string game_namespace;      // set where the TEXTMAP's namespace named that game
  std::string damaged;             // left alone: why it could not be read
  // Its THINGS lump is also the lump of these maps after it (the same offset
  // and size), and is shuffled once, here, under the rules of them all.
  std::vector<std::string> lump_shared_with;
  // Left alone: its THINGS lump is that of this map before it, walked there
  // (and left alone there too, as `other_game`'s, where that is set).
  std::string lump_walked_at;

  bool left_alone() const {
    return other_game.has_value() || !damaged.empty() || !lump_walked_at.empty();
  }
};

struct WalkSummary {
  std::int64_t maps = 0;  // maps walked
  std::int64_t things = 0;
  std::int64_t changed = 0;
  std::int64_t other_game_maps = 0;
  std::int64_t named_game_maps = 0;  // of those, the ones their namespace names
  std::int64_t damaged_maps = 0;

  void Add(const MapResult& map) {
    ++maps;
    things += map.things;
    changed += map.changed;
    other_game_maps += map.other_game.has_value();
    named_game_maps += !map.game_namespace.empty();
    damaged_maps += !map.damaged.empty();
  }
  void Add(const WalkSummary& other) {
    maps += other.maps;
    things += other.things;
    changed += other.changed;
    other_game_maps += other.other_game_maps;
    named_game_maps += other.named_game_maps;
    damaged_maps += other.damaged_maps;
  }
};

// What a walk tells as it goes. Either may be empty.
struct WalkEvents {
  std::function<void(const MapResult&)> map;
  // A remark on the file or on one entry of an archive (empty for the file
  // itself): a UMAPINFO that does not parse, a damaged entry, and the like.
  std::function<void(const std::string& entry, const std::string& note)> note;
};

}  // namespace morvane
