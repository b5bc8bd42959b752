// WADs holding UDMF maps: draws in directory order beside binary maps, a
// rebuilt file when a TEXTMAP changes, and the original left alone otherwise.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/wad_builder.h"
#include "support/wad_lumps.h"
#include "udmf/textmap.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::TextOf;
using testing::WadBuilder;

// A TEXTMAP whose things carry `types`, in order, with a vertex between them
// and comments, so the things are not the only blocks.
std::string TextmapOf(const std::vector<std::uint16_t>& types,
                      std::string_view name_space = "zdoom") {
  // The comment ahead of the namespace, and the one between each thing keyword and its brace, make
  // the parser skip comments at both places. With types {9, 3001}, the second thing gets x = 32.0
  // and type = 3001.
  std::string text = "// made for a test\nnamespace = \"" + std::string(name_space) + "\";\n";
  for (std::size_t i = 0; i < types.size(); ++i) {
    text += "thing // number " + std::to_string(i) + "\n{\n  x = " + std::to_string(i * 32) +
            ".0;\n  y = -16.0;\n  type = " + std::to_string(types[i]) +
            ";\n  skill1 = true;\n}\n\nvertex { x = 0.0; y = 0.0; }\n";
  }
  return text;
}

// Reads the types back with the program's own parser, so it proves the values but not the spelling
// or the spacing around them; ChangesOnlyTheValuesOfChangedTypes compares the text itself.
std::vector<std::int64_t> TypesOf(std::string_view textmap) {
  std::vector<std::int64_t> types;
  for (const TextmapThing& thing : ParseTextmap(textmap).things) types.push_back(thing.type);
  return types;
}

struct Walked {
  Bytes in_place;                 // the file as the walk left it
  std::unique_ptr<Bytes> result;  // the rebuilt file, if one was made
  WalkResult walk;
  std::vector<MapResult> maps;
  int replacements = 0;
  int live_files = 0;
};

// Runs one walk over a copy of wad and gathers all it left behind. The default seed is the same as
// BinaryDraws's, which is what lets a test compare the two; a test that passes its own seed or
// options must pass them to both.
Walked WalkWithStore(const Bytes& wad, WalkOptions options = {}, std::uint32_t seed = 7,
                     bool in_place = true) {
  MemoryFile file(wad);
  MemoryFileStore store;
  RandomSource random;
  random.RandomState = seed;
  WalkEvents events;
  Walked walked;
  events.map = [&](const MapResult& m) { walked.maps.push_back(m); };
  morvane::Run::Setup setup;
  setup.options = options;
  // With kNewFile the result has to come out as a replacement, even where the walk could have
  // rewritten the file in place.
  setup.destination = in_place ? Destination::kInPlace : Destination::kNewFile;
  setup.events = events;
  morvane::Run run(file.Path(), random, std::move(setup));
  run.UseStore(store);
  walked.walk = WalkWadFile(file, run);
  if (walked.walk.replacement) {
    // Commit hands the file over to held. Both held and the replacement are gone by the end of
    // this block, before live_files() is read, so that count shows only what was left behind.
    std::unique_ptr<RandomAccessFile> held;
    walked.walk.replacement->Commit(held);
    walked.result = std::make_unique<Bytes>(*store.committed());
    walked.walk.replacement.reset();
  }
  walked.in_place = file.bytes();
  walked.replacements = store.replacements_created();
  walked.live_files = store.live_files();
  return walked;
}

