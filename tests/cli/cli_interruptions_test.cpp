// morvane-cli stopped or killed at any moment while it writes a large new
// file: the name holds the old file or the new one, never a mix; no new file
// is left behind but after a hard kill, and that leftover never takes the
// name and is ignored by the runs after it. In place, a stop or a cut file
// leaves whole blocks.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "platform/wad_file.h"
#include "support/folder_listing.h"
#include "support/rebuilt_samples.h"
#include "support/replacement_samples.h"
#include "support/run_program.h"
#include "support/stop_at_shim.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::Inode;
using testing::kLaterSeed;
using testing::kSeed;
using testing::NewFileName;
using testing::Sample;

// Large files, so a run writes many blocks to stop between.
const std::vector<Sample>& LargeSamples() {
  static const std::vector<Sample> samples = {{"big.wad", testing::UdmfWad(4, 15000)},
                                              {"big.pk3", testing::MapsPk3(8, 20000)}};
  return samples;
}

// Where a run of morvane-cli is held still by the preloaded shim
// (support/stop_at_shim.cpp): after so many bytes written to files, or just
// after its rename. The moment is the program's own, so a busy machine
// cannot move it.
struct StopPoint {
  std::string where;  // "written:N" or "rename"
  std::string Describe() const { return "stopped at " + where; }
};

class CliInterruptions : public ::testing::Test {
 protected:
  std::string Place(const Sample& sample) {
    const std::string path = work_.File(sample.name);
    testing::WriteBytes(path, sample.bytes);
    return path;
  }
  // The names in the file's folder that are not the file: new files.
  std::vector<std::string> Others(const std::string& name) const {
    std::vector<std::string> others = testing::FolderListing(work_.path());
    std::erase(others, name);
    return others;
  }
  testing::ProgramResult Run(const std::string& path, std::uint32_t seed) {
    return testing::RunProgram(MORVANE_CLI, {"--seed", std::to_string(seed), path}, output_);
  }
  // morvane-cli --seed kSeed with `command` (options and FILEs) after it.
  std::unique_ptr<testing::RunningProgram> Start(const std::vector<std::string>& command,
                                                 const std::vector<std::string>& settings) {
    std::vector<std::string> args = testing::WithStopAtShim(MORVANE_STOP_AT_SHIM, settings);
    for (const std::string& arg :
         {std::string(MORVANE_CLI), std::string("--seed"), std::to_string(kSeed)})
      args.push_back(arg);
    args.insert(args.end(), command.begin(), command.end());
    return std::make_unique<testing::RunningProgram>("/usr/bin/env", args, output_);
  }

