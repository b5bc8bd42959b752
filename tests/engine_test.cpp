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