// The types an all-binary walk gives the maps of `maps`, in order.
std::vector<std::vector<std::uint16_t>> BinaryDraws(
    const std::vector<std::pair<std::string, std::vector<std::uint16_t>>>& maps,
    WalkOptions options = {}, std::uint32_t seed = 7) {
  // Puts each map's types into a binary THINGS lump and walks them all from one stream. What a
  // TEXTMAP should draw is thus what a THINGS lump of the same types draws at that place in the
  // stream. Each map's draws depend on the maps before it, so a caller must pass those too, in
  // order, even when it needs only a later one.
  WadBuilder builder;
  for (const auto& [name, types] : maps) {
    builder.Add(name).AddDoomThings("THINGS", DoomThingsOfTypes(types));
  }
  MemoryFile file(builder.Build());
  RandomSource random;
  random.RandomState = seed;
  UpdateWadMaps(file, options, random);
  std::vector<std::vector<std::uint16_t>> draws;
  for (const testing::WadLump& lump : testing::ReadWadLumps(file.bytes())) {
    if (lump.name() == "THINGS") draws.push_back(testing::DoomTypes(lump.data));
  }
  return draws;
}

// EXPECT_EQ can't compare vectors of different element types, and TypesOf gives 64-bit values.
std::vector<std::int64_t> Widen(const std::vector<std::uint16_t>& types) {
  return {types.begin(), types.end()};
}

// Tests count on these sizes: 5, 7 and 3 things. MAP02's 7 is the expected thing count of its
// TEXTMAP, and 5 + 3 is the number of type fields in the binary maps.
const std::vector<std::uint16_t> kMap01 = {9, 3001, 2011, 2012, 17};
const std::vector<std::uint16_t> kMap02 = {3004, 2048, 2013, 64, 58, 2046, 3005};
const std::vector<std::uint16_t> kMap03 = {3002, 2049, 2019};

// Ten directory entries: 0 MAP01, 1 THINGS, 2 LINEDEFS, 3 MAP02, 4 TEXTMAP, 5 ZNODES, 6 ENDMAP, 7
// MAP03, 8 THINGS, 9 PLAYPAL. The tests below patch entries by these numbers, so a lump added,
// removed or moved here changes what they damage. There are lumps both before and after the
// TEXTMAP, so a rebuild has some to leave in place and some to shift.
Bytes MixedWad(bool directory_first = false) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kMap01));
  builder.Add("LINEDEFS", Bytes(14, std::byte{0x11}));
  builder.Add("MAP02")
      .Add("TEXTMAP", BytesOf(TextmapOf(kMap02)))
      .Add("ZNODES", Bytes(9, std::byte{5}));
  builder.Add("ENDMAP");
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes(kMap03));
  builder.Add("PLAYPAL", Bytes(33, std::byte{0x7f}));
  return builder.Build(directory_first);
}

TEST(UdmfWalk, DrawsThroughBinaryAndUdmfMapsInDirectoryOrderFromOneStream) {
  for (bool directory_first : {false, true}) {
    SCOPED_TRACE(directory_first ? "directory first" : "directory last");
    const Bytes before = MixedWad(directory_first);
    const Walked walked = WalkWithStore(before);
    ASSERT_TRUE(walked.result) << "a changed TEXTMAP needs a rebuilt file";
    EXPECT_EQ(walked.in_place, before) << "the original must not be written";

    // MAP02 is drawn here as a binary map between the other two. If the TEXTMAP took more or fewer
    // draws than a THINGS lump of its types, MAP03's types would come out different as well.
    const auto expected = BinaryDraws({{"MAP01", kMap01}, {"MAP02", kMap02}, {"MAP03", kMap03}});
    const std::vector<testing::WadLump> lumps = testing::ReadWadLumps(*walked.result);
    const std::vector<testing::WadLump> old_lumps = testing::ReadWadLumps(before);
    ASSERT_EQ(lumps.size(), old_lumps.size());
    for (std::size_t i = 0; i < lumps.size(); ++i) {
      EXPECT_EQ(lumps[i].name(), old_lumps[i].name()) << i;
      if (lumps[i].name() == "TEXTMAP") {
        EXPECT_EQ(TypesOf(TextOf(lumps[i].data)), Widen(expected[1]));
      } else if (lumps[i].name() == "THINGS") {
        // THINGS is entry 1 for MAP01 and entry 8 for MAP03, so an index below 3 means the first
        // map.
        EXPECT_EQ(testing::DoomTypes(lumps[i].data), expected[i < 3 ? 0 : 2]);
      } else {
        // The lump is read through the rebuilt directory, so equal bytes also show that its offset
        // was moved by the right amount.
        EXPECT_EQ(lumps[i].data, old_lumps[i].data) << lumps[i].name();
      }
    }
    ASSERT_EQ(walked.maps.size(), 3u);
    EXPECT_EQ(walked.maps[1].marker, "MAP02");
    EXPECT_EQ(walked.maps[1].format, MapFormat::kUdmf);
    // Seven things, although TextmapOf writes seven vertex blocks as well: other blocks are not
    // counted.
    EXPECT_EQ(walked.maps[1].things, 7);
    EXPECT_GT(walked.maps[1].changed, 0);
    EXPECT_EQ(walked.walk.summary.maps, 3);
    EXPECT_EQ(walked.live_files, 0);
  }
}

