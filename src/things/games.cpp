#include "things/games.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace morvane {
namespace {

// The thing numbers of each game's own thing table (every doomednum other
// than -1 in mobjinfo[]), ascending, as chocolate-doom 3.0 has them in
// src/doom/info.c, src/heretic/info.c, src/hexen/info.c and
// src/strife/info.c.
constexpr ThingType kDoomTable[] = {
    5,    6,    7,    8,    9,    10,   12,   13,   14,   15,   16,   17,   18,   19,   20,
    21,   22,   23,   24,   25,   26,   27,   28,   29,   30,   31,   32,   33,   34,   35,
    36,   37,   38,   39,   40,   41,   42,   43,   44,   45,   46,   47,   48,   49,   50,
    51,   52,   53,   54,   55,   56,   57,   58,   59,   60,   61,   62,   63,   64,   65,
    66,   67,   68,   69,   70,   71,   72,   73,   74,   75,   76,   77,   78,   79,   80,
    81,   82,   83,   84,   85,   86,   87,   88,   89,   2001, 2002, 2003, 2004, 2005, 2006,
    2007, 2008, 2010, 2011, 2012, 2013, 2014, 2015, 2018, 2019, 2022, 2023, 2024, 2025, 2026,
    2028, 2035, 2045, 2046, 2047, 2048, 2049, 3001, 3002, 3003, 3004, 3005, 3006};
constexpr ThingType kHereticTable[] = {
    5,  6,  7,  8,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20,   21,   22,   23,   24,   25,
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,   41,   42,   43,   44,   45,
    46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 64, 65, 66, 68, 69,   70,   73,   74,   75,   76,
    79, 80, 81, 82, 83, 84, 85, 86, 87, 90, 92, 94, 95, 96, 2001, 2002, 2003, 2004, 2005, 2035};
constexpr ThingType kHexenTable[] = {
    5,     6,     7,     9,     10,    12,    13,    14,    15,    16,    17,    18,    19,
    20,    21,    22,    23,    24,    25,    26,    27,    28,    29,    30,    31,    32,
    33,    34,    36,    37,    38,    39,    40,    41,    42,    44,    45,    46,    47,
    48,    49,    50,    51,    52,    53,    54,    55,    56,    57,    58,    59,    60,
    61,    62,    63,    64,    65,    66,    67,    68,    69,    71,    72,    73,    74,
    76,    77,    78,    79,    80,    81,    82,    83,    84,    86,    87,    88,    89,
    90,    91,    92,    93,    94,    95,    96,    97,    98,    99,    100,   101,   102,
    103,   104,   105,   106,   107,   108,   109,   110,   111,   113,   114,   115,   116,
    117,   118,   119,   120,   121,   122,   123,   124,   140,   254,   1410,  8000,  8002,
    8003,  8004,  8005,  8006,  8007,  8008,  8009,  8010,  8020,  8030,  8031,  8032,  8033,
    8034,  8035,  8036,  8037,  8038,  8039,  8040,  8041,  8042,  8043,  8044,  8045,  8046,
    8047,  8048,  8049,  8050,  8051,  8052,  8060,  8061,  8062,  8063,  8064,  8065,  8066,
    8067,  8068,  8069,  8070,  8071,  8072,  8073,  8074,  8075,  8076,  8077,  8080,  8100,
    8101,  8102,  8103,  8104,  8200,  8500,  8501,  8502,  8503,  8504,  8505,  8506,  8507,
    8508,  8509,  9001,  9002,  9003,  9004,  9005,  9006,  9007,  9008,  9009,  9010,  9011,
    9012,  9013,  9014,  9015,  9016,  9017,  9018,  9019,  9020,  9021,  10000, 10001, 10002,
    10003, 10011, 10030, 10040, 10060, 10080, 10090, 10091, 10100, 10101, 10102, 10110, 10120,
    10200, 10225, 10500, 10501, 10502, 10503};
constexpr ThingType kStrifeTable[] = {
    9,    10,   12,   13,   14,   15,   16,   17,   18,   19,   20,   21,   22,   23,   24,   25,
    26,   27,   28,   29,   30,   31,   32,   33,   34,   35,   36,   37,   38,   39,   40,   41,
    42,   43,   44,   45,   46,   47,   48,   50,   51,   52,   53,   54,   55,   56,   57,   58,
    59,   60,   61,   62,   63,   64,   65,   66,   67,   68,   69,   70,   71,   72,   73,   74,
    75,   76,   77,   78,   79,   80,   81,   82,   83,   85,   86,   90,   91,   92,   93,   94,
    95,   96,   97,   98,   99,   100,  101,  102,  103,  104,  105,  106,  107,  108,  109,  110,
    111,  112,  113,  114,  115,  116,  117,  128,  129,  130,  131,  132,  133,  134,  135,  136,
    137,  138,  139,  140,  141,  142,  143,  144,  145,  146,  147,  148,  149,  150,  151,  152,
    153,  154,  155,  156,  157,  158,  159,  160,  161,  162,  163,  164,  165,  166,  167,  168,
    169,  170,  172,  173,  174,  175,  176,  177,  178,  179,  180,  181,  182,  183,  184,  185,
    186,  187,  188,  189,  190,  191,  192,  193,  194,  195,  196,  197,  198,  199,  200,  201,
    202,  203,  204,  205,  206,  207,  208,  209,  210,  211,  212,  213,  214,  215,  216,  217,
    218,  219,  220,  221,  222,  223,  224,  225,  226,  227,  228,  229,  230,  231,  232,  233,
    234,  235,  236,  2001, 2002, 2003, 2004, 2005, 2006, 2007, 2010, 2011, 2012, 2014, 2018, 2019,
    2024, 2025, 2026, 2027, 2028, 2046, 2047, 2048, 3001, 3002, 3003, 3004, 3005, 3006};

struct TypeRange {
  ThingType first;
  ThingType last;
};

// Numbers each engine's P_SpawnMapThing (and Strife's P_LoadThings) takes
// before it looks in the table, so the table lacks them.
constexpr TypeRange kDoomSpawned[] = {{1, 4}, {11, 11}};  // player and deathmatch starts
constexpr TypeRange kHereticSpawned[] = {
    {1, 4}, {11, 11}, {56, 56} /* D'Sparil's spots */, {1200, 1299} /* ambient sounds */};
constexpr TypeRange kHexenSpawned[] = {{1, 4},
                                       {11, 11},
                                       {1400, 1409} /* sound sequences */,
                                       {3000, 3002} /* polyobject anchors and spots */,
                                       {9100, 9103} /* player starts 5 to 8 */};
constexpr TypeRange kStrifeSpawned[] = {{1, 8} /* player starts */,
                                        {11, 11},
                                        {118, 127} /* spawn spots */,
                                        {9001, 9010} /* passed over unspawned */};

// The numbers every game takes alike: they tell nothing of a map's game.
constexpr TypeRange kShared[] = {{1, 4}, {11, 11}};

struct GameTypes {
  std::span<const ThingType> table;
  std::span<const TypeRange> spawned;
};

constexpr GameTypes kGames[] = {
    {kDoomTable, kDoomSpawned},
    {kHereticTable, kHereticSpawned},
    {kHexenTable, kHexenSpawned},
    {kStrifeTable, kStrifeSpawned},
};

constexpr bool Within(std::span<const TypeRange> ranges, std::size_t type) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [type](const TypeRange& r) { return type >= r.first && type <= r.last; });
}

