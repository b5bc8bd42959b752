#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "things/thing_groups.h"

namespace morvane {

// The games whose maps share Doom's map formats.
enum class Game { kDoom, kHeretic, kHexen, kStrife };

// "Doom", "Heretic", "Hexen", "Strife".
std::string_view GameName(Game game);

// True when `game`'s engine takes things of `type`: its thing table defines
// it, or its spawn code handles it (player starts, polyobject spots, ...).
bool GameTakesType(Game game, ThingType type);

namespace detail {
// Every number a game takes is below this bound.
inline constexpr std::size_t kGameTypeBound = 16384;
// For each type, the evidence bits that GameJudge gathers.
extern const std::array<std::uint8_t, kGameTypeBound> kGameEvidence;
}  // namespace detail

// How a map stores its things; the judge's rules differ by format.
enum class MapFormat {
  kDoom,   // binary, 10-byte THINGS records
  kHexen,  // binary, 20-byte THINGS records (the map has BEHAVIOR)
  kUdmf,   // a TEXTMAP
};

// "Doom", "Hexen", "UDMF".
constexpr std::string_view MapFormatName(MapFormat format) {
  switch (format) {
    case MapFormat::kDoom:
      return "Doom";
    case MapFormat::kHexen:
      return "Hexen";
    case MapFormat::kUdmf:
      return "UDMF";
  }
  return "?";
}

// The game a TEXTMAP's namespace (in lower case) names outright: heretic,
// hexen and strife do; any other names none.
std::optional<Game> GameOfNamespace(std::string_view udmf_namespace);

// Collects the thing types of one map, then says whose game the map is.
// Adding a type is one table lookup: the walk feeds it every thing.
//
// "Doom's evidence against" a game is a thing of a type that Doom takes and
// that game does not. A map whose things are all starts (1-4, 11), or which
// has none, is Doom's. Otherwise:
// - a Doom-format map is Heretic's when it holds no evidence against
//   Heretic; else Strife's when it holds none against Strife and a type that
//   Strife alone takes; else Doom's;
// - a Hexen-format or UDMF map is Hexen's when it holds no evidence against
//   Hexen; else the same two tests follow, as ZDoom's kin load maps of every
//   game in these formats; else Doom's.
class GameJudge {
 public:
  void Add(ThingType type) {
    if (type < detail::kGameTypeBound) seen_ |= detail::kGameEvidence[type];
  }
  // Adds evidence bits already looked up in detail::kGameEvidence, for a
  // caller that reads them along with tables of its own.
  void AddEvidence(std::uint8_t bits) { seen_ |= bits; }

  // The game the types seen so far belong to. `udmf_namespace` is the
  // TEXTMAP's namespace in lower case (empty for binary maps); one that names
  // a game (GameOfNamespace) decides.
  Game Judge(MapFormat format, std::string_view udmf_namespace = {}) const;

 private:
  std::uint8_t seen_ = 0;  // the union of the types' evidence bits
};

}  // namespace morvane