// Compares the rebuilt TEXTMAP byte for byte with the source text edited by hand, so spacing,
// comments, letter case and the untouched numbers are all covered.
TEST(UdmfWalk, ChangesOnlyTheValuesOfChangedTypes) {
  // Every number form and a string that looks like a type.
  const std::string textmap =
      "namespace = \"zdoom\"; /* a { block } comment; type = 9; */\n"
      "thing { type = +3004; comment = \"type = 3001; }\"; }\n"
      "THING { Type = 0x0BB9; x = 1.5; }\n"
      "thing { x = 2.0; }\n"
      "thing { type = 011; }\n"  // octal 9
      "thing { type = 3006 ; }\n";
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(textmap)).Add("ENDMAP");
  const Bytes before = builder.Build();
  WalkOptions options;
  options.exact = true;
  const Walked walked = WalkWithStore(before, options, 1);
  ASSERT_TRUE(walked.result);

  // The same four types as numbers: 0x0BB9 is 3001 and octal 011 is 9. The thing without a type is
  // not in the list, so the comparison holds only if it takes nothing from the stream; otherwise
  // the draws for 011 and 3006 would be off.
  const auto draws = BinaryDraws({{"MAP01", {3004, 3001, 9, 3006}}}, options, 1)[0];
  std::string expected = textmap;
  // Replace from the end, so earlier offsets stay good.
  const std::vector<std::pair<std::string, std::uint16_t>> values = {
      {"3006 ", draws[3]}, {"011", draws[2]}, {"0x0BB9", draws[1]}, {"+3004", draws[0]}};
  // All four places are found before the first edit, while the text is still the original.
  const std::vector<std::size_t> at = {expected.rfind("3006 "), expected.rfind("011"),
                                       expected.find("0x0BB9"), expected.find("+3004")};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // "3006 " is searched for with its space, but only its four digits are replaced, as the space
    // before the semicolon has to survive.
    const std::size_t length = values[i].first == "3006 " ? 4 : values[i].first.size();
    const std::string old_value = expected.substr(at[i], length);
    // Base 0 makes stoi go by the prefix, as the text does: 0x0BB9 gives 3001, 011 gives 9 and
    // +3004 gives 3004.
    const std::uint16_t old_type = static_cast<std::uint16_t>(std::stoi(old_value, nullptr, 0));
    // A type drawn as itself keeps its spelling: if 0x0BB9 draws 3001 again, the text still says
    // 0x0BB9 and not 3001.
    if (values[i].second != old_type) {
      expected.replace(at[i], length, std::to_string(values[i].second));
    }
  }
  const std::vector<testing::WadLump> lumps = testing::ReadWadLumps(*walked.result);
  EXPECT_EQ(TextOf(lumps[1].data), expected);
  EXPECT_EQ(walked.maps[0].things, 5);  // the one without a type is a thing too
}

