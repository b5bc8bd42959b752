/*
 * Runs morvane-cli as a child process on WAD files in a temporary folder, then checks its exit
 * status, what it prints on both streams and the bytes it leaves on disk. The bytes wanted are not
 * stored: Expected puts the same input through UpdateWadMaps in this process with the same seed,
 * so a test fails when the program and the core disagree. The fixtures build on Cli, which owns
 * the folder. The interrupt tests start the program through BlockedRun instead, which stops it in
 * a write to a full pipe; there the order is to wait until it blocks, then signal, then finish.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <csignal>
#include <functional>
#include <regex>

#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/expected_groups.h"
#include "support/folder_listing.h"
#include "support/generated_wad.h"
#include "support/report_words.h"
#include "support/run_program.h"
#include "support/sample_wad.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteBytes;

// Two calls with the same argument give the same bytes, so a test can compare a file on disk with
// a fresh call to show that it was left alone. Passing 9 instead of 3001 gives a file that differs
// from the default one, for tests that must tell two files apart.
Bytes SampleBytes(std::uint16_t e1m1_first = 3001) {
  return testing::SampleWad(e1m1_first).Build();
}

// What the core makes of `files` in order, with one random source.
std::vector<Bytes> Expected(std::vector<Bytes> files, std::uint32_t seed,
                            CategorySwitches switches = {}) {
  // One source serves the whole list: the second file goes on from the state the first one left.
  // Seeding inside the loop would give each file the same draws, and the expected bytes would no
  // longer match a run over several files.
  RandomSource random;
  random.RandomState = seed;
  for (Bytes& bytes : files) {
    MemoryFile file(bytes);
    WalkOptions options;
    options.switches = switches;
    UpdateWadMaps(file, options, random);
    // The parameter is a copy of the caller's list, so each input can be replaced by its result in
    // place and the list returned in the order given.
    bytes = file.bytes();
  }
  return files;
}

// A WAD cut off 7 bytes into its header.
Bytes DamagedBytes() {
  // The tag stays whole and resize adds three zero bytes after it, so it is the length that is
  // wrong: 7 bytes where the header takes 12.
  Bytes bytes = testing::BytesOf("PWAD");
  bytes.resize(7);
  return bytes;
}

// Gives each test a folder of its own and the means to fill it and to run the program there.
// RunProgram is handed that folder too, and its .stdout and .stderr files show up in a listing of
// it.
class Cli : public ::testing::Test {
 protected:
  testing::ProgramResult Run(std::vector<std::string> args) {
    return RunProgram(MORVANE_CLI, args, dir_);
  }
  // Writes the file and returns its path, ready to be used as an argument. A name used twice in
  // one test overwrites the first file.
  std::string Sample(const std::string& name, Bytes bytes = SampleBytes()) {
    const std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  // The program prints names in their resolved form, which can differ from dir_.File() when the
  // temporary folder is reached through a link. Only the folder is resolved and the name is added
  // after it, because canonical() throws for a file that does not exist and some tests need the
  // full name of a missing one.
  std::string FullPathOf(const std::string& name) const {
    return std::filesystem::canonical(dir_.path()).string() + "/" + name;
  }
  TempDir dir_;
};

TEST_F(Cli, RewritesWithTheGivenSeedAndReportsEachMap) {
  const std::string path = Sample("a.wad");
  const auto result = Run({"--seed", "1", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(path), Expected({SampleBytes()}, 1)[0]);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(std::regex_search(result.out, std::regex("^seed 1\n")));
  // The number of changed things is left open as digits, while the number of things is fixed: 6 in
  // MAP01 and 3 in E1M1 make the 9 of the total line below.
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex(R"(\n  MAP01 +Doom +things +6 +changed +\d+\n)")))
      << result.out;
  EXPECT_TRUE(std::regex_search(
      result.out,
      std::regex(
          R"(\n  E1M1 +Doom +things +3 +changed +\d+  \(rules: 1 drawn from Doom 1 types only\)\n)")))
      << result.out;
  // The pattern ends in a newline and the end of the text, so the total must be the last line of
  // the report.
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex(R"(\n  total: 2 maps, 9 things, \d+ changed\n$)")))
      << result.out;
}

TEST_F(Cli, PrintsTheClockSeedSoTheRunCanBeRepeated) {
  const std::string first = Sample("first.wad"), again = Sample("again.wad");
  const auto result = Run({first});
  ASSERT_EQ(result.status, 0) << result.err;
  std::smatch seed;
  // With no --seed the program picks one itself. The number is taken from its first line and
  // handed back for a second file with the same bytes; equal results show that the printed seed is
  // enough to repeat the run.
  ASSERT_TRUE(std::regex_search(result.out, seed, std::regex(R"(^seed (\d+)\n)"))) << result.out;
  ASSERT_EQ(Run({"--seed", seed[1].str(), again}).status, 0);
  EXPECT_EQ(ReadBytes(first), ReadBytes(again));
}

TEST_F(Cli, OneSeedServesAllFilesInOrder) {
  const Bytes a = SampleBytes(3001), b = SampleBytes(9);
  const std::string pa = Sample("a.wad", a), pb = Sample("b.wad", b);
  ASSERT_EQ(Run({"--seed", "5", pa, pb}).status, 0);
  // The two files differ in their first E1M1 thing. The second expected result depends on the
  // draws made for the first file, so a program that seeded again for each file, or took them in
  // another order, would fail here.
  const auto expected = Expected({a, b}, 5);
  EXPECT_EQ(ReadBytes(pa), expected[0]);
  EXPECT_EQ(ReadBytes(pb), expected[1]);
}

TEST_F(Cli, OnlyShufflesTheNamedCategories) {
  const std::string path = Sample("a.wad");
  ASSERT_EQ(Run({"--seed", "9", "--only", "armor,powerups", path}).status, 0);
  EXPECT_EQ(ReadBytes(path),
            Expected({SampleBytes()}, 9, testing::SwitchesOf(false, true, false, true))[0]);
  // Shows that the switches matter for this input: with seed 9 and the default switches the bytes
  // come out different, so the check above cannot pass merely because --only was ignored.
  EXPECT_NE(ReadBytes(path), Expected({SampleBytes()}, 9)[0]);
}

TEST_F(Cli, DryRunReportsTheSameButWritesNothing) {
  const std::string dry = Sample("dry.wad"), real = Sample("real.wad");
  ::chmod(dry.c_str(), 0444);  // read-only is fine for a dry run
  const auto dry_result = Run({"--seed", "3", "--dry-run", dry});
  const auto real_result = Run({"--seed", "3", real});
  ASSERT_EQ(dry_result.status, 0) << dry_result.err;
  EXPECT_EQ(ReadBytes(dry), SampleBytes());
  EXPECT_NE(ReadBytes(real), SampleBytes());
  // Cuts the report after the line holding the first ".wad", since that line names the file and
  // the two runs use different names. What is left, the map lines and the total, must agree once
  // AsARunSaysIt has put the dry run's wording into that of a real run.
  auto counts = [](const std::string& out) { return out.substr(out.find('\n', out.find(".wad"))); };
  EXPECT_EQ(counts(testing::AsARunSaysIt(dry_result.out)), counts(real_result.out));
  EXPECT_NE(dry_result.out.find("dry run"), std::string::npos);
  // It says what it would do, not what it did.
  EXPECT_EQ(dry_result.out.find("changed"), std::string::npos) << dry_result.out;
  EXPECT_NE(dry_result.out.find("  total: 2 maps, 9 things, would change "), std::string::npos)
      << dry_result.out;
}

TEST_F(Cli, ReportsAFailedFileAndStillDoesTheOthers) {
  const std::string good = Sample("good.wad");
  const Bytes cut = DamagedBytes();
  const std::string damaged = Sample("damaged.wad", cut);
  const auto result = Run({"--seed", "2", dir_.File("missing.wad"), damaged, good});
  EXPECT_EQ(result.status, 1);
  // The two failed files come first, yet the good one matches a run over it alone with seed 2. So
  // a file that cannot be opened or is damaged must take nothing from the random source.
  EXPECT_EQ(ReadBytes(good), Expected({SampleBytes()}, 2)[0]);
  EXPECT_NE(result.err.find("morvane-cli: Cannot open file \"" + FullPathOf("missing.wad") +
                            "\". No such file or directory\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(
      result.err.find("morvane-cli: The WAD file \"" + FullPathOf("damaged.wad") + "\" is damaged"),
      std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(damaged), cut);
  // Only the file that was done has a part in the report.
  EXPECT_EQ(result.out.find("damaged.wad"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("missing.wad"), std::string::npos) << result.out;
  // The map lines must follow directly under the heading that names the file by its full path.
  EXPECT_NE(result.out.find(FullPathOf("good.wad") + "\n  MAP01"), std::string::npos) << result.out;
}

// One command line with the exit status it must give and a piece of text to look for. The text may
// be on either stream, because help and version answers and usage errors are checked by the same
// loop.
struct Usage {
  std::vector<std::string> args;
  int status;
  const char* output;  // expected in stdout or stderr
};

TEST_F(Cli, AnswersUsageQuestionsAndErrors) {
  const std::string path = Sample("a.wad");
  // The seed limits sit side by side: 4294967295, the largest 32-bit number, is taken and
  // 4294967296 is refused. The accepted seed goes with --dry-run because the last check of this
  // test wants the shared file unchanged after the whole list has run.
  const std::vector<Usage> cases = {
      {{"--help"}, 0, "--dry-run"},
      {{"--version"}, 0, "morvane-cli 1."},
      {{}, 2, "FILE"},
      {{"--seed", "4294967295", "--dry-run", path}, 0, "seed 4294967295"},
      {{"--seed", "4294967296", path}, 2, "--seed"},
      {{"--seed", "-1", path}, 2, "--seed"},
      {{"--seed", "x", path}, 2, "--seed"},
      {{"--only", "monsters,bogus", path}, 2, "unknown category \"bogus\""},
      {{"--only", "", path}, 2, "--only: the value is empty"},
      {{"--frobnicate", path}, 2, "frobnicate"},
  };
  for (const Usage& c : cases) {
    const auto result = Run(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(result.status, c.status) << joined;
    EXPECT_NE((result.out + result.err).find(c.output), std::string::npos)
        << joined << "\n"
        << result.out << result.err;
  }
  EXPECT_EQ(ReadBytes(path), SampleBytes()) << "a usage error wrote the file";
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// Adds nothing to Cli; it only puts the tests of --output, --backup and --force under a suite name
// of their own, so they can be filtered together.
class CliCopies : public Cli {};

TEST_F(CliCopies, OutputRewritesACopyAndNeverTheInput) {
  const std::string in = Sample("in.wad");
  ::chmod(in.c_str(), 0444);  // only read
  const std::string out = dir_.File("out.wad");
  const auto result = Run({"--seed", "4", "--output", out, in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(in), SampleBytes());
  EXPECT_EQ(ReadBytes(out), Expected({SampleBytes()}, 4)[0]);

  // An existing OUT is refused, then replaced with --force.
  WriteBytes(out, Bytes(3));
  // Without --force an existing file must survive, so the three bytes put there are checked again
  // after the refusal. The message has to name --force, the option that lets the same command
  // through in the next run.
  const auto refused = Run({"--seed", "4", "--output", out, in});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(out), Bytes(3));
  ASSERT_EQ(Run({"--seed", "4", "--force", "--output", out, in}).status, 0);
  EXPECT_EQ(ReadBytes(out), Expected({SampleBytes()}, 4)[0]);

  // The input itself is never the output, even with --force.
  const auto itself = Run({"--force", "--output", in, in});
  // The status is 1, that of a file that failed, and not the 2 of a usage error.
  EXPECT_EQ(itself.status, 1);
  EXPECT_EQ(ReadBytes(in), SampleBytes());
}

TEST_F(CliCopies, BackupCopiesTheOriginalBeforeTheRewrite) {
  const std::string path = Sample("map.wad");
  const auto result = Run({"--seed", "6", "--backup", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(path + ".bak"), SampleBytes());
  EXPECT_EQ(ReadBytes(path), Expected({SampleBytes()}, 6)[0]);

  // A second backup would lose the first original: refused, file untouched.
  const Bytes once = ReadBytes(path);
  // By now map.wad is already shuffled, so a new backup would save the shuffled bytes over the
  // only copy of the original. The refusal has to come before the rewrite, which is why both files
  // are compared again.
  EXPECT_EQ(Run({"--seed", "6", "--backup", path}).status, 1);
  EXPECT_EQ(ReadBytes(path), once);
  EXPECT_EQ(ReadBytes(path + ".bak"), SampleBytes());
  ASSERT_EQ(Run({"--seed", "6", "--backup", "--force", path}).status, 0);
  // With --force the backup holds the file as it was just before this run, which is the result of
  // the first run. The original is gone from the folder at this point.
  EXPECT_EQ(ReadBytes(path + ".bak"), once);
}

TEST_F(CliCopies, AFailedCopyLeavesTheFileUntouched) {
  const std::string path = Sample("map.wad");
  std::filesystem::create_directory(path + ".bak");  // no file can be renamed over it
  const auto backup = Run({"--backup", "--force", path});
  EXPECT_EQ(backup.status, 1);
  EXPECT_NE(backup.err.find("Cannot make the copy"), std::string::npos) << backup.err;
  EXPECT_EQ(ReadBytes(path), SampleBytes());

  // Here the folder of the output does not exist, so no new file can be made there. The input must
  // come through this failure as it did through the failed backup.
  const auto output = Run({"--output", dir_.File("missing/out.wad"), path});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(ReadBytes(path), SampleBytes());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    // The check relies on temporary copies having "morvane-" in their names. None of the files
    // this test makes itself contains that text, so whatever is collected was left by the program.
    if (name.find("morvane-") != std::string::npos) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{}) << "a temporary copy was left behind";
}

TEST_F(CliCopies, RefusesCopyOptionsThatCannotGoTogether) {
  const std::string a = Sample("a.wad"), b = Sample("b.wad");
  const std::vector<std::vector<std::string>> cases = {
      {"--output", dir_.File("o.wad"), a, b},
      {"--output", dir_.File("o.wad"), "--dry-run", a},
      {"--backup", "--dry-run", a},
      {"--backup", "--output", dir_.File("o.wad"), a},
      {"--force", a},
  };
  // Status 2 marks a command line refused as a whole, unlike the 1 given for a file that failed.
  // The checks after the loop show that neither the input nor an output was written on the way.
  for (const auto& args : cases) EXPECT_EQ(Run(args).status, 2) << args[0] << " " << args[1];
  EXPECT_EQ(ReadBytes(a), SampleBytes());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("o.wad")));
}

TEST_F(CliCopies, TheDefaultRulesReportWhatTheyKeptOrNarrowedAndSafeChangesNothing) {
  testing::WadBuilder builder;
  // Lumps are counted from 0, with the marker before its things: MAP07 is 0 and its THINGS 1, E1M1
  // is 2 and its THINGS 3, MAP01 is 4 and its THINGS 5. The offsets read further down use these
  // numbers, so adding a lump in front shifts them.
  builder.Add("MAP07").AddDoomThings("THINGS", testing::DoomThingsOfTypes({67, 68, 9}));
  builder.Add("E1M1").AddDoomThings("THINGS", testing::DoomThingsOfTypes({9, 3005}));
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes({9, 3004}));
  // The default pass has to come first: the second pass compares its result with the default.wad
  // that the first one wrote.
  for (const bool safe : {false, true}) {
    const std::string path = Sample(safe ? "safe.wad" : "default.wad", builder.Build());
    std::vector<std::string> args = {"--seed", "2", path};
    if (safe) args.insert(args.begin(), "--safe");
    const auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::regex_search(result.out,
                                  std::regex(R"(MAP07 .*\(rules: 2 bosses kept for the exit\)\n)")))
        << result.out;
    EXPECT_TRUE(std::regex_search(
        result.out,
        std::regex(
            R"(E1M1 .*\(rules: 1 drawn from Doom 1 types only; 1 kept, no other Doom 1 type\)\n)")))
        << result.out;
    // The newline right after the count means that no "(rules: ...)" part may follow for MAP01,
    // whose two things fall under none of the rules the other two maps show.
    EXPECT_TRUE(
        std::regex_search(result.out, std::regex(R"(MAP01 +Doom +things +2 +changed +\d\n)")))
        << result.out;
    const Bytes after = ReadBytes(path);
    // A thing in the Doom format takes 10 bytes with its type at byte 6, so the first type is at 6
    // and the second at 6 + 10 = 16. These three reads pin what the report says was kept: 67 and
    // 68 in MAP07, and 3005, the second thing of E1M1.
    EXPECT_EQ(testing::Get16(after, builder.lump_offset(1) + 6), 67);
    EXPECT_EQ(testing::Get16(after, builder.lump_offset(1) + 16), 68);
    EXPECT_EQ(testing::Get16(after, builder.lump_offset(3) + 16), 3005);
    if (safe) {
      // For this input --safe gives byte for byte what the default rules give.
      EXPECT_EQ(after, ReadBytes(dir_.File("default.wad")));
    }
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

class CliMessages : public Cli {};

// Splits text at its newlines. A newline at the very end adds no empty last line, but an empty
// line in the middle is kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // With no newline left, find returns npos; the smaller value is then the end of the text, so a
    // last line without a newline is kept and the next start ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST_F(CliMessages, UsageErrorsSayWhatIsWrongWithOneHintAndWriteNothing) {
  const std::string path = Sample("a.wad");
  const std::string other = Sample("b.wad");
  std::filesystem::create_hard_link(path, dir_.File("hard.wad"));
  std::filesystem::create_directory(dir_.File("folder"));
  // Differs from the default sample that a.wad and b.wad hold, so the check at the end would
  // notice if the backup had been replaced by a copy of either.
  const Bytes backup = SampleBytes(9);
  const std::string bak = Sample("b.wad.bak", backup);
  // Another spelling of a.wad. Where it is at fault the message has to repeat it as it was typed,
  // while the program must still see that it is the same file.
  const std::string relative = dir_.File("./a.wad");
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the first line, after "morvane-cli: "
  };
  // Each message is compared whole, so a change of wording in the program has to be made here too.
  // The long seed of zeros followed by 4294967296 shows that the value counts and not the number
  // of digits, and that the zeros are repeated in the message.
  const std::vector<Case> cases = {
      {{"--output", "", path}, "--output: the value is empty"},
      {{"--output=", path, other}, "--output: the value is empty"},
      {{"--output", "  ", path}, "--output: the value is blank"},
      {{"--seed", "", path}, "--seed: the value is empty"},
      {{"--seed=", path}, "--seed: the value is empty"},
      {{"--only", " \t", path}, "--only: the value is blank"},
      {{"--seed", "abc", path}, "--seed: \"abc\" is not a decimal number"},
      {{"--seed", "0x10", path}, "--seed: \"0x10\" is not a decimal number"},
      {{"--seed", "-1", path}, "--seed: \"-1\" is not a decimal number"},
      {{"--seed", "+5", path}, "--seed: \"+5\" is not a decimal number"},
      {{"--seed", " 5", path}, "--seed: \" 5\" is not a decimal number"},
      {{"--seed", "4294967296", path}, "--seed: 4294967296 is out of range (0 to 4294967295)"},
      {{"--seed", "000000000000000000004294967296", path},
       "--seed: 000000000000000000004294967296 is out of range (0 to 4294967295)"},
      {{"-x.wad"}, "unknown option -x.wad (put -- before a file name that starts with -)"},
      {{path, "-x.wad"}, "unknown option -x.wad (put -- before a file name that starts with -)"},
      {{"--frobnicate", path},
       "unknown option --frobnicate (put -- before a file name that starts with -)"},
      {{}, "FILE is required"},
      {{"--output", dir_.File("folder"), path},
       "--output: \"" + dir_.File("folder") + "\" is a folder; name the file to write"},
      {{other, path, relative}, "\"" + path + "\" and \"" + relative + "\" name the same file"},
      {{"--backup", "--force", path, dir_.File("hard.wad")},
       "\"" + path + "\" and \"" + dir_.File("hard.wad") + "\" name the same file"},
      {{"--backup", other, bak},
       "\"" + bak + "\" is to be rewritten, and it is also the backup of \"" + other + "\""},
      // A backup that does not exist yet: the first run would make it, the next shuffle it.
      {{"--backup", path, dir_.File("a.wad.bak")},
       "\"" + dir_.File("a.wad.bak") + "\" is to be rewritten, and it is also the backup of \"" +
           path + "\""},
      {{"--backup", dir_.File("folder/../a.wad.bak"), relative},
       "\"" + dir_.File("folder/../a.wad.bak") +
           "\" is to be rewritten, and it is also the backup of \"" + relative + "\""},
      // Every option that takes a value, without it, twice, or with a wrong one.
      {{"--seed"}, "--seed: the value is missing"},
      {{path, "--only"}, "--only: the value is missing"},
      {{"--game"}, "--game: the value is missing"},
      {{path, "--output"}, "--output: the value is missing"},
      {{"--output", "--dry-run", path}, "--output: the value is missing before --dry-run"},
      {{"--seed", "--", path}, "--seed: the value is missing before --"},
      {{"--seed", "1", "--seed", "2", path}, "--seed is given twice"},
      {{"--only=ammo", "--only", "ammo", path}, "--only is given twice"},
      {{"--game", "doom", "--game", "doom", path}, "--game is given twice"},
      {{"--output", dir_.File("o.wad"), "--output=" + dir_.File("p.wad"), path},
       "--output is given twice"},
      {{"--game", "heretic", path}, "--game: \"heretic\" is not a game it takes; only doom"},
      {{"--game", path}, "--game: \"" + path + "\" is not a game it takes; only doom"},
      {{"--seed", path}, "--seed: \"" + path + "\" is not a decimal number"},
      // Switches take no value: "--dry-run=false" must not write.
      {{"--dry-run=false", path}, "--dry-run takes no value"},
      {{"--backup=1", path}, "--backup takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"--version=x"}, "--version takes no value"},
      // What cannot go together, named in the order given.
      {{"--exact", "--safe", path}, "--exact and --safe cannot go together"},
      {{"--game", "doom", "--exact", path}, "--game and --exact cannot go together"},
      {{"--dry-run", "--output", dir_.File("o.wad"), path},
       "--dry-run and --output cannot go together"},
      {{"--backup", "--dry-run", path}, "--backup and --dry-run cannot go together"},
      {{"--output", dir_.File("o.wad"), "--backup", path},
       "--output and --backup cannot go together"},
      {{"--dry-run", "--"}, "FILE is required"},
      {{"--dry-run", ""}, "a FILE name is empty"},
      // A patch given beside the files must open, even where --exact reads none.
      {{path, "--dehacked"}, "--dehacked: the value is missing"},
      {{"--dehacked=", path}, "--dehacked: the value is empty"},
      {{"--dehacked", dir_.File("none.deh"), path},
       "--dehacked: Cannot open file \"" + dir_.File("none.deh") + "\". No such file or directory"},
      {{"--exact", "--dehacked", dir_.File("none.deh"), path},
       "--dehacked: Cannot open file \"" + dir_.File("none.deh") + "\". No such file or directory"},
      {{"--dehacked", bak, "--dehacked", dir_.File("folder"), path},
       "--dehacked: Cannot open file \"" + FullPathOf("folder") + "\". It is a folder, not a file"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "] ";
    const auto result = Run(c.args);
    EXPECT_EQ(result.status, 2) << joined << "\n" << result.err;
    // Nothing may reach standard output, not even the seed line, so the arguments must be judged
    // before a run starts. The error stream must hold exactly two lines, the message and the hint.
    EXPECT_EQ(result.out, "") << joined;
    EXPECT_EQ(Lines(result.err),
              (std::vector<std::string>{"morvane-cli: " + c.message,
                                        "morvane-cli: see 'morvane-cli --help' for the options"}))
        << joined;
  }
  EXPECT_EQ(ReadBytes(path), SampleBytes());
  EXPECT_EQ(ReadBytes(other), SampleBytes());
  EXPECT_EQ(ReadBytes(bak), backup);
  // The first two names are the runner's own captures. An o.wad, a p.wad or an a.wad.bak here
  // would mean that one of the refused commands had made its file.
  EXPECT_EQ(testing::FolderListing(dir_.path()),
            (std::vector<std::string>{".stderr", ".stdout", "a.wad", "b.wad", "b.wad.bak", "folder",
                                      "hard.wad"}));
}

// --help reads as the program's own: every option at the start of its line
// with what it does beside it, in lines an 80-column terminal shows whole,
// and none of an option parser's own words.
TEST_F(CliMessages, TheHelpNamesEveryOptionWithWhatItDoes) {
  const auto help = Run({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: morvane-cli [")) << help.out;
  for (const char* option : {"--seed N", "--only LIST", "-n, --dry-run", "--exact", "--game doom",
                             "--safe", "-o, --output OUT", "--backup", "--force",
                             "--dehacked PATCH", "-q, --quiet", "-h, --help", "--version"}) {
    // The description must start with a capital letter after at least one space, either on the
    // option's own line or, where the option is too long for its column, on the next one.
    EXPECT_TRUE(
        std::regex_search(help.out, std::regex(std::string("\n  ") + option + "(\n)? +[A-Z]")))
        << option << "\n"
        << help.out;
  }
  // Neither takes a map for Doom's that its UDMF namespace names another game's.
  for (const std::string option : {"--exact", "--game doom"}) {
    const std::size_t start = help.out.find("\n  " + option + " ");
    ASSERT_NE(start, std::string::npos) << option;
    // Takes the text from this option to the next line that starts with a long option; the search
    // begins one past the start, or it would find this option again. Runs of white space become
    // one space, so the sentence is found wherever the help breaks its lines.
    const std::string paragraph =
        std::regex_replace(help.out.substr(start, help.out.find("\n  --", start + 1) - start),
                           std::regex("\\s+"), " ");
    EXPECT_NE(paragraph.find("namespace is heretic, hexen or strife still stays alone"),
              std::string::npos)
        << paragraph;
  }
  for (const std::string& line : Lines(help.out)) {
    EXPECT_LE(line.size(), 79u) << line;
    for (const char* word : {"REQUIRED", "Excludes", "TEXT", "Positionals", "[OPTIONS]"}) {
      EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
  }
  // Asked for among other arguments: the same answer, and nothing written.
  const std::string path = Sample("a.wad");
  // The -h comes last, after a seed and a real file, and must still win over the run they ask for.
  const auto among_others = Run({"--seed", "1", path, "-h"});
  EXPECT_EQ(among_others.status, 0);
  EXPECT_EQ(among_others.out, help.out);
  EXPECT_EQ(ReadBytes(path), SampleBytes());
}

// The options as --help heads them ("--seed N", "-h, --help"), in order.
std::vector<std::string> HelpOptions(const std::string& help) {
  // Works on the lines between "Options:" and the next empty one. An option line starts with two
  // spaces and a dash; the continuation lines of a description do not have the dash there and are
  // passed over.
  std::vector<std::string> terms;
  bool in_options = false;
  for (const std::string& line : Lines(help)) {
    if (line == "Options:") {
      in_options = true;
    } else if (line.empty()) {
      in_options = false;
    } else if (in_options && line.starts_with("  -")) {
      // The term runs from column 2 to the next pair of spaces: "  -n, --dry-run  Report" gives
      // "-n, --dry-run". The search starts at 2 so as not to find the indent. If the description
      // is on the next line there is no such pair, and the rest of the line is the term.
      terms.push_back(line.substr(2, line.find("  ", 2) - 2));
    }
  }
  return terms;
}

// The options as the manual page heads them in its OPTIONS section, with
// the roff font changes taken out and its minus signs as typed.
std::vector<std::string> PageOptions(const std::string& page) {
  std::vector<std::string> terms;
  const std::size_t start = page.find("\n.SH OPTIONS\n");
  // A page without the section gives an empty list, which cannot equal the options of --help, as
  // the caller wants at least 12 of those.
  if (start == std::string::npos) return terms;
  // Starting one past the section's own newline keeps the search from finding the same heading. If
  // no section follows, the text is taken up to the end of the page.
  const std::size_t end = page.find("\n.SH ", start + 1);
  const std::vector<std::string> lines = Lines(page.substr(start, end - start));
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    // Removes the font changes first, then turns each escaped minus into a plain one:
    // \fB\-\-seed\fR \fIN\fR becomes --seed N, the form that --help prints.
    std::string term = std::regex_replace(lines[i + 1], std::regex(R"(\\f[BIRP])"), "");
    terms.push_back(std::regex_replace(term, std::regex(R"(\\-)"), "-"));
  }
  return terms;
}

// The page's options are --help's, and the parser takes every one of them:
// an option added to one and not the others fails here.
TEST_F(CliMessages, TheManualPageAndTheHelpNameTheSameOptions) {
  const auto help = Run({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  const std::vector<std::string> from_help = HelpOptions(help.out);
  // Without this floor, two lists that both came out empty, say after a changed heading, would be
  // equal and the comparison below would pass.
  ASSERT_GE(from_help.size(), 12u) << help.out;
  EXPECT_EQ(PageOptions(testing::ReadText(MORVANE_CLI_PAGE)), from_help) << MORVANE_CLI_PAGE;
  for (const std::string& term : from_help) {
    // Splits a term into its names. "-o, --output OUT" gives "-o" and "--output OUT", and the
    // value word is cut off below; "--seed N" gives "--seed" and an empty second name, which is
    // skipped.
    for (const std::string& name :
         {term.substr(0, term.find_first_of(" ,")), term.find(", ") == std::string::npos
                                                        ? std::string()
                                                        : term.substr(term.find(", ") + 2)}) {
      if (name.empty()) continue;
      const std::string option = name.substr(0, name.find(' '));
      // Only the words "unknown option" are looked for, not the status: an option that takes a
      // value gets none here and may well be refused for that, but the parser has still shown that
      // it knows the name.
      const auto result = Run({option, "--version"});
      EXPECT_EQ(result.err.find("unknown option"), std::string::npos) << option << "\n"
                                                                      << result.err;
    }
  }
}

TEST_F(CliMessages, TheSeedIsDecimalWhateverItsLeadingZeros) {
  // Read as octal, 010 would be 8 and 08 would not be a number at all; both must be read as
  // decimal. The last one has more digits than the largest seed but the same value, and is taken.
  for (const auto& [given, seed] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"010", 10}, {"08", 8}, {"0", 0}, {"0004294967295", 4294967295u}}) {
    const std::string path = Sample("s" + given + ".wad");
    const auto result = Run({"--seed", given, path});
    ASSERT_EQ(result.status, 0) << given << "\n" << result.err;
    EXPECT_TRUE(result.out.starts_with("seed " + std::to_string(seed) + "\n")) << result.out;
    EXPECT_EQ(ReadBytes(path), Expected({SampleBytes()}, seed)[0]) << given;
  }
}

TEST_F(CliMessages, NamesWithControlCharactersStayOnOneLine) {
  // The name on disk holds a real newline and a real tab. In the report they must show as a
  // backslash and a letter, or the heading would break in two and a reader of its lines would see
  // a wrong name.
  const std::string odd = Sample("new\nline\t.wad");
  const auto result = Run({"--seed", "1", odd, dir_.File("gone\x1b.wad")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("\n" + FullPathOf("new\\nline\\t.wad") + "\n  MAP01"),
            std::string::npos)
      << result.out;
  // The escape byte of the missing file must be printed as the four characters \x1b, so it cannot
  // act on a terminal. Comparing the whole error stream also shows that the good file caused no
  // message.
  EXPECT_EQ(Lines(result.err), std::vector<std::string>{"morvane-cli: Cannot open file \"" +
                                                        FullPathOf("gone\\x1b.wad") +
                                                        "\". No such file or directory"});
  EXPECT_EQ(ReadBytes(odd), Expected({SampleBytes()}, 1)[0]);
}

TEST_F(CliMessages, AStandardOutputThatCannotBeWrittenIsAnErrorBeforeAnythingIsWritten) {
  const std::string path = Sample("a.wad");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // /dev/full accepts being opened, but a write to it fails with "No space left on device". The
  // program is spawned directly here because its standard output has to be this device and not a
  // file that can be read back.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, dir_.File(".stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* argv[] = {MORVANE_CLI, "--seed", "3", path.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, MORVANE_CLI, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testing::ReadText(dir_.File(".stderr")),
            "morvane-cli: Cannot write to standard output. No space left on device\n");
  // The report starts with the seed, which is needed to repeat the run. If that line cannot be
  // written the file must not be touched either.
  EXPECT_EQ(ReadBytes(path), SampleBytes()) << "written with its seed lost";
}

class CliDestinations : public Cli {};

// Every way a backup or an output can name the file being read or rewritten.
TEST_F(CliDestinations, ADestinationThatIsTheFileItselfIsRefusedInEveryForm) {
  const std::string path = Sample("x.wad");
  const std::string full = FullPathOf("x.wad");
  std::filesystem::create_hard_link(path, dir_.File("hard.wad"));
  std::filesystem::create_symlink(path, dir_.File("soft.wad"));
  std::filesystem::create_directory(dir_.File("sub"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  std::vector<Case> cases;
  // The same file by its plain path, through a folder and back, by a hard link, by a symbolic link
  // and by a relative name. Comparing the names as text would catch only the first of these.
  for (const std::string& out : {path, dir_.File("sub/../x.wad"), dir_.File("hard.wad"),
                                 dir_.File("soft.wad"), std::string("./x.wad")}) {
    cases.push_back({{"--force", "--output", out, path}, "It is the input file itself"});
  }
  cases.push_back(
      {{"--force", "--output", path, dir_.File("hard.wad")}, "It is the input file itself"});
  // The backup is named as it was looked for, not as the link resolves.
  auto backup_case = [&](const std::function<void()>& make_bak, const std::string& why) {
    // Clears what the case before left. Removing a link takes away only that name, so x.wad itself
    // stays for the next case.
    std::filesystem::remove(path + ".bak");
    make_bak();
    const auto result = Run({"--backup", "--force", path});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(result.err, "morvane-cli: Cannot make the copy \"" + full + ".bak\". " + why + "\n");
    EXPECT_EQ(ReadBytes(path), SampleBytes());
    // The link must still stand after the refusal. Had --force replaced it with a copy, the two
    // names would no longer lead to the same file.
    EXPECT_TRUE(std::filesystem::equivalent(path + ".bak", path));
  };
  // The link's target is relative and is looked up from the folder the link is in, so it leads to
  // x.wad wherever the test is run from.
  backup_case([&] { std::filesystem::create_symlink("x.wad", path + ".bak"); },
              "It is a link to \"" + full + "\" itself");
  backup_case([&] { std::filesystem::create_hard_link(path, path + ".bak"); },
              "It is another name for \"" + full + "\" (a hard link)");
  // Run from the folder so "./x.wad" is the file itself.
  const auto previous = std::filesystem::current_path();
  // The child inherits this folder, but the change holds for the whole test process, so the old
  // one is put back after the loop. The checks inside the loop are EXPECTs, which do not return
  // early and so cannot skip that step.
  std::filesystem::current_path(dir_.path());
  for (const Case& c : cases) {
    const auto result = Run(c.args);
    EXPECT_EQ(result.status, 1) << c.args[2];
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.args[2] << "\n" << result.err;
    EXPECT_EQ(ReadBytes(path), SampleBytes()) << c.args[2];
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
}

TEST_F(CliDestinations, OutputNamesTheInputWhenItIsDamagedAndNeverAppearsHalfMade) {
  const std::string damaged = Sample("damaged.wad", DamagedBytes());
  const std::string out = dir_.File("out.wad");
  WriteBytes(out, Bytes(3));
  const auto result = Run({"--force", "--output", out, damaged});
  EXPECT_EQ(result.status, 1);
  // The message names the input, although the output was the file being written. With --force
  // given, the old output still has to stay until its replacement is complete.
  EXPECT_EQ(result.err, "morvane-cli: The WAD file \"" + FullPathOf("damaged.wad") +
                            "\" is damaged: it is 7 bytes long, shorter than the 12-byte WAD "
                            "header\n");
  EXPECT_EQ(result.out.find("out.wad"), std::string::npos) << result.out;
  EXPECT_EQ(ReadBytes(out), Bytes(3)) << "the old output was replaced";
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});

  const std::string in = Sample("in.wad");
  const auto done = Run({"--seed", "4", "--force", "--output", out, in});
  ASSERT_EQ(done.status, 0) << done.err;
  // With --output the heading shows both files, from the input to the output, and the map lines
  // follow directly.
  EXPECT_TRUE(done.out.starts_with("seed 4\n" + FullPathOf("in.wad") + " -> " +
                                   FullPathOf("out.wad") + "\n  MAP01 "))
      << done.out;
  EXPECT_EQ(ReadBytes(out), Expected({SampleBytes()}, 4)[0]);
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// morvane-cli with its standard output into a pipe that takes only `room`
// more bytes until the test reads, so the program blocks at a known line.
class BlockedRun {
 public:
  // Sets up the pipe and starts the program, which may already be running when this returns.
  // Throws if the pipe cannot be made, sized or filled. The error stream goes to a file, so that
  // it is not held up by the pipe and can be read at the end.
  BlockedRun(const std::vector<std::string>& args, std::size_t room, const std::string& err) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    read_end_ = fds[0];
    const int size = ::fcntl(fds[1], F_SETPIPE_SZ, 4096);  // one page: the least a pipe holds
    if (size <= 0 || static_cast<std::size_t>(size) < room) throw std::runtime_error("pipe size");
    // The call above returns the size really set, which can be more than was asked for, so the
    // filler is worked out from it. With 4096 bytes and a room of 1500, 2596 dots go in and the
    // program's output blocks once it needs more than the 1500 left. A room of 0 blocks its first
    // write.
    filler_ = static_cast<std::size_t>(size) - room;
    const std::string filler(filler_, '.');
    if (filler_ > 0 && ::write(fds[1], filler.data(), filler_) != static_cast<ssize_t>(filler_)) {
      throw std::runtime_error("filling the pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both ends are close-on-exec, so the child keeps only this copy of the write end, as its
    // standard output. With the parent's own write end closed after the spawn, the pipe ends when
    // the program does, which is how Finish knows it has read everything.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, MORVANE_CLI, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    err_ = err;
  }
  ~BlockedRun() {
    // Reached with a live child when a test returns before Finish. The child may be stuck on the
    // full pipe and would then never end by itself, so it is killed before it is waited for. After
    // Finish pid_ is -1 and only the read end is left to close.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(read_end_);
  }

  // True once the program waits in a write to its standard output.
  bool WaitUntilBlocked() {
    // For a blocked process Linux gives the number of the system call and then its arguments in
    // hexadecimal, so this prefix means a write to descriptor 1. On x86-64, where write is 1, it
    // reads "1 0x1 ". The space at the end keeps 0x1 from matching 0x10.
    const std::string blocked = std::to_string(SYS_write) + " 0x1 ";
    // Looks up to 2000 times with 10 ms between, about 20 seconds in all. A program that ends
    // without blocking makes this return false after that time, and a failed spawn at once.
    for (int i = 0; i < 2000 && pid_ > 0; ++i) {
      if (testing::ReadText("/proc/" + std::to_string(pid_) + "/syscall").starts_with(blocked)) {
        return true;
      }
      ::usleep(10000);
    }
    return false;
  }
  void Signal(int signal) { ::kill(pid_, signal); }

  // Reads the rest of the output and waits for the program to end.
  testing::ProgramResult Finish() {
    // The pipe is read to its end before the wait. In the other order the program would stay
    // blocked in its write and the wait would not return.
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(read_end_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    testing::ProgramResult result;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A program killed by the signal, rather than ending by its own exit, leaves the status at the
    // value a new result has.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    // Takes the dots off the front, as they were never the program's output. The smaller of the
    // two lengths keeps substr from throwing if less than the filler was read.
    result.out = out.substr(std::min(filler_, out.size()));
    result.err = testing::ReadText(err_);
    return result;
  }

 private:
  pid_t pid_ = -1;
  int read_end_ = -1;
  std::size_t filler_ = 0;
  std::string err_;
};

// A generated file of many maps, and what a whole run with seed 7 makes of it.
class CliSignals : public Cli {
 protected:
  // The number also stands as text in the pattern of MapsDone and in the report lines further
  // down; they have to change together.
  static constexpr int kMaps = 200;
  void SetUp() override {
    path_ = dir_.File("big.wad");
    places_ = bench::WriteGeneratedWad(path_, kMaps, 7000);
    original_ = ReadBytes(path_);
    // Seed 7 here has to be the one the runs are given, or no part of a stopped run would match.
    rewritten_ = Expected({original_}, 7)[0];
  }
  // The original with its first `maps` maps as the whole run leaves them.
  Bytes RewrittenUpTo(std::int64_t maps) const {
    // Holds because the file is rewritten in place and in map order: a map's result depends on the
    // draws before it, not on whether the walk goes on. For 25 maps the places 0 to 24 are taken
    // from the whole run and the rest stays original.
    Bytes bytes = original_;
    for (std::int64_t m = 0; m < maps; ++m) {
      const auto& place = places_[static_cast<std::size_t>(m)];
      std::copy_n(rewritten_.begin() + place.offset, place.size, bytes.begin() + place.offset);
    }
    return bytes;
  }
  // Sends `signal` once the program blocks writing its report at about the
  // 25th map, then lets it go on.
  testing::ProgramResult InterruptMidWalk(std::vector<std::string> args, int signal) {
    // The seed goes in front and the file at the end, so a test passes only the options that it
    // adds.
    args.insert(args.begin(), {"--seed", "7"});
    args.push_back(path_);
    BlockedRun run(args, 1500, dir_.File(".stderr"));
    EXPECT_TRUE(run.WaitUntilBlocked());
    // The signal is sent while the program is held in its write, and only then does Finish start
    // to drain the pipe. So the signal is already pending or handled before the walk can go on.
    run.Signal(signal);
    return run.Finish();
  }
  // The maps the report says were rewritten, checked against its map lines.
  // `how`: "rewritten" where the maps stay, or "walked, none written" where
  // the new file they went to was dropped.
  std::int64_t MapsDone(const testing::ProgramResult& result, const std::string& rest = "",
                        const std::string& how = "rewritten") {
    std::smatch match;
    const std::regex last("\n  interrupted: (\\d+) of 200 maps " + how + rest + "\n$");
    if (!std::regex_search(result.out, match, last)) {
      ADD_FAILURE() << "no interrupted line at the end:\n" << result.out.substr(0, 400);
      // The failure is already recorded; with -1 RewrittenUpTo copies no map, so a caller can go
      // on without reading past the places.
      return -1;
    }
    const std::int64_t done = std::stoll(match[1].str());
    std::int64_t map_lines = 0;
    // Each comparison adds 0 or 1. The report must have one line for each map it counts as done,
    // and the checks below want more than 0 and fewer than 200, or the walk was not stopped in its
    // middle.
    for (const std::string& line : Lines(result.out)) map_lines += line.starts_with("  MAP");
    EXPECT_EQ(map_lines, done);
    EXPECT_GT(done, 0);
    EXPECT_LT(done, kMaps) << "the run ended before the signal";
    return done;
  }

  std::string path_;
  std::vector<bench::LumpPlace> places_;
  Bytes original_, rewritten_;
};

TEST_F(CliSignals, AnInterruptEndsTheWalkBetweenMapsAndSaysHowFarItGot) {
  // An exit status of 128 plus the signal number is the shell's convention: SIGINT is 2 and gives
  // 130, SIGTERM is 15 and gives 143.
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    // The pass before left the file partly rewritten, so each signal starts again from the
    // original.
    WriteBytes(path_, original_);
    const auto result = InterruptMidWalk({}, signal);
    EXPECT_EQ(result.status, status) << result.err;
    EXPECT_EQ(result.err, "");
    const std::int64_t done = MapsDone(result);
    EXPECT_TRUE(ReadBytes(path_) == RewrittenUpTo(done)) << "signal " << signal;
    EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
  }
}

TEST_F(CliSignals, AnInterruptedRewriteKeepsItsWholeBackup) {
  const auto result = InterruptMidWalk({"--backup"}, SIGINT);
  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_NE(result.out.find("backed up " + FullPathOf("big.wad") + " to " +
                            FullPathOf("big.wad.bak") + "\n"),
            std::string::npos);
  // The file is cut short between two maps, but the backup must be complete, since it is made
  // before the first map is rewritten.
  EXPECT_TRUE(ReadBytes(path_) == RewrittenUpTo(MapsDone(result)));
  EXPECT_TRUE(ReadBytes(path_ + ".bak") == original_);
  EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
}

TEST_F(CliSignals, AnInterruptedOutputNeverTakesItsName) {
  const std::string out = dir_.File("out.wad");
  for (bool existing : {false, true}) {
    if (existing) WriteBytes(out, Bytes(3));
    const auto result =
        InterruptMidWalk(existing ? std::vector<std::string>{"--force", "--output", out}
                                  : std::vector<std::string>{"--output", out},
                         SIGTERM);
    EXPECT_EQ(result.status, 143) << result.err;
    // Called for its checks alone; the number of maps is not needed, as none of them may reach a
    // file that stays. The report has to say so in place of "rewritten".
    MapsDone(result, "; \"" + FullPathOf("out.wad") + "\" was not written", "walked, none written");
    // Without an old output there must be none afterwards, and with one it must keep its three
    // bytes even though --force was given.
    EXPECT_EQ(std::filesystem::exists(out), existing);
    if (existing) {
      EXPECT_EQ(ReadBytes(out), Bytes(3));
    }
    EXPECT_TRUE(ReadBytes(path_) == original_);
    EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
  }
}

// With no room in the pipe the program blocks on its seed line: nothing may
// have been written by then, and the stop comes before the first block.
TEST_F(CliSignals, TheSeedLineIsOutBeforeAnythingIsWrittenAndAStopThenWritesNothing) {
  const std::string full = FullPathOf("big.wad");
  const std::string out = FullPathOf("out.wad");
  struct Case {
    std::vector<std::string> args;
    std::string heading, how_far;
  };
  // The words differ with what was asked for: a plain run counts its maps, while the other two
  // also name the file that was never made.
  const std::vector<Case> cases = {
      {{}, full, "0 of 200 maps rewritten"},
      {{"--backup"}, full, "no map rewritten; the backup \"" + full + ".bak\" was not made"},
      {{"--output", out}, full + " -> " + out, "no map rewritten; \"" + out + "\" was not written"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--seed", "7"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(path_);
    BlockedRun run(args, 0, dir_.File(".stderr"));
    ASSERT_TRUE(run.WaitUntilBlocked());
    // The program is still held at its first write, so this looks at the folder at the very moment
    // the seed is not yet out.
    EXPECT_TRUE(ReadBytes(path_) == original_) << "written before the seed line was out";
    EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
    run.Signal(SIGINT);
    const auto result = run.Finish();
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(result.out, "seed 7\n" + c.heading + "\n  interrupted: " + c.how_far + "\n");
    EXPECT_TRUE(ReadBytes(path_) == original_);
    // There is no .stdout here, as the output went through the pipe. The absence of big.wad.bak
    // and out.wad shows that a stop at this point comes before any copy is made.
    EXPECT_EQ(testing::FolderListing(dir_.path()),
              (std::vector<std::string>{".stderr", "big.wad"}));
  }
}

}  // namespace
}  // namespace morvane
