// A vanilla-exact engine (Chocolate Doom) plays a moment of every map of both
// Freedoom games as the default rewrite leaves them. Vanilla Doom stops
// spawning a Doom 1 map's things at the first Doom II monster, and stops the
// game only if the player start was among those lost, so each Doom 1 map of
// the output is also read for Doom II types.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/engine_demo.h"
#include "support/rewritten_copy.h"
#include "support/run_program.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

using testing::Bytes;

// What vanilla Doom 1 cannot spawn (P_LoadThings stops at these monsters) or
// draw (no sprite for the super shotgun or the megasphere).
const std::set<std::uint16_t> kDoom2Only = {64, 65, 66, 67, 68, 69, 71, 84, 88, 89, 82, 83};

// The Doom II types in the Doom 1 maps (ExMy) of a WAD, as "E1M1: 66".
std::vector<std::string> Doom2TypesInDoom1Maps(const Bytes& wad) {
  std::vector<std::string> found;
  testing::ForEachThingsLump(wad, [&](const testing::ThingsLump& lump) {
    const std::string& map = lump.marker;
    if (map.size() != 4 || map[0] != 'E' || map[2] != 'M') return;
    for (std::uint16_t type : testing::ThingTypes(wad, lump)) {
      if (kDoom2Only.count(type)) found.push_back(map + ": " + std::to_string(type));
    }
  });
  return found;
}

using testing::Played;

class VanillaEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(CHOCOLATE_DOOM)) << "install Debian's chocolate-doom";
    ASSERT_TRUE(std::filesystem::exists(FREEDOOM1_WAD)) << "install Debian's freedoom";
    testing::SetEngineEnvironment(dir_);
  }

  // Plays each map for 35 tics, several engines at a time: each spends most
  // of its second starting up.
  std::vector<Played> PlayAll(const std::string& iwad,
                              const std::vector<std::pair<int, int>>& maps) {
    return testing::RunEngines(
        maps.size(), dir_,
        [&](std::size_t i) {
          return std::vector<std::string>{
              CHOCOLATE_DOOM,
              "-iwad",
              iwad,
              "-nosound",
              "-nomusic",
              "-nodraw",
              "-noblit",
              "-timedemo",
              testing::WriteStandingDemo(dir_, maps[i].first, maps[i].second)};
        },
        [&](std::size_t i) {
          const auto [episode, map] = maps[i];
          return episode ? "E" + std::to_string(episode) + "M" + std::to_string(map)
                         : "MAP" + std::to_string(map);
        });
  }

  std::string Rewritten(const std::string& iwad, std::uint32_t seed) {
    const std::string copy = dir_.File(std::filesystem::path(iwad).filename().string());
    EXPECT_GT(testing::RewriteCopy(iwad, copy, seed).changed, 1000);
    return copy;
  }

  testing::TempDir dir_;
};

// The engine ends a timed demo through its error exit, so success is read
// from what it prints.
void ExpectTimed(const Played& played) {
  EXPECT_NE(played.result.err.find("timed 35 gametics"), std::string::npos)
      << played.what << "\n"
      << played.result.out << played.result.err;
}

TEST_F(VanillaEngine, PlaysEveryMapOfBothFreedoomGamesAsTheDefaultRewriteLeavesThem) {
  std::vector<std::pair<int, int>> doom1, doom2;
  for (int episode = 1; episode <= 4; ++episode) {
    for (int map = 1; map <= 9; ++map) doom1.push_back({episode, map});
  }
  for (int map = 1; map <= 32; ++map) doom2.push_back({0, map});
  for (std::uint32_t seed : {7u, 1234567u}) {
    const std::string first = Rewritten(FREEDOOM1_WAD, seed);
    EXPECT_EQ(Doom2TypesInDoom1Maps(testing::ReadBytes(first)), std::vector<std::string>{});
    for (const Played& played : PlayAll(first, doom1)) ExpectTimed(played);
    const std::string second = Rewritten(FREEDOOM2_WAD, seed);
    for (const Played& played : PlayAll(second, doom2)) ExpectTimed(played);
  }
}

TEST_F(VanillaEngine, ADoom2MonsterBeforeThePlayerStartOfADoom1MapIsCaught) {
  // The control: a Doom II monster ahead of E1M1's player start, which
  // vanilla never spawns, so both checks above must fail on it.
  const std::string broken = dir_.File("doom2-monster.wad");
  std::filesystem::copy_file(FREEDOOM1_WAD, broken);
  Bytes bytes = testing::ReadBytes(broken);
  testing::ForEachThingsLump(bytes, [&](const testing::ThingsLump& lump) {
    if (lump.marker != "E1M1") return;
    const std::vector<std::uint16_t> types = testing::ThingTypes(bytes, lump);
    const auto start = std::find(types.begin(), types.end(), 1);
    ASSERT_NE(start, types.end());
    ASSERT_NE(start, types.begin()) << "E1M1's first thing is its start; pick another record";
    bytes[lump.TypeAt(0)] = std::byte{66};  // a revenant, first of all
    bytes[lump.TypeAt(0) + 1] = std::byte{0};
  });
  testing::WriteBytes(broken, bytes);
  EXPECT_EQ(Doom2TypesInDoom1Maps(bytes), std::vector<std::string>{"E1M1: 66"});
  const std::vector<Played> played = PlayAll(broken, {{1, 1}});
  EXPECT_EQ(played[0].result.err.find("timed 35 gametics"), std::string::npos);
  EXPECT_NE(played[0].result.err.find("Player 1 start missing"), std::string::npos)
      << played[0].result.err;
}

}  // namespace
}  // namespace morvane
