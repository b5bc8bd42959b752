// Rewrites copies of a real WAD made by others: Freedoom's Doom II IWAD.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "platform/wad_file.h"
#include "rules/playable_rules.h"
#include "support/expected_groups.h"
#include "support/rewritten_copy.h"
#include "support/temp_dir.h"
#include "support/udmf_convert.h"
#include "support/wad_lumps.h"
#include "things/games.h"
#include "udmf/textmap.h"

namespace morvane {
namespace {

using testing::Bytes;

// Returns the copy's bytes as read back from disk after the rewrite, not from any buffer in
// memory. Each call in a test needs its own `name`, so that several results can lie side by side
// in `dir`; `summary` may be left null when only the bytes matter.
Bytes RewrittenCopy(const testing::TempDir& dir, const std::string& name, std::uint32_t seed,
                    WalkSummary* summary = nullptr) {
  const WalkSummary result = testing::RewriteCopy(FREEDOOM2_WAD, dir.File(name), seed);
  if (summary) *summary = result;
  return testing::ReadBytes(dir.File(name));
}

// Compares the original and its copy byte by byte, using a map of type fields taken from the
// original, so a stray write anywhere in the file fails. The seeds at the end show that the result
// depends on the seed and not on the file's name.
TEST(Freedoom, ChangesOnlyTypeFieldsOfListedTypes) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD))
      << FREEDOOM2_WAD << " is missing: install Debian's freedoom package";
  testing::TempDir dir;
  const Bytes original = testing::ReadBytes(FREEDOOM2_WAD);
  WalkSummary summary;
  const Bytes rewritten = RewrittenCopy(dir, "copy.wad", 2024, &summary);
  // The loops below index both files with one `i`, so equal sizes must be settled first.
  ASSERT_EQ(rewritten.size(), original.size());

  // Where the type fields lie, read from the original's own directory.
  std::vector<bool> is_type_field(original.size());
  int things_lumps = 0;
  testing::ForEachThingsLump(original, [&](const testing::ThingsLump& lump) {
    ++things_lumps;
    EXPECT_FALSE(lump.hexen) << lump.marker;
    EXPECT_EQ(lump.records * 10, lump.size) << lump.marker;
    // Marks only the first byte of each two-byte type field; the loop below has to allow for the
    // second.
    for (std::int64_t r = 0; r < lump.records; ++r) is_type_field[lump.TypeAt(r)] = true;
  });
  EXPECT_EQ(things_lumps, 32);
  EXPECT_EQ(summary.maps, 32);

  std::size_t changed = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (original[i] == rewritten[i]) continue;
    // A difference in a field's second byte is traced back to its first. From 3001 (0x0BB9) to
    // 3002 (0x0BBA) only the low byte at `field` differs; from 3004 (0x0BBC) to 9 (0x0009) both
    // do, and the second is looked up at `i - 1`.
    const std::size_t field = is_type_field[i] ? i : i - 1;
    ASSERT_TRUE(is_type_field[field]) << "byte " << i << " changed outside a type field";
    const std::uint16_t before = testing::Get16(original, field);
    const std::uint16_t after = testing::Get16(rewritten, field);
    const auto* group = testing::ExpectedGroupOf(before);
    ASSERT_NE(group, nullptr) << "type " << before << " at " << field << " is in no group";
    EXPECT_NE(std::find(group->candidates.begin(), group->candidates.end(), after),
              group->candidates.end())
        << before << " became " << after;
    // Counts a field at its low byte only, so one whose two bytes both differ is visited twice but
    // counted once. A field where just the high byte differs is not counted, which makes this a
    // lower bound.
    changed += i == field;
  }
  EXPECT_GT(changed, 1000u);
  // An upper limit and not an equality, because `changed` can miss fields that differ in the high
  // byte alone.
  EXPECT_LE(static_cast<std::int64_t>(changed), summary.changed);

  EXPECT_EQ(RewrittenCopy(dir, "again.wad", 2024), rewritten) << "same seed, other result";
  EXPECT_NE(RewrittenCopy(dir, "other.wad", 2025), rewritten);
}

