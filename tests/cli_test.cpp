#include <fcntl.h>
#include <gtest/gtest.h>

#include <regex>

#include "expected_groups.h"
#include "run_program.h"
#include "wad/memory_file.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteBytes;

Bytes SampleBytes(std::uint16_t extra = 3001) {
  testing::WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS",
                                     testing::DoomThingsOfTypes({9, 3001, 2011, 2012, 17, 2013}));
  builder.Add("E1M1").AddDoomThings("THINGS", testing::DoomThingsOfTypes({extra, 2048, 64}));
  return builder.Build();
}

// What the core makes of `files` in order, with one random source.
std::vector<Bytes> Expected(std::vector<Bytes> files, std::uint32_t seed,
                            CategorySwitches switches = {}) {
  RandomSource random;
  random.RandomState = seed;
  for (Bytes& bytes : files) {
    MemoryFile file(bytes);
    WalkOptions options;
    options.switches = switches;
    UpdateWadMaps(file, options, random);
    bytes = file.bytes();
  }
  return files;
}

class Cli : public ::testing::Test {
 protected:
  testing::ProgramResult Run(std::vector<std::string> args) {
    return RunProgram(MORVANE_CLI, args, dir_);
  }
  std::string Sample(const std::string& name, Bytes bytes = SampleBytes()) {
    const std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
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
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex(R"(\n  MAP01 +Doom +things +6 +changed +\d+\n)")))
      << result.out;
  EXPECT_TRUE(std::regex_search(
      result.out,
      std::regex(
          R"(\n  E1M1 +Doom +things +3 +changed +\d+  \(safe: 1 drawn from Doom 1 types only\)\n)")))
      << result.out;
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex(R"(\n  total: 2 maps, 9 things, \d+ changed\n$)")))
      << result.out;
}

TEST_F(Cli, PrintsTheClockSeedSoTheRunCanBeRepeated) {
  const std::string first = Sample("first.wad"), again = Sample("again.wad");
  const auto result = Run({first});
  ASSERT_EQ(result.status, 0) << result.err;
  std::smatch seed;
  ASSERT_TRUE(std::regex_search(result.out, seed, std::regex(R"(^seed (\d+)\n)"))) << result.out;
  ASSERT_EQ(Run({"--seed", seed[1].str(), again}).status, 0);
  EXPECT_EQ(ReadBytes(first), ReadBytes(again));
}

TEST_F(Cli, OneSeedServesAllFilesInOrder) {
  const Bytes a = SampleBytes(3001), b = SampleBytes(9);
  const std::string pa = Sample("a.wad", a), pb = Sample("b.wad", b);
  ASSERT_EQ(Run({"--seed", "5", pa, pb}).status, 0);
  const auto expected = Expected({a, b}, 5);
  EXPECT_EQ(ReadBytes(pa), expected[0]);
  EXPECT_EQ(ReadBytes(pb), expected[1]);
}

TEST_F(Cli, OnlyShufflesTheNamedCategories) {
  const std::string path = Sample("a.wad");
  ASSERT_EQ(Run({"--seed", "9", "--only", "armor,powerups", path}).status, 0);
  EXPECT_EQ(ReadBytes(path), Expected({SampleBytes()}, 9, {false, true, false, true})[0]);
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
  auto counts = [](const std::string& out) { return out.substr(out.find('\n', out.find(".wad"))); };
  EXPECT_EQ(counts(dry_result.out), counts(real_result.out));
  EXPECT_NE(dry_result.out.find("dry run"), std::string::npos);
}

TEST_F(Cli, ReportsAFailedFileAndStillDoesTheOthers) {
  const std::string good = Sample("good.wad");
  const std::string damaged = Sample("damaged.wad", Bytes(7));
  const auto result = Run({"--seed", "2", dir_.File("missing.wad"), damaged, good});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadBytes(good), Expected({SampleBytes()}, 2)[0]);
  EXPECT_NE(result.err.find("morvane-cli: Cannot open file \"" + FullPathOf("missing.wad") +
                            "\". No such file or directory\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(
      result.err.find("morvane-cli: The WAD file \"" + FullPathOf("damaged.wad") + "\" is damaged"),
      std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(damaged), Bytes(7));
}