  // What a whole run writes to files, what it had written after each write,
  // and once its new file held data, as the shim counts them.
  struct Progress {
    std::int64_t at_new_file = -1, whole = -1;
    std::vector<std::int64_t> writes;
  };
  Progress MeasureAWholeRun(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string log = output_.File(".writes");
    std::filesystem::remove(log);
    const testing::ProgramResult run = Start({path}, {"MORVANE_WRITE_LOG=" + log})->Wait();
    EXPECT_EQ(run.status, 0) << run.err;
    Progress progress;
    std::istringstream lines(testing::ReadText(log));
    std::int64_t total = 0;
    std::string target;
    while (lines >> total && std::getline(lines >> std::ws, target)) {
      progress.writes.push_back(total);
      progress.whole = total;
      const std::string written = std::filesystem::path(target).filename().string();
      if (progress.at_new_file < 0 && std::regex_match(written, std::regex(NewFileName(name))))
        progress.at_new_file = total;
    }
    return progress;
  }
  // Runs the command until the shim holds it at `stop`, does `while_held`
  // to it, and lets it go on.
  testing::ProgramResult HeldAt(const std::vector<std::string>& command, const StopPoint& stop,
                                const std::function<void(pid_t)>& while_held) {
    std::unique_ptr<testing::RunningProgram> run =
        Start(command, {"MORVANE_STOP_AT=" + stop.where});
    siginfo_t info{};
    const bool held = ::waitid(P_PID, run->pid(), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
                      info.si_code == CLD_STOPPED;
    EXPECT_TRUE(held) << "the run ended before it was " << stop.Describe();
    if (held) {
      // Take the stop's notice, so that waiting for the end sees the end.
      ::waitid(P_PID, run->pid(), &info, WSTOPPED);
      while_held(run->pid());
      ::kill(run->pid(), SIGCONT);
    }
    return run->Wait();
  }
  // Sends `signal` where the run is held (and lets it go on, for a signal it
  // may handle).
  testing::ProgramResult SignalAt(const std::vector<std::string>& command, const StopPoint& stop,
                                  int signal) {
    return HeldAt(command, stop, [signal](pid_t pid) { ::kill(pid, signal); });
  }

  testing::TempDir work_;    // the files rewritten, alone
  testing::TempDir output_;  // what the runs print, and the shim's log
};

TEST_F(CliInterruptions,
       AHardKillAtAnyMomentLeavesTheOldOrTheNewFileAndTheNextRunIgnoresItsLeftover) {
  for (const Sample& sample : LargeSamples()) {
    SCOPED_TRACE(sample.name);
    const std::string path = Place(sample);
    const Bytes rewritten = testing::CoreRewrite(sample.bytes, kSeed);
    const Bytes later_of_old = testing::CoreRewrite(sample.bytes, kLaterSeed);
    const Bytes later_of_new = testing::CoreRewrite(rewritten, kLaterSeed);
    const Progress progress = MeasureAWholeRun(path);
    ASSERT_TRUE(testing::ReadBytes(path) == rewritten);
    ASSERT_GT(progress.at_new_file, 0);
    ASSERT_GT(progress.whole, progress.at_new_file) << "the new file took one write";
    // Early in the run, then from the new file's first bytes to its last,
    // and once it has taken the name.
    struct Moment {
      StopPoint stop;
      bool new_file_made;  // a new file holds data by then
      bool renamed;
    };
    std::vector<Moment> moments = {{{"written:" + std::to_string(progress.whole / 8)},
                                    progress.whole / 8 >= progress.at_new_file,
                                    false}};
    for (int quarter = 0; quarter <= 4; ++quarter) {
      const std::int64_t bytes =
          progress.at_new_file + (progress.whole - progress.at_new_file) * quarter / 4;
      moments.push_back({{"written:" + std::to_string(bytes)}, true, false});
    }
    moments.push_back({{"rename"}, true, true});
    for (const Moment& moment : moments) {
      SCOPED_TRACE("killed when " + moment.stop.Describe() + " of " +
                   std::to_string(progress.whole) + " bytes");
      testing::WriteBytes(path, sample.bytes);
      const testing::ProgramResult killed = SignalAt({path}, moment.stop, SIGKILL);
      EXPECT_NE(killed.status, 0) << "the run was not killed";
      const Bytes now = testing::ReadBytes(path);
      if (moment.renamed) {
        EXPECT_TRUE(now == rewritten) << "the renamed file is not the whole new one";
      } else {
        EXPECT_TRUE(now == sample.bytes) << "the old file changed before the rename";
      }
      const std::vector<std::string> left = Others(sample.name);
      EXPECT_EQ(left.size(), moment.new_file_made && !moment.renamed ? 1u : 0u)
          << "a kill before the rename leaves the new file, and only then";
      std::vector<Bytes> left_bytes;
      for (const std::string& name : left) {
        EXPECT_TRUE(std::regex_match(name, std::regex(NewFileName(sample.name)))) << name;
        EXPECT_NE(Inode(work_.File(name)), Inode(path)) << name << " is the file itself";
        left_bytes.push_back(testing::ReadBytes(work_.File(name)));
      }

      const testing::ProgramResult later = Run(path, kLaterSeed);
      EXPECT_EQ(later.status, 0) << later.err;
      EXPECT_TRUE(testing::ReadBytes(path) == (moment.renamed ? later_of_new : later_of_old));
      EXPECT_EQ(Others(sample.name), left) << "the next run touched the leftovers";
      for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_TRUE(testing::ReadBytes(work_.File(left[i])) == left_bytes[i]) << left[i];
        std::filesystem::remove(work_.File(left[i]));
      }
    }
    std::filesystem::remove(path);
  }
}

