// morvane-cli on every kind of file players ship: the playable rules and
// --exact, other games' maps, UDMF maps that need the file rebuilt, and
// PK3/ZIP archives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <tuple>

#include "support/cli_folder.h"
#include "support/core_rewrite.h"
#include "support/folder_listing.h"
#include "support/hand_zip.h"
#include "support/run_program.h"
#include "support/wad_lumps.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::ReadBytes;
using testing::TextOf;
using testing::WadBuilder;
using testing::WriteBytes;

// The report counts these five thing blocks as "things 5". 0x0BB9 is 3001 written in six
// characters, while the other types take one or four, so putting another number in its place can
// change the length of the lump. The comment after the second thing checks that text between
// things does not upset the reading.
const std::string kTextmap =
    "namespace = \"zdoom\";\n"
    "thing { x = 0.0; y = 0.0; type = 1; }\n"
    "thing { x = 64.0; y = 0.0; type = 3004; } // a zombieman\n"
    "thing { x = 96.0; y = 0.0; type = 0x0BB9; }\n"
    "thing { x = 128.0; y = 0.0; type = 2048; }\n"
    "thing { x = 160.0; y = 0.0; type = 0x0BB9; }\n";

// Each test writes its input with Write, which gives back the path, runs the program on it with
// Run, then reads the file, the exit status and the two output streams. Paths that are not written
// beforehand, such as that of an output file, come from dir_.
class CliMaps : public testing::CliFolder {
 protected:
  // Two files that exist at once on one filesystem cannot share an inode, so a different number
  // after a run means that another file took the name. The same number means that the file was
  // never swapped out, which comparing bytes alone would not show.
  static ino_t Inode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
  }
};

// Both runs get the same bytes and the same seed, so the rules are the only thing that can make
// their results differ. MAP07 has Doom II's mancubi (67) and arachnotrons (68), on whose deaths
// that map's special actions depend, and E1M1 has types 65 and 83, which only Doom II knows, under
// a map name of the first Doom.
TEST_F(CliMaps, ExactDrawsThePlainListsWhereTheDefaultKeepsMapsPlayable) {
  WadBuilder builder;
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes({67, 67, 68, 68, 3004}));
  builder.Add("E1M1").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 65, 2045, 83}));
  const Bytes wad = builder.Build();
  WalkOptions exact;
  exact.exact = true;
  for (const bool plain : {false, true}) {
    const std::string path = Write(plain ? "exact.wad" : "default.wad", wad);
    std::vector<std::string> args = {"--seed", "9", path};
    // The option goes in front of the others, so that --seed stays next to its value.
    if (plain) args.insert(args.begin(), "--exact");
    const auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    // The expected bytes are worked out by CoreRewrite from the same input, seed and options, so
    // the test needs no stored result and checks that the program passes its options on.
    EXPECT_EQ(ReadBytes(path), testing::CoreRewrite(wad, 9, plain ? exact : WalkOptions{}));
    // This holds in both directions: a plain run must not mention any rules, and a default run
    // must mention them at least once.
    EXPECT_EQ(result.out.find("(rules:") == std::string::npos, plain) << result.out;
  }
  // Without this, both runs could draw the same lists and the loop above would still pass, having
  // shown no difference between the options.
  EXPECT_NE(ReadBytes(dir_.File("exact.wad")), ReadBytes(dir_.File("default.wad")));
}

// A usage error ends with status 2, whereas a file that is refused ends with 1. The WAD is there
// and is readable, so that the failure can only come from the options. An empty game name is
// turned down just as an unknown one is.
TEST_F(CliMaps, RuleOptionsThatContradictEachOtherAreUsageErrors) {
  const std::string path = Write("a.wad", WadBuilder().Add("MAP01").Build());
  const std::vector<std::vector<std::string>> cases = {
      {"--exact", "--safe", path},
      {"--game", "heretic", path},
      {"--game", "", path},
      {"--exact", "--game", "doom", path},
  };
  for (const auto& args : cases) {
    const auto result = Run(args);
    EXPECT_EQ(result.status, 2) << args[0] << " " << args[1] << "\n" << result.err;
    EXPECT_TRUE(result.err.starts_with("morvane-cli: ")) << result.err;
  }
}

