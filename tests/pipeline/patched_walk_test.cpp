// WADs whose patch lumps redefine things: what the walk reads of them, what
// it keeps, what it draws and what it tells.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/memory_file.h"
#include "mods/dehacked.h"
#include "pipeline/shuffle_file.h"
#include "support/expected_groups.h"
#include "support/playable_reference.h"
#include "support/wad_builder.h"
#include "support/wad_lumps.h"
#include "support/watched_file.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::WadBuilder;

struct Walked {
  Bytes after;
  std::vector<MapResult> maps;
  std::vector<std::string> notes;
  std::vector<int> reads;  // of each offset watched
};

Walked WalkWad(const Bytes& wad, std::uint32_t seed, const WalkOptions& options = {},
               const RedefinedTypes* given = nullptr,
               const std::vector<std::int64_t>& watched = {}) {
  testing::WatchedFile file(wad, "test.wad");
  MemoryFileStore store("test.wad");
  Walked walked;
  WalkEvents events;
  events.map = [&](const MapResult& map) { walked.maps.push_back(map); };
  events.note = [&](const std::string& entry, const std::string& note) {
    EXPECT_EQ(entry, "");
    walked.notes.push_back(note);
  };
  RandomSource random;
  random.RandomState = seed;
  Run::Setup setup;
  setup.options = options;
  setup.given = given;
  setup.events = events;
  Run run(file.Path(), random, std::move(setup));
  run.UseStore(store);
  WalkFile(file, run, {});
  walked.after = file.bytes();
  for (const std::int64_t offset : watched) walked.reads.push_back(file.ReadsAt(offset));
  return walked;
}

// Every listed type a few times over, and some that no list holds.
std::vector<std::uint16_t> AllListedTypes() {
  std::vector<std::uint16_t> types = {1, 2035, 16, 0, 65535};
  for (int round = 0; round < 3; ++round) {
    for (const testing::ExpectedGroup& group : testing::ExpectedGroups()) {
      for (std::uint16_t type : group.inputs) types.push_back(type);
    }
  }
  return types;
}

std::vector<std::vector<std::uint16_t>> MapTypes(const Bytes& wad) {
  std::vector<std::vector<std::uint16_t>> maps;
  testing::ForEachThingsLump(wad, [&](const testing::ThingsLump& lump) {
    maps.push_back(testing::ThingTypes(wad, lump));
  });
  return maps;
}

// What one map of `types` becomes under `rule`, drawn from `seed`.
std::vector<std::uint16_t> ByTheRule(const testing::Reference& rule,
                                     const std::vector<std::uint16_t>& types, std::uint32_t seed) {
  RandomSource random;
  random.RandomState = seed;
  std::vector<std::uint16_t> expected;
  for (std::uint16_t type : types) {
    KeptRule kept;
    expected.push_back(rule.Change(type, {}, random, kept));
  }
  return expected;
}

// The imp (Thing 12), the demon's frame that the spectre shares, the
// stimpack (Thing 54), which leaves the medikit nothing else to draw, and
// the armor bonus's cap.
const char kPatch[] =
    "Patch File for DeHackEd v3.0\n"
    "Doom version = 21\n\n"
    "Thing 12 (Imp)\nHit points = 120\n\n"
    "Frame 480\nDuration = 3\n\n"
    "Thing 54 (Stimpack)\nSpeed = 1\n\n"
    "Misc 0\nMax Armor = 250\n";
const std::vector<std::uint16_t> kPatchRedefines = {3001, 3002, 58, 2011, 2015};

TEST(PatchedWalk, DrawsAsAnIndependentWalkOfTheRuleThingByThing) {
  const std::vector<std::uint16_t> types = AllListedTypes();
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf(kPatch));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  builder.Add("E1M1").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  const Bytes wad = builder.Build();
  const std::vector<testing::Reference> rules = {
      {{}, false, kPatchRedefines},
      {{67, 68}, false, kPatchRedefines},
      {{}, true, kPatchRedefines},
  };
  for (const std::uint32_t seed : {1u, 77u, 0x9E3779B9u}) {
    const Walked walked = WalkWad(wad, seed);
    EXPECT_TRUE(
        testing::ChangesOutsideTypeFields(wad, walked.after, builder.type_fields()).empty());
    const std::vector<std::vector<std::uint16_t>> after = MapTypes(walked.after);
    ASSERT_EQ(after.size(), 3u);
    ASSERT_EQ(walked.maps.size(), 3u);
    RandomSource reference;
    reference.RandomState = seed;
    for (std::size_t m = 0; m < 3; ++m) {
      std::vector<std::uint16_t> expected;
      RuleCounts kept;
      for (std::uint16_t type : types) {
        KeptRule rule;
        expected.push_back(rules[m].Change(type, {}, reference, rule));
        kept.kept_redefined += rule == KeptRule::kRedefined;
        kept.kept_too_few += rule == KeptRule::kTooFewLeft;
      }
      EXPECT_EQ(after[m], expected) << "map " << m << ", seed " << seed;
      EXPECT_EQ(walked.maps[m].rules.kept_redefined, kept.kept_redefined) << "map " << m;
      EXPECT_EQ(walked.maps[m].rules.kept_too_few, kept.kept_too_few) << "map " << m;
    }
  }
}

