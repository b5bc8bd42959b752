// Archives of WADs, walked through an archive held in memory: which entries
// are shuffled, in what order and under which names, and when the archive is
// written again.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "mods/redefined_types.h"
#include "pipeline/shuffle_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/fake_archive.h"
#include "support/wad_builder.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

using testing::ArchiveFixture;
using testing::ArchiveRun;
using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::WadBuilder;
using testing::WalkArchive;

Bytes MapWad(const std::string& marker, const std::vector<std::uint16_t>& types) {
  WadBuilder builder;
  builder.Add(marker).AddDoomThings("THINGS", DoomThingsOfTypes(types));
  return builder.Build();
}

// The types a walk of plain WADs gives, one after another from one stream.
std::vector<std::vector<std::uint16_t>> Draws(const std::vector<Bytes>& wads,
                                              std::uint32_t seed = 5) {
  RandomSource random;
  random.RandomState = seed;
  std::vector<std::vector<std::uint16_t>> draws;
  for (const Bytes& wad : wads) {
    MemoryFile file(wad);
    UpdateWadMaps(file, {}, random);
    draws.push_back(testing::DoomTypes(testing::ReadWadLumps(file.bytes())[1].data));
  }
  return draws;
}

TEST(ArchiveWalk, ShufflesEveryWadEntryInCentralDirectoryOrderFromOneStream) {
  ArchiveFixture fixture;
  fixture.Add("maps/", {});
  fixture.Add("maps/MAP02.wad", MapWad("MAP01", {9, 3001, 2011}));
  fixture.Add("textures/wall.png", BytesOf("not a wad"));
  fixture.Add("extra/Tricks.WAD", MapWad("MAP05", {3004, 2048, 2046}));
  fixture.Add("MAPINFO", BytesOf("map MAP02 \"Two\""));
  const ArchiveRun run = WalkArchive(fixture);

  ASSERT_TRUE(run.result.replacement);
  EXPECT_EQ(run.writes, 1);
  EXPECT_TRUE(run.result.archive);
  EXPECT_EQ(run.result.wad_entries, 2);
  ASSERT_EQ(run.maps.size(), 2u);
  EXPECT_EQ(run.maps[0].entry, "maps/MAP02.wad");
  EXPECT_EQ(run.maps[0].marker, "MAP02") << "the entry's name names its map";
  EXPECT_EQ(run.maps[1].entry, "extra/Tricks.WAD");
  EXPECT_EQ(run.maps[1].marker, "MAP05");

  const auto draws = Draws({MapWad("MAP02", {9, 3001, 2011}), MapWad("MAP05", {3004, 2048, 2046})});
  ASSERT_EQ(run.replaced.size(), 2u);
  EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(run.replaced.at(1))[1].data), draws[0]);
  EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(run.replaced.at(3))[1].data), draws[1]);
  // Only the type fields of the entries changed.
  EXPECT_EQ(testing::ReadWadLumps(run.replaced.at(1))[0].name(), "MAP01");
}

TEST(ArchiveWalk, NamesTheMapOfAMapsEntryForItsBossRules) {
  // A mancubus in maps/MAP07.wad is kept whatever the marker inside says.
  ArchiveFixture fixture;
  fixture.Add("maps/map07.wad", MapWad("MAP01", {67, 67, 67, 67, 67, 67}));
  const ArchiveRun run = WalkArchive(fixture);
  ASSERT_EQ(run.maps.size(), 1u);
  EXPECT_EQ(run.maps[0].marker, "MAP07");
  EXPECT_EQ(run.maps[0].rules.kept_bosses, 6);
  EXPECT_FALSE(run.result.replacement) << "nothing changed, so nothing is written";
}