TEST_F(CliMaps, AnotherGamesMapIsLeftAloneUnlessTheUserSaysItIsDooms) {
  // Heretic numbers its D'Sparil 7, its Maulotaur 9 and its ring 84; 2035 is
  // its pod. Nothing here is a type Heretic lacks.
  WadBuilder builder;
  builder.Add("E1M1").AddDoomThings("THINGS", DoomThingsOfTypes({1, 7, 9, 9, 84, 2035}));
  const Bytes wad = builder.Build();
  const std::string path = Write("heretic.wad", wad);
  // The second run below works on the same path, so it relies on this one leaving the file byte
  // for byte as it was; the comparison after it makes sure of that.
  const auto left = Run({"--seed", "4", path});
  ASSERT_EQ(left.status, 0) << left.err;
  EXPECT_EQ(ReadBytes(path), wad);
  EXPECT_TRUE(std::regex_search(
      left.out,
      std::regex(R"(E1M1 .*\(left alone: Heretic's map; use --game doom to shuffle it\)\n)")))
      << left.out;
  EXPECT_TRUE(
      left.out.ends_with("  nothing changed: every map is another game's; use --game doom to "
                         "shuffle them as Doom's\n"))
      << left.out;

  const auto shuffled = Run({"--seed", "4", "--game", "doom", path});
  ASSERT_EQ(shuffled.status, 0) << shuffled.err;
  WalkOptions doom;
  // This is how the core is told what --game doom tells the program: not to judge from its things
  // whose map it is.
  doom.judge_games = false;
  EXPECT_EQ(ReadBytes(path), testing::CoreRewrite(wad, 4, doom));
  // The comparison with CoreRewrite would also pass if neither of them changed anything, so the
  // shuffle must be seen to alter the file.
  EXPECT_NE(ReadBytes(path), wad);
}

// One map is binary and the other is UDMF. Types in a THINGS lump have a fixed width, but those in
// a TEXTMAP are text, so a change there can move everything behind it in the file. That is when
// the file must be rebuilt rather than patched.
TEST_F(CliMaps, AWadWithAChangedTextmapIsReplacedByARebuiltFileThatKeepsItsMode) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9}));
  builder.Add("MAP02").Add("TEXTMAP", BytesOf(kTextmap)).Add("ENDMAP");
  const Bytes wad = builder.Build();
  const std::string path = Write("udmf.wad", wad);
  // 0640 is neither the 0644 that a new file commonly gets nor the 0600 of a private temporary
  // file, so finding it on the rebuilt file shows that the mode was carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const ino_t before = Inode(path);

  const auto result = Run({"--seed", "3", path});
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes expected = testing::CoreRewrite(wad, 3);
  // The test stops here if the seed happens to give a result of the same size, since the checks
  // below on the inode, the mode and the summary are about a file that had to be rebuilt.
  ASSERT_NE(expected.size(), wad.size()) << "the TEXTMAP must change length for this test";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_NE(Inode(path), before) << "a rebuilt file takes the name";
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The mask drops the file type bits of st_mode and keeps the permissions along with the set-id
  // and sticky bits, so a rebuilt file that gained one of those would be noticed too.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(\n  MAP02 +UDMF +things +5 +changed)")))
      << result.out;
  EXPECT_TRUE(result.out.ends_with("  replaced by a rebuilt file, as a TEXTMAP changed length\n"))
      << result.out;
  // The rebuilt file must have taken the name of the old one, with no temporary file staying
  // behind in the folder.
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});

  // Into another file, the same bytes; the input stays as it was.
  const std::string input = Write("input.wad", wad);
  // The first file has been shuffled by now, so this run gets a fresh copy of the input. With the
  // same seed it has to give the same bytes as the run that replaced its file.
  const auto copied = Run({"--seed", "3", "--output", dir_.File("out.wad"), input});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(ReadBytes(dir_.File("out.wad")), expected);
  EXPECT_EQ(ReadBytes(input), wad);
}

// A PK3 with a map entry, a texture stored as it is, and a text with a
// comment and an extra field.
Bytes SamplePk3(const Bytes& map) {
  testing::ZipEntryDraft wad{.name = "maps/MAP01.wad", .data = TextOf(map)};
  // The bytes are stored without compression, so an archive writer that packs every entry afresh
  // would show itself by a different method.
  testing::ZipEntryDraft picture{
      .name = "textures/wall.png", .data = std::string(300, '\x89'), .method = ZIP_CM_STORE};
  // ZIP's basic time field counts in steps of two seconds, so the time has an even number of
  // seconds and can be read back exactly. The extra field is put in both the central directory and
  // the local header, because the two places are kept separately in the format.
  testing::ZipEntryDraft text{.name = "README.txt",
                              .data = "A map for a test.\n",
                              .comment = "its comment",
                              .extra_fields = {{0xCAFE, "extra", ZIP_FL_CENTRAL | ZIP_FL_LOCAL}},
                              .mtime = testing::LocalTime(2021, 6, 5, 4, 3, 2)};
  // The map stands between the two other entries, so an entry is checked on either side of the one
  // that gets replaced, and any change of order would be seen.
  return testing::BuildZip({picture, wad, text}, "the archive's comment");
}