struct Usage {
  std::vector<std::string> args;
  int status;
  const char* output;  // expected in stdout or stderr
};

TEST_F(Cli, AnswersUsageQuestionsAndErrors) {
  const std::string path = Sample("a.wad");
  const std::vector<Usage> cases = {
      {{"--help"}, 0, "--dry-run"},
      {{"--version"}, 0, "morvane-cli 1."},
      {{}, 2, "FILE"},
      {{"--seed", "4294967295", "--dry-run", path}, 0, "seed 4294967295"},
      {{"--seed", "4294967296", path}, 2, "--seed"},
      {{"--seed", "-1", path}, 2, "--seed"},
      {{"--seed", "x", path}, 2, "--seed"},
      {{"--only", "monsters,bogus", path}, 2, "unknown category \"bogus\""},
      {{"--only", "", path}, 2, "unknown category"},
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
  const auto refused = Run({"--seed", "4", "--output", out, in});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(out), Bytes(3));
  ASSERT_EQ(Run({"--seed", "4", "--force", "--output", out, in}).status, 0);
  EXPECT_EQ(ReadBytes(out), Expected({SampleBytes()}, 4)[0]);

  // The input itself is never the output, even with --force.
  const auto itself = Run({"--force", "--output", in, in});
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
  EXPECT_EQ(Run({"--seed", "6", "--backup", path}).status, 1);
  EXPECT_EQ(ReadBytes(path), once);
  EXPECT_EQ(ReadBytes(path + ".bak"), SampleBytes());
  ASSERT_EQ(Run({"--seed", "6", "--backup", "--force", path}).status, 0);
  EXPECT_EQ(ReadBytes(path + ".bak"), once);
}

TEST_F(CliCopies, AFailedCopyLeavesTheFileUntouched) {
  const std::string path = Sample("map.wad");
  std::filesystem::create_directory(path + ".bak");  // no file can be renamed over it
  const auto backup = Run({"--backup", "--force", path});
  EXPECT_EQ(backup.status, 1);
  EXPECT_NE(backup.err.find("Cannot make the copy"), std::string::npos) << backup.err;
  EXPECT_EQ(ReadBytes(path), SampleBytes());

  const auto output = Run({"--output", dir_.File("missing/out.wad"), path});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(ReadBytes(path), SampleBytes());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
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
  for (const auto& args : cases) EXPECT_EQ(Run(args).status, 2) << args[0] << " " << args[1];
  EXPECT_EQ(ReadBytes(a), SampleBytes());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("o.wad")));
}

TEST_F(CliCopies, SafeReportsWhatItKeptOrNarrowed) {
  testing::WadBuilder builder;
  builder.Add("MAP07").AddDoomThings("THINGS", testing::DoomThingsOfTypes({67, 68, 9}));
  builder.Add("E1M1").AddDoomThings("THINGS", testing::DoomThingsOfTypes({9, 3005}));
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes({9}));
  const std::string path = Sample("safe.wad", builder.Build());
  const auto result = Run({"--seed", "2", "--safe", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::regex_search(result.out,
                                std::regex(R"(MAP07 .*\(safe: 2 bosses kept for the exit\)\n)")))
      << result.out;
  EXPECT_TRUE(std::regex_search(
      result.out,
      std::regex(
          R"(E1M1 .*\(safe: 1 drawn from Doom 1 types only; 1 kept, no other Doom 1 type\)\n)")))
      << result.out;
  EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(MAP01 +Doom +things +1 +changed +\d\n)")))
      << result.out;
  const Bytes after = ReadBytes(path);
  EXPECT_EQ(testing::Get16(after, builder.lump_offset(1) + 6), 67);
  EXPECT_EQ(testing::Get16(after, builder.lump_offset(1) + 16), 68);
  EXPECT_EQ(testing::Get16(after, builder.lump_offset(3) + 16), 3005);
}

}  // namespace
}  // namespace morvane
