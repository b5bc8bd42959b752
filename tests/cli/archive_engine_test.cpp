// A Doom engine made by others (dsda-doom) loads every map of a rewritten
// PK3: each maps/MAPxx.wad entry, taken out of the archive, played as a PWAD
// over Freedoom's Doom II IWAD for one second of a demo.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/engine_demo.h"
#include "support/freedoom_pk3.h"
#include "support/reference_walk.h"
#include "support/run_program.h"

namespace morvane {
namespace {

using testing::Bytes;

using testing::Played;

class ArchiveEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DSDA_DOOM)) << "install Debian's dsda-doom";
    ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD)) << "install Debian's freedoom";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Plays each PWAD's map (MAPnn, from its file name) for 35 tics, several
  // engines at a time: each spends most of its second starting up. Each of
  // those at once has a home of its own, where it writes its settings.
  std::vector<Played> PlayAll(const std::vector<std::pair<std::string, int>>& pwads) {
    return testing::RunEngines(
        pwads.size(), dir_,
        [&](std::size_t i) {
          const std::string home = dir_.File("home" + std::to_string(i % 8));
          std::filesystem::create_directories(home);
          return std::vector<std::string>{
              "/usr/bin/env", "HOME=" + home, DSDA_DOOM,
              "-iwad",        FREEDOOM2_WAD,  "-file",
              pwads[i].first, "-nosound",     "-nomusic",
              "-nodraw",      "-timedemo",    testing::WriteStandingDemo(dir_, 1, pwads[i].second)};
        },
        [&](std::size_t i) { return pwads[i].first; });
  }

  testing::TempDir dir_;
};

TEST_F(ArchiveEngine, LoadsEveryMapEntryOfARewrittenArchiveAsAPwad) {
  const testing::MapsArchive archive = testing::MapsArchiveOf(testing::ReadBytes(FREEDOOM2_WAD));
  const std::string pk3 = dir_.File("freedoom2.pk3");
  testing::WriteBytes(pk3, archive.bytes);
  const testing::ProgramResult rewrite =
      testing::RunProgram(MORVANE_CLI, {"--seed", "99", pk3}, dir_);
  ASSERT_EQ(rewrite.status, 0) << rewrite.err;

  std::vector<std::pair<std::string, int>> pwads;
  for (const testing::ZipEntryView& entry : testing::ViewZip(testing::ReadBytes(pk3)).entries) {
    if (!entry.name.starts_with("maps/")) continue;
    const std::size_t at =
        std::find(archive.map_entries.begin(), archive.map_entries.end(), entry.name) -
        archive.map_entries.begin();
    ASSERT_LT(at, archive.maps.size()) << entry.name;
    const Bytes wad(reinterpret_cast<const std::byte*>(entry.data.data()),
                    reinterpret_cast<const std::byte*>(entry.data.data()) + entry.data.size());
    EXPECT_NE(wad, archive.maps[at].wad) << entry.name << " was not rewritten";
    const std::string marker = entry.name.substr(5, 5);
    const std::string path = dir_.File(marker + ".wad");
    testing::WriteBytes(path, wad);
    pwads.push_back({path, std::stoi(marker.substr(3))});
  }
  ASSERT_EQ(pwads.size(), 32u);
  for (const Played& played : PlayAll(pwads)) {
    EXPECT_EQ(played.result.status, 0) << played.what << "\n"
                                       << played.result.out << played.result.err;
    EXPECT_NE(played.result.out.find("Timed 35 gametics"), std::string::npos) << played.what << "\n"
                                                                              << played.result.out;
  }
}

TEST_F(ArchiveEngine, PlaysThePwadsMapNotTheIwads) {
  // The control: a PWAD MAP01 without its player start cannot be played,
  // where the IWAD's own MAP01 can, so the test above has played the
  // entries' maps.
  const std::vector<testing::MapWad> maps = testing::SplitMaps(testing::ReadBytes(FREEDOOM2_WAD));
  ASSERT_FALSE(maps.empty());
  ASSERT_EQ(maps[0].marker, "MAP01");
  Bytes wad = maps[0].wad;
  int starts = 0;
  for (const testing::WadLump& lump : testing::ReadWadLumps(wad)) {
    if (lump.name() != "THINGS") continue;
    for (std::size_t r = 0; r + 10 <= lump.data.size(); r += 10) {
      const std::size_t type = static_cast<std::size_t>(lump.offset) + r + 6;
      if (testing::Get16(wad, type) == 1) wad[type] = std::byte{0}, ++starts;
    }
  }
  ASSERT_EQ(starts, 1);
  testing::WriteBytes(dir_.File("MAP01.wad"), wad);
  testing::WriteBytes(dir_.File("whole.wad"), maps[0].wad);
  const std::vector<Played> played =
      PlayAll({{dir_.File("MAP01.wad"), 1}, {dir_.File("whole.wad"), 1}});
  EXPECT_EQ(played[0].result.out.find("Timed 35 gametics"), std::string::npos)
      << played[0].result.out;
  EXPECT_NE(played[0].result.status, 0);
  EXPECT_NE(played[1].result.out.find("Timed 35 gametics"), std::string::npos)
      << played[1].result.out << played[1].result.err;
}

// --pwad: the changed maps alone, of the IWAD (only read) and of the archive
// of its maps, played over the IWAD as engines load a PWAD of maps.
TEST_F(ArchiveEngine, PlaysMapsOfAPwadOfTheChangedMapsOverTheIwad) {
  const Bytes iwad = testing::ReadBytes(FREEDOOM2_WAD);
  const std::string pk3 = dir_.File("freedoom2.pk3");
  testing::WriteBytes(pk3, testing::MapsArchiveOf(iwad).bytes);
  const std::string of_wad = dir_.File("of-wad.wad"), of_pk3 = dir_.File("of-pk3.wad");
  for (const auto& [source, out] : {std::pair{std::string(FREEDOOM2_WAD), of_wad}, {pk3, of_pk3}}) {
    const testing::ProgramResult made =
        testing::RunProgram(MORVANE_CLI, {"--seed", "99", "--pwad", out, source}, dir_);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  EXPECT_EQ(testing::ReadBytes(FREEDOOM2_WAD), iwad);
  // Every map of the IWAD changes; the PWAD holds the 32 and the record.
  for (const std::string& pwad : {of_wad, of_pk3}) {
    int markers = 0;
    for (const testing::WadLump& lump : testing::ReadWadLumps(testing::ReadBytes(pwad))) {
      markers += lump.name().starts_with("MAP") && lump.data.empty();
    }
    EXPECT_EQ(markers, 32) << pwad;
  }
  for (const Played& played : PlayAll({{of_wad, 1}, {of_wad, 7}, {of_pk3, 2}})) {
    EXPECT_EQ(played.result.status, 0) << played.what << "\n"
                                       << played.result.out << played.result.err;
    EXPECT_NE(played.result.out.find("Timed 35 gametics"), std::string::npos) << played.what << "\n"
                                                                              << played.result.out;
  }
}

}  // namespace
}  // namespace morvane