TEST(UdmfWalk, AFileWhoseTextmapsDoNotChangeIsRewrittenInPlace) {
  // Only ammunition is ticked, and the TEXTMAP holds none.
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(TextmapOf({3004, 2011, 3001}))).Add("ENDMAP");
  builder.Add("MAP02").AddDoomThings("THINGS", DoomThingsOfTypes({2048, 2007, 2049, 3001}));
  const Bytes before = builder.Build();
  WalkOptions options;
  // Starts from nothing ticked, so ammunition is the only category left on whatever the defaults
  // are.
  options.switches = CategorySwitches::None();
  options.switches.Set(Category::kAmmo, true);
  const Walked walked = WalkWithStore(before, options);
  EXPECT_FALSE(walked.result);
  EXPECT_EQ(walked.replacements, 0);
  // MAP01 is walked here too, so that MAP02 starts at the same place in the stream as in the walk
  // under test.
  const auto expected =
      BinaryDraws({{"MAP01", {3004, 2011, 3001}}, {"MAP02", {2048, 2007, 2049, 3001}}}, options);
  // Guards the checks around it: without a change in MAP02, a walk that wrote nothing could pass
  // as a rewrite in place.
  EXPECT_NE(walked.in_place, before);
  EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(walked.in_place)[4].data), expected[1]);
  EXPECT_EQ(testing::ReadWadLumps(walked.in_place)[1].data, testing::ReadWadLumps(before)[1].data);
}

TEST(UdmfWalk, ADryRunReportsTheChangesAndWritesNothing) {
  const Bytes before = MixedWad();
  WalkOptions options;
  options.dry_run = true;
  const Walked walked = WalkWithStore(before, options);
  EXPECT_FALSE(walked.result);
  EXPECT_EQ(walked.replacements, 0);
  EXPECT_EQ(walked.in_place, before);
  // A real walk with the same seed gives the counts to compare with, so the dry run must draw
  // exactly as the walk that writes does.
  const Walked real = WalkWithStore(before);
  ASSERT_EQ(walked.maps.size(), real.maps.size());
  for (std::size_t i = 0; i < walked.maps.size(); ++i) {
    EXPECT_EQ(walked.maps[i].changed, real.maps[i].changed) << i;
  }
}

TEST(UdmfWalk, ADamagedTextmapIsReportedAndDrawsNothing) {
  WadBuilder builder;
  // The thing's closing brace is missing. Its type is complete and could be read, yet nothing may
  // be changed in a text that doesn't parse as a whole.
  builder.Add("MAP01")
      .Add("TEXTMAP", BytesOf("namespace = \"zdoom\"; thing { type = 3001; "))
      .Add("ENDMAP");
  builder.Add("MAP02").AddDoomThings("THINGS", DoomThingsOfTypes(kMap01));
  const Bytes before = builder.Build();
  const Walked walked = WalkWithStore(before);
  EXPECT_FALSE(walked.result);
  ASSERT_EQ(walked.maps.size(), 2u);
  EXPECT_NE(walked.maps[0].damaged.find("TEXTMAP does not parse"), std::string::npos)
      << walked.maps[0].damaged;
  EXPECT_EQ(walked.maps[0].changed, 0);
  EXPECT_EQ(walked.walk.summary.damaged_maps, 1);
  // MAP02 draws as if the damaged map were not there.
  EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(walked.in_place)[4].data),
            BinaryDraws({{"MAP02", kMap01}})[0]);
  EXPECT_EQ(testing::ReadWadLumps(walked.in_place)[1].data, testing::ReadWadLumps(before)[1].data);
}

TEST(UdmfWalk, ATextmapOfAnotherGamesNamespaceIsLeftAlone) {
  WadBuilder builder;
  // Type 9 is also in kMap01, so the numbers alone would not keep this map from being shuffled.
  // The namespace is written with a capital and is expected back in lower case.
  builder.Add("MAP01")
      .Add("TEXTMAP", BytesOf(TextmapOf({7, 9, 84, 2035}, "Heretic")))
      .Add("ENDMAP");
  const Bytes before = builder.Build();
  // The namespace says whose map it is: neither --exact nor --game doom
  // makes it Doom's.
  WalkOptions exact, doom;
  exact.exact = true;
  doom.judge_games = false;
  for (const WalkOptions& options : {WalkOptions{}, exact, doom}) {
    const Walked walked = WalkWithStore(before, options);
    EXPECT_FALSE(walked.result);
    EXPECT_EQ(walked.in_place, before);
    ASSERT_EQ(walked.maps.size(), 1u);
    EXPECT_EQ(walked.maps[0].other_game, Game::kHeretic);
    EXPECT_EQ(walked.maps[0].game_namespace, "heretic");
    EXPECT_EQ(walked.walk.summary.named_game_maps, 1);
  }
}