TEST_F(CliMaps, AnArchiveIsRebuiltWithItsOtherEntriesAsTheyWereStored) {
  WadBuilder builder;
  // The marker says MAP07 while the entry will be called maps/MAP01.wad. The mancubus (67) makes
  // the choice between the two names matter, as it counts as a boss under the rules of MAP07.
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes({67, 3001, 3004, 9, 2048, 2011}));
  const Bytes map = builder.Build();
  const Bytes pk3 = SamplePk3(map);
  const std::string path = Write("set.pk3", pk3);

  const auto result = Run({"--seed", "6", path});
  ASSERT_EQ(result.status, 0) << result.err;
  // The entry's name, not its marker, names the map: MAP01 keeps no boss.
  EXPECT_TRUE(std::regex_search(
      result.out, std::regex(R"(\n  maps/MAP01\.wad  MAP01 +Doom +things +6 +changed +\d+\n)")))
      << result.out;
  EXPECT_TRUE(result.out.ends_with("  replaced by the rebuilt archive\n")) << result.out;

  const testing::ZipView before = testing::ViewZip(pk3);
  const testing::ZipView after = testing::ViewZip(ReadBytes(path));
  EXPECT_EQ(after.comment, before.comment);
  // The loop indexes both lists with one counter, so the sizes must agree before it starts.
  ASSERT_EQ(after.entries.size(), before.entries.size());
  for (std::size_t i = 0; i < after.entries.size(); ++i) {
    if (before.entries[i].name == "maps/MAP01.wad") {
      EXPECT_EQ(after.entries[i].name, before.entries[i].name);
      EXPECT_EQ(after.entries[i].method, before.entries[i].method);
      // The map name is handed over apart from the bytes, since the marker inside them would give
      // MAP07.
      EXPECT_EQ(BytesOf(after.entries[i].data), testing::CoreRewriteOfMapEntry(map, "MAP01", 6));
    } else {
      // Entries that are not maps are compared as whole views, not just by their data.
      EXPECT_EQ(after.entries[i], before.entries[i]) << before.entries[i].name;
    }
  }
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
}

// The map lines of an archive keep their columns whatever its entries' names:
// a name wider than the entry column has a line of its own above its maps.
// Every replaced entry's data is held until the archive is written whole;
// under a low limit of open files, an archive of hundreds of maps must not
// need a descriptor for each.
TEST_F(CliMaps, AnArchiveOfManyMapsIsRebuiltWithinALowLimitOfOpenFiles) {
  std::vector<testing::ZipEntryDraft> drafts;
  // Numbering from 1000 gives names of equal length, M1000 to M1299. Even entries are stored and
  // odd ones are deflated, so replacing is tried with both methods.
  for (int i = 0; i < 300; ++i) {
    WadBuilder wad;
    wad.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3004, 9, 3001, 2011}));
    drafts.push_back({.name = "maps/M" + std::to_string(1000 + i) + ".wad",
                      .data = TextOf(wad.Build()),
                      .method = i % 2 ? ZIP_CM_DEFLATE : ZIP_CM_STORE});
  }
  const Bytes pk3 = testing::BuildZip(drafts);
  const std::string path = Write("many.pk3", pk3);

  // The shell takes the first argument after its script as $0, which is the program here, and the
  // rest as "$@", so no argument needs quoting. The limit is inherited through exec. If ulimit
  // fails, && stops the command, and the test fails instead of passing without a limit.
  const auto result = testing::RunProgram(
      "/bin/sh", {"-c", "ulimit -n 64 && exec \"$0\" \"$@\"", MORVANE_CLI, "--seed", "5", path},
      dir_);
  ASSERT_EQ(result.status, 0) << result.err;
  // 300 maps with four things each make 1200.
  EXPECT_NE(result.out.find("\n  total: 300 maps, 1200 things"), std::string::npos) << result.out;
  const testing::ZipView expected = testing::ViewZip(testing::CoreRewrite(pk3, 5));
  const testing::ZipView after = testing::ViewZip(ReadBytes(path));
  ASSERT_EQ(after.entries.size(), expected.entries.size());
  int changed = 0;
  for (std::size_t i = 0; i < after.entries.size(); ++i) {
    EXPECT_EQ(after.entries[i].name, expected.entries[i].name);
    EXPECT_EQ(after.entries[i].method, expected.entries[i].method) << after.entries[i].name;
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of both
    // entries.
    EXPECT_TRUE(after.entries[i].data == expected.entries[i].data) << after.entries[i].name;
    changed += after.entries[i].data != drafts[i].data;
  }
  // A shuffle may hand a map back as it was, so not all 300 are required to change. More than 250
  // is still far above the 64 descriptors allowed, so holding one open for each replaced entry
  // could not work.
  EXPECT_GT(changed, 250) << "too few entries were replaced to show anything";
}

