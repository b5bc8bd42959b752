// A Doom engine made by others loads every map of our output: Freedoom's
// Doom II IWAD, rewritten, played for one second of a demo in each map.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/wad_file.h"
#include "reference_walk.h"
#include "run_program.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;

// A vanilla demo: a 13-byte header for MAPnn, 35 tics of a player standing
// still, and the end mark.
std::string WriteDemo(const testing::TempDir& dir, int map, int episode = 1) {
  const std::string path =
      dir.File("e" + std::to_string(episode) + "m" + std::to_string(map) + ".lmp");
  std::ofstream out(path, std::ios::binary);
  const unsigned char header[13] = {109,
                                    2,
                                    static_cast<unsigned char>(episode),
                                    static_cast<unsigned char>(map),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    1,
                                    0,
                                    0,
                                    0};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  for (int tic = 0; tic < 35; ++tic) out.write("\0\0\0\0", 4);
  out.put(static_cast<char>(0x80));
  return path;
}

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DSDA_DOOM)) << "install Debian's dsda-doom";
    ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD)) << "install Debian's freedoom";
    setenv("HOME", dir_.path().c_str(), 1);  // the engine writes its settings there
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  testing::ProgramResult Play(const std::string& iwad, int map, int episode = 1) {
    return testing::RunProgram(DSDA_DOOM,
                               {"-iwad", iwad, "-nosound", "-nomusic", "-nodraw", "-timedemo",
                                WriteDemo(dir_, map, episode)},
                               dir_);
  }

  std::string Rewritten(const std::string& iwad, std::uint32_t seed) {
    const std::string copy = dir_.File("rewritten.wad");
    std::filesystem::copy_file(iwad, copy, std::filesystem::copy_options::overwrite_existing);
    RandomSource random;
    random.RandomState = seed;
    auto file = OpenWadFile(copy, OpenMode::kReadWrite);
    EXPECT_GE(UpdateWadMaps(*file, {}, random).maps, 32);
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

TEST_F(Engine, LoadsEveryMapOfTheFirstGameRewrittenWithTheSafeRules) {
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
  const std::int32_t count = testing::Get32(bytes, 4);
  const std::int32_t directory = testing::Get32(bytes, 8);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t entry = directory + 16 * std::int64_t{i};
    if (testing::NameAt(bytes, entry + 8, 6) != "THINGS") continue;
    const std::int32_t offset = testing::Get32(bytes, entry);
    const std::int32_t size = testing::Get32(bytes, entry + 4);
    for (std::int32_t r = 0; r + 10 <= size; r += 10) {
      if (testing::Get16(bytes, offset + r + 6) == 1) bytes[offset + r + 6] = std::byte{0};
    }
    break;  // MAP01's
  }
  testing::WriteBytes(broken, bytes);
  EXPECT_NE(Play(broken, 1).status, 0);
}

}  // namespace
}  // namespace morvane