using detail::kGameTypeBound;

// Bit g set: game g (in kGames' order) takes the type.
constexpr std::array<std::uint8_t, kGameTypeBound> BuildTakers() {
  std::array<std::uint8_t, kGameTypeBound> takers{};
  for (std::size_t g = 0; g < std::size(kGames); ++g) {
    const auto bit = static_cast<std::uint8_t>(1u << g);
    for (ThingType type : kGames[g].table) takers[type] |= bit;
    for (const TypeRange& range : kGames[g].spawned) {
      for (std::size_t type = range.first; type <= range.last; ++type) takers[type] |= bit;
    }
  }
  return takers;
}
constexpr std::array<std::uint8_t, kGameTypeBound> kTakers = BuildTakers();

// Bits of kTakers, in the order of Game and kGames.
constexpr std::uint8_t kDoomBit = 1, kHereticBit = 2, kHexenBit = 4, kStrifeBit = 8;

// The evidence bits of a map's things.
constexpr std::uint8_t kTells = 1;           // taken by some game, and no start
constexpr std::uint8_t kAgainstHeretic = 2;  // Doom takes it, Heretic does not
constexpr std::uint8_t kAgainstHexen = 4;    // Doom takes it, Hexen does not
constexpr std::uint8_t kAgainstStrife = 8;   // Doom takes it, Strife does not
constexpr std::uint8_t kStrifeOnly = 16;     // in Strife's table, taken by no other game

constexpr bool InStrifeTable(std::size_t type) {
  return std::binary_search(std::begin(kStrifeTable), std::end(kStrifeTable), type);
}

constexpr std::array<std::uint8_t, kGameTypeBound> BuildGameEvidence() {
  std::array<std::uint8_t, kGameTypeBound> evidence{};
  for (std::size_t type = 0; type < kGameTypeBound; ++type) {
    const std::uint8_t takers = kTakers[type];
    if (takers == 0) continue;
    std::uint8_t bits = Within(kShared, type) ? 0 : kTells;
    if (takers & kDoomBit) {
      if (!(takers & kHereticBit)) bits |= kAgainstHeretic;
      if (!(takers & kHexenBit)) bits |= kAgainstHexen;
      if (!(takers & kStrifeBit)) bits |= kAgainstStrife;
    } else if (takers == kStrifeBit && InStrifeTable(type)) {
      bits |= kStrifeOnly;
    }
    evidence[type] = bits;
  }
  return evidence;
}

}  // namespace