TEST(PatchedWalk, TellsEachRedefinedListedTypeOnceBeforeTheFirstMap) {
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf(kPatch));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3001, 3004, 2011}));
  const Walked walked = WalkWad(builder.Build(), 3);
  EXPECT_EQ(
      walked.notes,
      (std::vector<std::string>{
          "redefined by DEHACKED: 3001 (Thing 12, DoomImp), 3002 (Frame 480), 58 (Frame 480), "
          "2011 (Thing 54, Stimpack), 2015 (Misc Max Armor); kept, and drawn by nothing"}));
  // Two imps and the stimpack kept; the zombieman draws.
  EXPECT_EQ(walked.maps.at(0).rules.kept_redefined, 3);
}

TEST(PatchedWalk, TwoDehackedLumpsAddUpInDirectoryOrder) {
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf("Thing 12\nSpeed = 9\n"));
  builder.Add("MAP01").AddDoomThings("THINGS",
                                     DoomThingsOfTypes({3001, 3004, 9, 3001, 3004, 9, 65, 3006}));
  builder.Add("dehacked", BytesOf("Thing 2\nSpeed = 9\n"));  // any letter case
  const Bytes wad = builder.Build();
  const Walked walked = WalkWad(wad, 11);
  EXPECT_EQ(walked.notes,
            (std::vector<std::string>{
                "redefined by DEHACKED: 3001 (Thing 12, DoomImp); kept, and drawn by "
                "nothing",
                "redefined by dehacked: 3004 (Thing 2, ZombieMan); kept, and drawn by "
                "nothing"}));
  EXPECT_EQ(MapTypes(walked.after).at(0),
            ByTheRule({{}, false, {3001, 3004}}, MapTypes(wad).at(0), 11));
}

// A patch the walk cannot read may redefine anything: every listed thing
// stays, and the report says why.
TEST(PatchedWalk, AnUnreadablePatchLeavesEveryListedThingAlone) {
  const std::vector<std::uint16_t> types = AllListedTypes();
  struct Case {
    const char* what;
    std::int32_t offset;  // of the patch's lump, -1 for where the builder puts it
    std::int32_t size;
    Bytes data;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"a NUL byte", -1, -1, BytesOf(std::string("Thing 12\nSpeed = 1\n\0\n", 21)),
       "DEHACKED: unreadable (a NUL byte at offset 19, so it is no text); every listed type counts "
       "as redefined, so nothing is shuffled"},
      // Its size is checked first: it is not read, nor found outside the file.
      {"over 16 MiB", -1, (16 << 20) + 1, BytesOf("Thing 12\n"),
       "DEHACKED: unreadable (16777217 bytes, over the 16 MiB a patch may have); every listed type "
       "counts as redefined, so nothing is shuffled"},
      {"past the end of the file", -1, 4096, BytesOf("Thing 12\n"),
       "DEHACKED: unreadable (the lump lies outside the file); every listed type counts as "
       "redefined, so nothing is shuffled"},
      {"at a negative offset", -5, 9, BytesOf("Thing 12\n"),
       "DEHACKED: unreadable (the lump lies outside the file); every listed type counts as "
       "redefined, so nothing is shuffled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WadBuilder builder;
    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(types));
    builder.Add("DEHACKED", c.data);
    Bytes wad = builder.Build();
    const std::size_t entry = testing::Get32(wad, 8) + 2 * 16;
    if (c.offset != -1) testing::Set32(wad, entry, static_cast<std::uint32_t>(c.offset));
    if (c.size != -1) testing::Set32(wad, entry + 4, static_cast<std::uint32_t>(c.size));
    for (const std::uint32_t seed : {1u, 2u}) {
      const Walked walked = WalkWad(wad, seed);
      EXPECT_EQ(walked.after, wad);
      EXPECT_EQ(walked.notes, std::vector<std::string>{c.note});
      ASSERT_EQ(walked.maps.size(), 1u);
      EXPECT_EQ(walked.maps[0].changed, 0);
      EXPECT_EQ(walked.maps[0].rules.kept_redefined,
                static_cast<std::int64_t>(types.size()) - 5);  // all but the five unlisted
    }
  }
}

