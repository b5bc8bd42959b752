/*
 * Runs UpdateWadMaps() over WADs put together in memory and checks what it rewrote and what it
 * reported. Walk() seeds the random source, runs the update and keeps the resulting bytes, the
 * summary and the MapResults. Where exact draws matter, the expected bytes come from
 * ReferenceWalk(), started from the same RandomState, so a draw too many or too few shows up in
 * later things. The builder knows where lumps and type fields lie; tests call Build() before
 * asking it, as the layout is chosen there. Damage is applied to the built bytes, so the builder
 * keeps describing the sound layout.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "rules/change_thing.h"
#include "rules/playable_rules.h"
#include "support/expected_groups.h"
#include "support/failing_file.h"
#include "support/reference_walk.h"
#include "support/wad_builder.h"
#include "wad/wad_format.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::ChangesOutsideTypeFields;
using testing::DoomThingsOfTypes;
using testing::Get16;
using testing::HexenThing;
using testing::HexenThings;
using testing::ReferenceWalk;
using testing::WadBuilder;

using testing::kStateOneResults;
using testing::kStateOneTypes;

// Two Doom maps, one Hexen map, and lumps whose names only look alike.
WadBuilder MapsAndLookAlikes() {
  // The tests find these lumps by entry number, so a lump added or removed in the middle shifts
  // them: MAP01's THINGS is entry 1, THINGSxx is 6, `things` and THING are 7 and 8, and MAP03's
  // THINGS is 10. The things add up to 9 + 2 + 3 = 14, as the look-alikes are not counted.
  WadBuilder wad;
  wad.Add("MAP01")
      .AddDoomThings("THINGS", DoomThingsOfTypes(kStateOneTypes))
      .Add("LINEDEFS", Bytes(14, std::byte{0x11}))
      .Add("SIDEDEFS", Bytes(30, std::byte{0x22}))
      .Add("VERTEXES", Bytes(8, std::byte{0x33}))
      .Add("MAP02");
  Bytes map02 = DoomThingsOfTypes({3001, 3004});
  for (int i = 0; i < 5; ++i) map02.push_back(std::byte(0xA0 + i));  // 25 bytes
  // A name that goes on after THINGS still counts as a THINGS lump: this one is walked as MAP02's.
  wad.AddDoomThings("THINGSxx", map02)
      .Add("things", DoomThingsOfTypes({9, 9, 9}))  // lower case: not a THINGS lump
      .Add("THING", DoomThingsOfTypes({9}))
      .Add("MAP03")
      .AddHexenThings("THINGS",
                      HexenThings({{1, 10, 20, 3001, 0, 9, 7, 80, {1, 2, 3, 4, 5}},
                                   {2, 30, 40, 64, 90, 2012, 7, 81, {6, 7, 8, 9, 10}},
                                   {3, 50, 60, 16, 180, 68, 7, 82, {11, 12, 13, 14, 15}}}))
      .Add("LINEDEFS", Bytes(16, std::byte{0x44}))
      .Add("BEHAVIOR", Bytes(16, std::byte{0x55}))
      .Add("ENDOOM", Bytes(20, std::byte{0x66}));
  return wad;
}

// The defaults fit a Doom record, 10 bytes with the type at byte 6; for a Hexen record the caller
// passes 20 and 10. Record 2 of a lump thus has its type at lump_offset + 26 in Doom format and at
// lump_offset + 50 in Hexen format.
std::uint16_t TypeAt(const Bytes& wad, std::size_t lump_offset, std::size_t record,
                     std::size_t record_size = 10, std::size_t type_at = 6) {
  return Get16(wad, lump_offset + record * record_size + type_at);
}

struct WalkRun {
  Bytes bytes;
  WalkSummary summary;
  std::vector<MapResult> maps;
};

// The plain lists on every map, as the field-by-field walk draws.
WalkOptions Exact() {
  WalkOptions options;
  options.exact = true;
  return options;
}

// Takes the WAD by value, so the caller's bytes stay as they were and can be compared with the
// result. `run.maps` keeps the results in the order in which they are reported. A FileError is not
// caught here and ends the calling test.
WalkRun Walk(Bytes wad, const WalkOptions& options = {}, std::uint32_t seed = 1) {
  MemoryFile file(std::move(wad));
  RandomSource random;
  random.RandomState = seed;
  WalkRun run;
  run.summary =
      UpdateWadMaps(file, options, random, [&](const MapResult& m) { run.maps.push_back(m); });
  run.bytes = file.bytes();
  return run;
}

TEST(WadMapUpdate, RewritesEveryThingsLumpInDirectoryOrder) {
  WadBuilder builder = MapsAndLookAlikes();
  const Bytes before = builder.Build();
  const WalkRun run = Walk(before);

  // The first map holds the types whose draws from state 1 are known.
  for (std::size_t i = 0; i < kStateOneTypes.size(); ++i) {
    EXPECT_EQ(TypeAt(run.bytes, builder.lump_offset(1), i), kStateOneResults[i]) << "thing " << i;
  }
  Bytes expected = before;
  RandomSource random;
  random.RandomState = 1;
  // ReferenceWalk() rewrites `expected` in place and draws from its own RandomSource, set to state
  // 1 like the default seed of Walk(). The two must start equal, or the comparison below would say
  // nothing about the walk.
  ASSERT_TRUE(ReferenceWalk(expected, {}, random));
  EXPECT_EQ(run.bytes, expected);
  EXPECT_EQ(ChangesOutsideTypeFields(before, run.bytes, builder.type_fields()),
            std::vector<std::size_t>{});

  ASSERT_EQ(run.maps.size(), 3u);
  EXPECT_EQ(run.maps[0].marker, "MAP01");
  EXPECT_EQ(run.maps[0].format, MapFormat::kDoom);
  EXPECT_EQ(run.maps[0].things, 9);
  EXPECT_EQ(run.maps[1].marker, "MAP02");
  EXPECT_EQ(run.maps[1].things, 2);  // 25 bytes hold two records
  EXPECT_EQ(run.maps[2].marker, "MAP03");
  EXPECT_EQ(run.maps[2].format, MapFormat::kHexen);
  EXPECT_EQ(run.maps[2].things, 3);
  EXPECT_EQ(run.summary.maps, 3);
  EXPECT_EQ(run.summary.things, 14);
  std::int64_t changed = 0;
  for (const MapResult& m : run.maps) changed += m.changed;
  EXPECT_EQ(run.summary.changed, changed);
}

TEST(WadMapUpdate, LeavesTheTailOfA25ByteLumpAndLookAlikeNamesAlone) {
  WadBuilder builder = MapsAndLookAlikes();
  const Bytes before = builder.Build();
  const WalkRun run = Walk(before);
  const std::size_t map02 = builder.lump_offset(6);
  // Two whole records end at byte 20; the five bytes after them, 0xA0 to 0xA4, are no record and
  // must come back as they were.
  for (std::size_t i = 20; i < 25; ++i) EXPECT_EQ(run.bytes[map02 + i], before[map02 + i]);
  for (std::size_t lump : {7, 8}) {  // "things" and "THING"
    const std::size_t at = builder.lump_offset(lump);
    EXPECT_TRUE(std::equal(before.begin() + at, before.begin() + at + 10, run.bytes.begin() + at));
  }
}

bool IsOneOf(std::uint16_t type, std::initializer_list<std::uint16_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), type) != allowed.end();
}

TEST(WadMapUpdate, RewritesHexenRecordsAtTheirOwnTypeField) {
  // The sample's Hexen records keep Doom monster numbers in their height
  // field, where a Doom record has its type: a 10-byte walk would change them.
  WadBuilder builder = MapsAndLookAlikes();
  const Bytes before = builder.Build();
  // One draw may give a thing its old type back, so the check is repeated over twenty seeds.
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const WalkRun run = Walk(before, {}, seed);
    const std::size_t map03 = builder.lump_offset(10);
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(Get16(run.bytes, map03 + r * 20 + 6), Get16(before, map03 + r * 20 + 6));
    }
    // The sets hold the original type as well, since a draw may keep it: 9, 2012 and 68 are the
    // types of the three records.
    EXPECT_TRUE(IsOneOf(TypeAt(run.bytes, map03, 0, 20, 10), {3004, 9, 3001, 65, 3006, 84}));
    EXPECT_TRUE(IsOneOf(TypeAt(run.bytes, map03, 1, 20, 10), {2011, 2012}));
    EXPECT_TRUE(IsOneOf(TypeAt(run.bytes, map03, 2, 20, 10), {67, 68}));
    EXPECT_EQ(ChangesOutsideTypeFields(before, run.bytes, builder.type_fields()),
              std::vector<std::size_t>{});
  }
}

// A map's lumps after its THINGS lump, and the record format they make it.
struct LumpOrder {
  const char* name;
  std::vector<std::string> after_things;
  MapFormat format;
  friend void PrintTo(const LumpOrder& o, std::ostream* os) { *os << o.name; }
};

class MapFormatByLumps : public ::testing::TestWithParam<LumpOrder> {};

TEST_P(MapFormatByLumps, TakesHexenRecordsOnlyWhereBehaviorFollowsAmongTheMapLumps) {
  const LumpOrder& order = GetParam();
  const bool hexen = order.format == MapFormat::kHexen;
  WadBuilder builder;
  builder.Add("MAP01");
  // Each Hexen record holds a monster number in its height field, where a
  // Doom record has its type, so reading either format as the other shows.
  if (hexen) {
    // The lump is 60 bytes in both branches: three Hexen records or six Doom records. So the count
    // of things alone tells which record size the walk used.
    builder.AddHexenThings("THINGS",
                           HexenThings({{1, 10, 20, 3001, 0, 9, 7, 80, {1, 2, 3, 4, 5}},
                                        {2, 30, 40, 3004, 90, 2012, 7, 81, {6, 7, 8, 9, 10}},
                                        {3, 50, 60, 9, 180, 3001, 7, 82, {11, 12, 13, 14, 15}}}));
  } else {
    builder.AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2012, 3004, 9, 3001}));
  }
  // The contents are filler; only the names and their order bear on the format.
  for (const std::string& lump : order.after_things) builder.Add(lump, Bytes(6, std::byte{0x5A}));
  const Bytes before = builder.Build();

  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const WalkRun run = Walk(before, {}, seed);
    ASSERT_EQ(run.maps.size(), 1u);
    EXPECT_EQ(MapFormatName(run.maps[0].format), MapFormatName(order.format)) << "seed " << seed;
    EXPECT_EQ(run.maps[0].things, hexen ? 3 : 6) << "seed " << seed;
    Bytes expected = before;
    RandomSource random;
    random.RandomState = seed;
    ASSERT_TRUE(ReferenceWalk(expected, {}, random));
    // Guards against an empty test: if the reference changed nothing at this seed, the comparison
    // after it would also hold for a walk that does nothing.
    EXPECT_NE(expected, before) << "seed " << seed << " changes nothing";
    EXPECT_EQ(run.bytes, expected) << "seed " << seed;
    EXPECT_EQ(ChangesOutsideTypeFields(before, run.bytes, builder.type_fields()),
              std::vector<std::size_t>{})
        << "seed " << seed;
  }
}

// The lumps editors write after THINGS, in their order.
const std::vector<std::string> kDoomMapLumps = {"LINEDEFS", "SIDEDEFS", "VERTEXES",
                                                "SEGS",     "SSECTORS", "NODES",
                                                "SECTORS",  "REJECT",   "BLOCKMAP"};

std::vector<std::string> Lumps(std::vector<std::string> first, std::vector<std::string> then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// kDoomMapLumps has nine names, so a BEHAVIOR right after it is the tenth lump; one SCRIPTS
// between makes it the eleventh, and two the twelfth, which is no longer looked at. In
// UnknownLumpBeforeBehavior it is the eleventh and within reach, so it must be DEHACKED that ends
// the map.
INSTANTIATE_TEST_SUITE_P(
    Orders, MapFormatByLumps,
    ::testing::Values(
        // BEHAVIOR the tenth lump after THINGS and the last of the file.
        LumpOrder{"HexenMapAsEditorsWriteIt", Lumps(kDoomMapLumps, {"BEHAVIOR"}),
                  MapFormat::kHexen},
        LumpOrder{"HexenMapWithScriptsAfterBehavior",
                  Lumps(kDoomMapLumps, {"BEHAVIOR", "SCRIPTS", "ENDOOM"}), MapFormat::kHexen},
        // The eleventh lump after THINGS is the last that is looked at.
        LumpOrder{"BehaviorEleventhAfterThings",
                  Lumps(kDoomMapLumps, {"SCRIPTS", "BEHAVIOR", "ENDOOM"}), MapFormat::kHexen},
        LumpOrder{"BehaviorTwelfthAfterThings",
                  Lumps(kDoomMapLumps, {"SCRIPTS", "SCRIPTS", "BEHAVIOR"}), MapFormat::kDoom},
        LumpOrder{"DoomMapAsEditorsWriteIt", Lumps(kDoomMapLumps, {"ENDOOM"}), MapFormat::kDoom},
        // A lump that is no map's ends the map: a BEHAVIOR after it is not its.
        LumpOrder{"UnknownLumpBeforeBehavior",
                  Lumps({"LINEDEFS", "SIDEDEFS", "DEHACKED", "VERTEXES", "SEGS", "SSECTORS",
                         "NODES", "SECTORS", "REJECT", "BLOCKMAP"},
                        {"BEHAVIOR"}),
                  MapFormat::kDoom},
        LumpOrder{"NextMapMarkerBeforeBehavior",
                  Lumps({"LINEDEFS", "SIDEDEFS", "VERTEXES"}, {"MAP02", "BEHAVIOR"}),
                  MapFormat::kDoom}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WadMapUpdate, WithEverySwitchClearedWritesEveryTypeFieldBackUnchanged) {
  WadBuilder builder = MapsAndLookAlikes();
  const Bytes before = builder.Build();
  // FailingFile is given no fault here. It serves to record the writes, so that a type field
  // written back with its old value can be told from one that was not written.
  testing::FailingFile file(before);
  RandomSource random;
  random.RandomState = 5;
  WalkOptions options;
  options.switches = CategorySwitches::None();
  const WalkSummary summary = UpdateWadMaps(file, options, random);
  EXPECT_EQ(file.bytes(), before);
  EXPECT_EQ(summary.changed, 0);
  // With no category on, no random number may be drawn: the state must still be 5.
  EXPECT_EQ(random.RandomState, 5u);
  auto written = [&](std::int64_t at) {
    // A write covers `offset` up to but not including offset + length. The two bytes of a field
    // are looked up separately, so a field split between two writes counts as written.
    return std::any_of(file.disk().written().begin(), file.disk().written().end(),
                       [&](const auto& w) { return w.offset <= at && at < w.offset + w.length; });
  };
  for (std::size_t field : builder.type_fields()) {
    const auto at = static_cast<std::int64_t>(field);
    EXPECT_TRUE(written(at) && written(at + 1)) << field;
  }
}

TEST(WadMapUpdate, DryRunDrawsAndCountsAsARealRunButWritesNothing) {
  const Bytes before = MapsAndLookAlikes().Build();
  // The real run is the measure: from the same state 42, the dry run must report the same numbers
  // per map, which needs the same draws in the same order.
  const WalkRun real = Walk(before, {}, 42);

  testing::FailingFile file(before);
  RandomSource random;
  random.RandomState = 42;
  WalkOptions options;
  options.dry_run = true;
  std::vector<MapResult> maps;
  const WalkSummary summary =
      UpdateWadMaps(file, options, random, [&](const MapResult& m) { maps.push_back(m); });
  EXPECT_EQ(file.bytes(), before);
  EXPECT_EQ(summary.changed, real.summary.changed);
  EXPECT_EQ(summary.things, real.summary.things);
  ASSERT_EQ(maps.size(), real.maps.size());
  for (std::size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(maps[i].changed, real.maps[i].changed);
  // Equal bytes do not prove that nothing was written, as a write of the same values would pass
  // too, so the calls are counted.
  EXPECT_EQ(file.disk().writes(), 0) << "write";
  EXPECT_EQ(file.disk().flushes(), 0) << "flush";
}

TEST(WadMapUpdate, TakesOnlyAFileThatStartsWithIwadOrPwadForAWad) {
  struct Case {
    std::string first_bytes;
    bool wad;
  };
  using namespace std::string_literals;
  // The `s` suffix keeps the zero bytes. As a plain literal, "IWA\0" would be cut to three
  // letters, and the copy below would leave the D of the built file in place, so that it would
  // read IWAD.
  for (const Case& c :
       {Case{"IWAD", true}, Case{"PWAD", true}, Case{"JUNK", false}, Case{"\0\0\0\0"s, false},
        Case{"pwad", false}, Case{"IWA\0"s, false}, Case{"PK\3\4"s, false}}) {
    // Bytes 4-11 are a sound directory whatever the first four say.
    Bytes wad = MapsAndLookAlikes().Build();
    std::copy(c.first_bytes.begin(), c.first_bytes.end(), reinterpret_cast<char*>(wad.data()));
    MemoryFile file(wad);
    RandomSource random;
    try {
      EXPECT_EQ(UpdateWadMaps(file, {}, random).maps, 3) << c.first_bytes;
      EXPECT_TRUE(c.wad) << c.first_bytes << " walked";
    } catch (const FileError& error) {
      EXPECT_FALSE(c.wad) << c.first_bytes << ": " << error.what();
      EXPECT_EQ(error.kind(), FileError::Kind::kDamaged);
      EXPECT_EQ(std::string(error.what()), "The file \"memory.wad\" is not a WAD file");
      EXPECT_EQ(file.bytes(), wad);
    }
  }
}

TEST(WadMapUpdate, LeavesAWadWithoutThingsByteForByte) {
  WadBuilder builder;
  // MAP01 has a marker and a LINEDEFS but no THINGS, so it is not counted as a map at all. THING
  // is one letter short and holds two records' worth of zero bytes.
  builder.Add("MAP01").Add("LINEDEFS", Bytes(28, std::byte{'x'})).Add("THING", Bytes(20));
  const Bytes before = builder.Build();
  const WalkRun run = Walk(before);
  EXPECT_EQ(run.bytes, before);
  EXPECT_EQ(run.summary.maps, 0);
}

TEST(WadMapUpdate, CrossesBlockBoundariesWithTheSameDrawsAsAFieldByFieldWalk) {
  // 20,000 records span several 64 KiB blocks and do not divide evenly into them.
  std::vector<std::uint16_t> types;
  // The lump is 200,000 bytes, and 65,536 is not a multiple of 10: counted from the lump's start,
  // record 6553 begins at 65,530 and its type field lies at 65,536, on the other side of the
  // boundary.
  for (int i = 0; i < 20000; ++i) types.push_back(std::uint16_t(i % 3 ? 3001 : 2011));
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(types)).Add("MAP02");
  // The second, small lump shows that the random state is carried on from the first: its draws
  // come out right only if the first lump used up neither more nor fewer than the reference did.
  builder.AddDoomThings("THINGS", DoomThingsOfTypes({9, 9, 9}));
  const Bytes before = builder.Build();
  Bytes expected = before;
  RandomSource random;
  random.RandomState = 3;
  ASSERT_TRUE(ReferenceWalk(expected, {}, random));
  const WalkRun run = Walk(before, Exact(), 3);
  EXPECT_EQ(run.bytes, expected);
  EXPECT_EQ(ChangesOutsideTypeFields(before, run.bytes, builder.type_fields()),
            std::vector<std::size_t>{});
  // One 64 KiB block holds about 6,553 records, so a walk that stopped after its first block could
  // not reach this number.
  EXPECT_GT(run.summary.changed, 10000);
}

TEST(WadMapUpdate, AThingsLumpOverTheDirectoryIsLeftAloneAndTheEntriesAfterItReadAsTheyAre) {
  // A hostile THINGS lump whose one type field is the offset of a later
  // THINGS entry: were it rewritten, that entry would point elsewhere.
  Bytes wad(3200);
  for (std::size_t i = 76; i + 1 < wad.size(); i += 2)
    wad[i] = std::byte(0xDB), wad[i + 1] = std::byte(0x07);
  std::memcpy(wad.data(), "PWAD", 4);
  testing::Set32(wad, 4, 4);
  testing::Set32(wad, 8, 12);
  auto entry = [&](std::size_t index, std::uint32_t offset, std::uint32_t size, const char* name) {
    const std::size_t at = 12 + 16 * index;
    testing::Set32(wad, at, offset);
    testing::Set32(wad, at + 4, size);
    // Only the letters are copied. The zero bytes that pad the name to eight come from `wad`,
    // which starts zeroed and is filled only from byte 76, the end of the four entries.
    std::memcpy(wad.data() + at + 8, name, std::strlen(name));
  };
  entry(0, 0, 0, "MAP01");
  entry(1, 54, 10, "THINGS");  // its type field is bytes 60-61
  entry(2, 0, 0, "MAP02");
  entry(3, 3001, 100, "THINGS");  // bytes 60-63: a monster number as an offset
  for (std::uint32_t seed = 0; seed < 12; ++seed) {
    const WalkRun run = Walk(wad, {}, seed);
    ASSERT_EQ(run.maps.size(), 2u);
    EXPECT_EQ(run.maps[0].damaged, "its THINGS lump lies over the directory");
    EXPECT_EQ(run.maps[1].things, 10);
    Bytes expected = wad;
    RandomSource random;
    random.RandomState = seed;
    // The draws start from the fresh seed at MAP02's first record: a damaged lump must use up no
    // random number. The lump's 100 bytes hold ten records, with their types at 3007, 3017 and so
    // on.
    for (std::size_t r = 0; r < 10; ++r) {
      const std::size_t at = 3001 + 10 * r + 6;
      const std::uint16_t type = ChangeThing(Get16(wad, at), {}, random);
      expected[at] = std::byte(type & 0xFF), expected[at + 1] = std::byte(type >> 8);
    }
    EXPECT_EQ(run.bytes, expected) << seed;
  }
}

// Three maps; the lumps between their THINGS lumps are not the maps'.
struct ThreeMaps {
  WadBuilder builder;
  Bytes bytes;
  std::size_t directory = 0;

  // The header takes 12 bytes, then come THINGS at 12, LINEDEFS at 62, SECTORS at 76, THINGS at
  // 102, LINEDEFS at 142 and THINGS at 156. The directory of nine entries starts at 186 and the
  // file ends at 330. The cases below depend on which lumps are neighbours here.
  ThreeMaps() {
    builder.Add("MAP01")
        .AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2011, 3004, 2048}))
        .Add("LINEDEFS", Bytes(14, std::byte{0x11}))
        .Add("SECTORS", Bytes(26, std::byte{0x22}))
        .Add("MAP02")
        .AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3001, 2011, 9}))
        .Add("LINEDEFS", Bytes(14, std::byte{0x33}))
        .Add("MAP03")
        .AddDoomThings("THINGS", DoomThingsOfTypes({9, 3004, 2048}));
    bytes = builder.Build();
    directory = testing::Get32(bytes, 8);
  }
  // Where entry `i`'s offset and size lie in the directory.
  std::size_t OffsetField(std::size_t i) const { return directory + 16 * i; }
  std::size_t SizeField(std::size_t i) const { return directory + 16 * i + 4; }
  // Changes only `bytes`. The builder goes on giving the original offsets, which the test relies
  // on to find the type fields of the maps that are still walked.
  void Point(std::size_t entry, std::int64_t offset, std::int64_t size) {
    testing::Set32(bytes, OffsetField(entry), static_cast<std::uint32_t>(offset));
    testing::Set32(bytes, SizeField(entry), static_cast<std::uint32_t>(size));
  }
};
constexpr std::size_t kMapThings[] = {1, 5, 8};  // the THINGS entries of MAP01 to MAP03

struct ThingsDamage {
  const char* name;
  std::function<void(ThreeMaps&)> damage;
  std::array<const char*, 3> left_alone;  // why each map is, or "" where it is shuffled
  friend void PrintTo(const ThingsDamage& d, std::ostream* os) { *os << d.name; }
};

class DamagedThingsLump : public ::testing::TestWithParam<ThingsDamage> {};

// A THINGS lump that is not wholly its own bytes inside the file is left
// alone, and says why; the other maps are shuffled as if it were not there,
// and no byte but their type fields changes.
TEST_P(DamagedThingsLump, IsLeftAloneAndTheOtherMapsGoOn) {
  const ThingsDamage& d = GetParam();
  ThreeMaps wad;
  d.damage(wad);
  // The same file where the damaged maps have no THINGS lump at all: the
  // others draw the same.
  Bytes without = wad.bytes;
  std::set<std::size_t> fields;
  for (std::size_t m = 0; m < 3; ++m) {
    const std::size_t lump = wad.builder.lump_offset(kMapThings[m]);
    if (*d.left_alone[m] != '\0') {
      // Byte 13 of an entry is the sixth letter of its name, as the name starts at byte 8. Under
      // the new name the lump is no longer walked, while the offsets and the length of the file
      // stay the same.
      without[wad.directory + 16 * kMapThings[m] + 13] = std::byte{'Z'};  // THINGZ
      continue;
    }
    for (std::size_t r = 0; r < 5; ++r) {
      // Five is the number of records in the largest lump, MAP01's. For the shorter ones the
      // lookup drops positions beyond their end: record 3 of MAP03 would put a type field at 192,
      // in the directory.
      if (wad.builder.type_fields().count(lump + 10 * r + 6)) fields.insert(lump + 10 * r + 6);
    }
  }
  for (const WalkOptions& options : {WalkOptions{}, Exact()}) {
    const WalkRun run = Walk(wad.bytes, options, 3);
    const WalkRun reference = Walk(without, options, 3);
    ASSERT_EQ(run.maps.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
      SCOPED_TRACE(run.maps[m].marker);
      EXPECT_EQ(run.maps[m].damaged, d.left_alone[m]);
      if (*d.left_alone[m] != '\0') {
        EXPECT_EQ(run.maps[m].things, 0);
      }
    }
    EXPECT_EQ(ChangesOutsideTypeFields(wad.bytes, run.bytes, fields), std::vector<std::size_t>{});
    for (std::size_t field : fields)
      EXPECT_EQ(Get16(run.bytes, field), Get16(reference.bytes, field));
    EXPECT_EQ(run.summary.changed, reference.summary.changed);
    EXPECT_GT(run.summary.changed, 0);
  }
}

constexpr const char* kWalked = "";

// EmptyPastTheEnd puts an empty lump at 331, one byte beyond the end at 330, and that still counts
// as damage. In BothFieldsNearTheirLimit offset plus size is 4,294,967,264, which wraps to -32 in
// 32 bits and would pass for an end inside the file, so the sum must not be made in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedThingsLump,
    ::testing::Values(
        ThingsDamage{"SizeRunsFarPastTheEnd",
                     [](ThreeMaps& w) { testing::Set32(w.bytes, w.SizeField(5), 0x7ffffff0); },
                     {kWalked, "its THINGS lump reaches past the end of the file", kWalked}},
        ThingsDamage{
            "LastRecordPastTheEnd",
            [](ThreeMaps& w) { w.Point(5, static_cast<std::int64_t>(w.bytes.size()) - 35, 40); },
            {kWalked, "its THINGS lump reaches past the end of the file", kWalked}},
        ThingsDamage{"OffsetPastTheEnd",
                     [](ThreeMaps& w) { w.Point(5, std::int64_t{1} << 30, 40); },
                     {kWalked, "its THINGS lump reaches past the end of the file", kWalked}},
        ThingsDamage{
            "EmptyPastTheEnd",
            [](ThreeMaps& w) { w.Point(5, static_cast<std::int64_t>(w.bytes.size()) + 1, 0); },
            {kWalked, "its THINGS lump reaches past the end of the file", kWalked}},
        ThingsDamage{"BothFieldsNearTheirLimit",
                     [](ThreeMaps& w) { w.Point(5, 0x7ffffff0, 0x7ffffff0); },
                     {kWalked, "its THINGS lump reaches past the end of the file", kWalked}},
        ThingsDamage{"NegativeOffset",
                     [](ThreeMaps& w) { w.Point(5, -10, 40); },
                     {kWalked, "its THINGS lump has a negative offset", kWalked}},
        ThingsDamage{"NegativeSize",
                     [](ThreeMaps& w) { testing::Set32(w.bytes, w.SizeField(5), 0xFFFFFFF6); },
                     {kWalked, "its THINGS lump has a negative size", kWalked}},
        ThingsDamage{"OverTheHeader",
                     [](ThreeMaps& w) { w.Point(5, 0, 10); },
                     {kWalked, "its THINGS lump lies over the header", kWalked}},
        // Damaged, yet its own bytes, so it takes them from MAP01's lump.
        ThingsDamage{"OverTheHeaderAndTheNextLump",
                     [](ThreeMaps& w) { w.Point(5, 0, 40); },
                     {"its THINGS lump shares bytes with the lump THINGS",
                      "its THINGS lump lies over the header", kWalked}},
        ThingsDamage{
            "LastRecordOverTheDirectory",
            [](ThreeMaps& w) { w.Point(8, static_cast<std::int64_t>(w.directory) - 25, 30); },
            {kWalked, kWalked, "its THINGS lump lies over the directory"}},
        ThingsDamage{"AllOfTheDirectory",
                     [](ThreeMaps& w) {
                       // The lump is exactly the directory, from 186 up to 330. It ends where the
                       // file ends, so a check against the end does not catch it.
                       w.Point(8, static_cast<std::int64_t>(w.directory),
                               static_cast<std::int64_t>(w.bytes.size() - w.directory));
                     },
                     {kWalked, kWalked, "its THINGS lump lies over the directory"}},
        ThingsDamage{"EndsInTheNextLump",
                     [](ThreeMaps& w) { testing::Set32(w.bytes, w.SizeField(5), 41); },
                     {kWalked, "its THINGS lump shares bytes with the lump LINEDEFS", kWalked}},
        ThingsDamage{"StartsInThePreviousLump",
                     [](ThreeMaps& w) {
                       // The range is 101 to 140, so it takes a single byte, the last of SECTORS.
                       // One shared byte is enough.
                       w.Point(5, static_cast<std::int64_t>(w.builder.lump_offset(5)) - 1, 40);
                     },
                     {kWalked, "its THINGS lump shares bytes with the lump SECTORS", kWalked}},
        ThingsDamage{"TheSameBytesAsAnotherLump",
                     [](ThreeMaps& w) {
                       // Naming exactly the bytes of another lump is no excuse when that lump is
                       // not a THINGS lump; two maps of one format that name one THINGS lump are
                       // linked instead.
                       w.Point(5, static_cast<std::int64_t>(w.builder.lump_offset(3)), 26);
                     },
                     {kWalked, "its THINGS lump shares bytes with the lump SECTORS", kWalked}},
        // A lump that reaches past the end has no bytes to read, and so none
        // that the maps after it share.
        ThingsDamage{"InsideALumpThatReachesPastTheEnd",
                     [](ThreeMaps& w) {
                       // LINEDEFS now claims the bytes from 62 onward, over the THINGS lumps of
                       // MAP02 and MAP03. Were the claim counted, both would be reported as
                       // sharing.
                       w.Point(2, static_cast<std::int64_t>(w.builder.lump_offset(2)), 0x10000000);
                     },
                     {kWalked, kWalked, kWalked}},
        ThingsDamage{"AfterAThingsLumpThatReachesPastTheEnd",
                     [](ThreeMaps& w) { testing::Set32(w.bytes, w.SizeField(1), 0x7ffffff0); },
                     {"its THINGS lump reaches past the end of the file", kWalked, kWalked}},
        // Two maps' THINGS lumps that overlap without being one lump: both.
        ThingsDamage{"PartOfAnotherMapsThings",
                     [](ThreeMaps& w) {
                       // The range is 32 to 61, the last three records of MAP01's lump. The
                       // records line up, but the two entries differ in offset and size, so they
                       // are not one shared lump.
                       w.Point(5, static_cast<std::int64_t>(w.builder.lump_offset(1)) + 20, 30);
                     },
                     {"its THINGS lump shares bytes with the lump THINGS",
                      "its THINGS lump shares bytes with the lump THINGS", kWalked}},
        // An empty lump has no bytes to share, wherever it lies in the file.
        ThingsDamage{"EmptyInsideAnotherLump",
                     [](ThreeMaps& w) {
                       w.Point(5, static_cast<std::int64_t>(w.builder.lump_offset(3)) + 4, 0);
                       // MAP01's lump is emptied in place and MAP02's is put inside SECTORS. Both
                       // are walked with nothing to change, so MAP03 alone supplies the changes
                       // that the test asks for.
                       testing::Set32(w.bytes, w.SizeField(1), 0);
                     },
                     {kWalked, kWalked, kWalked}}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeated `count` times, in turn.
std::vector<std::uint16_t> Mixed(std::initializer_list<std::uint16_t> types, std::size_t count) {
  // `count` is the length of the result, not a number of rounds: four types and a count of 17 give
  // four rounds and then the first type once more. The list must not be empty, as its size is the
  // divisor.
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(types.begin()[i % types.size()]);
  return out;
}

// MAP06's entry names MAP07's THINGS lump, as a WAD optimiser may leave it:
// 16 mancubi and 11 arachnotrons among other monsters.
WadBuilder Map06SharingMap07() {
  const std::vector<std::uint16_t> others = Mixed({3001, 3004, 9, 2011}, 17);
  std::vector<std::uint16_t> types;
  // Even places up to 30 take the 16 mancubi, odd places up to 21 the 11 arachnotrons, and the
  // rest take `others` in order: the index is the number of other monsters placed so far. The 44
  // things need 44 - 27 = 17 of them, the length of that list.
  for (std::size_t i = 0, mancubi = 0, arachnotrons = 0; i < 44; ++i) {
    if (i % 2 == 0 && mancubi < 16) {
      types.push_back(67), ++mancubi;
    } else if (i % 2 == 1 && arachnotrons < 11) {
      types.push_back(68), ++arachnotrons;
    } else {
      types.push_back(others[types.size() - mancubi - arachnotrons]);
    }
  }
  WadBuilder wad;
  // Entry 4, MAP07's THINGS, is not added until the next statement. The number is a forward
  // reference and goes wrong if a lump is put in before it.
  wad.Add("MAP06").AddSharing("THINGS", 4).Add("LINEDEFS", Bytes(14, std::byte{0x11}));
  wad.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  wad.Add("LINEDEFS", Bytes(14, std::byte{0x22}));
  return wad;
}

TEST(WadMapUpdate, AThingsLumpThatMapsShareIsShuffledOnceUnderTheRulesOfEach) {
  WadBuilder builder = Map06SharingMap07();
  const Bytes before = builder.Build();
  const std::size_t lump = builder.lump_offset(4);
  const std::vector<std::uint16_t> types =
      testing::DoomTypes(Bytes(before.begin() + static_cast<std::ptrdiff_t>(lump),
                               before.begin() + static_cast<std::ptrdiff_t>(lump) + 440));
  ASSERT_EQ(std::count(types.begin(), types.end(), 67), 16);
  ASSERT_EQ(std::count(types.begin(), types.end(), 68), 11);
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    const WalkRun run = Walk(before, {}, seed);
    for (std::size_t r = 0; r < types.size(); ++r) {
      if (types[r] == 67 || types[r] == 68) {
        EXPECT_EQ(TypeAt(run.bytes, lump, r), types[r]) << r;
      }
    }
    ASSERT_EQ(run.maps.size(), 2u);
    EXPECT_EQ(run.maps[0].marker, "MAP06");
    EXPECT_EQ(run.maps[0].things, 44);
    // The lump is walked at MAP06, yet the 16 + 11 = 27 things that MAP07's boss rule keeps are
    // counted there: the one walk follows the rules of both maps.
    EXPECT_EQ(run.maps[0].rules.kept_bosses, 27);
    EXPECT_EQ(run.maps[0].lump_shared_with, std::vector<std::string>{"MAP07"});
    EXPECT_GT(run.maps[0].changed, 0);
    EXPECT_EQ(run.maps[1].marker, "MAP07");
    EXPECT_EQ(run.maps[1].lump_walked_at, "MAP06");
    // The things are booked to the map at which the lump was walked. MAP07 reports none, so the
    // summary says 44 and not 88, and the map is marked as left alone without being damaged.
    EXPECT_EQ(run.maps[1].things, 0);
    EXPECT_EQ(run.maps[1].changed, 0);
    EXPECT_TRUE(run.maps[1].left_alone());
    EXPECT_EQ(run.maps[1].damaged, "");
    EXPECT_EQ(run.summary.things, 44);
    EXPECT_EQ(run.summary.changed, run.maps[0].changed);
    EXPECT_EQ(ChangesOutsideTypeFields(before, run.bytes, builder.type_fields()),
              std::vector<std::size_t>{});
  }
}

TEST(WadMapUpdate, AThingsLumpThatMapsShareIsShuffledAtEachUnderExact) {
  WadBuilder builder = Map06SharingMap07();
  const Bytes before = builder.Build();
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    Bytes expected = before;
    RandomSource random;
    random.RandomState = seed;
    // The lump is visited once for each map that names it, the second time over the results of the
    // first, and the exact walk must do the same.
    ASSERT_TRUE(ReferenceWalk(expected, {}, random));
    const WalkRun run = Walk(before, Exact(), seed);
    EXPECT_EQ(run.bytes, expected) << seed;
    ASSERT_EQ(run.maps.size(), 2u);
    EXPECT_EQ(run.maps[0].things, 44);
    EXPECT_EQ(run.maps[1].things, 44);
    EXPECT_TRUE(run.maps[0].lump_shared_with.empty());
    EXPECT_EQ(run.maps[1].lump_walked_at, "");
  }
}

// A Doom 1 map that shares its THINGS lump with a Doom II map, first or
// second: no draw gives a type that the first game lacks.
TEST(WadMapUpdate, AThingsLumpADoom1MapSharesDrawsOnlyDoom1Types) {
  const std::vector<std::uint16_t> types = Mixed({3001, 3004, 9, 2011, 3002, 2048, 58, 3005}, 60);
  // Both orders are tried because the rules of the map that comes second have to hold in the walk
  // made at the first.
  for (const auto& [first, second] : {std::pair<const char*, const char*>{"E1M1", "MAP01"},
                                      std::pair<const char*, const char*>{"MAP01", "E1M1"}}) {
    WadBuilder builder;
    builder.Add(first).AddDoomThings("THINGS", DoomThingsOfTypes(types));
    builder.Add(second).AddSharing("THINGS", 1);
    const Bytes before = builder.Build();
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
      SCOPED_TRACE(std::string(first) + " first, seed " + std::to_string(seed));
      const WalkRun run = Walk(before, {}, seed);
      for (std::size_t r = 0; r < types.size(); ++r) {
        EXPECT_FALSE(IsDoom2OnlyType(TypeAt(run.bytes, builder.lump_offset(1), r))) << r;
      }
      ASSERT_EQ(run.maps.size(), 2u);
      // At least one choice must have been narrowed; else the run could pass merely because no
      // Doom II type was drawn.
      EXPECT_GT(run.maps[0].rules.narrowed, 0);
      EXPECT_GT(run.maps[0].changed, 0);
      EXPECT_EQ(run.maps[1].lump_walked_at, first);
    }
  }
}

// A thing kept by the boss rule of any map that shares the lump is kept:
// here a map's default bosses and the bosses UMAPINFO names for another.
TEST(WadMapUpdate, AThingsLumpThatMapsShareKeepsTheBossesThatUmapinfoNamesForEither) {
  const std::string umapinfo = "MAP MAP02 { bossaction = DoomImp, 11, 666 }\n";
  const std::vector<std::uint16_t> types = Mixed({3001, 67, 3004, 68, 3005}, 30);
  WadBuilder builder;
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  builder.Add("MAP02").AddSharing("THINGS", 1);
  builder.Add("UMAPINFO", testing::BytesOf(umapinfo));
  const Bytes before = builder.Build();
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    const WalkRun run = Walk(before, {}, seed);
    for (std::size_t r = 0; r < types.size(); ++r) {
      // Of the five types, 67 and 68 are kept as MAP07's default bosses, and 3001, the imp, by the
      // bossaction for MAP02. Only 3004 and 3005 may change.
      if (types[r] != 3004 && types[r] != 3005) {
        EXPECT_EQ(TypeAt(run.bytes, builder.lump_offset(1), r), types[r]) << seed << ", " << r;
      }
    }
    ASSERT_EQ(run.maps.size(), 2u);
    EXPECT_TRUE(run.maps[0].rules.umapinfo);
    // Thirty records of five types are six of each, and three kept types make 18.
    EXPECT_EQ(run.maps[0].rules.kept_bosses, 18);
    EXPECT_GT(run.maps[0].changed, 0);
  }
}

// Judged another game's at the first map, the lump is left alone for all.
TEST(WadMapUpdate, AThingsLumpThatMapsShareLeftAloneAsAnotherGamesIsLeftAloneForAll) {
  WadBuilder builder;
  builder.Add("E1M1").AddDoomThings(
      "THINGS", DoomThingsOfTypes({1, 2, 11, 7, 56, 9, 84, 83, 16, 2035, 81, 1200, 1299}));
  builder.Add("E1M2").AddSharing("THINGS", 1);
  const Bytes before = builder.Build();
  const WalkRun run = Walk(before, {}, 4);
  EXPECT_EQ(run.bytes, before);
  ASSERT_EQ(run.maps.size(), 2u);
  EXPECT_EQ(run.maps[0].other_game, Game::kHeretic);
  EXPECT_EQ(run.maps[0].lump_shared_with, std::vector<std::string>{"E1M2"});
  EXPECT_EQ(run.maps[1].other_game, Game::kHeretic);
  EXPECT_EQ(run.maps[1].lump_walked_at, "E1M1");
  // Unlike the things of a shared lump, the maps are each counted: both take the verdict given at
  // E1M1.
  EXPECT_EQ(run.summary.other_game_maps, 2);
}

// A lump that a Doom-format map and a Hexen-format map share cannot hold
// both maps' records: it is damaged for both.
TEST(WadMapUpdate, AThingsLumpThatADoomAndAHexenMapShareIsLeftAloneForBoth) {
  WadBuilder builder;
  builder.Add("MAP01").AddSharing("THINGS", 4).Add("LINEDEFS", Bytes(14, std::byte{0x11}));
  builder.Add("MAP02")
      .AddHexenThings("THINGS", HexenThings({{1, 10, 20, 3001, 0, 9, 7, 80, {1, 2, 3, 4, 5}},
                                             {2, 30, 40, 64, 90, 2012, 7, 81, {6, 7, 8, 9, 10}}}))
      .Add("LINEDEFS", Bytes(16, std::byte{0x44}))
      .Add("BEHAVIOR", Bytes(16, std::byte{0x55}));
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2011, 3004}));
  const Bytes before = builder.Build();
  // The exact walk shuffles a shared lump at each map that names it, but here it has to leave the
  // lump alone too.
  for (const WalkOptions& options : {WalkOptions{}, Exact()}) {
    const WalkRun run = Walk(before, options, 2);
    ASSERT_EQ(run.maps.size(), 3u);
    EXPECT_EQ(run.maps[0].damaged, "its THINGS lump is also that of MAP02, a Hexen-format map");
    EXPECT_EQ(run.maps[1].damaged, "its THINGS lump is also that of MAP01, a Doom-format map");
    EXPECT_EQ(run.maps[2].damaged, "");
    EXPECT_GT(run.maps[2].changed, 0);
    const std::size_t shared = builder.lump_offset(4);
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(shared),
                           before.begin() + static_cast<std::ptrdiff_t>(shared) + 40,
                           run.bytes.begin() + static_cast<std::ptrdiff_t>(shared)));
  }
}

// Damaged and hostile files: refused whole, or rewritten only in THINGS
// lumps that lie wholly inside the file.
struct Damage {
  const char* name;
  std::function<void(Bytes&)> damage;
  std::optional<FileError::Kind> error;  // nullopt: the walk succeeds
  std::int64_t things;                   // things rewritten when it succeeds
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class DamagedWad : public ::testing::TestWithParam<Damage> {};

// Header, directory at 12, then MAP01 and a THINGS lump of three records.
WadBuilder SmallWad() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2011}));
  return builder;
}
constexpr std::size_t kThingsEntry = 12 + 16;  // directory entry of the THINGS lump

TEST_P(DamagedWad, IsRefusedOrRewrittenOnlyInsideTheFile) {
  const Damage& d = GetParam();
  WadBuilder builder = SmallWad();
  // With the directory first, the entries sit at fixed places, THINGS at 28, and a cut at the end
  // of the file takes lump bytes before it takes entries.
  Bytes before = builder.Build(/*directory_first=*/true);
  // The damage is done to `before` itself, so the file is compared with its damaged state and not
  // with the sound one.
  d.damage(before);
  MemoryFile file(before);
  RandomSource random;
  random.RandomState = 1;
  try {
    const WalkSummary summary = UpdateWadMaps(file, {}, random);
    ASSERT_FALSE(d.error.has_value()) << "expected an error";
    EXPECT_EQ(summary.things, d.things);
  } catch (const FileError& error) {
    ASSERT_TRUE(d.error.has_value()) << error.what();
    EXPECT_EQ(error.kind(), *d.error);
    EXPECT_EQ(error.path(), "memory.wad");
    EXPECT_NE(std::string(error.what()).find("\"memory.wad\""), std::string::npos);
    EXPECT_EQ(file.bytes(), before) << "a refused file was written";
  }
  std::set<std::size_t> fields;
  for (std::size_t f : builder.type_fields()) {
    // The type fields are at 50, 60 and 70. Cut to 69 bytes, the file keeps only the first two as
    // places that may change.
    if (f + 4 <= before.size()) fields.insert(f);  // the record's flags must fit too
  }
  EXPECT_EQ(ChangesOutsideTypeFields(before, file.bytes(), fields), std::vector<std::size_t>{});
}