// MAP01's THINGS lump said to be nearly 2 GiB long: MAP01 is left alone, and
// of the rest of the file only the other maps' type fields change.
TEST(Freedoom, AThingsLumpThatRunsPastTheEndLeavesOnlyItsOwnMapAlone) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD)) << "install Debian's freedoom package";
  Bytes hostile = testing::ReadBytes(FREEDOOM2_WAD);
  // The lumps are listed while the directory is still sound; the entry is spoilt only after their
  // places are known.
  const std::vector<testing::ThingsLump> lumps = testing::ThingsLumps(hostile);
  ASSERT_EQ(lumps.size(), 32u);
  ASSERT_EQ(lumps[0].marker, "MAP01");
  std::vector<bool> is_type_field(hostile.size());
  // Starts at 1 so that MAP01's own type fields stay unmarked: a write to any of them then fails
  // the check at the end like any other stray byte.
  for (std::size_t m = 1; m < lumps.size(); ++m) {
    for (std::int64_t r = 0; r < lumps[m].records; ++r) is_type_field[lumps[m].TypeAt(r)] = true;
  }
  // The directory's offset is at byte 8 of the header, each entry is 16 bytes, and an entry's size
  // follows its four-byte offset. The value still fits a signed 32-bit integer, so it tests the
  // bound on the file's end and not a negative size.
  testing::Set32(hostile, testing::Get32(hostile, 8) + 16 * lumps[0].index + 4, 0x7ffffff0);

  MemoryFile file(hostile);
  RandomSource random;
  random.RandomState = 1;
  std::vector<MapResult> maps;
  const WalkSummary summary =
      UpdateWadMaps(file, {}, random, [&](const MapResult& map) { maps.push_back(map); });
  // The damaged map must still be reported, in its place, or the indexes below would name the
  // wrong maps.
  ASSERT_EQ(maps.size(), 32u);
  EXPECT_EQ(maps[0].damaged, "its THINGS lump reaches past the end of the file");
  EXPECT_EQ(maps[0].things, 0);
  for (std::size_t m = 1; m < maps.size(); ++m) EXPECT_EQ(maps[m].damaged, "") << maps[m].marker;
  EXPECT_GT(summary.changed, 1000);
  const Bytes& rewritten = file.bytes();
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    if (rewritten[i] == hostile[i]) continue;
    // Either byte of a field may differ; `i > 0` keeps the unsigned `i - 1` from wrapping at the
    // first byte.
    ASSERT_TRUE(is_type_field[i] || (i > 0 && is_type_field[i - 1]))
        << "byte " << i << " changed outside the other maps' type fields";
  }
}

// MAP06's entry names MAP07's THINGS lump, as a WAD optimiser might: the lump
// is shuffled once, and MAP07 keeps every mancubus and arachnotron.
TEST(Freedoom, AThingsLumpTwoMapsShareKeepsTheBossesOfBoth) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD)) << "install Debian's freedoom package";
  Bytes shared = testing::ReadBytes(FREEDOOM2_WAD);
  const std::vector<testing::ThingsLump> lumps = testing::ThingsLumps(shared);
  ASSERT_EQ(lumps.size(), 32u);
  const testing::ThingsLump& map06 = lumps[5];
  const testing::ThingsLump& map07 = lumps[6];
  ASSERT_EQ(map06.marker, "MAP06");
  ASSERT_EQ(map07.marker, "MAP07");
  // The place of MAP06's directory entry for THINGS: its offset is overwritten first, then its
  // size four bytes on, so both entries name exactly the same bytes.
  const std::size_t entry = testing::Get32(shared, 8) + 16 * map06.index;
  testing::Set32(shared, entry, static_cast<std::uint32_t>(map07.offset));
  testing::Set32(shared, entry + 4, static_cast<std::uint32_t>(map07.size));
  const std::vector<std::uint16_t> before = testing::ThingTypes(shared, map07);
  const auto bosses = std::count_if(before.begin(), before.end(),
                                    [](std::uint16_t type) { return type == 67 || type == 68; });
  // Without a fair number of bosses in the lump, the check that they are all kept would prove
  // little.
  ASSERT_GT(bosses, 10);

  for (std::uint32_t seed : {1u, 2u}) {
    MemoryFile file(shared);
    RandomSource random;
    random.RandomState = seed;
    std::vector<MapResult> maps;
    const WalkSummary summary =
        UpdateWadMaps(file, {}, random, [&](const MapResult& map) { maps.push_back(map); });
    const std::vector<std::uint16_t> after = testing::ThingTypes(file.bytes(), map07);
    for (std::size_t r = 0; r < before.size(); ++r) {
      // MAP06 comes first in the directory and is where the lump is walked, so the types MAP07
      // must keep have to be known by then.
      if (before[r] == 67 || before[r] == 68) {
        ASSERT_EQ(after[r], before[r]) << r;
      }
    }
    ASSERT_EQ(maps.size(), 32u);
    // The kept bosses are counted under MAP06, the map at which the lump was walked, while MAP07
    // only points back to it.
    EXPECT_EQ(maps[5].rules.kept_bosses, bosses);
    EXPECT_EQ(maps[5].lump_shared_with, std::vector<std::string>{"MAP07"});
    EXPECT_EQ(maps[6].lump_walked_at, "MAP06");
    // The per-map counts must add up to the walk's total, so MAP07 cannot repeat the changes
    // already reported for MAP06.
    std::int64_t changed = 0;
    for (const MapResult& map : maps) changed += map.changed;
    EXPECT_EQ(summary.changed, changed);
    // MAP06's own lump, which no entry names now, stays as it was.
    EXPECT_EQ(testing::ThingTypes(file.bytes(), map06), testing::ThingTypes(shared, map06));
  }
}

