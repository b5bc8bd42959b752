#pragma once

#include <cstdint>
#include <string_view>

#include "things/thing_groups.h"

namespace morvane {

// The games whose maps share Doom's map formats.
enum class Game { kDoom, kHeretic, kHexen, kStrife };

// "Doom", "Heretic", "Hexen", "Strife".
std::string_view GameName(Game game);

// How a map stores its things; the judge's rules differ by layout.
enum class MapLayout {
  kDoomBinary,   // 10-byte THINGS records
  kHexenBinary,  // 20-byte THINGS records (the map has BEHAVIOR)
  kUdmf,         // a TEXTMAP
};

// Collects the thing types of one map, then says whose game the map is.
// Adding a type is one table lookup: the walk feeds it every thing.
class GameJudge {
 public:
  void Add(ThingType type);

  // The game the types seen so far belong to. `udmf_namespace` is the
  // TEXTMAP's namespace in lower case (empty for binary maps): heretic, hexen
  // and strife name their game outright.
  Game Judge(MapLayout layout, std::string_view udmf_namespace = {}) const;

 private:
  std::uint8_t seen_ = 0;  // the union of the types' evidence bits
};

}  // namespace morvane
