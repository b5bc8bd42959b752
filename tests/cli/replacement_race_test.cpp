// Two commands at once on a file that each would rebuild whole and rename
// over it: a UDMF WAD whose TEXTMAP changes, and a PK3. The lock decides,
// and the file is one whole rewrite; a command that opened the file before
// the other renamed its new file over it never rewrites, nor reports, the
// file that was replaced.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/folder_listing.h"
#include "support/race.h"
#include "support/rebuilt_samples.h"
#include "support/run_program.h"
#include "support/stop_at_shim.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::kInUse;

constexpr std::uint32_t kSeed = 11;

// Same-seed rewrites of one file look alike whatever ran before (a type's
// draw depends on its list and the random stream, not on the type), so the
// two commands shuffle different categories: one on top of the other keeps
// the first one's monsters, and the second one's ammunition counts differ
// from those of a walk of the original.
const std::vector<std::string> kMonstersAndAmmo = {"--only", "monsters,ammo"};
const std::vector<std::string> kAmmo = {"--only", "ammo"};

WalkOptions Only(const std::vector<std::string>& only) {
  WalkOptions options;
  options.switches = CategorySwitches::None();
  options.switches.Set(Category::kAmmo, true);
  options.switches.Set(Category::kMonsters, only == kMonstersAndAmmo);
  return options;
}

struct Contested {
  std::string name;
  Bytes original;
  Bytes monsters;             // the original rewritten by the kMonstersAndAmmo command
  Bytes ammo;                 // or by the kAmmo one
  Bytes ammo_after_monsters;  // both, one after the other
};

// Large enough that one rewrite outlasts the start of a second process.
const std::vector<Contested>& ContestedFiles() {
  static const std::vector<Contested> files = [] {
    std::vector<Contested> made;
    for (auto& [name, bytes] : {std::pair{std::string("maps.wad"), testing::UdmfWad(2, 8000)},
                                std::pair{std::string("maps.pk3"), testing::MapsPk3(4, 8000)}}) {
      const Bytes monsters = testing::CoreRewrite(bytes, kSeed, Only(kMonstersAndAmmo));
      made.push_back({name, bytes, monsters, testing::CoreRewrite(bytes, kSeed, Only(kAmmo)),
                      testing::CoreRewrite(monsters, kSeed, Only(kAmmo))});
    }
    return made;
  }();
  return files;
}

std::vector<std::string> Args(const std::vector<std::string>& only, const std::string& path) {
  std::vector<std::string> args = only;
  args.insert(args.end(), {"--seed", std::to_string(kSeed), path});
  return args;
}

class ReplacementRace : public ::testing::Test {
 protected:
  // The contested file, alone in its folder, as it was.
  std::string Place(const Contested& file) {
    const std::string path = work_.File(file.name);
    testing::WriteBytes(path, file.original);
    return path;
  }
  // morvane-cli on `path`, stopped by the preloaded shim where `stop_at`
  // says ("flock" or "rename").
  std::unique_ptr<testing::RunningProgram> Start(const std::vector<std::string>& only,
                                                 const std::string& path,
                                                 const std::string& stop_at) {
    std::vector<std::string> args =
        testing::WithStopAtShim(MORVANE_STOP_AT_SHIM, {"MORVANE_STOP_AT=" + stop_at});
    args.push_back(MORVANE_CLI);
    for (const std::string& arg : Args(only, path)) args.push_back(arg);
    return std::make_unique<testing::RunningProgram>("/usr/bin/env", args, output_, stop_at);
  }
  // Whether one of the program's descriptors holds a file that no longer
  // has the name it was opened by: the file a rename replaced.
  static bool HoldsAReplacedFile(pid_t pid, const std::string& path) {
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      std::error_code gone;
      if (std::filesystem::read_symlink(fd.path(), gone).string() == path + " (deleted)")
        return true;
    }
    return false;
  }
  std::vector<std::string> Folder() const { return testing::FolderListing(work_.path()); }

  testing::TempDir work_;    // the contested file, alone
  testing::TempDir output_;  // the start line and what the commands print
};

