// A file rebuilt whole, a UDMF WAD whose TEXTMAP changed or a PK3, reaches
// its name only by the rename of a finished new file. Whatever fails, stops
// or is killed at any moment of that, the name holds the old file or the new
// one, never a mix; no new file is left behind but after a hard kill, and
// that leftover never takes the name and is ignored by the runs after it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "archive/libzip/zip_archive.h"
#include "io/file_error.h"
#include "mapfile/map_file_update.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "support/failing_file.h"
#include "support/folder_listing.h"
#include "support/rebuilt_samples.h"
#include "support/run_program.h"
#include "support/stop_at_shim.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::FailingFile;
using testing::Fault;

constexpr std::uint32_t kSeed = 21;
constexpr std::uint32_t kLaterSeed = 22;

struct Sample {
  std::string name;
  Bytes bytes;
};

// Small enough for a case per write, large enough for several blocks.
const std::vector<Sample>& SmallSamples() {
  static const std::vector<Sample> samples = {{"udmf.wad", testing::UdmfWad(2, 600)},
                                              {"maps.pk3", testing::MapsPk3(2, 800)}};
  return samples;
}

// -- The core, with new files that fail --------------------------------------

struct StoreFault {
  enum Kind { kNone, kReplacementBytes, kScratchBytes, kFlush, kCommit } kind = kNone;
  std::int64_t budget = 0;  // for the byte kinds: what lands before a write fails
};

// New files in memory that fail as a full or failing disk would: the write
// that passes the budget lands in part and throws, a flush or the commit (the
// rename) throws. A file is committed only when Commit succeeds. New files and
// scratch files lie on disks of their own, so that each may fail alone.
class FaultyStore : public FileStore {
 public:
  FaultyStore(std::string target, StoreFault fault)
      : target_(std::move(target)),
        replacements_(ReplacementFault(fault)),
        scratch_(fault.kind == StoreFault::kScratchBytes ? DiskFull(fault.budget) : Fault{}) {}

  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    return std::make_unique<FailingFile>(replacements_, Bytes{}, target_, kGrows);
  }
  std::unique_ptr<RandomAccessFile> CreateScratch() override {
    return std::make_unique<FailingFile>(scratch_, Bytes{}, target_, kGrows);
  }

  const std::optional<Bytes>& committed() const { return replacements_.committed(); }
  int live_files() const { return replacements_.live_files() + scratch_.live_files(); }
  // The size of every write so far, to replacements or to scratch files.
  std::vector<std::size_t> writes(bool replacement) const {
    return (replacement ? replacements_ : scratch_).write_sizes();
  }

 private:
  static constexpr FailingFile::Growth kGrows = FailingFile::Growth::kGrows;
  static Fault DiskFull(std::int64_t budget) {
    return {.kind = Fault::Kind::kDiskFull, .room = budget};
  }
  static Fault ReplacementFault(StoreFault fault) {
    switch (fault.kind) {
      case StoreFault::kReplacementBytes:
        return DiskFull(fault.budget);
      case StoreFault::kFlush:
        return {.kind = Fault::Kind::kFlushFails};
      case StoreFault::kCommit:
        return {.kind = Fault::Kind::kCommitFails};
      default:
        return {};
    }
  }

  std::string target_;
  testing::FaultyDisk replacements_;
  testing::FaultyDisk scratch_;
};

constexpr const char* kCorePath = "/maps/target.file";

struct CoreRun {
  std::optional<FileError> error;
  bool stopped_walk = false;  // the error is a WalkInterrupted, as the front ends expect
  Bytes original_after;
  std::optional<Bytes> committed;
  int live_files = -1;  // once every file of the run is gone
  int asks = 0;         // of the stop function
  // As the front ends tell how far a run got: the maps walked, the maps
  // written into the file as it stands, and the maps' lines given out.
  std::int64_t maps_walked = 0, maps_written = 0, map_lines = 0;
  std::vector<std::size_t> replacement_writes, scratch_writes;
};