// Makes entry `entry` of `wad` name `size` bytes at `offset`.
void NameBytes(Bytes& wad, std::size_t entry, std::int64_t offset, std::int64_t size) {
  const std::size_t at = testing::Get32(wad, 8) + 16 * entry;
  testing::Set32(wad, at, static_cast<std::uint32_t>(offset));
  testing::Set32(wad, at + 4, static_cast<std::uint32_t>(size));
}

// Bytes that many entries name are read and parsed once for each way they
// are read in: however many entries name a lump, and however many patches
// include it.
TEST(PatchedWalk, EachPieceOfBytesIsReadOnceForEachWayItIsRead) {
  struct Case {
    const char* what;
    std::function<WadBuilder()> build;
    std::size_t watched;  // the lump whose bytes are counted
    int reads;
    std::vector<std::string> notes;
  };
  const char kImp[] = "Thing 12\nSpeed = 1\n";
  const std::string imp_line =
      "redefined by DEHACKED: 3001 (Thing 12, DoomImp); kept, and drawn by nothing";
  const std::vector<Case> cases = {
      {"a thousand entries that name one DEHACKED lump",
       [&] {
         WadBuilder builder;
         builder.Add("DEHACKED", BytesOf(kImp));
         for (int i = 1; i < 1000; ++i) builder.AddSharing(i % 2 ? "dehacked" : "DEHACKED", 0);
         return builder;
       },
       0,
       1,
       {imp_line}},
      {"five DECORATE lumps that include one lump, and a ZSCRIPT that includes it too",
       [&] {
         WadBuilder builder;
         builder.Add("ACTORS", BytesOf("actor FastImp : DoomImp replaces DoomImp {}\n"));
         for (int i = 0; i < 5; ++i) builder.Add("DECORATE", BytesOf("#include \"actors\"\n"));
         builder.Add("ZSCRIPT", BytesOf("#include \"ACTORS\"\n"));
         return builder;
       },
       0,
       2,
       {"redefined by actors: 3001 (actor FastImp replaces DoomImp); kept, and drawn by "
        "nothing"}},
      {"one lump named DEHACKED and DECORATE, read as both",
       [&] {
         WadBuilder builder;
         builder.Add("DEHACKED", BytesOf("Thing 12\nSpeed = 1\n\nactor A replaces Demon {}\n"));
         builder.AddSharing("DECORATE", 0);
         builder.AddSharing("DEHACKED", 0);
         return builder;
       },
       0,
       2,
       {imp_line,
        "redefined by DECORATE: 3002 (actor A replaces Demon); kept, and drawn by nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WadBuilder builder = c.build();
    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9, 3002, 65}));
    const Bytes wad = builder.Build();
    const auto watched = static_cast<std::int64_t>(builder.lump_offset(c.watched));
    const Walked walked = WalkWad(wad, 4, {}, nullptr, {watched});
    EXPECT_EQ(walked.reads, std::vector<int>{c.reads});
    EXPECT_EQ(walked.notes, c.notes);
  }
}