// The entry column is 14 characters wide here, so a map name starts after 2 + 14 + 2 = 18
// characters. The map column has 8, the longest a lump name can be, so the game starts after 18 +
// 8 + 2 = 28. A name that is too wide gets a line of its own, and the next line is indented to
// where the following column begins.
TEST_F(CliMaps, AnArchivesMapLinesKeepTheirColumnsWhateverTheEntriesNames) {
  struct Entry {
    std::string name;
    // These are the markers put inside the entry's WAD. They need not be what the report shows:
    // maps/THEFINALE.wad holds MAP06 but is listed under its own name, while e2.wad is listed
    // under its marker, E2M1.
    std::vector<std::string> maps;
    std::string lines;  // what the report says of it, counts left out
  };
  // With the accent, the third name has 14 letters but takes 15 bytes in UTF-8, so padding by
  // bytes would move its line to the wrong place or break it in two.
  const std::vector<Entry> entries = {
      {"maps/MAP01.wad", {"MAP01"}, "  maps/MAP01.wad  MAP01     Doom   things\n"},
      {"e2.wad", {"E2M1"}, "  e2.wad          E2M1      Doom   things\n"},
      // Wider in bytes than the column, not in letters.
      {"m\u00e9ga/MAP02.wad", {"MAP02"}, "  m\u00e9ga/MAP02.wad  MAP02     Doom   things\n"},
      {"levels/the-second-episode.wad",
       {"MAP03", "MAP04"},
       "  levels/the-second-episode.wad\n"
       "                  MAP03     Doom   things\n"
       "                  MAP04     Doom   things\n"},
      {"maps/MAP05.wad", {"MAP05"}, "  maps/MAP05.wad  MAP05     Doom   things\n"},
      // The entry names the map, longer than a marker can be.
      {"maps/THEFINALE.wad",
       {"MAP06"},
       "  maps/THEFINALE.wad\n"
       "                  THEFINALE\n"
       "                            Doom   things\n"},
  };
  std::vector<testing::ZipEntryDraft> drafts;
  // The report for a file opens with its path, so the expected block begins there and each entry
  // adds its lines in archive order.
  std::string expected = dir_.File("set.pk3") + "\n";
  for (const Entry& entry : entries) {
    WadBuilder wad;
    for (const std::string& map : entry.maps) {
      wad.Add(map).AddDoomThings("THINGS", DoomThingsOfTypes({3004, 9}));
    }
    drafts.push_back({.name = entry.name, .data = TextOf(wad.Build())});
    expected += entry.lines;
  }
  const std::string path = Write("set.pk3", testing::BuildZip(drafts));
  const auto result = Run({"--seed", "1", "--dry-run", path});
  ASSERT_EQ(result.status, 0) << result.err;
  // Each line up to its counts; the counts' columns follow from these.
  const std::string report =
      std::regex_replace(result.out, std::regex("(things) +\\d+ +would change +\\d+.*"), "$1");
  // The newline in front ties the path to the start of a line, and the total directly behind the
  // block shows that no map line was added. The count is 1 + 1 + 1 + 2 + 1 + 1 = 7 maps.
  EXPECT_NE(report.find("\n" + expected + "  total: 7 maps"), std::string::npos) << result.out;
  // The substitution above needs spaces after "things", so the total line, which has a comma
  // there, keeps its numbers: 7 maps with two things each make 14.
  EXPECT_NE(report.find("total: 7 maps, 14 things, would change "), std::string::npos)
      << result.out;
}

