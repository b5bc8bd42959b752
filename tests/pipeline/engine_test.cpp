// A Doom engine made by others loads every map of our output: Freedoom's
// Doom II IWAD, rewritten, played for one second of a demo in each map.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/engine_demo.h"
#include "support/rewritten_copy.h"
#include "support/run_program.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

using testing::Bytes;

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DSDA_DOOM)) << "install Debian's dsda-doom";
    ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD)) << "install Debian's freedoom";
    testing::SetEngineEnvironment(dir_);
  }

  testing::ProgramResult Play(const std::string& iwad, int map, int episode = 1) {
    return testing::RunProgram(DSDA_DOOM,
                               {"-iwad", iwad, "-nosound", "-nomusic", "-nodraw", "-timedemo",
                                testing::WriteStandingDemo(dir_, episode, map)},
                               dir_);
  }

  std::string Rewritten(const std::string& iwad, std::uint32_t seed) {
    const std::string copy = dir_.File("rewritten.wad");
    EXPECT_GE(testing::RewriteCopy(iwad, copy, seed).maps, 32);
    return copy;
  }

  testing::TempDir dir_;
};

TEST_F(Engine, LoadsEveryMapOfTheOriginalAndOfARewrittenCopy) {
  const std::string rewritten = Rewritten(FREEDOOM2_WAD, 77);
  for (const std::string& iwad : {std::string(FREEDOOM2_WAD), rewritten}) {
    for (int map = 1; map <= 32; ++map) {
      const testing::ProgramResult result = Play(iwad, map);
      EXPECT_EQ(result.status, 0) << iwad << " MAP" << map << "\n" << result.out << result.err;
      EXPECT_NE(result.out.find("Timed 35 gametics"), std::string::npos)
          << iwad << " MAP" << map << "\n"
          << result.out;
    }
  }
}

TEST_F(Engine, LoadsEveryMapOfTheFirstGameAsTheDefaultRewriteLeavesIt) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM1_WAD));
  const std::string rewritten = Rewritten(FREEDOOM1_WAD, 5);
  for (int episode = 1; episode <= 4; ++episode) {
    for (int map = 1; map <= 9; ++map) {
      const testing::ProgramResult result = Play(rewritten, map, episode);
      EXPECT_EQ(result.status, 0) << "E" << episode << "M" << map << "\n"
                                  << result.out << result.err;
      EXPECT_NE(result.out.find("Timed 35 gametics"), std::string::npos)
          << "E" << episode << "M" << map << "\n"
          << result.out;
    }
  }
}

// A map whose file carries a DEHACKED patch, rewritten: the engine still
// plays it with the patch applied (its own log of the patch says so), and
// the things the patch redefines are still of their types.
TEST_F(Engine, PlaysARewrittenMapWithItsDehackedPatchApplied) {
  // MAP01 alone, with a patch that makes the imp tougher and no longer a
  // kill to count.
  const std::string patch =
      "Patch File for DeHackEd v3.0\n\nThing 12 (Imp)\nHit points = 300\nBits = "
      "SOLID+SHOOTABLE\n";
  std::vector<testing::WadLump> lumps;
  testing::WadLump dehacked;
  dehacked.raw_name = std::string("DEHACKED", 8);
  dehacked.data = testing::BytesOf(patch);
  lumps.push_back(dehacked);
  const std::vector<testing::WadLump> iwad =
      testing::ReadWadLumps(testing::ReadBytes(FREEDOOM2_WAD));
  for (std::size_t i = 0; i < iwad.size(); ++i) {
    if (iwad[i].name() != "MAP01") continue;
    for (std::size_t j = i; j < i + 11 && j < iwad.size(); ++j) lumps.push_back(iwad[j]);
  }
  ASSERT_EQ(lumps.size(), 12u);
  const std::string original = dir_.File("imp.wad");
  testing::WriteBytes(original, testing::WriteWad("PWAD", lumps));
  const std::string rewritten = dir_.File("imp-rewritten.wad");
  EXPECT_EQ(testing::RewriteCopy(original, rewritten, 91).maps, 1);

  // Every imp where it was; the other monsters drawn as usual.
  const auto types = [](const std::string& path) {
    const Bytes bytes = testing::ReadBytes(path);
    std::vector<std::uint16_t> all;
    testing::ForEachThingsLump(
        bytes, [&](const testing::ThingsLump& lump) { all = testing::ThingTypes(bytes, lump); });
    return all;
  };
  const std::vector<std::uint16_t> before = types(original), after = types(rewritten);
  ASSERT_EQ(after.size(), before.size());
  int imps = 0, others_changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == 3001) {
      ++imps;
      EXPECT_EQ(after[i], 3001) << "thing " << i;
    } else {
      EXPECT_NE(after[i], 3001) << "thing " << i;
      others_changed += after[i] != before[i];
    }
  }
  EXPECT_GT(imps, 0);
  EXPECT_GT(others_changed, 0);

  const std::string log = dir_.File("deh.log");
  const testing::ProgramResult result = testing::RunProgram(
      DSDA_DOOM,
      {"-iwad", FREEDOOM2_WAD, "-file", rewritten, "-nosound", "-nomusic", "-nodraw", "-timedemo",
       testing::WriteStandingDemo(dir_, 1, 1), "-dehout", log},
      dir_);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Timed 35 gametics"), std::string::npos) << result.out;
  const std::string applied = testing::ReadText(log);
  const std::size_t loaded = applied.find("Loading DEH lump from " + rewritten);
  ASSERT_NE(loaded, std::string::npos) << applied;
  EXPECT_NE(applied.find("Assigned 0x000000000000012c to Hit points(12)", loaded),
            std::string::npos)
      << applied.substr(loaded);
  EXPECT_NE(applied.find("Assigned 0x0000000000000006 to Bits(12)", loaded), std::string::npos)
      << applied.substr(loaded);
}

TEST_F(Engine, RefusesAMapItCannotSetUp) {
  // The control: without its player start MAP01 cannot be played, so a test
  // above that passes has really loaded each map.
  const std::string broken = dir_.File("no-start.wad");
  std::filesystem::copy_file(FREEDOOM2_WAD, broken);
  Bytes bytes = testing::ReadBytes(broken);
  int starts = 0;
  testing::ForEachThingsLump(bytes, [&](const testing::ThingsLump& lump) {
    if (lump.marker != "MAP01") return;
    for (std::int64_t r = 0; r < lump.records; ++r) {
      if (testing::Get16(bytes, lump.TypeAt(r)) != 1) continue;
      bytes[lump.TypeAt(r)] = std::byte{0};
      ++starts;
    }
  });
  ASSERT_GT(starts, 0);
  testing::WriteBytes(broken, bytes);
  EXPECT_NE(Play(broken, 1).status, 0);
}

}  // namespace
}  // namespace morvane