TEST(ArchiveWalk, ADamagedEntryIsReportedAndTheOthersAreStillDone) {
  ArchiveFixture fixture;
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", {3001, 3001, 9}), /*damaged=*/true);
  using namespace std::string_view_literals;
  fixture.Add("maps/MAP02.wad", BytesOf("PWAD\xff\xff\xff\x7f\x0c\0\0\0"sv));
  fixture.Add("maps/MAP03.wad", MapWad("MAP03", {3001, 3004, 9, 65}));
  // A sound directory after four bytes that are no WAD's.
  Bytes not_a_wad = MapWad("MAP04", {3001, 3004});
  std::copy_n(BytesOf("JUNK").begin(), 4, not_a_wad.begin());
  fixture.Add("maps/MAP04.wad", not_a_wad);
  const ArchiveRun run = WalkArchive(fixture);
  ASSERT_EQ(run.notes.size(), 3u);
  // Named once, by the note, and called what it is: unreadable, a damaged
  // WAD, or no WAD at all.
  EXPECT_EQ(run.notes[0].first, "maps/MAP01.wad");
  EXPECT_EQ(run.notes[0].second,
            "could not be read, left alone: its data does not match its checksum (CRC)");
  EXPECT_EQ(run.notes[1].first, "maps/MAP02.wad");
  EXPECT_TRUE(run.notes[1].second.starts_with("is damaged, left alone: its directory"))
      << run.notes[1].second;
  EXPECT_EQ(run.notes[2].first, "maps/MAP04.wad");
  EXPECT_EQ(run.notes[2].second, "is not a WAD file, left alone");
  EXPECT_EQ(run.result.unreadable_entries, 3);
  EXPECT_EQ(NoMapCouldBeRead(run.result), "") << "MAP03 was read";
  ASSERT_EQ(run.maps.size(), 1u);
  EXPECT_EQ(run.maps[0].marker, "MAP03");
  EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(run.replaced.at(2))[1].data),
            Draws({MapWad("MAP03", {3001, 3004, 9, 65})})[0]);
}

// Entries that share a name are each walked by their place, from the one
// stream, and written back there; only WAD entries get a note, below the
// last copy, saying which one engines load.
TEST(ArchiveWalk, EntriesThatShareANameAreEachWalkedInTheirPlace) {
  const Bytes first = MapWad("MAP01", {3001, 3004, 9, 65});
  const Bytes second = MapWad("MAP01", {2011, 2012, 2018, 2019});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> entries;
    std::vector<std::size_t> walked;  // the entries whose maps are walked, in order
    std::vector<std::pair<std::string, std::string>> notes;
  };
  const std::vector<Case> cases = {
      {"two copies of a map",
       {{"maps/MAP01.wad", first},
        {"readme.txt", BytesOf("one")},
        {"readme.txt", BytesOf("two")},
        {"maps/MAP01.wad", second}},
       {0, 3},
       {{"maps/MAP01.wad",
         "is in the archive twice (entries 1 and 4), walked in that order; "
         "engines load the later, entry 4"}}},
      {"three copies of a WAD",
       {{"extra.wad", first}, {"extra.wad", second}, {"a.txt", {}}, {"extra.wad", first}},
       {0, 1, 3},
       {{"extra.wad",
         "is in the archive 3 times (entries 1, 2 and 4), walked in that order; "
         "engines load the last, entry 4"}}},
      {"two copies of a text",
       {{"readme.txt", BytesOf("one")}, {"maps/MAP01.wad", first}, {"readme.txt", BytesOf("two")}},
       {1},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveFixture fixture;
    for (const auto& [name, data] : c.entries) fixture.Add(name, data);
    const ArchiveRun run = WalkArchive(fixture);
    EXPECT_EQ(run.notes, c.notes);
    std::vector<Bytes> wads;
    for (const std::size_t i : c.walked) wads.push_back(c.entries[i].second);
    const auto draws = Draws(wads);
    ASSERT_EQ(run.maps.size(), c.walked.size());
    ASSERT_EQ(run.replaced.size(), c.walked.size());
    for (std::size_t n = 0; n < c.walked.size(); ++n) {
      EXPECT_EQ(run.maps[n].entry, c.entries[c.walked[n]].first);
      EXPECT_EQ(testing::DoomTypes(testing::ReadWadLumps(run.replaced.at(c.walked[n]))[1].data),
                draws[n]);
    }
  }
}

