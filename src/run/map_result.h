#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "things/games.h"

namespace morvane {

// What the playable rules did in one map.
struct RuleCounts {
  std::int64_t kept_bosses = 0;     // bosses an exit waits for, kept
  std::int64_t narrowed = 0;        // draws limited to Doom 1 types
  std::int64_t kept_no_choice = 0;  // kept: no other Doom 1 type to draw
  std::int64_t kept_redefined = 0;  // kept: a patch redefines its type, or all but one of its list
  bool umapinfo = false;            // UMAPINFO named the map's bosses
  bool umapinfo_cleared = false;    // ... as none: `bossaction = clear`

  bool any() const {
    return kept_bosses + narrowed + kept_no_choice + kept_redefined > 0 || umapinfo;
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