// All the text one file's patches come to, each piece of bytes counted once
// and the included ones among them, has one bound: past it the file may
// redefine anything. Overlapping lumps make a file of 16 MiB hold more.
TEST(PatchedWalk, PatchesPastTheOneBoundOfTheFileMakeItUnreadable) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // of the lumps over the text
    Bytes first;                     // a lump before them
  };
  const std::vector<Case> cases = {
      {"five DECORATE lumps", {"DECORATE", "DECORATE", "DECORATE", "DECORATE", "DECORATE"}, {}},
      {"four lumps that one DECORATE includes",
       {"BIG0", "BIG1", "BIG2", "BIG3"},
       BytesOf("#include \"big0\"\n#include \"big1\"\n#include \"big2\"\n#include \"big3\"\n")},
      // The same bytes read two ways count twice.
      {"a DEHACKED lump and three ZSCRIPT lumps after a DECORATE",
       {"DEHACKED", "ZSCRIPT", "ZSCRIPT", "ZSCRIPT"},
       BytesOf("// the rest is blank\n")},
  };
  const std::vector<std::uint16_t> types = AllListedTypes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WadBuilder builder;
    builder.Add("DECORATE", c.first);
    builder.Add(c.names[0], Bytes(kMaxPatchSize, std::byte{' '}));
    for (std::size_t i = 1; i < c.names.size(); ++i) builder.Add(c.names[i]);
    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(types));
    Bytes wad = builder.Build();
    // Each a byte shorter than the one before, from a byte further on.
    for (std::size_t i = 1; i < c.names.size(); ++i) {
      NameBytes(wad, 1 + i, static_cast<std::int64_t>(builder.lump_offset(1) + i),
                kMaxPatchSize - static_cast<std::int64_t>(i));
    }
    const Walked walked = WalkWad(wad, 1);
    EXPECT_EQ(walked.notes, std::vector<std::string>{
                                "test.wad: unreadable (its patches come to over 64 MiB of text in "
                                "all, includes counted); every listed type counts as redefined, "
                                "so nothing is shuffled"});
    EXPECT_TRUE(walked.after == wad);
    ASSERT_EQ(walked.maps.size(), 1u);
    EXPECT_EQ(walked.maps[0].rules.kept_redefined, static_cast<std::int64_t>(types.size()) - 5);
  }
}

// The texts being read at once, held whole, have a bound of their own, so
// that memory stays flat: a DECORATE that includes a 16 MiB lump that
// includes another reaches it, though they come to less than the file's
// bound in all. The included lumps overlap, the second starting after the
// first's include line, and the DECORATE is one byte longer or not.
TEST(PatchedWalk, TextsReadAtOnceHaveABound) {
  Bytes text = BytesOf("#include \"B\"\n");
  text.resize(kMaxPatchSize, std::byte{' '});
  const std::string root = "#include \"A\"\n";  // 13 bytes, as A's include line is
  for (const std::size_t root_size : {root.size(), root.size() + 1}) {
    SCOPED_TRACE(root_size);
    WadBuilder builder;
    builder.Add("DECORATE", BytesOf(root + std::string(root_size - root.size(), ' ')));
    builder.Add("A", text);
    builder.Add("B");
    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9, 65}));
    Bytes wad = builder.Build();
    NameBytes(wad, 2, static_cast<std::int64_t>(builder.lump_offset(1) + 13), kMaxPatchSize - 13);
    const Walked walked = WalkWad(wad, 1);
    // Open at once: the root, A, and B, 13 bytes short of two patches.
    if (root_size == root.size()) {
      EXPECT_TRUE(walked.notes.empty()) << walked.notes[0];
      EXPECT_TRUE(walked.after != wad);
    } else {
      EXPECT_EQ(walked.notes,
                std::vector<std::string>{"B: unreadable (it and the texts that include it come to "
                                         "over 32 MiB, read at once); every listed type counts as "
                                         "redefined, so nothing is shuffled"});
      EXPECT_TRUE(walked.after == wad);
    }
  }
}

// Notes of one kind are counted past the first few, so that a patch of a
// million includes gives a few lines; each include is looked for, as the
// engines read them all.
TEST(PatchedWalk, NotesOfOneKindAreCountedNotRepeated) {
  std::string includes;
  for (int i = 0; i < 1'200'000; ++i) includes += "#include \"X\"\n";
  WadBuilder builder;
  builder.Add("DECORATE", BytesOf(includes));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004}));
  const Walked walked = WalkWad(builder.Build(), 2);
  const std::string missing = "DECORATE: include \"X\" passed over (no such file)";
  EXPECT_EQ(walked.notes,
            (std::vector<std::string>{missing, missing, missing, "and 1,199,997 more like it"}));
}

