// The exact byte ranges an in-place rewrite hands to WriteAt: for each 64 KiB
// block of a THINGS lump, the span from its first type field to its last,
// in order, and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pipeline/wad_file_walk.h"
#include "support/failing_file.h"
#include "support/wad_builder.h"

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

// -- A file that another program cuts short or grows mid-rewrite -------------

namespace morvane {
namespace {

// When, during the walk, the other program changes the file's size, and to
// what.
struct ResizeCase {
  const char* name;
  // The file is resized once this many writes have landed; 0: once the walk
  // has read MAP01's THINGS lump, before its first block is written.
  int after_write;
  std::int64_t size;      // the file's new size, of 200,106 bytes
  std::size_t map_lines;  // the maps told before the walk stopped
  friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
};

class InPlaceResized : public ::testing::TestWithParam<ResizeCase> {};

// MAP01's THINGS lump takes four 64 KiB blocks, MAP02's one. Not a write
// after the change, not a byte past the end the file has then, and the
// error says why.
TEST_P(InPlaceResized, StopsBeforeTheNextWriteAndNeverGrowsTheFileBack) {
  const ResizeCase& param = GetParam();
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS",
                                     DoomThingsOfTypes(Repeated({3001, 2048, 2011}, 20000)));
  builder.Add("MAP02").AddDoomThings("THINGS", DoomThingsOfTypes({3004, 9, 2049}));
  // The directory first, so that the lumps are read last.
  const Bytes wad = builder.Build(/*directory_first=*/true);
  ASSERT_EQ(wad.size(), 200106u);
  std::vector<WrittenRange> all = BlockSpans(builder.lump_offset(1), 20000, false);
  Append(all, BlockSpans(builder.lump_offset(3), 3, false));
  ASSERT_EQ(all.size(), 5u);

  testing::Fault fault{.kind = testing::Fault::Kind::kResized, .size = param.size};
  fault.call = param.after_write;
  if (param.after_write == 0) fault.offset = static_cast<std::int64_t>(builder.lump_offset(1));
  // A file that grows as a real one does when written past its end.
  testing::FailingFile file(wad, "/maps/cut.wad", fault, testing::FailingFile::Growth::kGrows);
  RandomSource random;
  random.RandomState = 9;
  std::size_t map_lines = 0;
  try {
    UpdateWadMaps(file, {}, random, [&](const MapResult&) { ++map_lines; });
    ADD_FAILURE() << "the rewrite reported success";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
    EXPECT_STREQ(error.what(),
                 "Cannot write file \"/maps/cut.wad\". The file changed while it was being "
                 "rewritten");
  }
  const auto writes = static_cast<std::ptrdiff_t>(param.after_write);
  EXPECT_EQ(file.disk().written(), std::vector<WrittenRange>(all.begin(), all.begin() + writes));
  EXPECT_EQ(static_cast<std::int64_t>(file.bytes().size()), param.size) << "the file grew back";
  EXPECT_EQ(map_lines, param.map_lines);
  // What is left of the file is the original but for the blocks written, and
  // what the other program added is as it left it.
  const auto kept = static_cast<std::ptrdiff_t>(std::min(wad.size(), file.bytes().size()));
  std::set<std::size_t> fields;
  for (const std::size_t field : builder.type_fields()) {
    if (static_cast<std::ptrdiff_t>(field) < kept) fields.insert(field);
  }
  EXPECT_EQ(testing::ChangesOutsideTypeFields(
                Bytes(wad.begin(), wad.begin() + kept),
                Bytes(file.bytes().begin(), file.bytes().begin() + kept), fields),
            std::vector<std::size_t>{});
  EXPECT_TRUE(std::all_of(file.bytes().begin() + kept, file.bytes().end(),
                          [](std::byte b) { return b == std::byte{0}; }));
}

// 100,076 bytes: halfway into MAP01's lump, inside its second block.
INSTANTIATE_TEST_SUITE_P(Moments, InPlaceResized,
                         ::testing::Values(ResizeCase{"CutBeforeTheFirstBlock", 0, 100076, 0},
                                           ResizeCase{"CutBetweenBlocks", 1, 100076, 0},
                                           ResizeCase{"CutAfterAMapsLastBlock", 4, 100076, 0},
                                           ResizeCase{"CutAfterTheLastBlock", 5, 200100, 1},
                                           ResizeCase{"GrownBetweenBlocks", 2, 204202, 0},
                                           ResizeCase{"GrownAfterTheLastBlock", 5, 200107, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file read into a new one, a rebuild or a copy for --output, is not
// written; cut short while it is read, it gives a short read, and no new
// file takes its name.
TEST(CopiedFileCutShort, IsAShortReadAndLeavesNoNewFile) {
  struct Case {
    const char* what;
    Bytes wad;
    bool in_place;
    std::int64_t cut_after_read_at;  // the file is cut once a read here or past it returns
    std::int64_t size;               // to this
  };
  std::string textmap = "namespace = \"zdoom\";\n";
  for (const int type : {3001, 9, 2011, 2048, 3004, 2049, 2014, 3002}) {
    textmap += "thing { x = 0.0; y = 0.0; type = " + std::to_string(type) + "; }\n";
  }
  WadBuilder udmf;
  udmf.Add("MAP01").Add("TEXTMAP", testing::BytesOf(textmap));
  udmf.Add("ENDMAP").Add("DEMO1", Bytes(3000, std::byte{0x40}));
  WadBuilder binary;
  binary.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(Repeated({3001, 2048}, 10000)));
  const std::vector<Case> cases = {
      // Once the planning pass has read the TEXTMAP, before its copy begins.
      {"a rebuild", udmf.Build(/*directory_first=*/true), true,
       static_cast<std::int64_t>(udmf.lump_offset(1)), 40},
      // Once the first 64 KiB block is copied.
      {"a copy", binary.Build(), false, 0, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FailingFile file(
        c.wad, "memory.wad",
        {.kind = testing::Fault::Kind::kResized, .offset = c.cut_after_read_at, .size = c.size});
    MemoryFileStore store;
    RandomSource random;
    random.RandomState = 9;
    morvane::Run::Setup setup;
    setup.destination = c.in_place ? Destination::kInPlace : Destination::kNewFile;
    morvane::Run run(file.Path(), random, std::move(setup));
    run.UseStore(store);
    try {
      WalkWadFile(file, run);
      ADD_FAILURE() << "the walk reported success";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kRead) << error.what();
      EXPECT_TRUE(error.reason().starts_with("The file ended early")) << error.what();
    }
    EXPECT_EQ(file.disk().writes(), 0);
    EXPECT_EQ(static_cast<std::int64_t>(file.bytes().size()), c.size);
    EXPECT_EQ(store.replacements_created(), 1);
    EXPECT_FALSE(store.committed());
    EXPECT_EQ(store.live_files(), 0);
  }
}

}  // namespace
}  // namespace morvane
