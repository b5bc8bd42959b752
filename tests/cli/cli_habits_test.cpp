// morvane-cli's habits, as GNU and Debian users expect them: the report's
// words (what a dry run would do, singular and plural, hints that say what
// to do, the line that names a patch that could not be read), the short
// options, --quiet, --version, and a standard output that closes part-way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "io/file_error.h"
#include "support/cli_folder.h"
#include "support/folder_listing.h"
#include "support/generated_wad.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::ReadBytes;
using testing::WadBuilder;

class CliHabits : public testing::CliFolder {};

// The error for a new file that would take the name of `path`, which exists.
std::string ExistsError(const std::string& path) {
  return FileError(FileError::Kind::kExists, path, "").what();
}

Bytes MapOf(const char* marker, const std::vector<std::uint16_t>& types, const char* patch = "",
            const std::string& patch_text = "") {
  WadBuilder builder;
  if (*patch) builder.Add(patch, BytesOf(patch_text));
  builder.Add(marker).AddDoomThings("THINGS", DoomThingsOfTypes(types));
  return builder.Build();
}

// The report's lines under a file's heading: the seed line and the heading,
// where there is one, taken off.
std::string UnderTheHeading(const std::string& out) {
  const std::string lines = out.substr(std::min(out.find('\n'), out.size() - 1) + 1);
  return lines.empty() ? lines : lines.substr(std::min(lines.find('\n'), lines.size() - 1) + 1);
}

// What the report says, and the hints on standard error, in one table:
// FILE is the file's full path, PATCH the --dehacked patch's, OUT a file
// that exists.
TEST_F(CliHabits, TheReportSaysWhatWasOrWouldBeDoneInRightNumbersAndHintsSayWhatToDo) {
  const std::string nul_patch = std::string("actor A {}\n\0", 12);
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::string> options;
    std::string lines;        // under the heading
    std::string errors = {};  // on standard error
    int status = 0;
  };
  const std::string kept = "no thing of a shuffled kind came out as another type\n";
  const std::string unreadable =
      "the patch DECORATE could not be read (a NUL byte at offset 11, so it is no text), so every "
      "listed type was kept\n";
  const std::string note =
      "  note: DECORATE: unreadable (a NUL byte at offset 11, so it is no text); every listed "
      "type counts as redefined, so nothing is shuffled\n";
  const std::vector<Case> cases = {
      {"one boss, one map, one thing",
       MapOf("MAP07", {67}),
       {},
       "  MAP07     Doom   things       1  changed       0  (rules: 1 boss kept for the exit)\n"
       "  total: 1 map, 1 thing, 0 changed\n"
       "  nothing changed: " +
           kept},
      {"a dry run says what it would do",
       MapOf("MAP07", {67}),
       {"--dry-run"},
       "  MAP07     Doom   things       1  would change       0  (rules: 1 boss kept for the "
       "exit)\n"
       "  total: 1 map, 1 thing, would change 0\n"
       "  nothing would change: " +
           kept},
      {"two bosses",
       MapOf("MAP07", {67, 68}),
       {"-n"},
       "  MAP07     Doom   things       2  would change       0  (rules: 2 bosses kept for the "
       "exit)\n"
       "  total: 1 map, 2 things, would change 0\n"
       "  nothing would change: " +
           kept},
      {"another game's map, and what would shuffle it",
       MapOf("E1M1", {1, 7, 9, 9, 84, 2035}),
       {},
       "  E1M1      Doom   things       6  changed       0  (left alone: Heretic's map; use "
       "--game doom to shuffle it)\n"
       "  total: 1 map, 6 things, 0 changed\n"
       "  nothing changed: every map is another game's; use --game doom to shuffle them as "
       "Doom's\n"},
      {"a patch that could not be read",
       MapOf("MAP01", {3001, 3004, 9, 2011}, "DECORATE", nul_patch),
       {},
       note +
           "  MAP01     Doom   things       4  changed       0  (rules: 4 kept for what a patch "
           "redefines)\n"
           "  total: 1 map, 4 things, 0 changed\n"
           "  nothing changed: " +
           unreadable},
      {"a patch that could not be read, in a dry run",
       MapOf("MAP01", {3001, 3004, 9, 2011}, "DECORATE", nul_patch),
       {"--dry-run"},
       note +
           "  MAP01     Doom   things       4  would change       0  (rules: 4 kept for what a "
           "patch redefines)\n"
           "  total: 1 map, 4 things, would change 0\n"
           "  nothing would change: " +
           unreadable},
      {"a --dehacked patch that could not be read",
       MapOf("MAP01", {3001, 3004, 9, 2011}),
       {"--dehacked", "PATCH"},
       "  note: PATCH: unreadable (a NUL byte at offset 11, so it is no text); every listed type "
       "counts as redefined, so nothing is shuffled\n"
       "  MAP01     Doom   things       4  changed       0  (rules: 4 kept for what a patch "
       "redefines)\n"
       "  total: 1 map, 4 things, 0 changed\n"
       "  nothing changed: the patch PATCH could not be read (a NUL byte at offset 11, so it is no "
       "text), so every listed type was kept\n"},
      {"an OUT that exists",
       MapOf("MAP07", {67}),
       {"-o", "OUT"},
       "",
       "morvane-cli: EXISTS\n"
       "morvane-cli: use --force to replace it\n",
       1},
      {"a read-only FILE",
       MapOf("MAP07", {67}),
       {"READ-ONLY"},
       "",
       "morvane-cli: Cannot open file \"FILE\". The file is read-only\n"
       "morvane-cli: use --output OUT to write the shuffled file elsewhere\n",
       1},
  };
  const std::string patch = Write("bad.deh", BytesOf(nul_patch));
  const std::string out = std::filesystem::canonical(Write("out.wad", Bytes(3))).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::filesystem::canonical(Write("mod.wad", c.file)).string();
    std::vector<std::string> args = {"--seed", "1"};
    bool read_only = false;
    for (const std::string& option : c.options) {
      if (option == "READ-ONLY") {
        read_only = true;
        continue;
      }
      args.push_back(option == "PATCH" ? patch : option == "OUT" ? out : option);
    }
    args.push_back(file);
    if (read_only) ::chmod(file.c_str(), 0444);
    const auto result = Run(args);
    auto named = [&](std::string text) {
      text = std::regex_replace(text, std::regex("PATCH"), patch);
      text = std::regex_replace(text, std::regex("EXISTS"), ExistsError(out));
      return std::regex_replace(text, std::regex("FILE"), file);
    };
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(UnderTheHeading(result.out), named(c.lines)) << result.out;
    EXPECT_EQ(result.err, named(c.errors));
    EXPECT_EQ(ReadBytes(file), c.file);
    std::filesystem::remove(file);
  }
  EXPECT_EQ(ReadBytes(out), Bytes(3));
}