constexpr std::array<std::uint8_t, detail::kGameTypeBound> detail::kGameEvidence =
    BuildGameEvidence();

namespace {

using detail::kGameEvidence;

constexpr bool Ascending(std::span<const ThingType> table) {
  return std::adjacent_find(table.begin(), table.end(),
                            [](ThingType a, ThingType b) { return a >= b; }) == table.end();
}

constexpr bool Has(ThingType type, std::uint8_t bit) { return (kGameEvidence[type] & bit) != 0; }

// The properties the judge rests on, checked when the program is built.
constexpr bool TablesAreSound() {
  for (const GameTypes& game : kGames) {
    if (!Ascending(game.table) || game.table.back() >= kGameTypeBound) return false;
    for (const TypeRange& range : game.spawned) {
      if (range.first > range.last || range.last >= kGameTypeBound) return false;
    }
  }
  // As many numbers as the engines' tables hold.
  if (std::size(kDoomTable) != 118 || std::size(kHereticTable) != 80 ||
      std::size(kHexenTable) != 227 || std::size(kStrifeTable) != 238)
    return false;
  // How many numbers tell against each game, and how many are Strife's
  // alone; none is both.
  std::size_t against_heretic = 0, against_hexen = 0, against_strife = 0, strife_only = 0;
  for (std::uint8_t e : kGameEvidence) {
    against_heretic += (e & kAgainstHeretic) != 0;
    against_hexen += (e & kAgainstHexen) != 0;
    against_strife += (e & kAgainstStrife) != 0;
    strife_only += (e & kStrifeOnly) != 0;
    if ((e & kStrifeOnly) && (e & (kAgainstHeretic | kAgainstHexen | kAgainstStrife))) return false;
  }
  if (against_heretic != 42 || against_hexen != 38 || against_strife != 13 || strife_only != 109)
    return false;
  // Heretic numbers its Maulotaur 9, D'Sparil 7, ring of invincibility 84,
  // wings 83, mace ammo 16 and pod 2035: none of them tells Doom's maps apart.
  for (ThingType type : std::array<ThingType, 6>{9, 7, 84, 83, 16, 2035}) {
    if (Has(type, kAgainstHeretic)) return false;
  }
  // Hexen's polyobject spots are Doom's imp and demon.
  if (Has(3001, kAgainstHexen) || Has(3002, kAgainstHexen)) return false;
  // Starts tell nothing.
  for (ThingType type : std::array<ThingType, 5>{1, 2, 3, 4, 11}) {
    if (kGameEvidence[type] != 0) return false;
  }
  return true;
}
static_assert(TablesAreSound());

}  // namespace

std::string_view GameName(Game game) {
  switch (game) {
    case Game::kDoom:
      return "Doom";
    case Game::kHeretic:
      return "Heretic";
    case Game::kHexen:
      return "Hexen";
    case Game::kStrife:
      return "Strife";
  }
  return "Doom";
}

bool GameTakesType(Game game, ThingType type) {
  return type < kGameTypeBound && (kTakers[type] >> static_cast<int>(game) & 1) != 0;
}

std::optional<Game> GameOfNamespace(std::string_view udmf_namespace) {
  if (udmf_namespace == "heretic") return Game::kHeretic;
  if (udmf_namespace == "hexen") return Game::kHexen;
  if (udmf_namespace == "strife") return Game::kStrife;
  return std::nullopt;
}

Game GameJudge::Judge(MapFormat format, std::string_view udmf_namespace) const {
  if (format == MapFormat::kUdmf) {
    if (const std::optional<Game> named = GameOfNamespace(udmf_namespace)) return *named;
  }
  if (!(seen_ & kTells)) return Game::kDoom;  // starts alone, or nothing
  const bool against_heretic = seen_ & kAgainstHeretic;
  const bool against_hexen = seen_ & kAgainstHexen;
  const bool strife = !(seen_ & kAgainstStrife) && (seen_ & kStrifeOnly);
  switch (format) {
    case MapFormat::kDoom:
      if (!against_heretic) return Game::kHeretic;
      if (strife) return Game::kStrife;
      return Game::kDoom;
    case MapFormat::kHexen:
    case MapFormat::kUdmf:
      if (!against_hexen) return Game::kHexen;
      if (!against_heretic) return Game::kHeretic;
      if (strife) return Game::kStrife;
      return Game::kDoom;
  }
  return Game::kDoom;
}

}  // namespace morvane