TEST_F(CliMaps, AnArchiveWithoutMapsIsLeftAsItWas) {
  const Bytes pk3 = testing::BuildZip({{.name = "sounds/dsbang.lmp", .data = "a sound"}});
  const std::string path = Write("sounds.pk3", pk3);
  const ino_t before = Inode(path);
  const auto result = Run({"--seed", "1", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(path), pk3);
  // Equal bytes could also come from an identical archive written anew, so the inode shows that
  // the file was not replaced at all.
  EXPECT_EQ(Inode(path), before);
  EXPECT_TRUE(result.out.ends_with("  nothing changed: it holds no maps (no WAD entry)\n"))
      << result.out;
}

TEST_F(CliMaps, ADamagedArchiveIsRefusedAndLeftUntouched) {
  Bytes pk3 = SamplePk3(WadBuilder().Add("MAP01").Build());
  // The archive's comment is 21 bytes long and ends the file, so the 10 bytes are taken from it:
  // the end record then announces more comment than is left.
  pk3.resize(pk3.size() - 10);  // the end of the central directory is gone
  const std::string path = Write("cut.pk3", pk3);
  const auto result = Run({"--seed", "1", path});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("damaged"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("morvane-cli: The archive \"" + path + "\" is damaged: "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(path), pk3);
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
}

// An archive whose last directory lists a map twice, after an earlier
// directory of fewer entries that libzip would take; or one with bytes after
// its end: refused, saying what is wrong, with every byte left as it was.
TEST_F(CliMaps, AnArchiveWithTwoDirectoriesOrBytesPastItsEndIsRefusedAndLeftUntouched) {
  const std::string map = TextOf(WadBuilder()
                                     .Add("MAP01")
                                     .AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9}))
                                     .Build());
  testing::HandZip two;
  two.Add("maps/MAP01.wad", map);
  two.Add("maps/MAP02.wad", map);
  two.Add("readme.txt", "a text");
  // The numbers are the positions of the entries added above. The first directory lists MAP01 and
  // the text, 2 entries; the second lists all three with MAP02 twice, 4 entries. These are the 4
  // and the 2 that the message quotes.
  two.Directory({0, 2});
  two.Directory({0, 1, 1, 2});
  Bytes trailing = SamplePk3(BytesOf(map));
  // The archive's own comment is still whole, so these 8 bytes lie beyond the length that its end
  // record gives and cannot be taken for part of it.
  trailing.resize(trailing.size() + 8);
  const std::vector<std::tuple<std::string, Bytes, std::string>> cases = {
      {"two.pk3", two.bytes,
       "the directory engines read, the one its last end record points to, lists 4 entries, and "
       "another that this program's ZIP library found lists 2"},
      {"trailing.pk3", trailing,
       "8 bytes after the end of the archive's directory, which a rebuilt archive would not "
       "keep"},
  };
  for (const auto& [name, bytes, reason] : cases) {
    SCOPED_TRACE(name);
    const std::string path = Write(name, bytes);
    // A dry run must refuse the archive with the same status and message as a real one. Only the
    // seed line differs, and nothing about the file itself reaches standard output.
    for (const bool dry : {false, true}) {
      std::vector<std::string> args = {"--seed", "1", path};
      if (dry) args.insert(args.begin(), "--dry-run");
      const auto result = Run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, dry ? "seed 1 (dry run: nothing written)\n" : "seed 1\n");
      // The message is compared whole, so the path has to be spelled as the program prints it,
      // with symbolic links on the way to the temporary folder resolved.
      EXPECT_EQ(result.err, "morvane-cli: The archive \"" +
                                std::filesystem::canonical(path).string() +
                                "\" is damaged: " + reason + "\n");
      EXPECT_EQ(ReadBytes(path), bytes);
    }
  }
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
}

TEST_F(CliMaps, ADamagedThingsLumpsMapLineSaysWhyItIsLeftAlone) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004}));
  builder.Add("MAP02").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 2011}));
  Bytes wad = builder.Build();
  // A WAD header keeps the offset of its directory at byte 8. Each directory entry has 16 bytes:
  // offset, size and an eight-character name. Adding 16 skips the MAP01 marker, and adding 4 more
  // reaches the size of the THINGS entry behind it.
  testing::Set32(wad, testing::Get32(wad, 8) + 16 + 4, 0x7ffffff0);  // MAP01's THINGS size
  const std::string path = Write("big.wad", wad);
  const auto result = Run({"--seed", "1", path});
  // One unreadable map does not make the run fail as long as another can be read: MAP02 is still
  // walked, and its 3 things are the whole total.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::regex_search(
      result.out,
      std::regex(R"(\n  MAP01 +Doom +things +0 +changed +0  \(left alone: its THINGS )"
                 R"(lump reaches past the end of the file\)\n  MAP02 +Doom +things +3 )")))
      << result.out;
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex(R"(\n  total: 2 maps, 3 things, \d+ changed\n$)")))
      << result.out;
}

TEST_F(CliMaps, MapsThatShareAThingsLumpSayWhereItWasShuffled) {
  WadBuilder builder;
  // The number is the position of a lump in the directory: MAP06 is 0, its THINGS 1, MAP07 2 and
  // the THINGS holding the data 3. The sharing entry comes first, so MAP06 reports the shuffle
  // although the lump was added under MAP07.
  builder.Add("MAP06").AddSharing("THINGS", 3);
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes({67, 3001, 68, 3004, 67, 9}));
  const std::string path = Write("shared.wad", builder.Build());
  const auto result = Run({"--seed", "1", path});
  ASSERT_EQ(result.status, 0) << result.err;
  std::smatch line;
  // The three bosses are the two 67s and the 68 in the shared lump. They are kept for MAP07's sake
  // even though the line is MAP06's, as the one shuffle has to suit both maps.
  ASSERT_TRUE(std::regex_search(
      result.out, line,
      std::regex(R"(\n  MAP06 +Doom +things +6 +changed +(\d+)  \(shares its THINGS lump with )"
                 R"(MAP07: shuffled once, under the rules of both\)  \(rules: 3 bosses kept for )"
                 R"(the exit\)\n  MAP07 +Doom +things +0 +changed +0  \(left alone: shares its )"
                 R"(THINGS lump with MAP06, shuffled there\)\n  total: 2 maps, 6 things, (\d+) )"
                 R"(changed\n)")))
      << result.out;
  // The first group is MAP06's count and the second is the total. They agree only if the shared
  // lump is counted once, with MAP07 adding 0 to it.
  EXPECT_EQ(line[1], line[2]);
  EXPECT_NE(line[1], "0");

  WadBuilder heretic;
  heretic.Add("E1M1").AddDoomThings(
      "THINGS", DoomThingsOfTypes({1, 2, 11, 7, 56, 9, 84, 83, 16, 2035, 81, 1200, 1299}));
  // This time the sharing map comes second: position 1 is the THINGS lump of E1M1. The verdict on
  // that lump covers both maps, and its 13 things are again counted once.
  heretic.Add("E1M2").AddSharing("THINGS", 1);
  const auto alone = Run({"--seed", "1", Write("heretic.wad", heretic.Build())});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_TRUE(std::regex_search(
      alone.out,
      std::regex(
          R"(\n  E1M1 +Doom +things +13 +changed +0  \(shares its THINGS lump with E1M2\)  )"
          R"(\(left alone: Heretic's map; use --game doom to shuffle it\)\n  E1M2 +Doom +things +0 )"
          R"(+changed +0  \(left alone: shares its THINGS lump with E1M1, left alone there )"
          R"(as Heretic's map\)\n)")))
      << alone.out;
}

TEST_F(CliMaps, AFileThatIsNeitherAWadNorAnArchiveIsRefusedAndLeftUntouched) {
  // A WAD whose first four bytes are overwritten still has a sound
  // directory in bytes 4-11; a text has none.
  Bytes junk = WadBuilder().Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001})).Build();
  std::copy_n(BytesOf("JUNK").begin(), 4, junk.begin());
  for (const auto& [name, bytes] : {std::pair<std::string, Bytes>{"j.wad", junk},
                                    {"notes.pk3", BytesOf("some notes, and nothing else\n")},
                                    {"empty.wad", Bytes()}}) {
    const std::string path = Write(name, bytes);
    const auto result = Run({"--seed", "1", path});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, "morvane-cli: The file \"" + std::filesystem::canonical(path).string() +
                              "\" is neither a WAD file nor a ZIP archive\n");
    EXPECT_EQ(result.out, "seed 1\n") << name;
    EXPECT_EQ(ReadBytes(path), bytes) << name;
    const std::string out = dir_.File("out.wad");
    // With an output file named, the refusal must read the same and the output must not be
    // created, not even as an empty file.
    const auto copied = Run({"--seed", "1", "--output", out, path});
    EXPECT_EQ(copied.status, 1) << name;
    EXPECT_EQ(copied.err, result.err);
    EXPECT_FALSE(std::filesystem::exists(out)) << name;
    EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
  }
}

// Zip tools and engines read an archive two of whose entries share a name:
// it is rebuilt with every copy in its place, and a map that is there twice
// is said to be, with the copy engines load.
TEST_F(CliMaps, AnArchiveWhoseEntriesShareANameIsRebuiltWithEveryCopy) {
  const Bytes map =
      WadBuilder()
          .Add("MAP01")
          .AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9, 2048, 2011, 3001}))
          .Build();
  // The copies of the map are at positions 0 and 3, which the report counts from 1 as entries 1
  // and 4. The two texts differ in content and method, so swapping them or merging them into one
  // would show.
  const std::vector<testing::ZipEntryDraft> drafts = {
      {.name = "maps/MAP01.wad", .data = TextOf(map)},
      {.name = "README.txt", .data = "the first"},
      {.name = "README.txt", .data = "the second", .method = ZIP_CM_STORE},
      {.name = "maps/MAP01.wad", .data = TextOf(map), .comment = "the later"}};
  const Bytes pk3 = testing::BuildZip(drafts);
  const std::string path = Write("twice.pk3", pk3);
  const auto result = Run({"--seed", "3", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::regex_search(
      result.out,
      std::regex(
          R"(\n  maps/MAP01\.wad  MAP01 .*\n  maps/MAP01\.wad  MAP01 .*\n)"
          R"(  note: maps/MAP01\.wad is in the archive twice \(entries 1 and 4\), walked in )"
          R"(that order; engines load the later, entry 4\n  total: 2 maps)")))
      << result.out;
  const testing::ZipView before = testing::ViewZip(pk3);
  const testing::ZipView after = testing::ViewZip(ReadBytes(path));
  ASSERT_EQ(after.entries.size(), 4u);
  EXPECT_EQ(after.entries[1], before.entries[1]);
  EXPECT_EQ(after.entries[2], before.entries[2]);
  // Both copies of the map must be shuffled, not only the one that engines load.
  for (const std::size_t i : {0u, 3u}) {
    EXPECT_EQ(after.entries[i].name, "maps/MAP01.wad");
    EXPECT_NE(after.entries[i].data, before.entries[i].data) << i;
  }
  // The comment belongs to the later copy alone, so finding it at position 3 shows that the two
  // did not change places.
  EXPECT_EQ(after.entries[3].comment, "the later");

  // Texts that share a name need no word.
  const std::string texts =
      Write("texts.pk3", testing::BuildZip({drafts[0], drafts[1], drafts[2]}));
  const auto quiet = Run({"--seed", "3", texts});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("note:"), std::string::npos) << quiet.out;
  EXPECT_EQ(testing::ViewZip(ReadBytes(texts)).entries.size(), 3u);
}

// A file that holds maps, not one of which could be read, fails as a file
// refused as damaged does, and its summary says what is true; OUT is then
// not made a copy of it.
TEST_F(CliMaps, AFileNoMapOfWhichCouldBeReadFails) {
  const std::string damaged_text = "namespace = \"zdoom\"; thing { type = 3001; ";
  WadBuilder wad;
  wad.Add("MAP01").Add("TEXTMAP", BytesOf(damaged_text)).Add("ENDMAP");
  wad.Add("MAP02").Add("TEXTMAP", BytesOf("thing {")).Add("ENDMAP");
  const Bytes map =
      WadBuilder().Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001})).Build();
  // Only the two WAD entries are encrypted. The readable text is not a map, so it neither counts
  // towards the 2 in the message nor saves the run from failing.
  const Bytes pk3 = testing::BuildZip(
      {{.name = "maps/MAP01.wad", .data = TextOf(map), .encryption = ZIP_EM_TRAD_PKWARE},
       {.name = "README.txt", .data = "hi"},
       {.name = "maps/MAP02.wad", .data = TextOf(map), .encryption = ZIP_EM_TRAD_PKWARE}});
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<std::string> options;
    std::string summary;  // the report's last line
    // It is compared as a prefix. For the damaged WAD it stops after the line number, so the
    // parser's own wording is left open. Only the first map that failed is given with its reason.
    std::string error;    // after "morvane-cli: Cannot read file "PATH". "
  };
  const std::string out = dir_.File("out.pk3");
  const std::vector<Case> cases = {
      {"locked.pk3",
       pk3,
       {},
       "  nothing changed: none of its 2 WAD entries could be read\n",
       "None of its 2 WAD entries could be read (maps/MAP01.wad: it is encrypted)\n"},
      {"locked.pk3",
       pk3,
       {"--output", out},
       "  nothing changed: none of its 2 WAD entries could be read; \"" + out +
           "\" was not written\n",
       "None of its 2 WAD entries could be read (maps/MAP01.wad: it is encrypted)\n"},
      {"damaged.wad",
       wad.Build(),
       {},
       "  nothing changed: none of its 2 maps could be read\n",
       "None of its 2 maps could be read (MAP01: its TEXTMAP does not parse: line 1, "},
      {"damaged.wad",
       wad.Build(),
       {"--dry-run"},
       "  nothing would change: none of its 2 maps could be read\n",
       "None of its 2 maps could be read (MAP01: its TEXTMAP does not parse: line 1, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.options.empty() ? "" : " " + c.options[0]));
    const std::string path = Write(c.name, c.bytes);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--seed", "1", path});
    const auto result = Run(args);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_TRUE(result.out.ends_with(c.summary)) << result.out;
    EXPECT_TRUE(
        result.err.starts_with("morvane-cli: Cannot read file \"" + path + "\". " + c.error))
        << result.err;
    EXPECT_EQ(ReadBytes(path), c.bytes);
    // This is checked in every case, though only one of them names an output file: there the
    // program must fail without leaving a copy of its input behind.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
    // File names are used by more than one case, so each begins with a file that it wrote itself.
    std::filesystem::remove(path);
  }
}

// A UDMF namespace says whose map it is: no option shuffles it, and no hint
// says one would. The hints that are given name an option that does it.
TEST_F(CliMaps, AMapWhoseNamespaceNamesAnotherGameIsLeftAloneWhateverTheOptions) {
  WadBuilder named;
  // The namespace is written with a capital, but the report shows it in lower case. Type 3001 is
  // one that Doom knows, so the thing itself gives no reason to leave the map alone.
  named.Add("MAP01")
      .Add("TEXTMAP", BytesOf("namespace = \"Hexen\";\nthing { type = 3001; }\n"))
      .Add("ENDMAP");
  const Bytes wad = named.Build();
  const std::string path = Write("hexen.wad", wad);
  // All three runs use one file, which works because each of them is checked to have left it as it
  // was.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"--game", "doom"}, {"--exact"}}) {
    SCOPED_TRACE(options.empty() ? "default" : options[0]);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--seed", "2", path});
    const auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(path), wad);
    EXPECT_TRUE(result.out.ends_with(
        "  MAP01     UDMF   things       1  changed       0  (left alone: namespace \"hexen\")\n"
        "  total: 1 map, 1 thing, 0 changed\n"
        "  nothing changed: every map is another game's, as its namespace says\n"))
        << result.out;
  }

  // Heretic's things, in a binary map: --game doom shuffles that one alone.
  WadBuilder both = named;
  both.Add("E1M1").AddDoomThings("THINGS", DoomThingsOfTypes({1, 7, 9, 9, 84, 2035}));
  const std::string mixed = Write("mixed.wad", both.Build());
  const auto hinted = Run({"--seed", "2", mixed});
  ASSERT_EQ(hinted.status, 0) << hinted.err;
  EXPECT_TRUE(hinted.out.ends_with(
      "  nothing changed: every map is another game's; use --game doom to shuffle as Doom's the 1 "
      "judged by their things, not the 1 a namespace names\n"))
      << hinted.out;
  // The run before changed nothing, so the same file can be used again. MAP01 must still show 0
  // changed, while E1M1 must show a count that does not start with 0.
  const auto taken = Run({"--seed", "2", "--game", "doom", mixed});
  ASSERT_EQ(taken.status, 0) << taken.err;
  EXPECT_TRUE(std::regex_search(
      taken.out, std::regex(R"(\n  MAP01 .* changed +0  \(left alone: namespace "hexen"\)\n)"
                            R"(  E1M1 .* changed +[1-9]\d*  \(rules: .*\)\n  total: 2 maps)")))
      << taken.out;
}

TEST_F(CliMaps, AMapWhoseBossRuleUmapinfoClearsSaysSo) {
  // By its own rule MAP07 would count both 67s and the 68 as bosses. With clear none is kept for
  // the exit. Fatso is the mancubus, type 67, so naming it keeps 2 and leaves the 68 out.
  const Bytes things = DoomThingsOfTypes({67, 67, 68, 3001});
  struct Case {
    std::string umapinfo;
    std::string rules;
  };
  for (const Case& c : std::vector<Case>{
           {"MAP MAP07 { bossaction = clear }", "(rules: UMAPINFO clears the boss rule)"},
           {"MAP MAP07 { bossaction = Fatso, 23, 1 }",
            "(rules: 2 bosses kept for the exit; bosses as UMAPINFO names them)"}}) {
    SCOPED_TRACE(c.umapinfo);
    WadBuilder builder;
    builder.Add("UMAPINFO", BytesOf(c.umapinfo));
    builder.Add("MAP07").AddDoomThings("THINGS", things);
    const std::string path = Write("boss.wad", builder.Build());
    const auto result = Run({"--seed", "5", path});
    ASSERT_EQ(result.status, 0) << result.err;
    // The expected text has parentheses, which a regular expression would read as a group. The
    // inner replacement puts a backslash before each, turning "(rules: ...)" into "\(rules:
    // ...\)".
    EXPECT_TRUE(std::regex_search(
        result.out,
        std::regex("\n  MAP07 .*changed +\\d+  " +
                   std::regex_replace(c.rules, std::regex(R"([()])"), R"(\$&)") + "\n")))
        << result.out;
  }
  // A map left alone draws nothing, and no rule is said to have done anything.
  WadBuilder alone;
  alone.Add("UMAPINFO", BytesOf("MAP MAP07 { bossaction = clear }"));
  alone.Add("MAP07").Add("TEXTMAP", BytesOf("namespace = \"hexen\"; thing { type = 67; }"));
  alone.Add("ENDMAP");
  const std::string path = Write("alone.wad", alone.Build());
  const auto result = Run({"--seed", "5", path});
  ASSERT_EQ(result.status, 0) << result.err;
  // The line must end right behind the reason, so a "(rules: ...)" part following it would make
  // the search fail.
  EXPECT_NE(result.out.find("changed       0  (left alone: namespace \"hexen\")\n"),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace morvane