// Each short form does what its long form does.
TEST_F(CliHabits, ShortOptionsAreTheirLongForms) {
  const Bytes wad = MapOf("MAP01", {3001, 3004, 9, 2011, 2048, 2012, 3001, 3002});
  struct Pair {
    std::vector<std::string> short_form, long_form;
  };
  const std::vector<Pair> pairs = {
      {{"-n", "IN"}, {"--dry-run", "IN"}},
      {{"-o", "OUT", "IN"}, {"--output", "OUT", "IN"}},
      {{"-h"}, {"--help"}},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.long_form[0]);
    std::vector<std::string> said;
    std::vector<Bytes> written;
    for (const auto* form : {&pair.short_form, &pair.long_form}) {
      const std::string in = Write("in.wad", wad);
      const std::string out = dir_.File("out.wad");
      std::filesystem::remove(out);
      std::vector<std::string> args = {"--seed", "5"};
      for (const std::string& arg : *form)
        args.push_back(arg == "IN" ? in : arg == "OUT" ? out : arg);
      const auto result = Run(args);
      EXPECT_EQ(result.status, 0) << result.err;
      said.push_back(result.out);
      written.push_back(std::filesystem::exists(out) ? ReadBytes(out) : ReadBytes(in));
    }
    EXPECT_EQ(said[0], said[1]);
    EXPECT_EQ(written[0], written[1]);
  }
}

// --quiet: the same run, and nothing on standard output; errors still go to
// standard error, with the same exit status.
TEST_F(CliHabits, QuietPrintsNothingButErrors) {
  const Bytes wad = MapOf("MAP01", {3001, 3004, 9, 2011, 2048, 2012, 3001, 3002});
  const std::string quiet = Write("quiet.wad", wad), loud = Write("loud.wad", wad);
  for (const char* option : {"-q", "--quiet"}) {
    Write("quiet.wad", wad);
    const auto result = Run({option, "--seed", "8", quiet});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
  ASSERT_EQ(Run({"--seed", "8", loud}).status, 0);
  EXPECT_EQ(ReadBytes(quiet), ReadBytes(loud));
  EXPECT_NE(ReadBytes(quiet), wad);

  const auto failed = Run({"-q", "--seed", "8", dir_.File("missing.wad"), quiet});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "morvane-cli: Cannot open file \"" +
                            std::filesystem::canonical(dir_.path()).string() +
                            "/missing.wad\". No such file or directory\n");
}