auto Truncate(std::size_t size) {
  return [size](Bytes& b) { b.resize(size); };
}
auto SetField(std::size_t at, std::int64_t value) {
  return [at, value](Bytes& b) { testing::Set32(b, at, static_cast<std::uint32_t>(value)); };
}
auto Both(std::function<void(Bytes&)> a, std::function<void(Bytes&)> b) {
  return [a, b](Bytes& bytes) { a(bytes), b(bytes); };
}

using Kind = FileError::Kind;
const std::size_t kSmallSize = 12 + 32 + 30;
const std::size_t kLumpAt = 12 + 32;

// In the sound file the lump covers 44 to 73. Four entries would end at 12 + 64 = 76, two bytes
// too far, and refuse the file, while a lump that does not fit costs only itself.
// LumpCutAfterTwoRecords expects 0 things: its two whole records are not rewritten either. A count
// of zero or less leaves nothing to read, so even a directory offset of -7 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedWad,
    ::testing::Values(
        Damage{"Empty", Truncate(0), Kind::kDamaged, 0},
        Damage{"ShortHeader", Truncate(11), Kind::kDamaged, 0},
        Damage{"HeaderOnlyNoLumps", Both(Truncate(12), SetField(4, 0)), std::nullopt, 0},
        Damage{"ZeroLumps", SetField(4, 0), std::nullopt, 0},
        Damage{"NegativeLumpCount", SetField(4, -5), std::nullopt, 0},
        Damage{"ZeroLumpsWithWildDirectory", Both(SetField(4, 0), SetField(8, -7)), std::nullopt,
               0},
        Damage{"HugeLumpCount", SetField(4, 0x7FFFFFFF), Kind::kDamaged, 0},
        Damage{"DirectoryOverrunsByTwoBytes", SetField(4, 4), Kind::kDamaged, 0},
        Damage{"NegativeDirectory", SetField(8, -16), Kind::kDamaged, 0},
        Damage{"DirectoryPastTheEnd", SetField(8, kSmallSize), Kind::kDamaged, 0},
        Damage{"DirectoryCutShort", Truncate(12 + 20), Kind::kDamaged, 0},
        Damage{"LumpCutAfterTwoRecords", Truncate(kLumpAt + 25), std::nullopt, 0},
        Damage{"LumpSizePastTheEnd", SetField(kThingsEntry + 4, 1000), std::nullopt, 0},
        Damage{"LumpOffsetPastTheEnd", SetField(kThingsEntry, 1 << 30), std::nullopt, 0},
        Damage{"LumpOffsetAtTheEnd", SetField(kThingsEntry, kSmallSize), std::nullopt, 0},
        Damage{"LumpStartsInTheLastRecord", SetField(kThingsEntry, kSmallSize - 9), std::nullopt,
               0},
        Damage{"NegativeLumpOffset", SetField(kThingsEntry, -10), std::nullopt, 0},
        Damage{"NegativeLumpSize", SetField(kThingsEntry + 4, -30), std::nullopt, 0},
        Damage{"LumpOfNineBytes", SetField(kThingsEntry + 4, 9), std::nullopt, 0},
        Damage{"LumpOverflowsInt32",
               Both(SetField(kThingsEntry, 0x7FFFFFF0), SetField(kThingsEntry + 4, 0x7FFFFFF0)),
               std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a valid file: refused, or rewritten only in type fields of
// whole records inside what is left, and the same as a field-by-field walk.
TEST(WadMapUpdate, EveryCutOfAValidFileEndsCleanly) {
  // With the directory first, a cut can leave the directory whole and take only lump bytes; with
  // it last, a shortened file has lost part of its directory and is refused.
  for (bool directory_first : {true, false}) {
    WadBuilder builder = MapsAndLookAlikes();
    const Bytes whole = builder.Build(directory_first);
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      Bytes expected = cut;
      RandomSource reference_random;
      reference_random.RandomState = 8;
      const bool accepted = ReferenceWalk(expected, {}, reference_random);
      MemoryFile file(cut);
      RandomSource random;
      random.RandomState = 8;
      try {
        UpdateWadMaps(file, Exact(), random);
        ASSERT_TRUE(accepted) << "length " << length;
      } catch (const FileError& error) {
        ASSERT_FALSE(accepted) << "length " << length << ": " << error.what();
        ASSERT_EQ(error.kind(), FileError::Kind::kDamaged);
      }
      ASSERT_EQ(file.bytes(), expected) << "length " << length;
    }
  }
}

TEST(WadMapUpdate, RefusesAFileOverTwoGibibytesBeforeReadingIt) {
  // A header with a lump count of 0, in a file that says it is `size` bytes
  // long.
  Bytes header = testing::BytesOf("PWAD");
  // The added bytes are zero: a count of 0 and a directory offset of 0. That is enough for the
  // file at the size limit to be accepted, and it names no lump to read.
  header.resize(12);
  auto huge = [&header](std::int64_t size) {
    return std::make_unique<testing::FailingFile>(
        header, "huge.wad",
        testing::Fault{.kind = testing::Fault::Kind::kSizeDiffers, .size = size});
  };
  const auto over = huge(kMaxWadSize + 1);
  RandomSource random;
  try {
    UpdateWadMaps(*over, {}, random);
    ADD_FAILURE() << "accepted";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
    EXPECT_NE(std::string(error.what()).find("larger than 2 GiB"), std::string::npos);
  }
  EXPECT_EQ(over->disk().reads(), 0);
  // The limit itself is allowed; only a size above it is refused.
  const auto limit = huge(kMaxWadSize);  // a zero lump count: walks nothing
  EXPECT_EQ(UpdateWadMaps(*limit, {}, random).maps, 0);
}

// Many small random WADs with directories pointing anywhere: the buffered
// walk must match the field-by-field one byte for byte.
TEST(WadMapUpdate, MatchesAFieldByFieldWalkOnRandomDirectories) {
  RandomSource gen;
  gen.RandomState = 2024;
  const char* const names[] = {"THINGS", "MAP01", "BEHAVIOR", "LINEDEFS", "THINGSZZ", "SEGS"};
  for (int round = 0; round < 3000; ++round) {
    const std::uint32_t size = 12 + gen.RandomBelow(400);
    Bytes wad(size);
    for (auto& b : wad) b = std::byte(gen.RandomBelow(256));
    // Mostly a WAD's identification, at times none.
    if (gen.RandomBelow(16) != 0) std::memcpy(wad.data(), gen.RandomBelow(2) ? "IWAD" : "PWAD", 4);
    const std::uint32_t count = gen.RandomBelow(8);
    // The result lies between 12 and `size`, so the directory may start exactly at the end of the
    // file.
    const std::uint32_t directory = 12 + gen.RandomBelow(size - 11);
    testing::Set32(wad, 4, count);
    testing::Set32(wad, 8, directory);
    // Entries are written only where they fit. When `count` claims more than that, the file still
    // goes to both walks, which must then agree on whether to refuse it.
    for (std::uint32_t i = 0; i < count && directory + 16 * (i + 1) <= size; ++i) {
      const std::size_t e = directory + 16 * i;
      // The draw is unsigned, so 0 to 9 wraps when 10 is taken off and is stored as -10 to -1; the
      // top is size + 9. Some lumps therefore start before the file and some after it.
      testing::Set32(wad, e, gen.RandomBelow(size + 20) - 10);
      testing::Set32(wad, e + 4, gen.RandomBelow(200) - 20);
      const char* name = names[gen.RandomBelow(std::size(names))];
      // A full eight-letter name, THINGSZZ, ends without a zero byte; shorter ones are padded with
      // zeros.
      for (int c = 0; c < 8; ++c) wad[e + 8 + c] = std::byte(c < int(strlen(name)) ? name[c] : 0);
    }
    Bytes expected = wad;
    RandomSource a, b;
    a.RandomState = b.RandomState = static_cast<std::uint32_t>(round);
    const bool accepted = ReferenceWalk(expected, {}, a);
    MemoryFile file(wad);
    bool ok = true;
    try {
      UpdateWadMaps(file, Exact(), b);
    } catch (const FileError&) {
      ok = false;
    }
    ASSERT_EQ(ok, accepted) << "round " << round;
    ASSERT_EQ(file.bytes(), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace morvane