TEST_F(CliInterruptions, ASignalWhileTheNewFileIsWrittenLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : LargeSamples()) {
    const std::string path = Place(sample);
    const Progress progress = MeasureAWholeRun(path);
    ASSERT_GT(progress.at_new_file, 0);
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
      SCOPED_TRACE(sample.name + ", signal " + std::to_string(signal));
      testing::WriteBytes(path, sample.bytes);
      const testing::ProgramResult stopped =
          SignalAt({path}, {"written:" + std::to_string(progress.at_new_file)}, signal);
      EXPECT_EQ(stopped.status, status) << stopped.err;
      EXPECT_EQ(stopped.err, "");
      // Stopped before the first map or after some: none of them is in the file.
      EXPECT_TRUE(std::regex_search(
          stopped.out,
          std::regex("\n  interrupted: (0 of [0-9]+ maps rewritten|[0-9]+ of [0-9]+ maps walked, "
                     "none written; the file was left as it was)\n$")))
          << stopped.out.substr(stopped.out.size() -
                                std::min<std::size_t>(400, stopped.out.size()));
      EXPECT_TRUE(testing::ReadBytes(path) == sample.bytes) << "the old file changed";
      EXPECT_EQ(Others(sample.name), std::vector<std::string>{});
    }
    std::filesystem::remove(path);
  }
}

// Two binary maps rewritten in place: MAP01 in one write, MAP02 in ten
// 64 KiB blocks.
struct InPlaceSample {
  Sample sample;
  std::size_t map02_lump = 0;  // MAP02's THINGS lump's offset
};
const InPlaceSample& TwoBinaryMaps() {
  static const InPlaceSample made = [] {
    testing::WadBuilder builder;
    builder.Add("MAP01").AddDoomThings("THINGS",
                                       testing::DoomThingsOfTypes(testing::MixedTypes(100, 0)));
    builder.Add("MAP02").AddDoomThings("THINGS",
                                       testing::DoomThingsOfTypes(testing::MixedTypes(60000, 1)));
    return InPlaceSample{{"binary.wad", builder.Build()}, builder.lump_offset(3)};
  }();
  return made;
}

// `original` as `rewritten` has it up to MAP02's first block, which was
// written from its first type field on: `written` bytes, of which MAP01's
// took `before`.
Bytes RewrittenUpToMap02Block(const Bytes& original, const Bytes& rewritten, std::int64_t before,
                              std::int64_t written) {
  Bytes bytes = original;
  const std::size_t end =
      TwoBinaryMaps().map02_lump + 6 + static_cast<std::size_t>(written - before);
  std::copy_n(rewritten.begin(), end, bytes.begin());
  return bytes;
}

// Another program, ignoring the lock, cuts the file short while MAP02's
// first block is out: not a block more is written, so the file stays as
// short as it was cut, and the run fails and says why.
TEST_F(CliInterruptions, AFileCutShortMidRewriteStaysCutAndTheRunFails) {
  const Sample& sample = TwoBinaryMaps().sample;
  const std::string path = Place(sample);
  const Bytes rewritten = testing::CoreRewrite(sample.bytes, kSeed);
  const Progress progress = MeasureAWholeRun(path);
  ASSERT_EQ(progress.writes.size(), 11u);
  testing::WriteBytes(path, sample.bytes);

  const std::size_t cut = TwoBinaryMaps().map02_lump + 100000;
  const testing::ProgramResult run =
      HeldAt({path}, {"written:" + std::to_string(progress.writes[1])}, [&](pid_t) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0) << std::strerror(errno);
      });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "morvane-cli: Cannot write file \"" + FullPath(path) +
                         "\". The file changed while it was being rewritten\n");
  EXPECT_TRUE(run.out.ends_with("\n  failed: 1 of 2 maps rewritten\n")) << run.out;
  const Bytes whole =
      RewrittenUpToMap02Block(sample.bytes, rewritten, progress.writes[0], progress.writes[1]);
  const Bytes now = testing::ReadBytes(path);
  EXPECT_TRUE(now == Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)))
      << "the file is " << now.size() << " bytes long";
  EXPECT_EQ(Others(sample.name), std::vector<std::string>{});
}