// One command as the command line runs it: the walk, then the commit of its
// new file. `stop_at`: the ask of the stop function that says stop (0: none).
CoreRun RunCore(const Bytes& original, StoreFault fault, int stop_at = 0) {
  CoreRun run;
  MemoryFile file(original, kCorePath);
  FaultyStore store(kCorePath, fault);
  {
    RandomSource random;
    random.RandomState = kSeed;
    RunProgress progress(file.Path(), [&] { return ++run.asks == stop_at; });
    FileUpdateContext context;
    context.progress = &progress;
    context.store = &store;
    context.open_archive = OpenZipArchive;
    WalkEvents events;
    events.map = [&](const MapResult&) { ++run.map_lines; };
    try {
      FileUpdateResult result = UpdateMapFile(file, {}, random, events, context);
      if (result.replacement) {
        std::unique_ptr<RandomAccessFile> held;
        result.replacement->Commit(held);
      }
    } catch (const WalkInterrupted& error) {
      run.error = error;
      run.stopped_walk = true;
    } catch (const FileError& error) {
      run.error = error;
    }
    run.maps_walked = progress.maps_walked();
    run.maps_written = progress.maps_written();
  }
  run.original_after = file.bytes();
  run.committed = store.committed();
  run.live_files = store.live_files();
  run.replacement_writes = store.writes(true);
  run.scratch_writes = store.writes(false);
  return run;
}

// Budgets that stop at the start of each write and in the middle of it.
std::vector<std::int64_t> BudgetsAtEveryWrite(const std::vector<std::size_t>& writes) {
  std::vector<std::int64_t> budgets;
  std::int64_t before = 0;
  for (const std::size_t size : writes) {
    budgets.push_back(before);
    if (size > 1) budgets.push_back(before + static_cast<std::int64_t>(size / 2));
    before += static_cast<std::int64_t>(size);
  }
  return budgets;
}

// Nothing took the name, the original is as it was, and every new file is gone.
void ExpectOldFileAndNoNewOne(const CoreRun& run, const Bytes& original, FileError::Kind kind) {
  ASSERT_TRUE(run.error.has_value()) << "reported success";
  EXPECT_EQ(run.error->kind(), kind) << run.error->what();
  EXPECT_EQ(run.error->path(), kCorePath) << run.error->what();
  EXPECT_FALSE(run.committed.has_value()) << "a new file took the name";
  EXPECT_TRUE(run.original_after == original) << "the original was written";
  EXPECT_EQ(run.live_files, 0) << "a new file was left behind";
  // Every map told was walked, and none of them is in the file.
  EXPECT_EQ(run.maps_walked, run.map_lines);
  EXPECT_EQ(run.maps_written, 0);
}

TEST(CoreReplacement, AWriteThatFailsAtAnyByteLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const CoreRun clean = RunCore(sample.bytes, {});
    ASSERT_FALSE(clean.error.has_value()) << clean.error->what();
    ASSERT_TRUE(clean.committed.has_value());
    EXPECT_TRUE(*clean.committed == testing::CoreRewrite(sample.bytes, kSeed));
    EXPECT_NE(*clean.committed, sample.bytes);
    EXPECT_EQ(clean.live_files, 0);
    ASSERT_GE(clean.replacement_writes.size(), 3u) << "too few writes to fail between";
    if (sample.name.ends_with(".pk3")) {
      ASSERT_GE(clean.scratch_writes.size(), 3u);
    }

    for (const bool replacement : {true, false}) {
      const auto kind = replacement ? StoreFault::kReplacementBytes : StoreFault::kScratchBytes;
      for (const std::int64_t budget :
           BudgetsAtEveryWrite(replacement ? clean.replacement_writes : clean.scratch_writes)) {
        SCOPED_TRACE((replacement ? "new file, after " : "scratch file, after ") +
                     std::to_string(budget) + " bytes");
        ExpectOldFileAndNoNewOne(RunCore(sample.bytes, {kind, budget}), sample.bytes,
                                 FileError::Kind::kWrite);
      }
    }
  }
}