bool WaitUntilStopped(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

// Lets a stopped command go on however the test ends, so that waiting for it
// never hangs.
struct GoesOn {
  testing::RunningProgram& program;
  ~GoesOn() {
    if (program.pid() > 0) ::kill(program.pid(), SIGCONT);
  }
};

TEST_F(ReplacementRace, OfTwoCommandsStartedAtOnceExactlyOneRebuildsTheFile) {
  const testing::StartLine line(output_);
  for (const Contested& file : ContestedFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = work_.File(file.name);
    auto command = [&](const std::vector<std::string>& only) {
      std::vector<std::string> args = {MORVANE_CLI};
      for (const std::string& arg : Args(only, path)) args.push_back(arg);
      return args;
    };
    const int first_won = testing::RaceOfTwo(
        line, 100, [&] { Place(file); }, command(kMonstersAndAmmo), command(kAmmo), output_,
        [&](bool first, int attempt) {
          ASSERT_TRUE(testing::ReadBytes(path) == (first ? file.monsters : file.ammo))
              << "attempt " << attempt << ": not the winner's whole rewrite alone";
          ASSERT_EQ(Folder(), std::vector<std::string>{file.name}) << "attempt " << attempt;
        });
    if (HasFatalFailure()) return;  // the race ended at its first failure
    RecordProperty(file.name + "_first_won", first_won);
    std::filesystem::remove(path);
  }
}

// The loser opened the file, then the winner renamed its new file over the
// path and still holds the old one locked: the loser's lock fails.
TEST_F(ReplacementRace, ACommandThatOpenedTheFileBeforeTheOthersRenameFindsItInUse) {
  for (const Contested& file : ContestedFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = Place(file);
    auto loser = Start(kAmmo, path, "flock");
    const GoesOn loser_goes_on{*loser};
    ASSERT_TRUE(WaitUntilStopped(loser->pid())) << "not stopped before its lock";
    auto winner = Start(kMonstersAndAmmo, path, "rename");
    const GoesOn winner_goes_on{*winner};
    ASSERT_TRUE(WaitUntilStopped(winner->pid())) << "not stopped after its rename";
    ASSERT_TRUE(testing::ReadBytes(path) == file.monsters);
    EXPECT_TRUE(HoldsAReplacedFile(loser->pid(), path));

    ::kill(loser->pid(), SIGCONT);
    const testing::ProgramResult lost = loser->Wait();
    EXPECT_EQ(lost.status, 1) << lost.err;
    EXPECT_NE(lost.err.find(kInUse), std::string::npos) << lost.err;
    EXPECT_EQ(lost.out.find("total:"), std::string::npos) << "the loser walked the file";
    ::kill(winner->pid(), SIGCONT);
    const testing::ProgramResult won = winner->Wait();
    EXPECT_EQ(won.status, 0) << won.err;
    EXPECT_TRUE(testing::ReadBytes(path) == file.monsters) << "not the winner's whole rewrite";
    EXPECT_EQ(Folder(), std::vector<std::string>{file.name});
    std::filesystem::remove(path);
  }
}

// The later command opened the file, then the first ran to its end: the
// later one's lock holds a file no name leads to. It opens the path again
// and rewrites the file there, the first one's, and reports that walk.
TEST_F(ReplacementRace, ACommandThatLockedAReplacedFileRewritesTheFileThePathNamesNow) {
  for (const Contested& file : ContestedFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = Place(file);
    auto later = Start(kAmmo, path, "flock");
    const GoesOn later_goes_on{*later};
    ASSERT_TRUE(WaitUntilStopped(later->pid())) << "not stopped before its lock";
    const testing::ProgramResult first =
        testing::RunProgram(MORVANE_CLI, Args(kMonstersAndAmmo, path), output_);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(testing::ReadBytes(path) == file.monsters);
    EXPECT_TRUE(HoldsAReplacedFile(later->pid(), path));

    ::kill(later->pid(), SIGCONT);
    const testing::ProgramResult second = later->Wait();
    EXPECT_EQ(second.status, 0) << second.err;
    const Bytes now = testing::ReadBytes(path);
    EXPECT_FALSE(now == file.ammo) << "the replaced file was rewritten, the first one's work lost";
    EXPECT_TRUE(now == file.ammo_after_monsters) << "not both rewrites, one after the other";
    EXPECT_EQ(Folder(), std::vector<std::string>{file.name});

    // Its report is that of the same command on the first one's file.
    testing::WriteBytes(path, file.monsters);
    const testing::ProgramResult on_first =
        testing::RunProgram(MORVANE_CLI, Args(kAmmo, path), output_);
    EXPECT_EQ(second.out, on_first.out);
    EXPECT_NE(second.out, testing::RunProgram(MORVANE_CLI, Args(kAmmo, Place(file)), output_).out);
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace morvane