TEST(UdmfWalk, ATextmapSharingBytesWithAnotherLumpIsLeftAlone) {
  Bytes wad = [] {
    WadBuilder builder;
    builder.Add("MAP01").Add("TEXTMAP", BytesOf(TextmapOf({3004, 3001}))).Add("ENDMAP");
    builder.Add("COPY", Bytes(4));
    return builder.Build();
  }();
  // COPY points into the TEXTMAP's bytes.
  const std::int32_t directory = testing::Get32(wad, 8);
  // A directory entry is 16 bytes: offset, size, then an 8-byte name. This sets the offset of
  // entry 3, COPY, to that of entry 1, the TEXTMAP, plus 3, so COPY's 4 bytes are bytes 3 to 6 of
  // the text.
  testing::Set32(wad, directory + 3 * 16, testing::Get32(wad, directory + 16) + 3);
  const Walked walked = WalkWithStore(wad);
  EXPECT_FALSE(walked.result);
  EXPECT_EQ(walked.in_place, wad);
  ASSERT_EQ(walked.maps.size(), 1u);
  EXPECT_NE(walked.maps[0].damaged.find("shares bytes with the lump COPY"), std::string::npos)
      << walked.maps[0].damaged;
}

// A rebuild writes the directory anew, with the offsets moved, and the
// header's directory offset: a lump that lies over either would read
// otherwise in the rebuilt file, so the TEXTMAPs keep their length and are
// left alone, while the binary maps are rewritten in place.
TEST(UdmfWalk, ALumpOverTheDirectoryOrTheHeaderKeepsEveryTextmapAsItIs) {
  struct Case {
    const char* what;
    bool directory_first;
    std::int64_t offset;  // of the PLAYPAL lump; -1: 4 bytes before the directory
    std::int32_t size;
    const char* damaged;
  };
  const Case cases[] = {
      {"the directory's last bytes", false, -1, 20,
       "its TEXTMAP cannot change length, as the lump PLAYPAL lies over the directory"},
      {"the whole directory", true, 12, 16 * 10,
       "its TEXTMAP cannot change length, as the lump PLAYPAL lies over the directory"},
      {"the header's directory offset", false, 8, 4,
       "its TEXTMAP cannot change length, as the lump PLAYPAL lies over the header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes wad = MixedWad(c.directory_first);
    const std::int32_t directory = testing::Get32(wad, 8);
    // For -1 the lump starts 4 bytes before the directory, so its 20 bytes take in the first
    // 16-byte entry as well. The second case covers all ten entries, from byte 12 on, and the
    // third the 4-byte field at offset 8.
    const std::int64_t offset = c.offset >= 0 ? c.offset : directory - 4;
    // Entry 9 is PLAYPAL; its size follows 4 bytes after its offset.
    testing::Set32(wad, directory + 9 * 16, static_cast<std::uint32_t>(offset));
    testing::Set32(wad, directory + 9 * 16 + 4, static_cast<std::uint32_t>(c.size));
    const Walked walked = WalkWithStore(wad);
    EXPECT_FALSE(walked.result);
    ASSERT_EQ(walked.maps.size(), 3u);
    EXPECT_EQ(walked.maps[1].damaged, c.damaged);
    // Either binary map may happen to draw its own types again, so the two are summed.
    EXPECT_GT(walked.maps[0].changed + walked.maps[2].changed, 0);
    std::set<std::size_t> fields;
    for (const testing::ThingsLump& lump : testing::ThingsLumps(wad)) {
      for (std::int64_t r = 0; r < lump.records; ++r) fields.insert(lump.TypeAt(r));
    }
    // 5 + 3 = 8 fields. This shows that both THINGS lumps were found, and that the set excuses no
    // other position in the check that follows.
    EXPECT_EQ(fields.size(), kMap01.size() + kMap03.size());
    // The type fields are the only bytes allowed to differ, so this also holds the TEXTMAP, the
    // header and the directory to their old bytes.
    EXPECT_EQ(testing::ChangesOutsideTypeFields(wad, walked.in_place, fields),
              std::vector<std::size_t>{});
  }
}

// Two UDMF maps, then a binary one.
Bytes TwoTextmapsWad(bool directory_first) {
  // Entry 1 is MAP01's TEXTMAP and entry 4 is MAP02's. The last case of the next test runs the
  // first of them over the second.
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(TextmapOf(kMap01))).Add("ENDMAP");
  builder.Add("MAP02").Add("TEXTMAP", BytesOf(TextmapOf(kMap02))).Add("ENDMAP");
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes(kMap03));
  return builder.Build(directory_first);
}