TEST(CoreReplacement, AFailedFlushOrRenameLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : SmallSamples()) {
    for (const auto kind : {StoreFault::kFlush, StoreFault::kCommit}) {
      SCOPED_TRACE(sample.name + (kind == StoreFault::kFlush ? ", flush" : ", commit"));
      ExpectOldFileAndNoNewOne(RunCore(sample.bytes, {kind}), sample.bytes,
                               FileError::Kind::kWrite);
    }
  }
}

// A stop asked for once the last byte is out may come too late to be taken;
// then the new file is whole.
TEST(CoreReplacement, AStopAtAnyMomentLeavesTheOldFileAndNoNewOneOrTheWholeNewOne) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const CoreRun clean = RunCore(sample.bytes, {});
    ASSERT_GE(clean.asks, 5) << "too few moments to stop at";
    int stopped = 0;
    for (int stop_at = 1; stop_at <= clean.asks; ++stop_at) {
      SCOPED_TRACE("stopped at ask " + std::to_string(stop_at));
      const CoreRun run = RunCore(sample.bytes, {}, stop_at);
      if (!run.error) {
        EXPECT_TRUE(run.committed == clean.committed) << "a stopped run made another file";
        EXPECT_EQ(run.live_files, 0);
        continue;
      }
      ++stopped;
      ExpectOldFileAndNoNewOne(run, sample.bytes, FileError::Kind::kInterrupted);
      EXPECT_TRUE(run.stopped_walk) << "not a stopped walk: " << run.error->what();
    }
    EXPECT_GE(stopped, clean.asks - 1);
  }
}

}  // namespace
}  // namespace morvane

// -- The platform's new files, on disk ----------------------------------------

namespace morvane {
namespace {

// A command as the command line runs it in place: the file locked, a new
// file built beside it when the walk needs one, renamed over it. Gives the
// error's text, or "" when it was done.
std::string RewriteOnDisk(const std::string& path, std::uint32_t seed) {
  try {
    std::unique_ptr<WadFile> file = OpenWadFile(path, OpenMode::kReadWrite);
    const auto store = MakeFileStore(path, /*replace_existing=*/true);
    FileUpdateContext context;
    context.store = store.get();
    context.open_archive = OpenZipArchive;
    RandomSource random;
    random.RandomState = seed;
    FileUpdateResult result = UpdateMapFile(*file, {}, random, {}, context);
    if (result.replacement) {
      std::unique_ptr<RandomAccessFile> held = std::move(file);
      result.replacement->Commit(held);
    }
    return "";
  } catch (const FileError& error) {
    return error.what();
  }
}

struct ChildEnd {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string text;
};

// Runs `work` in a child process, so it may set limits on itself or die, and
// gives what it wrote back.
ChildEnd InChild(const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    const std::string text = work();
    (void)!::write(pipe_ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  ChildEnd end;
  char block[4096];
  ssize_t got;
  while ((got = ::read(pipe_ends[0], block, sizeof block)) > 0) end.text.append(block, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

// The hidden name of a new file made beside `name`, as a pattern.
std::string NewFileName(const std::string& name) {
  return "\\." + std::regex_replace(name, std::regex("\\."), "\\.") + "\\.morvane-[0-9]+-[0-9]+";
}

ino_t Inode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class DiskReplacement : public ::testing::Test {
 protected:
  std::string Place(const Sample& sample) {
    const std::string path = dir_.File(sample.name);
    testing::WriteBytes(path, sample.bytes);
    return path;
  }
  testing::TempDir dir_;
};

// Writes past a file size limit fail for real (EFBIG), in the new file and in
// the scratch files alike, wherever the limit falls.
TEST_F(DiskReplacement, AWriteTheSystemRefusesLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const std::string path = Place(sample);
    const Bytes rewritten = testing::CoreRewrite(sample.bytes, kSeed);
    const auto size = static_cast<rlim_t>(rewritten.size());
    const bool archive = sample.name.ends_with(".pk3");
    // An archive's scratch files can be larger than the new archive.
    const rlim_t enough = archive ? rlim_t{1} << 26 : size;
    for (const rlim_t limit :
         {rlim_t{0}, rlim_t{1}, rlim_t{5000}, size / 4, size / 2, size * 3 / 4, size - 1, enough}) {
      SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
      const ChildEnd end = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit file_size{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &file_size) != 0) return std::string("no limit set");
        return RewriteOnDisk(path, kSeed);
      });
      ASSERT_EQ(end.exit_status, 0);
      EXPECT_EQ(testing::FolderListing(dir_.path()), std::vector<std::string>{sample.name});
      if (limit == enough) {
        EXPECT_EQ(end.text, "");
        EXPECT_TRUE(testing::ReadBytes(path) == rewritten);
        testing::WriteBytes(path, sample.bytes);
        continue;
      }
      EXPECT_NE(end.text.find("File too large"), std::string::npos) << end.text;
      EXPECT_NE(end.text.find(FullPath(path)), std::string::npos) << end.text;
      EXPECT_TRUE(testing::ReadBytes(path) == sample.bytes) << "the old file changed";
    }
    std::filesystem::remove(path);
  }
}

TEST_F(DiskReplacement, AFailedRenameLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : SmallSamples()) {
    for (const int error : {EIO, ENOSPC}) {
      SCOPED_TRACE(sample.name + ", " + std::strerror(error));
      const std::string path = Place(sample);
      int renames = 0;
      SetBeforeRenameHook([&](const std::string& target) {
        ++renames;
        EXPECT_EQ(target, FullPath(path));
        return error;
      });
      const std::string text = RewriteOnDisk(path, kSeed);
      SetBeforeRenameHook({});
      EXPECT_EQ(renames, 1);
      const std::regex expected("^Cannot write file \"" + FullPath(path) + "\"\\. " +
                                std::strerror(error) + " \\(renaming the new file \".*/" +
                                NewFileName(sample.name) + "\"\\)$");
      EXPECT_TRUE(std::regex_search(text, expected)) << text;
      EXPECT_TRUE(testing::ReadBytes(path) == sample.bytes) << "the old file changed";
      EXPECT_EQ(testing::FolderListing(dir_.path()), std::vector<std::string>{sample.name});
      std::filesystem::remove(path);
    }
  }
}

