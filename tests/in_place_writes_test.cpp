// The exact byte ranges an in-place rewrite hands to WriteAt: for each 64 KiB
// block of a THINGS lump, the span from its first type field to its last,
// in order, and nothing else.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/failing_file.h"
#include "support/wad_builder.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::DoomThingsOfTypes;
using testing::HexenThing;
using testing::HexenThings;
using testing::WadBuilder;
using testing::WrittenRange;

constexpr std::int64_t kBlockBytes = 64 * 1024;

// The spans of a THINGS lump at `offset` whose first `records` records lie
// in the file: whole records are read in blocks of at most 64 KiB, and each
// block is written from its first record's type field to the end of its
// last record's.
std::vector<WrittenRange> BlockSpans(std::size_t offset, std::int64_t records, bool hexen) {
  const std::int64_t record = hexen ? 20 : 10, type_at = hexen ? 10 : 6;
  const std::int64_t per_block = kBlockBytes / record;
  std::vector<WrittenRange> spans;
  for (std::int64_t first = 0; first < records; first += per_block) {
    const std::int64_t last = std::min(records, first + per_block) - 1;
    spans.push_back({static_cast<std::int64_t>(offset) + first * record + type_at,
                     (last - first) * record + 2});
  }
  return spans;
}

void Append(std::vector<WrittenRange>& to, const std::vector<WrittenRange>& spans) {
  to.insert(to.end(), spans.begin(), spans.end());
}

std::vector<std::uint16_t> Repeated(std::vector<std::uint16_t> kinds, std::size_t count) {
  std::vector<std::uint16_t> types;
  for (std::size_t i = 0; i < count; ++i) types.push_back(kinds[i % kinds.size()]);
  return types;
}

Bytes HexenMonsters(std::size_t count) {
  std::vector<HexenThing> things;
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = static_cast<std::int16_t>(i);
    const std::uint16_t kinds[] = {9, 2012, 68};
    things.push_back({n, 1, 2, 9, 90, kinds[i % 3], 7, 8, {1, 2, 3, 4, 5}});
  }
  return HexenThings(things);
}

const std::vector<std::string> kHexenMapLumps = {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                                 "SSECTORS", "NODES",    "SECTORS",  "REJECT",
                                                 "BLOCKMAP", "BEHAVIOR"};

void AddHexenMap(WadBuilder& builder, const std::string& marker, Bytes things) {
  builder.Add(marker).AddHexenThings("THINGS", std::move(things));
  for (const std::string& lump : kHexenMapLumps) builder.Add(lump, Bytes(4, std::byte{0x44}));
}

struct Case {
  Bytes wad;
  std::vector<WrittenRange> expected;
  std::set<std::size_t> type_fields;
};

struct WritesCase {
  const char* name;
  std::function<Case()> make;
  bool switches_cleared = false;
  friend void PrintTo(const WritesCase& c, std::ostream* os) { *os << c.name; }
};

// A Doom map, a Hexen map in the order editors write it, a THINGS lump too
// short for one record and an empty one.
Case DoomAndHexenMaps() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2011, 2048, 64}));
  builder.Add("LINEDEFS", Bytes(14, std::byte{0x11}));
  AddHexenMap(builder, "MAP02", HexenMonsters(3));
  builder.Add("MAP03").AddDoomThings("THINGS", Bytes(9, std::byte{0x22}));
  builder.Add("MAP04").AddDoomThings("THINGS", {});
  Case c;
  c.wad = builder.Build();
  c.type_fields = builder.type_fields();
  Append(c.expected, BlockSpans(builder.lump_offset(1), 5, false));
  Append(c.expected, BlockSpans(builder.lump_offset(4), 3, true));
  return c;
}

// Lumps of several blocks, records not dividing evenly into them; the last
// is larger than the walk reads whole.
Case LumpsAcrossBlocks() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS",
                                     DoomThingsOfTypes(Repeated({3001, 2048, 2011}, 20000)));
  AddHexenMap(builder, "MAP02", HexenMonsters(7000));
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes(Repeated({3004, 2049}, 110000)));
  Case c;
  c.wad = builder.Build();
  c.type_fields = builder.type_fields();
  Append(c.expected, BlockSpans(builder.lump_offset(1), 20000, false));
  Append(c.expected, BlockSpans(builder.lump_offset(3), 7000, true));
  Append(c.expected, BlockSpans(builder.lump_offset(15), 110000, false));
  return c;
}

// The file ends 25 bytes into MAP02's THINGS lump, and MAP03's THINGS lump
// starts past the end: both are left alone, not a record of them written.
Case LumpsPastTheEnd() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9}));
  builder.Add("MAP02").AddDoomThings("THINGS", DoomThingsOfTypes({2011, 3004, 9, 3001, 2048}));
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes({9, 9}));
  Case c;
  c.wad = builder.Build(/*directory_first=*/true);
  c.wad.resize(builder.lump_offset(3) + 25);
  for (std::size_t field : builder.type_fields()) {
    if (field + 4 <= c.wad.size()) c.type_fields.insert(field);
  }
  Append(c.expected, BlockSpans(builder.lump_offset(1), 2, false));
  return c;
}

// A Heretic map is left alone, and so is a UDMF map whose things keep their
// types; the Doom maps beside them are rewritten in place.
Case MapsLeftAlone() {
  const std::string textmap = "namespace = \"zdoom\";\nthing { x = 0.0; y = 0.0; type = 1; }\n";
  WadBuilder builder;
  builder.Add("E1M1").AddDoomThings(
      "THINGS", DoomThingsOfTypes({1, 2, 11, 7, 56, 9, 84, 83, 16, 2035, 81, 1200, 1299}));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2011}));
  builder.Add("MAP02").Add("TEXTMAP", testing::BytesOf(textmap)).Add("ENDMAP");
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes({2048, 3004}));
  Case c;
  c.wad = builder.Build();
  c.type_fields = builder.type_fields();
  Append(c.expected, BlockSpans(builder.lump_offset(3), 3, false));
  Append(c.expected, BlockSpans(builder.lump_offset(8), 2, false));
  return c;
}

class InPlaceWrites : public ::testing::TestWithParam<WritesCase> {};

TEST_P(InPlaceWrites, AreEachBlocksSpanOfTypeFieldsInOrderAndNothingElse) {
  const WritesCase& param = GetParam();
  const Case c = param.make();
  WalkOptions options;
  if (param.switches_cleared) options.switches = CategorySwitches::None();
  testing::FailingFile file(c.wad);
  RandomSource random;
  random.RandomState = 9;
  const WalkSummary summary = UpdateWadMaps(file, options, random);
  EXPECT_EQ(file.disk().written(), c.expected);
  EXPECT_EQ(testing::ChangesOutsideTypeFields(c.wad, file.bytes(), c.type_fields),
            std::vector<std::size_t>{});
  if (param.switches_cleared) {
    EXPECT_EQ(file.bytes(), c.wad);
    EXPECT_EQ(random.RandomState, 9u);
  } else {
    EXPECT_GT(summary.changed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, InPlaceWrites,
                         ::testing::Values(WritesCase{"DoomAndHexenMaps", DoomAndHexenMaps},
                                           WritesCase{"LumpsAcrossBlocks", LumpsAcrossBlocks},
                                           WritesCase{"LumpsPastTheEnd", LumpsPastTheEnd},
                                           WritesCase{"MapsLeftAlone", MapsLeftAlone},
                                           WritesCase{"EverySwitchCleared", DoomAndHexenMaps, true},
                                           WritesCase{"EverySwitchClearedAcrossBlocks",
                                                      LumpsAcrossBlocks, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane
