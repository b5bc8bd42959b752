// morvane-cli on mods that redefine things: a patch in the WAD, in an
// archive, or given with --dehacked, and what the report says of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/cli_folder.h"
#include "support/report_words.h"
#include "support/stop_at_shim.h"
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

// The imp, placed by 3004 from now on: both numbers are the mod's.
const char kPatch[] = "Patch File for DeHackEd v3.0\n\nThing 12 (Imp)\nID # = 3004\n";
// The whole list RedefinedLists must return for kPatch: 3001 because the patch edits Thing 12, the
// imp, and 3004 because the patch gives that thing this number.
const char kPatchSays[] = "3001 (Thing 12, DoomImp), 3004 (Thing 12's ID #)";

// Sixteen things, among them three of 3001, two of 3004 and one of 3002. The tests below rest on
// these counts: 3 + 2 gives "5 kept", and a patch that can't be read gives "16 kept", so a change
// here has to be carried into those strings.
const std::vector<std::uint16_t> kThings = {3001, 3004, 9,    65,   3006, 3001, 3004, 9,
                                            2011, 2012, 2048, 2049, 58,   3002, 84,   3001};

Bytes MapWad() {
  return WadBuilder().Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kThings)).Build();
}

class CliPatches : public testing::CliFolder {};

// The types of MAP01 in a WAD, or in an archive's maps/MAP01.wad.
std::vector<std::uint16_t> Map01(const Bytes& file) {
  Bytes wad = file;
  // Both letters matter: a WAD may begin with P too, as PWAD. Bytes that are no zip go on
  // unchanged as the WAD itself.
  if (TextOf(file).starts_with("PK")) {
    for (const testing::ZipEntryView& entry : testing::ViewZip(file).entries) {
      if (entry.name == "maps/MAP01.wad") wad = BytesOf(entry.data);
    }
  }
  std::vector<std::uint16_t> types;
  testing::ForEachThingsLump(wad, [&](const testing::ThingsLump& lump) {
    // Maps under other markers are passed over. With no MAP01 the result stays empty, which the
    // size check in the first test would catch.
    if (lump.marker == "MAP01") types = testing::ThingTypes(wad, lump);
  });
  return types;
}

// What a "redefined by" note lists, whichever patch it names.
std::vector<std::string> RedefinedLists(const std::string& report) {
  std::vector<std::string> lists;
  // The lazy part stops at the first ": " after the patch's name, and the group takes the rest up
  // to "; kept". Neither part can cross a line, and the newline that ends a note is left
  // unmatched, so a note right below can still match its own leading newline.
  const std::regex note(R"(\n  note: redefined by [^\n]*?: ([^\n]*); kept, and drawn by nothing)");
  // The iterator keeps pointing into both the report and the regex, so the regex has to be a named
  // local that outlives the loop.
  for (auto it = std::sregex_iterator(report.begin(), report.end(), note);
       it != std::sregex_iterator(); ++it) {
    lists.push_back((*it)[1]);
  }
  return lists;
}

// Runs one map and one patch through four placements with the same seed, and requires the same
// note, the same rule count and the same resulting types from each. A last run without the patch
// shows that the patch is what shapes the draw.
TEST_F(CliPatches, APatchKeepsTheSameTypesAndGivesTheSameMapWhereverItIs) {
  struct Placement {
    const char* where;
    Bytes file;
    bool given = false;  // with --dehacked
    std::string source;  // as the note names it
  };
  const Bytes map = MapWad();
  WadBuilder with_lump;
  with_lump.Add("DEHACKED", BytesOf(kPatch));
  with_lump.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kThings));
  const std::vector<Placement> placements = {
      {"a lump of the WAD", with_lump.Build(), false, "DEHACKED"},
      {"a root entry of an archive",
       testing::BuildZip({{.name = "maps/MAP01.wad", .data = TextOf(map)},
                          {.name = "DeHackEd.deh", .data = kPatch}}),
       false, "DeHackEd.deh"},
      {"a lump of another WAD entry of an archive",
       testing::BuildZip({{.name = "maps/MAP01.wad", .data = TextOf(map)},
                          {.name = "patch.wad",
                           .data = TextOf(WadBuilder().Add("DEHACKED", BytesOf(kPatch)).Build())}}),
       false, "patch.wad DEHACKED"},
      {"given with --dehacked", map, true, dir_.File("mod.deh")},
  };
  // Written before the loop, so the file lies in the folder during each run, but only the last
  // placement names it in its arguments.
  Write("mod.deh", BytesOf(kPatch));
  std::vector<std::uint16_t> first;
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.where);
    const std::string in = Write(
        p.file[0] == std::byte{'P'} && p.file[1] == std::byte{'K'} ? "in.pk3" : "in.wad", p.file);
    // The index comes from the address of p, so p must stay a reference into placements; a copy
    // would give a meaningless difference. Each run gets its own output, out-0 to out-3.
    const std::string out = dir_.File("out-" + std::to_string(&p - placements.data()));
    std::vector<std::string> args = {"--seed", "12", "--output", out, in};
    if (p.given) args.insert(args.begin(), {"--dehacked", dir_.File("mod.deh")});
    const auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    // Told once, before the first map.
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\n  note: redefined by " + p.source +
                                                         ": .*\n(  maps/"
                                                         "MAP01\\.wad)? +MAP01 ")))
        << result.out;
    // Comparing with a one-element list also fails if the note is told twice.
    EXPECT_EQ(RedefinedLists(result.out), std::vector<std::string>{kPatchSays}) << result.out;
    EXPECT_TRUE(std::regex_search(
        result.out, std::regex(R"(MAP01 .*\(rules: 5 kept for what a patch redefines\))")))
        << result.out;
    const std::vector<std::uint16_t> after = Map01(ReadBytes(out));
    // Stops the test here on a mismatch, since the loop below indexes after by the positions of
    // kThings.
    ASSERT_EQ(after.size(), kThings.size());
    for (std::size_t i = 0; i < kThings.size(); ++i) {
      // Those the patch redefines stay; no other thing becomes one.
      const bool redefined = kThings[i] == 3001 || kThings[i] == 3004;
      // Two rules in one check: a thing of 3001 or 3004 must keep its type, and any other may
      // change, but to neither of those. The 9 at index 2 may become 65, say, but not 3004.
      EXPECT_EQ(redefined ? after[i] == kThings[i] : after[i] != 3001 && after[i] != 3004, true)
          << i << ": " << after[i];
    }
    // Filled by the first placement and compared with by the later ones; on the first pass the
    // comparison is with itself.
    if (first.empty()) first = after;
    EXPECT_EQ(after, first);
  }
  // Without the patch the same seed draws otherwise.
  const std::string plain = Write("plain.wad", map);
  // With no --output the run rewrites plain.wad in place, so the result is read back from the same
  // path.
  ASSERT_EQ(Run({"--seed", "12", plain}).status, 0);
  EXPECT_NE(Map01(ReadBytes(plain)), first);
}

// Gives two patches in both spellings of the option, the second one after the first FILE. That
// file must still be held to both patches, so options count for the whole command line and not
// just for the files behind them.
TEST_F(CliPatches, DehackedPatchesAddUpAndHoldForEveryFile) {
  // Changes a property and not the ID, so just the imp's own number, 3001, is expected in the
  // note.
  const std::string imp = Write("imp.deh", BytesOf("Thing 12\nSpeed = 1\n"));
  const std::string zombie = Write("zombie.bex", BytesOf("[CODEPTR]\nFRAME 174 = Pain\n"));
  const std::string a = Write("a.wad", MapWad());
  const std::string b = Write("b.wad", MapWad());
  const auto result = Run({"--seed", "3", "--dehacked", imp, a, "--dehacked=" + zombie, b});
  ASSERT_EQ(result.status, 0) << result.err;
  // Each file's part names both, once.
  const std::string told = "  note: redefined by " + imp +
                           ": 3001 (Thing 12, DoomImp); kept, and drawn by nothing\n"
                           "  note: redefined by " +
                           zombie + ": 3004 ([CODEPTR] FRAME 174); kept, and drawn by nothing\n";
  // The file's name, both notes and the first map are searched as one unbroken string, so an
  // extra, repeated or reordered line between them fails.
  EXPECT_NE(result.out.find("\n" + a + "\n" + told + "  MAP01 "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n" + b + "\n" + told + "  MAP01 "), std::string::npos) << result.out;
  for (const std::string& file : {a, b}) {
    const std::vector<std::uint16_t> after = Map01(ReadBytes(file));
    for (std::size_t i = 0; i < kThings.size(); ++i) {
      // 3001 is held by the first patch and 3004 by the second, so both must apply for all five
      // things to stay.
      if (kThings[i] == 3001 || kThings[i] == 3004) {
        EXPECT_EQ(after[i], kThings[i]) << i;
      }
    }
  }
}

// A patch that can't be read is no error: the run ends with status 0, but treats every listed type
// as redefined and leaves the WAD byte for byte as it was, in a dry run and in a real one.
TEST_F(CliPatches, APatchThatIsNoTextLeavesEveryListedThingAndSaysWhy) {
  struct Case {
    const char* what;
    Bytes patch;
    std::string reason;
  };
  // The length 20 is needed because a string built from the literal alone would end at the NUL.
  // The two lines take 9 + 10 = 19 bytes, which puts the NUL at offset 19. The second patch is one
  // byte over the limit: 16 * 1048576 + 1 = 16777217.
  const std::vector<Case> cases = {
      {"a NUL byte", BytesOf(std::string("Thing 12\nSpeed = 1\n\0", 20)),
       "unreadable (a NUL byte at offset 19, so it is no text)"},
      {"over 16 MiB", Bytes((16 << 20) + 1, std::byte{'#'}),
       "unreadable (16777217 bytes, over the 16 MiB a patch may have)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string patch = Write("bad.deh", c.patch);
    const Bytes wad = MapWad();
    const std::string path = Write("mod.wad", wad);
    for (const bool dry_run : {true, false}) {
      std::vector<std::string> args = {"--seed", "1", "--dehacked", patch, path};
      if (dry_run) args.insert(args.begin(), "--dry-run");
      const auto result = Run(args);
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_NE(result.out.find("\n  note: " + patch + ": " + c.reason +
                                "; every listed type counts as redefined, so nothing is "
                                "shuffled\n  MAP01 "),
                std::string::npos)
          << result.out;
      EXPECT_NE(result.out.find("(rules: 16 kept for what a patch redefines)"), std::string::npos)
          << result.out;
      EXPECT_EQ(ReadBytes(path), wad);
    }
  }
}

// A dry run reads the patches as a run does, and says the same.
TEST_F(CliPatches, ADryRunReportsWhatTheRunDoes) {
  WadBuilder builder;
  builder.Add("DECORATE", BytesOf("actor Quick : Demon replaces Demon {}\n"));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kThings));
  const std::string path = Write("mod.wad", builder.Build());
  // The dry run has to come first: the real run may rewrite mod.wad, and a dry run after it would
  // report on other input.
  const auto dry = Run({"--seed", "4", "--dry-run", path});
  const auto run = Run({"--seed", "4", path});
  ASSERT_EQ(dry.status, 0) << dry.err;
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::AsARunSaysIt(dry.out), run.out);
  EXPECT_EQ(RedefinedLists(run.out), std::vector<std::string>{"3002 (actor Quick replaces Demon)"});
}

// Memory that runs out is said in words, naming what was being read where
// the program knows it, and nothing is written: exit status 1. A library
// preloaded makes every allocation of 1 MiB or more fail.
TEST_F(CliPatches, MemoryThatRunsOutIsSaidInWordsAndNothingIsWritten) {
  struct Case {
    const char* what;
    Bytes wad;
    Bytes patch;        // given with --dehacked, if not empty
    std::string error;  // PATH for the WAD's full path, PATCH for the patch's
    bool to_output = false;
  };
  // 2097152 bytes, twice the size from which allocations fail, so holding this patch in one piece
  // can't succeed.
  const Bytes two_mib(2 << 20, std::byte{' '});
  WadBuilder with_patch;
  with_patch.Add("DECORATE", two_mib);
  with_patch.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kThings));
  WadBuilder many_lumps;
  // The lumps are empty, so the directory is what grows large: 70,000 entries of 16 bytes are
  // 1,120,000 bytes, over the 1,048,576 at which allocations begin to fail.
  for (int i = 0; i < 70'000; ++i) many_lumps.Add("LUMP");  // a directory of 1.1 MB
  many_lumps.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kThings));
  const std::vector<Case> cases = {
      {"a patch lump of the file",
       with_patch.Build(),
       {},
       "Ran out of memory reading the patch DECORATE of \"PATH\""},
      // The walk reads a copy, which is not the file the user named.
      {"a patch lump of the file, written to --output",
       with_patch.Build(),
       {},
       "Ran out of memory reading the patch DECORATE of \"PATH\"",
       true},
      {"a patch given with --dehacked", MapWad(), two_mib,
       "--dehacked: Ran out of memory reading \"PATCH\""},
      {"the file's directory", many_lumps.Build(), {}, "Ran out of memory reading \"PATH\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("mod.wad", c.wad);
    const std::string patch = Write("big.deh", c.patch);
    // These arguments go to /usr/bin/env, so the settings for the preloaded library must stand
    // before the program's path, and the program's own options after it.
    std::vector<std::string> args =
        testing::WithStopAtShim(MORVANE_FAIL_NEW_SHIM, {"MORVANE_FAIL_NEW_FROM=1048576"});
    for (const std::string& arg :
         {std::string(MORVANE_CLI), std::string("--seed"), std::string("1")})
      args.push_back(arg);
    // The patch file is written in every case, but named only where it has content.
    if (!c.patch.empty()) args.insert(args.end(), {"--dehacked", patch});
    if (c.to_output) args.insert(args.end(), {"--output", dir_.File("out.wad")});
    args.push_back(path);
    const testing::ProgramResult result = testing::RunProgram("/usr/bin/env", args, dir_);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    std::string error = std::regex_replace(c.error, std::regex("PATH"), path);
    error = std::regex_replace(error, std::regex("PATCH"), patch);
    // Compares all of stderr, so a second message or a missing newline fails as well.
    EXPECT_EQ(result.err, "morvane-cli: " + error + "\n");
    // EXPECT_TRUE keeps a mismatch from printing both buffers, which can be over 2 MiB each.
    EXPECT_TRUE(ReadBytes(path) == c.wad);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wad")));
  }
}

}  // namespace
}  // namespace morvane