// Looks for types that belong only to the second game and were not at the same place in the
// original, after several walks with default options.
TEST(Freedoom, SafeLeavesNoDoom2TypeInTheFirstGame) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM1_WAD)) << "install Debian's freedoom package";
  testing::TempDir dir;
  const std::string copy = dir.File("freedoom1.wad");
  std::filesystem::copy_file(FREEDOOM1_WAD, copy);
  const Bytes original = testing::ReadBytes(copy);
  // Each walk starts from what the one before left in the same copy, so the final check covers
  // draws made from already shuffled types too.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    RandomSource random;
    random.RandomState = seed;
    auto file = OpenWadFile(copy, OpenMode::kReadWrite);
    WalkSummary summary = UpdateWadMaps(*file, {}, random);
    EXPECT_EQ(summary.maps, 36);
    EXPECT_GT(summary.changed, 1000);
  }
  const Bytes rewritten = testing::ReadBytes(copy);
  std::size_t things = 0;
  testing::ForEachThingsLump(rewritten, [&](const testing::ThingsLump& lump) {
    for (std::int64_t r = 0; r < lump.records; ++r, ++things) {
      const std::size_t at = lump.TypeAt(r);
      const std::uint16_t type = testing::Get16(rewritten, at);
      // A type of the second game fails only where the original had none. The offset `at` serves
      // for both files because the walk writes in place and moves no lump.
      ASSERT_FALSE(IsDoom2OnlyType(type) && !IsDoom2OnlyType(testing::Get16(original, at)))
          << "type " << type << " at " << at;
    }
  });
  // Guards against a pass in which few or no things were looked at.
  EXPECT_GT(things, 5000u);
}