// A signal once the result is committed (just after the rename, or at the
// last write in place) stops nothing: the run is done and says so. One that
// leaves work undone, a block or a FILE, ends the run as `interrupted`.
TEST_F(CliInterruptions, ASignalStopsTheRunOnlyWhereItLeavesWorkUndone) {
  const Sample& udmf = LargeSamples()[0];
  const Sample& pk3 = LargeSamples()[1];
  const Sample& binary = TwoBinaryMaps().sample;
  enum class Left { kNew, kUpToMap02Block };
  struct Moment {
    std::string what;
    const Sample* sample;
    std::string option;  // "--output": into out.wad; "second": a second FILE after it
    std::string stop;    // "rename", "mid" (MAP02's first block) or "last" (write)
    int signal;
    int status;
    std::string last_line;  // of the report, as a pattern
    Left left;              // what FILE, or out.wad, holds
  };
  const std::string total = "  total: [0-9]+ maps, [0-9]+ things, [0-9]+ changed";
  const std::vector<Moment> moments = {
      {"a rebuilt WAD just after its rename", &udmf, "", "rename", SIGINT, 0,
       "  replaced by a rebuilt file, as a TEXTMAP changed length", Left::kNew},
      {"a rebuilt archive just after its rename", &pk3, "", "rename", SIGTERM, 0,
       "  replaced by the rebuilt archive", Left::kNew},
      {"an output just after its rename", &udmf, "--output", "rename", SIGINT, 0, total,
       Left::kNew},
      {"in place, at the last write", &binary, "", "last", SIGINT, 0, total, Left::kNew},
      {"in place, in the middle of MAP02", &binary, "", "mid", SIGTERM, 143,
       "  interrupted: 1 of 2 maps rewritten", Left::kUpToMap02Block},
      {"the first of two FILEs, just after its rename", &udmf, "second", "rename", SIGINT, 130,
       "  interrupted: 0 of 2 maps rewritten", Left::kNew},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    const Sample& sample = *moment.sample;
    const std::string path = Place(sample);
    const Bytes rewritten = testing::CoreRewrite(sample.bytes, kSeed);
    const Progress progress = MeasureAWholeRun(path);
    testing::WriteBytes(path, sample.bytes);
    StopPoint stop{moment.stop};
    if (moment.stop != "rename") {
      stop.where = "written:" +
                   std::to_string(moment.stop == "mid" ? progress.writes.at(1) : progress.whole);
    }
    std::vector<std::string> command = {path};
    std::vector<std::string> names = {sample.name};
    const std::string out = work_.File("out.wad");
    const std::string second = work_.File("second.wad");
    if (moment.option == "--output") {
      command.insert(command.begin(), {"--output", out});
      names.push_back("out.wad");
    } else if (moment.option == "second") {
      testing::WriteBytes(second, binary.bytes);
      command.push_back(second);
      names.push_back("second.wad");
    }

    const testing::ProgramResult run = SignalAt(command, stop, moment.signal);
    EXPECT_EQ(run.status, moment.status);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n" + moment.last_line + "\n$")))
        << run.out.substr(run.out.size() - std::min<std::size_t>(300, run.out.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(testing::FolderListing(work_.path()), names);
    const Bytes left = testing::ReadBytes(moment.option == "--output" ? out : path);
    switch (moment.left) {
      case Left::kNew:
        EXPECT_TRUE(left == rewritten) << "not the whole run's result";
        break;
      case Left::kUpToMap02Block:
        EXPECT_TRUE(left == RewrittenUpToMap02Block(sample.bytes, rewritten, progress.writes.at(0),
                                                    progress.writes.at(1)));
        break;
    }
    if (moment.option == "--output") {
      EXPECT_TRUE(testing::ReadBytes(path) == sample.bytes) << "FILE changed";
    }
    if (moment.option == "second") {
      EXPECT_TRUE(testing::ReadBytes(second) == binary.bytes) << "the second FILE changed";
    }
    for (const std::string& name : testing::FolderListing(work_.path())) {
      std::filesystem::remove(work_.File(name));
    }
  }
}

// With --json, a stopped run's document is whole: it names the file as
// interrupted and gives the maps walked before the stop.
TEST_F(CliInterruptions, ASignalLeavesAWholeJsonDocumentOfWhatWasDone) {
  const Sample& binary = TwoBinaryMaps().sample;
  const std::string path = Place(binary);
  const Progress progress = MeasureAWholeRun(path);
  testing::WriteBytes(path, binary.bytes);
  const testing::ProgramResult run = SignalAt(
      {"--json", path}, StopPoint{"written:" + std::to_string(progress.writes.at(1))}, SIGTERM);
  EXPECT_EQ(run.status, 143);
  EXPECT_EQ(run.err, "");
  const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << run.out;
  EXPECT_EQ(report["seed"], kSeed);
  ASSERT_EQ(report["files"].size(), 1u);
  const nlohmann::json& file = report["files"][0];
  EXPECT_EQ(file["outcome"], "interrupted");
  ASSERT_GE(file["maps"].size(), 1u);
  EXPECT_EQ(file["maps"][0]["map"], "MAP01");
  EXPECT_NE(testing::ReadBytes(path), binary.bytes) << "MAP01 was rewritten before the stop";
}

}  // namespace
}  // namespace morvane