// A lump that runs past the end of the file has no bytes an engine could
// read, so it covers nothing, whatever lies after it (the directory, where
// it is last): its map is left alone and the others go on, in either layout.
// But a lump that starts before a TEXTMAP and runs past the end would come
// to end inside a rebuilt file whose TEXTMAP grew: that TEXTMAP keeps its
// length.
TEST(UdmfWalk, ALumpPastTheEndIsJudgedSoWhereverTheDirectoryLies) {
  struct Case {
    const char* what;
    Bytes (*make)(bool directory_first);
    std::int32_t entry;                // of the lump made to run past the end
    std::int64_t offset;               // its new offset; -1: as it was
    std::vector<std::string> damaged;  // of MAP01, MAP02, MAP03
    bool rebuilt;
  };
  const std::string past = " reaches past the end of the file";
  const std::string shares = "its TEXTMAP shares bytes with the lump ";
  // A lump that starts after the TEXTMAP moves along with the end of the file, so MAP03's THINGS
  // doesn't stop the rebuild. One that starts before it stays put while the end moves away, so
  // MAP01's THINGS and LINEDEFS do.
  const std::vector<Case> cases = {
      {"MAP02's TEXTMAP", MixedWad, 4, -1, {"", "its TEXTMAP" + past, ""}, false},
      {"MAP02's TEXTMAP at a negative offset",
       MixedWad,
       4,
       -40,
       {"", "its TEXTMAP has a negative offset", ""},
       false},
      {"MAP03's THINGS lump", MixedWad, 8, -1, {"", "", "its THINGS lump" + past}, true},
      {"MAP01's THINGS lump",
       MixedWad,
       1,
       -1,
       {"its THINGS lump" + past, shares + "THINGS", ""},
       false},
      {"MAP01's LINEDEFS", MixedWad, 2, -1, {"", shares + "LINEDEFS", ""}, false},
      {"a TEXTMAP before another",
       TwoTextmapsWad,
       1,
       -1,
       {"its TEXTMAP" + past, shares + "TEXTMAP", ""},
       false},
  };
  for (const bool directory_first : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (directory_first ? ", directory first" : ""));
      Bytes wad = c.make(directory_first);
      const std::int32_t at = testing::Get32(wad, 8) + c.entry * 16;
      if (c.offset != -1) testing::Set32(wad, at, static_cast<std::uint32_t>(c.offset));
      // Read back as signed, so that -40 stays negative in the sum below.
      const std::int64_t offset = static_cast<std::int32_t>(testing::Get32(wad, at));
      // Makes the lump end 10 bytes past the file: in a 1,000-byte file, an offset of 200 gets a
      // size of 810 and ends at 1,010. If a TEXTMAP behind it grew by 20, the file would end at
      // 1,020 and the lump would suddenly lie inside it.
      testing::Set32(wad, at + 4, static_cast<std::uint32_t>(std::ssize(wad) - offset + 10));
      Walked walked;
      try {
        walked = WalkWithStore(wad);
      } catch (const FileError& error) {
        // One damaged lump must not get the whole file refused. The failure is recorded and the
        // loop goes on, so the other cases still run.
        ADD_FAILURE() << "refused: " << error.what();
        continue;
      }
      ASSERT_EQ(walked.maps.size(), 3u);
      for (std::size_t m = 0; m < 3; ++m) {
        EXPECT_EQ(walked.maps[m].damaged, c.damaged[m]) << "map " << m;
        // A map with no damage text must really have been drawn; otherwise a walk that gave up on
        // the whole file would pass.
        if (c.damaged[m].empty()) {
          EXPECT_GT(walked.maps[m].changed, 0) << "map " << m;
        }
      }
      EXPECT_EQ(walked.result != nullptr, c.rebuilt);
      // The comparison below is for walks that rewrite the file in place; a rebuild puts its
      // changes into the new file.
      if (c.rebuilt) continue;
      std::set<std::size_t> fields;
      for (const testing::ThingsLump& lump : testing::ThingsLumps(wad)) {
        for (std::int64_t r = 0; r < lump.records; ++r) fields.insert(lump.TypeAt(r));
      }
      EXPECT_EQ(testing::ChangesOutsideTypeFields(wad, walked.in_place, fields),
                std::vector<std::size_t>{});
    }
  }
}