// DECORATE, ZSCRIPT and MAPINFO lumps count as DEHACKED ones do, and their
// includes name other lumps.
TEST(PatchedWalk, ZdoomLumpsCountWithTheLumpsTheyInclude) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lumps;
    std::vector<std::uint16_t> kept;  // of 3001, 3004, 3002, 2011
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"DECORATE including a lump by its name, in any case",
       {{"DECORATE", "#include \"monsters\"\nactor Other 20000 {}\n"},
        {"MONSTERS", "actor FastImp : DoomImp replaces DoomImp {}\n"}},
       {3001},
       {"redefined by monsters: 3001 (actor FastImp replaces DoomImp); kept, and drawn by "
        "nothing"}},
      {"the last lump of the name is read, as engines look lumps up",
       {{"MONSTERS", "actor A replaces ZombieMan {}\n"},
        {"ZSCRIPT", "#include \"MONSTERS\"\n"},
        {"MONSTERS", "class B : Actor replaces Demon {}\n"}},
       {3002},
       {"redefined by MONSTERS: 3002 (class B replaces Demon); kept, and drawn by nothing"}},
      {"ZMAPINFO's DoomEdNums, included",
       {{"ZMAPINFO", "include EDNUMS\n"}, {"EDNUMS", "DoomEdNums { 2011 = \"Bandage\" }\n"}},
       {2011},
       {"redefined by EDNUMS: 2011 (DoomEdNums: Bandage); kept, and drawn by nothing"}},
      {"a name no lump can have",
       {{"DECORATE", "#include \"actors/monsters.txt\"\nactor Z replaces ZombieMan {}\n"}},
       {3004},
       {"redefined by DECORATE: 3004 (actor Z replaces ZombieMan); kept, and drawn by nothing",
        "DECORATE: include \"actors/monsters.txt\" passed over (no such file)"}},
      {"a DEHACKED lump includes a lump by its name, as GZDoom does",
       {{"DEHACKED", "INCLUDE IMP\n"}, {"IMP", "Thing 12\nSpeed = 1\n"}},
       {3001},
       {"redefined by IMP: 3001 (Thing 12, DoomImp); kept, and drawn by nothing"}},
  };
  const std::vector<std::uint16_t> types = {3001, 3004, 3002, 2011, 3001, 3004, 3002, 2011};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WadBuilder builder;
    for (const auto& [name, text] : c.lumps) builder.Add(name, BytesOf(text));
    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(types));
    const Bytes wad = builder.Build();
    const Walked walked = WalkWad(wad, 21);
    EXPECT_EQ(walked.notes, c.notes);
    EXPECT_EQ(MapTypes(walked.after).at(0), ByTheRule({{}, false, c.kept}, types, 21));
  }
}

// --exact takes no notice of patches, the file's or those given beside it.
TEST(PatchedWalk, ExactDrawsThePlainListsAndTellsNothing) {
  const std::vector<std::uint16_t> types = AllListedTypes();
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf(kPatch));
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  const Bytes wad = builder.Build();
  RedefinedTypes given;
  ReadDehacked("Thing 2\nSpeed = 3\n", "given.deh", given);
  WalkOptions exact;
  exact.exact = true;
  const Walked walked = WalkWad(wad, 5, exact, &given);
  EXPECT_TRUE(walked.notes.empty());
  WadBuilder plain;
  plain.Add("DEHACKED", BytesOf("Thing 12\nAlert sound = 1\n"));  // redefines nothing
  plain.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes(types));
  EXPECT_EQ(MapTypes(walked.after), MapTypes(WalkWad(plain.Build(), 5, exact).after));
  EXPECT_NE(MapTypes(walked.after), MapTypes(WalkWad(wad, 5).after));
}

// Types that patches given beside the file redefine count with the file's
// own, and are told with them.
TEST(PatchedWalk, PatchesGivenBesideTheFileCountWithItsOwn) {
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf("Thing 12\nSpeed = 9\n"));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9, 65, 3006, 84}));
  RedefinedTypes given;
  ReadDehacked("Thing 2\nSpeed = 3\n", "given.deh", given);
  const Walked walked = WalkWad(builder.Build(), 8, {}, &given);
  EXPECT_EQ(walked.notes, (std::vector<std::string>{
                              "redefined by given.deh: 3004 (Thing 2, ZombieMan); kept, and drawn "
                              "by nothing",
                              "redefined by DEHACKED: 3001 (Thing 12, DoomImp); kept, and drawn by "
                              "nothing"}));
  EXPECT_EQ(walked.maps.at(0).rules.kept_redefined, 2);
  const std::vector<std::uint16_t> after = MapTypes(walked.after).at(0);
  EXPECT_EQ(after[0], 3001);
  EXPECT_EQ(after[1], 3004);
  for (std::size_t i = 2; i < after.size(); ++i) {
    EXPECT_NE(after[i], 3001);
    EXPECT_NE(after[i], 3004);
  }
}

}  // namespace
}  // namespace morvane