// The game judge must call no map of Freedoom's two games, nor of FreeDM,
// another game's, in whatever layout its things came.
TEST(Freedoom, EveryMapIsJudgedDoomsInEveryLayout) {
  struct Wad {
    const char* path;
    int maps;
  };
  const Wad wads[] = {{FREEDOOM1_WAD, 36}, {FREEDOOM2_WAD, 32}, {FREEDM_WAD, 32}};
  bool saw_strife_pickups_alone = false;
  for (const Wad& wad : wads) {
    SCOPED_TRACE(wad.path);
    ASSERT_TRUE(std::filesystem::exists(wad.path))
        << "install Debian's freedoom and freedm packages";
    const Bytes bytes = testing::ReadBytes(wad.path);
    int maps = 0;
    testing::ForEachThingsLump(bytes, [&](const testing::ThingsLump& lump) {
      ++maps;
      SCOPED_TRACE(lump.marker);
      const bool hexen = lump.hexen;
      // Checked before the types are read, and summed in 64 bits so that a large offset and size
      // cannot overflow.
      ASSERT_LE(std::int64_t{lump.offset} + lump.size, static_cast<std::int64_t>(bytes.size()));
      // The judge gathers types across calls to `Add`, so each map needs a new one; the same tally
      // is then judged under every layout.
      GameJudge judge;
      bool all_strife = true;
      for (const ThingType type : testing::ThingTypes(bytes, lump)) {
        judge.Add(type);
        // Stays true only while Strife takes every type seen so far; one type it does not take
        // settles the map.
        all_strife = all_strife && GameTakesType(Game::kStrife, type);
      }
      saw_strife_pickups_alone = saw_strife_pickups_alone || all_strife;
      EXPECT_EQ(judge.Judge(hexen ? MapFormat::kHexen : MapFormat::kDoom), Game::kDoom);
      EXPECT_EQ(judge.Judge(MapFormat::kDoom), Game::kDoom);
      EXPECT_EQ(judge.Judge(MapFormat::kHexen), Game::kDoom);
      for (const char* name_space : {"doom", "zdoom", "eternity"}) {
        EXPECT_EQ(judge.Judge(MapFormat::kUdmf, name_space), Game::kDoom) << name_space;
      }
    });
    EXPECT_EQ(maps, wad.maps);
  }
  // Shows that the hard case really occurred: if no map held only such types, the judgements above
  // would pass without testing it.
  EXPECT_TRUE(saw_strife_pickups_alone)
      << "FreeDM's MAP12 holds only types Strife takes: the case the Strife rule is for";
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The UDMF copy of every Freedoom map, shuffled, gives every thing the type
// the binary map's shuffle gives it, and changes nothing but those values.
TEST(Freedoom, AUdmfCopyOfEveryMapDrawsEveryThingAsTheBinaryMapsDo) {
  ASSERT_TRUE(std::filesystem::exists(FREEDOOM2_WAD));
  const Bytes original = testing::ReadBytes(FREEDOOM2_WAD);
  const Bytes converted = testing::ConvertMapsToUdmf(original);

  MemoryFile binary(original);
  RandomSource a;
  a.RandomState = 31;
  UpdateWadMaps(binary, {}, a);

  MemoryFile udmf(converted);
  MemoryFileStore store;
  RandomSource b;
  // The seed must equal the binary walk's. Both walks draw from one running state, so a single
  // extra, missing or reordered draw in the UDMF walk would shift the types after it.
  b.RandomState = 31;
  morvane::Run run(udmf.Path(), b, {});
  run.UseStore(store);
  WalkResult result = WalkWadFile(udmf, run);
  // Types in a TEXTMAP are decimal text, so 9 becoming 3004 needs three more characters. The
  // result comes as a replacement to commit, and the input must stay as it was.
  ASSERT_TRUE(result.replacement);
  std::unique_ptr<RandomAccessFile> held;
  result.replacement->Commit(held);
  EXPECT_EQ(udmf.bytes(), converted) << "the original is not written";

  std::vector<std::vector<std::int64_t>> binary_types;
  testing::ForEachThingsLump(binary.bytes(), [&](const testing::ThingsLump& lump) {
    const std::vector<std::uint16_t> types = testing::ThingTypes(binary.bytes(), lump);
    // Widened to 64 bits so that the lists compare directly with the types parsed from the text.
    binary_types.emplace_back(types.begin(), types.end());
  });
  const std::vector<testing::WadLump> before = testing::ReadWadLumps(converted);
  const std::vector<testing::WadLump> after = testing::ReadWadLumps(*store.committed());
  ASSERT_EQ(after.size(), before.size());
  std::size_t map = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Lumps are paired by position, so the names must agree before their contents are compared.
    ASSERT_EQ(after[i].raw_name, before[i].raw_name);
    if (after[i].name() != "TEXTMAP") {
      EXPECT_EQ(after[i].data, before[i].data) << after[i].name();
      continue;
    }
    const std::string text(reinterpret_cast<const char*>(after[i].data.data()),
                           after[i].data.size());
    std::vector<std::int64_t> types;
    for (const TextmapThing& thing : ParseTextmap(text).things) types.push_back(thing.type);
    ASSERT_LT(map, binary_types.size());
    // The lump before a TEXTMAP is its map's marker, which names the map if the lists differ. They
    // are paired by order: the first TEXTMAP goes with the first THINGS lump.
    EXPECT_EQ(types, binary_types[map]) << before[i - 1].name();
    ++map;
  }
  // Makes sure every map was compared, since a file without TEXTMAP lumps would otherwise pass the
  // loop.
  EXPECT_EQ(map, 32u);
}

}  // namespace
}  // namespace morvane