TEST(UdmfWalk, ThingsLumpsThatShareBytesAreLeftAloneAndTheTextmapIsStillRebuilt) {
  Bytes wad = MixedWad();
  // MAP03's THINGS lump starts where MAP01's does, and is shorter.
  const std::int32_t directory = testing::Get32(wad, 8);
  // Only the offset is copied. MAP03's entry keeps its size of 3 records against MAP01's 5, so the
  // two overlap without being the same lump, and neither can be drawn without changing the other's
  // records.
  testing::Set32(wad, directory + 8 * 16, testing::Get32(wad, directory + 16));
  const Walked walked = WalkWithStore(wad);
  ASSERT_EQ(walked.maps.size(), 3u);
  EXPECT_EQ(walked.maps[0].damaged, "its THINGS lump shares bytes with the lump THINGS");
  EXPECT_EQ(walked.maps[1].damaged, "");
  EXPECT_GT(walked.maps[1].changed, 0);
  EXPECT_EQ(walked.maps[2].damaged, "its THINGS lump shares bytes with the lump THINGS");
  // MAP02's TEXTMAP changes, so the result goes into a new file and the original stays as it was.
  EXPECT_EQ(walked.in_place, wad);
  ASSERT_TRUE(walked.result);
  const std::vector<testing::WadLump> before = testing::ReadWadLumps(wad);
  const std::vector<testing::WadLump> after = testing::ReadWadLumps(*walked.result);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Each other lump, the two overlapping THINGS lumps included, must reach the rebuilt file with
    // its old bytes.
    if (before[i].name() == "TEXTMAP") continue;
    EXPECT_EQ(after[i].data, before[i].data) << before[i].name();
  }
}