TEST_F(CliHabits, VersionTakesTheGnuForm) {
  const auto result = Run({"--version"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(
      std::regex_match(result.out, std::regex("morvane-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                              "Copyright \\(c\\) 2026 The Morvane developers\n"
                                              "License MIT: <https://opensource.org/licenses/MIT>\n"
                                              "This is free software: [^\n]*\n"
                                              "There is NO WARRANTY, [^\n]*\n")))
      << result.out;
}

// morvane-cli with its standard output into a pipe whose reader takes the
// first line and goes, as `morvane-cli ... | head -1` does. The pipe holds
// one page, so the report of many maps must wait for its reader.
struct PipedRun {
  int status = -1;
  std::string first_line;
  std::string err;
};

// With `gone`, the reader has gone before the run starts, as in
// `morvane-cli ... | true` once true has ended.
PipedRun RunIntoAClosingPipe(const std::vector<std::string>& args, const testing::TempDir& dir,
                             bool gone = false) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  if (gone) ::close(pipe_ends[0]);
  ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  const std::string err = dir.File(".stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  if (!gone) posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(MORVANE_CLI)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, MORVANE_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  PipedRun run;
  char c = 0;
  if (!gone) {
    while (::read(pipe_ends[0], &c, 1) == 1 && c != '\n') run.first_line += c;
    ::close(pipe_ends[0]);
  }
  if (spawned != 0) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.err = testing::ReadText(err);
  return run;
}

// A reader that goes stops the run as an interrupt does: it says nothing of
// the pipe, exits 141 as a command SIGPIPE ended, and leaves the file whole:
// the maps before the stop as the whole run makes them, the rest as they
// were.
TEST_F(CliHabits, AStandardOutputThatClosesPartWayStopsTheRunAndLeavesTheFileWhole) {
  const std::string path = dir_.File("many.wad");
  // Enough things that a log piped goes past its first 64 KiB block long
  // before the last map.
  const std::vector<bench::LumpPlace> things = bench::WriteGeneratedWad(path, 400, 40);
  const Bytes before = ReadBytes(path);
  const std::string whole = dir_.File("whole.wad");
  testing::WriteBytes(whole, before);
  ASSERT_EQ(Run({"--seed", "3", whole}).status, 0);
  const Bytes shuffled = ReadBytes(whole);
  std::filesystem::remove(whole);

  // What goes onto the pipe: the report, or a spoiler log (the report then
  // goes to standard error).
  struct Piped {
    bool dry_run;
    bool log;
  };
  for (const Piped piped :
       {Piped{true, false}, Piped{false, false}, Piped{true, true}, Piped{false, true}}) {
    const bool dry_run = piped.dry_run;
    SCOPED_TRACE(std::string(dry_run ? "a dry run" : "a run") +
                 (piped.log ? ", its log piped" : ", its report piped"));
    std::vector<std::string> args = {"--seed", "3", path};
    if (dry_run) args.insert(args.begin(), "--dry-run");
    if (piped.log) args.insert(args.begin(), {"--log", "-"});
    const PipedRun run = RunIntoAClosingPipe(args, dir_);
    EXPECT_EQ(run.status, 141);
    if (piped.log) {
      EXPECT_EQ(run.first_line, "entry,map,thing,x,y,category,from,to,rule\r");
      EXPECT_TRUE(run.err.starts_with("seed 3")) << run.err;
      EXPECT_EQ(run.err.find("morvane-cli:"), std::string::npos) << run.err;
    } else {
      EXPECT_TRUE(run.first_line.starts_with("seed 3")) << run.first_line;
      EXPECT_EQ(run.err, "");
    }
    const Bytes after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    std::size_t rewritten = 0, left = 0;
    for (const bench::LumpPlace& lump : things) {
      const auto at = static_cast<std::ptrdiff_t>(lump.offset);
      const auto end = at + static_cast<std::ptrdiff_t>(lump.size);
      const bool as_before =
          std::equal(after.begin() + at, after.begin() + end, before.begin() + at);
      const bool as_shuffled =
          std::equal(after.begin() + at, after.begin() + end, shuffled.begin() + at);
      EXPECT_TRUE(as_before || as_shuffled) << "a map half rewritten at " << lump.offset;
      // In order: no map shuffled after one left.
      if (as_shuffled && !as_before) {
        EXPECT_EQ(left, 0u) << "a map shuffled after one left as it was";
        ++rewritten;
      } else if (!as_shuffled) {
        ++left;
      }
    }
    if (dry_run) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_GT(left, 0u) << "the run went on with no one reading";
    }
    EXPECT_EQ(testing::FolderListing(dir_.path()),
              (std::vector<std::string>{".stderr", ".stdout", "many.wad"}));
    testing::WriteBytes(path, before);
  }
}

// A reader gone before the run starts is heard before anything is written,
// whatever goes onto the pipe: the report's seed line, a log's header or
// the JSON document's head.
TEST_F(CliHabits, AStandardOutputAlreadyClosedWritesNothing) {
  const std::string path = dir_.File("one.wad");
  bench::WriteGeneratedWad(path, 1, 40);
  const Bytes before = ReadBytes(path);
  const std::vector<std::vector<std::string>> onto_the_pipe = {
      {}, {"--log", "-"}, {"--json"}, {"--dry-run", "--json"}};
  for (const std::vector<std::string>& options : onto_the_pipe) {
    std::vector<std::string> args = options;
    SCOPED_TRACE(args.empty() ? "the report" : args.back());
    args.insert(args.end(), {"--seed", "3", path});
    const PipedRun run = RunIntoAClosingPipe(args, dir_, true);
    EXPECT_EQ(run.status, 141);
    EXPECT_EQ(run.err.find("morvane-cli:"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(testing::FolderListing(dir_.path()),
              (std::vector<std::string>{".stderr", "one.wad"}));
  }
}

}  // namespace
}  // namespace morvane
