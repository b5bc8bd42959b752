// morvane-cli on a PK3 of Freedoom's Doom II maps, one WAD entry each: the
// maps draw as the binary maps do, in the archive's order, and every other
// entry stays as it was stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/freedoom_pk3.h"
#include "support/run_program.h"

namespace morvane {
namespace {

using testing::Bytes;

constexpr std::uint32_t kSeed = 1234;

Bytes AsBytes(const std::string& text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return Bytes(data, data + text.size());
}

// The types of a WAD's THINGS lumps, map by map.
std::vector<std::vector<std::uint16_t>> ThingTypes(const Bytes& wad) {
  std::vector<std::vector<std::uint16_t>> maps;
  for (const testing::WadLump& lump : testing::ReadWadLumps(wad)) {
    if (lump.name() == "THINGS") maps.push_back(testing::DoomTypes(lump.data));
  }
  return maps;
}

TEST(FreedoomArchive, EveryMapEntryDrawsAsTheBinaryMapsDoAndEveryOtherEntryStaysAsStored) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD)) << "install Debian's freedoom package";
  const Bytes iwad = testing::ReadBytes(FREEDOOM2_WAD);
  const testing::MapsArchive archive = testing::MapsArchiveOf(iwad);
  ASSERT_EQ(archive.maps.size(), 32u);
  testing::TempDir dir;
  const std::string path = dir.File("freedoom2.pk3");
  testing::WriteBytes(path, archive.bytes);

  const testing::ProgramResult run =
      testing::RunProgram(MORVANE_CLI, {"--seed", std::to_string(kSeed), path}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::ZipView before = testing::ViewZip(archive.bytes);
  const testing::ZipView after = testing::ViewZip(testing::ReadBytes(path));
  EXPECT_EQ(after.comment, before.comment);
  ASSERT_EQ(after.entries.size(), before.entries.size());

  // The same walk entry by entry, in the central directory's order, from one
  // random stream; each entry's WAD named by the entry.
  RandomSource random;
  random.RandomState = kSeed;
  std::vector<std::string> map_entries;
  std::vector<std::vector<std::uint16_t>> types;
  for (std::size_t i = 0; i < before.entries.size(); ++i) {
    const testing::ZipEntryView& was = before.entries[i];
    const testing::ZipEntryView& now = after.entries[i];
    SCOPED_TRACE(was.name);
    if (!was.name.starts_with("maps/")) {
      EXPECT_EQ(now, was) << "changed, compressed bytes included";
      continue;
    }
    map_entries.push_back(was.name);
    MemoryFile entry(AsBytes(was.data), was.name);
    morvane::Run run(entry.Path(), random, {});
    WadFacts facts;
    facts.entry = was.name;
    facts.first_map_name = was.name.substr(5, was.name.size() - 9);
    MemoryFileStore rebuilds;
    OpenedWad opened(entry, was.name);
    const WalkResult walked = WalkWadEntry(opened, run, facts, rebuilds);
    EXPECT_GT(walked.summary.changed, 0);
    EXPECT_TRUE(AsBytes(now.data) == entry.bytes()) << "not the walk's bytes";
    for (const std::vector<std::uint16_t>& map : ThingTypes(AsBytes(now.data)))
      types.push_back(map);
    // Compressed again, with all it had kept.
    EXPECT_EQ(now.name, was.name);
    EXPECT_EQ(now.method, was.method);
    EXPECT_EQ(now.mtime, was.mtime);
    EXPECT_EQ(now.comment, was.comment);
    EXPECT_EQ(now.extra_fields, was.extra_fields);
    EXPECT_EQ(now.attributes, was.attributes);
    EXPECT_NE(now.raw, was.raw);
  }
  EXPECT_EQ(map_entries, archive.map_entries);

  // And the binary maps in one WAD, in that order, walked as one file.
  std::vector<testing::WadLump> lumps;
  for (const testing::MapWad& map : archive.maps) {
    for (testing::WadLump& lump : testing::ReadWadLumps(map.wad)) lumps.push_back(std::move(lump));
  }
  MemoryFile binary(testing::WriteWad("PWAD", lumps));
  RandomSource same;
  same.RandomState = kSeed;
  UpdateWadMaps(binary, {}, same);
  EXPECT_EQ(types, ThingTypes(binary.bytes()));
  EXPECT_EQ(random.RandomState, same.RandomState);

  // The report goes through the entries in the same order.
  std::vector<std::string> reported;
  const std::regex line("\n  (maps/MAP[0-9]{2}\\.wad)  MAP[0-9]{2} +Doom +things");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line);
       it != std::sregex_iterator(); ++it) {
    reported.push_back((*it)[1]);
  }
  EXPECT_EQ(reported, archive.map_entries) << run.out;
}

}  // namespace
}  // namespace morvane