// MAP03's entry names MAP01's THINGS lump: shuffled once, at MAP01, it goes
// into the rebuilt file as it would be rewritten in place; drawn at each map,
// as --exact draws it, the rebuilt file would keep only the second draw over
// the original records, so the file is refused.
TEST(UdmfWalk, AThingsLumpTwoMapsShareIsRebuiltOnceOrRefusedWhenEachMapDrawsForIt) {
  Bytes wad = MixedWad();
  const std::int32_t directory = testing::Get32(wad, 8);
  testing::Set32(wad, directory + 8 * 16, testing::Get32(wad, directory + 16));
  // With the size copied as well, both entries name exactly the same bytes. That makes them one
  // lump with two maps, not the partial overlap of the test before.
  testing::Set32(wad, directory + 8 * 16 + 4, testing::Get32(wad, directory + 16 + 4));
  const Walked walked = WalkWithStore(wad);
  ASSERT_EQ(walked.maps.size(), 3u);
  EXPECT_EQ(walked.maps[0].lump_shared_with, std::vector<std::string>{"MAP03"});
  EXPECT_EQ(walked.maps[2].lump_walked_at, "MAP01");
  ASSERT_TRUE(walked.result);
  // MAP01 comes first in the stream, so it can be drawn alone here.
  const auto expected = BinaryDraws({{"MAP01", kMap01}});
  EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(*walked.result)[1].data), expected[0]);
  // Both entries must still give the same bytes after the rebuild, so MAP03 sees the one shuffle
  // made at MAP01.
  EXPECT_EQ(testing::ReadWadLumps(*walked.result)[8].data,
            testing::ReadWadLumps(*walked.result)[1].data);

  MemoryFile file(wad);
  MemoryFileStore store;
  // No seed is set, as this half looks only at the refusal and compares no draws.
  RandomSource random;
  WalkOptions exact;
  exact.exact = true;
  morvane::Run run(file.Path(), random, {exact});
  run.UseStore(store);
  try {
    WalkWadFile(file, run);
    ADD_FAILURE() << "expected the file to be refused";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kDamaged);
    EXPECT_NE(std::string(error.what()).find("MAP01 (entry 1) and MAP03 (entry 8) share bytes"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(file.bytes(), wad);
  // The refusal has to come before a replacement is created, not after one is half written.
  EXPECT_EQ(store.replacements_created(), 0);
}

TEST(UdmfWalk, AStopDuringARebuildLeavesTheOriginalAndNoNewFile) {
  const Bytes before = MixedWad();
  // Each round stops one question later: at 1 the first question is answered with a stop, at 3 the
  // first two let the walk go on. This tries the stop at successive points of the walk.
  for (int stop_at = 1; stop_at <= 6; ++stop_at) {
    MemoryFile file(before);
    MemoryFileStore store;
    RandomSource random;
    int asked = 0;
    morvane::Run::Setup setup;
    // The >= keeps the answer at stop once it has been given, should the walk ask again.
    setup.stop = [&] { return ++asked >= stop_at; };
    morvane::Run run(file.Path(), random, std::move(setup));
    run.UseStore(store);
    try {
      WalkResult result = WalkWadFile(file, run);
      // Asked fewer times than stop_at: the walk ended on its own.
      EXPECT_TRUE(result.replacement);
    } catch (const WalkInterrupted& stopped) {
      // Even a late stop reports no map as rewritten, since the changes were meant for the new
      // file and the original has none of them.
      EXPECT_EQ(stopped.maps_rewritten(), 0) << stop_at;
      EXPECT_EQ(stopped.maps_in_file(), 3);
    }
    EXPECT_EQ(file.bytes(), before);
    // This test never calls Commit, so nothing may be committed even in a round where the walk
    // reached its end.
    EXPECT_FALSE(store.committed());
  }
}

TEST(UdmfWalk, ACopyLeavesTheFileAsItWasAndHoldsWhatARewriteWouldMake) {
  WadBuilder binary;
  binary.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kMap01));
  // The two files take different paths when rewritten: MixedWad needs a rebuilt file for its
  // TEXTMAP, while the all-binary one is changed in place. A copy has to match either.
  for (const Bytes& before : {MixedWad(), binary.Build()}) {
    const Walked copied = WalkWithStore(before, {}, 7, /*in_place=*/false);
    EXPECT_EQ(copied.in_place, before);
    ASSERT_TRUE(copied.result);
    const Walked rewritten = WalkWithStore(before);
    // Takes the rewrite from wherever it ended up. Both walks use seed 7, so the bytes can be
    // compared directly.
    EXPECT_EQ(*copied.result, rewritten.result ? *rewritten.result : rewritten.in_place);
    EXPECT_EQ(copied.live_files, 0);
  }
}

}  // namespace
}  // namespace morvane