TEST(ArchiveWalk, AnArchiveWithoutMapsIsLeftAsItWas) {
  ArchiveFixture fixture;
  fixture.Add("sounds/dsfoo.lmp", BytesOf("sound"));
  fixture.Add("empty.wad", WadBuilder().Add("PLAYPAL", Bytes(12)).Build());
  for (bool in_place : {true, false}) {
    const ArchiveRun run = WalkArchive(fixture, {}, in_place);
    EXPECT_EQ(run.writes, 0);
    EXPECT_EQ(run.result.summary.maps, 0);
    EXPECT_EQ(run.result.wad_entries, 1);
    // A copy is made only when one was asked for, and then byte for byte.
    EXPECT_EQ(run.result.replacement != nullptr, !in_place);
    if (!in_place) {
      EXPECT_EQ(run.written, BytesOf("PK\3\4 an archive"));
    }
  }
}

TEST(ArchiveWalk, ADryRunWalksEveryEntryAndWritesNothing) {
  ArchiveFixture fixture;
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", {3001, 3004, 9, 65}));
  WalkOptions options;
  options.dry_run = true;
  const ArchiveRun run = WalkArchive(fixture, options);
  EXPECT_EQ(run.writes, 0);
  EXPECT_FALSE(run.result.replacement);
  EXPECT_TRUE(run.replaced.empty());
  ASSERT_EQ(run.maps.size(), 1u);
  EXPECT_GT(run.maps[0].changed, 0);
}

TEST(ArchiveWalk, AStopLeavesNothingWritten) {
  ArchiveFixture fixture;
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", {3001, 3004, 9, 65}));
  fixture.Add("maps/MAP02.wad", MapWad("MAP02", {3001, 3004, 9, 65}));
  int asked = 0;
  try {
    WalkArchive(fixture, {}, true, 5, [&] { return ++asked > 2; });
    FAIL() << "expected the walk to stop";
  } catch (const WalkInterrupted& stopped) {
    EXPECT_EQ(stopped.maps_rewritten(), 0);
    EXPECT_EQ(stopped.path(), "test.pk3");
  }
}

// An archive where nothing changed is copied whole for a new name; a stop
// during the copy says how far the walk had got, as one just after it would.
TEST(ArchiveWalk, AStopWhileAnUnchangedArchiveIsCopiedSaysHowFarTheWalkGot) {
  ArchiveFixture fixture;
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", {1, 2, 3}));  // starts alone: nothing drawn
  // Asks: before the entry is read for patches, before it is walked, before
  // its map, then before the copy's one block.
  int asked = 0;
  try {
    WalkArchive(fixture, {}, /*in_place=*/false, 5, [&] { return ++asked == 4; });
    FAIL() << "expected the walk to stop";
  } catch (const WalkInterrupted& stopped) {
    EXPECT_EQ(stopped.path(), "test.pk3");
    EXPECT_EQ(stopped.maps_rewritten(), 0);
    EXPECT_EQ(stopped.maps_walked(), 1);
    EXPECT_EQ(stopped.maps_in_file(), 1);
  }
  EXPECT_EQ(asked, 4);
}

// Refused before anything is written, and called what it is: damaged, or
// an archive where this caller reads none.
TEST(ArchiveWalk, AnArchiveThatCannotBeOpenedIsRefusedAndSaysWhy) {
  struct Case {
    const char* name;
    ArchiveOpener opener;
    FileError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"damaged",
       [](RandomAccessFile& f) -> std::unique_ptr<Archive> {
         throw FileError::Damaged(FileFormat::kArchive, f.Path(),
                                  "its central directory is missing");
       },
       FileError::Kind::kDamaged,
       "The archive \"test.pk3\" is damaged: its central directory is missing"},
      {"no archive opener",
       {},
       FileError::Kind::kOpen,
       "Cannot open file \"test.pk3\". It is a ZIP archive, and archives cannot be read here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(BytesOf("PK\3\4 broken"), "test.pk3");
    MemoryFileStore store;
    RandomSource random;
    morvane::Run run(file.Path(), random, {});
    run.UseStore(store);
    try {
      WalkFile(file, run, c.opener);
      FAIL() << "expected an error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.path(), "test.pk3");
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(store.replacements_created(), 0);
  }
}

Bytes TextmapWad(const std::string& textmap) {
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(textmap)).Add("ENDMAP");
  return builder.Build();
}