// Killed with the new file whole and flushed, just before its rename: it is
// left under its hidden name, and the next command rewrites the old file and
// leaves the leftover alone.
TEST_F(DiskReplacement, AKillJustBeforeTheRenameLeavesTheOldFileAndALeftoverTheNextRunIgnores) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const std::string path = Place(sample);
    const ChildEnd end = InChild([&] {
      SetBeforeRenameHook([](const std::string&) {
        ::raise(SIGKILL);
        return 0;
      });
      return RewriteOnDisk(path, kSeed);
    });
    EXPECT_EQ(end.signal, SIGKILL) << end.text;
    EXPECT_TRUE(testing::ReadBytes(path) == sample.bytes) << "the old file changed";
    std::vector<std::string> names = testing::FolderListing(dir_.path());
    ASSERT_EQ(names.size(), 2u);
    const std::string leftover = names[0];
    EXPECT_TRUE(std::regex_match(leftover, std::regex(NewFileName(sample.name)))) << leftover;
    EXPECT_TRUE(testing::ReadBytes(dir_.File(leftover)) ==
                testing::CoreRewrite(sample.bytes, kSeed))
        << "the leftover is not the whole new file";
    EXPECT_NE(Inode(dir_.File(leftover)), Inode(path));

    const Bytes left = testing::ReadBytes(dir_.File(leftover));
    testing::TempDir scratch;
    const testing::ProgramResult later =
        testing::RunProgram(MORVANE_CLI, {"--seed", std::to_string(kLaterSeed), path}, scratch);
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_TRUE(testing::ReadBytes(path) == testing::CoreRewrite(sample.bytes, kLaterSeed));
    EXPECT_EQ(testing::FolderListing(dir_.path()),
              (std::vector<std::string>{leftover, sample.name}));
    EXPECT_TRUE(testing::ReadBytes(dir_.File(leftover)) == left) << "the leftover was touched";
    std::filesystem::remove(dir_.File(leftover));
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace morvane

// -- The command line, stopped or killed while it writes a large new file ---

namespace morvane {
namespace {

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

}  // namespace
}  // namespace morvane