// A file that holds maps, or WAD entries, not one of which could be read has
// had nothing done of what was asked, and says so; one that holds no maps,
// or only maps of another game, is walked as it should be.
TEST(MapFileUpdate, SaysWhenNotOneMapInTheFileCouldBeRead) {
  const Bytes doom = MapWad("MAP01", {3001, 9});
  const std::string damaged_text = "namespace = \"zdoom\"; thing { type = 3001; ";
  const Bytes damaged = TextmapWad(damaged_text);
  const Bytes heretic = TextmapWad("namespace = \"heretic\"; thing { type = 7; }");
  WadBuilder two_damaged;
  two_damaged.Add("MAP01").Add("TEXTMAP", BytesOf(damaged_text)).Add("ENDMAP");
  two_damaged.Add("MAP02").Add("TEXTMAP", BytesOf("thing {")).Add("ENDMAP");
  WadBuilder damaged_and_heretic;
  damaged_and_heretic.Add("MAP01").Add("TEXTMAP", BytesOf(damaged_text)).Add("ENDMAP");
  damaged_and_heretic.Add("MAP02").Add("TEXTMAP", BytesOf("namespace = \"heretic\";"));
  damaged_and_heretic.Add("ENDMAP");
  const Bytes no_maps = WadBuilder().Add("PLAYPAL", Bytes(12)).Build();
  const std::string crc = "its data does not match its checksum (CRC)";

  struct Entry {
    std::string name;
    Bytes data;
    bool damaged = false;
  };
  struct Case {
    const char* name;
    std::vector<Entry> archive;  // empty: `wad` is the file
    Bytes wad;
    std::string summary;  // "": some map was read, or there was none to read
    std::string reason;   // of the error, where there is one
  };
  const std::vector<Case> cases = {
      {"every WAD entry unreadable",
       {{"maps/MAP01.wad", doom, true}, {"maps/MAP02.wad", doom, true}},
       {},
       "none of its 2 WAD entries could be read",
       "None of its 2 WAD entries could be read (maps/MAP01.wad: " + crc + ")"},
      {"the one WAD entry unreadable",
       {{"readme.txt", BytesOf("hi")}, {"maps/MAP01.wad", doom, true}},
       {},
       "its one WAD entry could not be read",
       "Its one WAD entry could not be read (maps/MAP01.wad: " + crc + ")"},
      {"an unreadable entry, and one without maps",
       {{"maps/MAP01.wad", doom, true}, {"textures.wad", no_maps}},
       {},
       "1 of its 2 WAD entries could not be read, and the rest hold no maps",
       "1 of its 2 WAD entries could not be read, and the rest hold no maps (maps/MAP01.wad: " +
           crc + ")"},
      {"an unreadable entry, and a damaged map",
       {{"maps/MAP01.wad", doom, true}, {"maps/MAP02.wad", damaged}},
       {},
       "1 of its 2 WAD entries could not be read, nor the one map in the rest",
       ""},
      {"an unreadable entry, and a map read", {{"a.wad", doom, true}, {"b.wad", doom}}, {}, "", ""},
      {"an archive without WAD entries", {{"readme.txt", BytesOf("hi")}}, {}, "", ""},
      {"an archive of another game's map", {{"maps/MAP01.wad", heretic}}, {}, "", ""},
      {"every map damaged",
       {},
       two_damaged.Build(),
       "none of its 2 maps could be read",
       "None of its 2 maps could be read (MAP01: its TEXTMAP does not parse: line 1, column "},
      {"the one map damaged",
       {},
       damaged,
       "its one map could not be read",
       "Its one map could not be read (MAP01: its TEXTMAP does not parse: "},
      {"a damaged map, and another game's", {}, damaged_and_heretic.Build(), "", ""},
      {"a WAD without maps", {}, no_maps, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the store that any new file of the walk's lies in.
    ArchiveRun run;
    if (!c.archive.empty()) {
      ArchiveFixture fixture;
      for (const Entry& entry : c.archive) fixture.Add(entry.name, entry.data, entry.damaged);
      run = WalkArchive(fixture);
    } else {
      MemoryFile file(c.wad, "memory.wad");
      RandomSource random;
      morvane::Run walk(file.Path(), random, {});
      walk.UseStore(*run.store);
      run.result = WalkFile(file, walk, {});
    }
    const FileUpdateResult& result = run.result;
    EXPECT_EQ(NoMapCouldBeRead(result), c.summary);
    if (c.summary.empty()) continue;
    const NothingCouldBeRead error("/maps/x", result);
    EXPECT_EQ(error.totals().unreadable_entries, result.unreadable_entries);
    EXPECT_EQ(error.kind(), FileError::Kind::kRead);
    EXPECT_EQ(error.path(), "/maps/x");
    if (!c.reason.empty()) {
      EXPECT_TRUE(error.reason().starts_with(c.reason)) << error.reason();
    }
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// A map of imps, zombiemen, shotgun guys, demons and things no patch below
// touches.
const std::vector<std::uint16_t> kMonsters = {3001, 3004, 9, 3002, 65, 3006, 84, 3001, 3004, 9};

// The types of the `n`th map's things as the walk left them, or as they were.
std::vector<std::uint16_t> TypesAfter(const ArchiveRun& run, std::size_t entry,
                                      const ArchiveFixture& fixture) {
  const Bytes& wad = run.replaced.count(entry) ? run.replaced.at(entry) : fixture.items[entry].data;
  return testing::DoomTypes(testing::ReadWadLumps(wad)[1].data);
}

// A PK3 zipped with its folder: its patches are those of that folder, by
// GZDoom's short names, with its Doom filter folders, as its maps are.
TEST(ArchiveWalk, APk3ZippedWithItsFolderIsReadFromThatFolder) {
  ArchiveFixture fixture;
  fixture.Add("mymod/maps/MAP01.wad", MapWad("MAP01", kMonsters));
  fixture.Add("mymod/decorate2.txt", BytesOf("actor FastImp : DoomImp replaces DoomImp {}\n"));
  fixture.Add("mymod/filter/doom.doom2/dehacked_fix.deh", BytesOf("Thing 2\nSpeed = 3\n"));
  fixture.Add("mymod/filter/heretic/dehacked.deh", BytesOf("Thing 3\nSpeed = 3\n"));
  const ArchiveRun run = WalkArchive(fixture);
  EXPECT_EQ(run.notes, (std::vector<std::pair<std::string, std::string>>{
                           {"",
                            "redefined by mymod/decorate2.txt: 3001 (actor FastImp replaces "
                            "DoomImp); kept, and drawn by nothing"},
                           {"",
                            "redefined by mymod/filter/doom.doom2/dehacked_fix.deh: 3004 (Thing "
                            "2, ZombieMan); kept, and drawn by nothing"}}));
  const std::vector<std::uint16_t> after = TypesAfter(run, 0, fixture);
  ASSERT_EQ(after.size(), kMonsters.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (kMonsters[i] == 3001 || kMonsters[i] == 3004) EXPECT_EQ(after[i], kMonsters[i]) << i;
  }
}

TEST(ArchiveWalk, PatchesOfTheRootAndOfEveryWadEntryHoldForAllItsMaps) {
  ArchiveFixture fixture;
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", kMonsters));
  // An include names another entry by its full name, in any case.
  fixture.Add("DECORATE.txt", BytesOf("#include \"Actors/Imp.TXT\"\n"));
  fixture.Add("actors/imp.txt", BytesOf("actor FastImp : DoomImp replaces DoomImp {}\n"));
  fixture.Add("dehacked.deh", BytesOf("Thing 2\nSpeed = 3\n"));
  fixture.Add("actors/", {});
  fixture.Add("DEHACKED", BytesOf("Thing 1\nHit points = 1\n"));  // not a monster
  // A later entry's patch holds for the maps before it too.
  fixture.Add("zz/patch.wad", WadBuilder().Add("DEHACKED", BytesOf("Thing 3\nMass = 1\n")).Build());
  fixture.Add("maps/MAP02.wad", MapWad("MAP02", kMonsters));
  const ArchiveRun run = WalkArchive(fixture);
  EXPECT_EQ(run.notes, (std::vector<std::pair<std::string, std::string>>{
                           {"",
                            "redefined by Actors/Imp.TXT: 3001 (actor FastImp replaces DoomImp); "
                            "kept, and drawn by nothing"},
                           {"",
                            "redefined by dehacked.deh: 3004 (Thing 2, ZombieMan); kept, and "
                            "drawn by nothing"},
                           {"",
                            "redefined by zz/patch.wad DEHACKED: 9 (Thing 3, ShotgunGuy); kept, "
                            "and drawn by nothing"}}));
  EXPECT_EQ(run.told, (std::vector<std::string>{"note", "note", "note", "map", "map"}));
  ASSERT_EQ(run.maps.size(), 2u);
  for (const std::size_t entry : {std::size_t{0}, std::size_t{7}}) {
    const std::vector<std::uint16_t> after = TypesAfter(run, entry, fixture);
    for (std::size_t i = 0; i < after.size(); ++i) {
      const std::uint16_t before = kMonsters[i];
      if (before == 3001 || before == 3004 || before == 9) {
        EXPECT_EQ(after[i], before) << "entry " << entry << ", thing " << i;
      } else {
        EXPECT_TRUE(after[i] != 3001 && after[i] != 3004 && after[i] != 9) << after[i];
      }
    }
  }
  EXPECT_EQ(run.maps[0].rules.kept_redefined, 6);
  // Each WAD entry is taken out once, for its patches and its maps alike.
  EXPECT_EQ(run.extracts,
            (std::map<std::size_t, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}, {7, 1}}));
}

// A WAD of one UDMF map whose things are `types`: its TEXTMAP changes length
// as they change, so it is rebuilt.
Bytes UdmfMapWad(const std::string& marker, const std::vector<std::uint16_t>& types) {
  std::string text = "namespace = \"doom\";\n";
  for (const std::uint16_t type : types) {
    text += "thing { x = 1.0; y = 2.0; type = " + std::to_string(type) + "; }\n";
  }
  WadBuilder builder;
  builder.Add(marker).Add("TEXTMAP", BytesOf(text)).Add("ENDMAP");
  return builder.Build();
}

// What walks of the WADs alone give, one after another from one stream: each
// as it is left in place, or rebuilt.
std::vector<Bytes> WalkedAlone(const std::vector<Bytes>& wads, std::uint32_t seed = 5) {
  RandomSource random;
  random.RandomState = seed;
  std::vector<Bytes> walked;
  for (const Bytes& wad : wads) {
    MemoryFile file(wad);
    MemoryFileStore store;
    Run run(file.Path(), random, {});
    run.UseStore(store);
    WalkResult result = WalkWadFile(file, run);
    if (!result.replacement) {
      walked.push_back(file.bytes());
      continue;
    }
    std::unique_ptr<RandomAccessFile> held;
    result.replacement->Commit(held);
    walked.push_back(*store.committed());
  }
  return walked;
}

TEST(ArchiveWalk, EachOfManyWadEntriesIsTakenOutOnceAndHoldsWhatAWalkOfItAloneGives) {
  ArchiveFixture fixture;
  std::vector<Bytes> wads;
  for (int i = 0; i < 40; ++i) {
    const std::string marker = (i < 9 ? "MAP0" : "MAP") + std::to_string(i + 1);
    const std::vector<std::uint16_t> types = {3004, 9, 3001,
                                              static_cast<std::uint16_t>(2008 + i % 3)};
    // Every other one rebuilt: more than stay in files of their own.
    wads.push_back(i % 2 ? UdmfMapWad(marker, types) : MapWad(marker, types));
    fixture.Add("maps/" + marker + ".wad", wads.back());
  }
  fixture.Add("DECORATE", BytesOf("actor X replaces Cyberdemon {}\n"));
  const ArchiveRun run = WalkArchive(fixture);
  const std::vector<Bytes> alone = WalkedAlone(wads);
  std::map<std::size_t, int> once;
  for (std::size_t i = 0; i <= 40; ++i) once[i] = 1;  // the DECORATE too, for its text
  EXPECT_EQ(run.extracts, once);
  ASSERT_EQ(run.replaced.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_TRUE(run.replaced.at(i) == alone[i]) << "entry " << i;
    EXPECT_NE(run.replaced.at(i), wads[i]) << "entry " << i;
  }
  EXPECT_EQ(run.result.summary.maps, 40);
  EXPECT_EQ(run.writes, 1);
}

TEST(ArchiveWalk, ARootPatchThatCannotBeReadKeepsEveryListedThing) {
  struct Case {
    const char* what;
    Bytes data;
    bool damaged;
    std::int64_t declared_size;  // -1: the data's
    std::string note;
  };
  const std::vector<Case> cases = {
      {"damaged", BytesOf("Thing 12\n"), true, -1,
       "dehacked.deh: unreadable (its data does not match its checksum (CRC)); every listed type "
       "counts as redefined, so nothing is shuffled"},
      {"not text", BytesOf(std::string("Thing\0", 6)), false, -1,
       "dehacked.deh: unreadable (a NUL byte at offset 5, so it is no text); every listed type "
       "counts as redefined, so nothing is shuffled"},
      {"over 16 MiB, not even taken out", BytesOf("Thing 12\n"), false, (16 << 20) + 1,
       "dehacked.deh: unreadable (16777217 bytes, over the 16 MiB a patch may have); every listed "
       "type counts as redefined, so nothing is shuffled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveFixture fixture;
    fixture.Add("maps/MAP01.wad", MapWad("MAP01", kMonsters));
    fixture.Add("dehacked.deh", c.data, c.damaged);
    if (c.declared_size >= 0) fixture.items.back().entry.size = c.declared_size;
    const ArchiveRun run = WalkArchive(fixture);
    EXPECT_EQ(run.notes, (std::vector<std::pair<std::string, std::string>>{{"", c.note}}));
    ASSERT_EQ(run.maps.size(), 1u);
    EXPECT_EQ(run.maps[0].changed, 0);
    EXPECT_EQ(run.maps[0].rules.kept_redefined, static_cast<std::int64_t>(kMonsters.size()));
    EXPECT_FALSE(run.result.replacement);
    EXPECT_EQ(run.extracts.count(1), c.declared_size < 0 ? 1u : 0u);
  }
}

TEST(ArchiveWalk, ExactReadsNoPatch) {
  ArchiveFixture fixture;
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", kMonsters));
  fixture.Add("dehacked.deh", BytesOf("Thing 12\nSpeed = 3\n"));
  WalkOptions exact;
  exact.exact = true;
  const ArchiveRun run = WalkArchive(fixture, exact);
  EXPECT_TRUE(run.notes.empty());
  EXPECT_EQ(run.extracts, (std::map<std::size_t, int>{{0, 1}}));
  RandomSource random;
  random.RandomState = 5;
  MemoryFile plain(MapWad("MAP01", kMonsters));
  UpdateWadMaps(plain, exact, random);
  EXPECT_EQ(TypesAfter(run, 0, fixture),
            testing::DoomTypes(testing::ReadWadLumps(plain.bytes())[1].data));
}

// Entries whose local header is one share their stored data, which is taken
// out and read once for each way it is read in; entries whose place is not
// known are each read.
TEST(ArchiveWalk, StoredDataThatEntriesShareIsTakenOutAndReadOnce) {
  ArchiveFixture fixture;
  const Bytes decorate = BytesOf("actor FastImp : DoomImp replaces DoomImp {}\n");
  for (int i = 0; i < 1000; ++i) fixture.Add("decorate.txt", decorate, false, 100);
  fixture.Add("zscript.zs", BytesOf("#include \"decorate.txt\"\n"), false, 200);
  fixture.Add("dehacked.deh", BytesOf("Thing 2\nSpeed = 3\n"));
  fixture.Add("DEHACKED", BytesOf("Thing 2\nSpeed = 3\n"));
  const Bytes patch = WadBuilder().Add("DEHACKED", BytesOf("Thing 3\nMass = 1\n")).Build();
  for (int i = 0; i < 40; ++i) fixture.Add("patch" + std::to_string(i) + ".wad", patch, false, 300);
  fixture.Add("maps/MAP01.wad", MapWad("MAP01", kMonsters));
  const ArchiveRun run = WalkArchive(fixture);
  std::map<std::size_t, int> expected = {
      {0, 1},                           // as DECORATE
      {999, 1},                         // as the ZSCRIPT it is included in: the last of its name
      {1000, 1},                        // zscript.zs
      {1001, 1}, {1002, 1}, {1043, 1},  // maps/MAP01.wad
  };
  // Each WAD entry is walked, and its patches read with the first.
  for (std::size_t i = 1003; i < 1043; ++i) expected[i] = 1;
  EXPECT_EQ(run.extracts, expected);
  EXPECT_EQ(run.notes, (std::vector<std::pair<std::string, std::string>>{
                           {"",
                            "redefined by decorate.txt: 3001 (actor FastImp replaces DoomImp); "
                            "kept, and drawn by nothing"},
                           {"",
                            "redefined by dehacked.deh: 3004 (Thing 2, ZombieMan); kept, and "
                            "drawn by nothing"},
                           {"",
                            "redefined by patch0.wad DEHACKED: 9 (Thing 3, ShotgunGuy); kept, and "
                            "drawn by nothing"}}));
}

// One bound for all the archive's patches, those of its WAD entries with its
// root's: four lumps over one 16 MiB text in one WAD entry come to just
// under it, and a small patch in the next goes past.
TEST(ArchiveWalk, AllItsPatchesHaveOneBound) {
  WadBuilder big;
  big.Add("DECORATE", Bytes(kMaxPatchSize, std::byte{' '}));
  for (int i = 1; i < 4; ++i) big.Add("ZSCRIPT");
  Bytes big_wad = big.Build();
  for (std::size_t i = 1; i < 4; ++i) {
    const std::size_t at = testing::Get32(big_wad, 8) + 16 * i;
    testing::Set32(big_wad, at, static_cast<std::uint32_t>(big.lump_offset(0) + i));
    testing::Set32(big_wad, at + 4, static_cast<std::uint32_t>(kMaxPatchSize - i));
  }
  for (const bool past : {false, true}) {
    SCOPED_TRACE(past ? "past the bound" : "within it");
    ArchiveFixture fixture;
    fixture.Add("maps/MAP01.wad", MapWad("MAP01", kMonsters));
    fixture.Add("big.wad", big_wad);
    fixture.Add("small.wad", WadBuilder().Add("DECORATE", BytesOf("// ten bytes")).Build());
    if (!past) fixture.items.pop_back();
    const ArchiveRun run = WalkArchive(fixture);
    ASSERT_EQ(run.maps.size(), 1u);
    if (past) {
      EXPECT_EQ(run.notes,
                (std::vector<std::pair<std::string, std::string>>{
                    {"",
                     "test.pk3: unreadable (its patches come to over 64 MiB of text in all, "
                     "includes counted); every listed type counts as redefined, so nothing is "
                     "shuffled"}}));
      EXPECT_EQ(run.maps[0].changed, 0);
    } else {
      EXPECT_TRUE(run.notes.empty());
      EXPECT_GT(run.maps[0].changed, 0);
    }
  }
}

}  // namespace
}  // namespace morvane
