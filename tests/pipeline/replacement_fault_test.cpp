// A file rebuilt whole, a UDMF WAD whose TEXTMAP changed or a PK3, reaches
// its name only by the rename of a finished new file. Whatever fails or stops
// at any moment of that in the core, the name holds the old file or the new
// one, never a mix, and no new file is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "archive/libzip/zip_archive.h"
#include "io/file_error.h"
#include "support/failing_file.h"
#include "support/fault_driver.h"
#include "support/fault_walks.h"
#include "support/rebuilt_samples.h"
#include "support/replacement_samples.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::FailingFile;
using testing::Fault;
using testing::FaultShape;
using testing::FaultTrial;
using testing::FaultyDisk;
using testing::kSeed;
using testing::Sample;
using testing::SmallSamples;
using Kind = Fault::Kind;

// -- The core, with files that fail -------------------------------------------

constexpr const char* kCorePath = "/maps/target.file";

// Which files lie on the disk that fails; the others lie on disks of their
// own that never do.
enum class FaultyFiles { kOriginal, kNewFiles, kScratch };

const char* Describe(FaultyFiles files) {
  switch (files) {
    case FaultyFiles::kOriginal:
      return "the original";
    case FaultyFiles::kNewFiles:
      return "the new file";
    case FaultyFiles::kScratch:
      return "the scratch files";
  }
  return "";
}

struct CoreRun {
  testing::CommandRun command;
  Bytes original_after;
  std::optional<Bytes> committed;
  int live_files = -1;  // new and scratch files, once every file of the run is gone
};

// One command as the command line runs it: the walk, then the commit of its
// new file, with `files` on `disk`. `stop_at`: the ask of the stop function
// that says stop (0: none).
CoreRun RunCore(const Bytes& original, FaultyFiles files, FaultyDisk& disk, int stop_at = 0) {
  FaultyDisk original_disk, new_files, scratch;
  FaultyDisk& original_on = files == FaultyFiles::kOriginal ? disk : original_disk;
  FaultyDisk& new_files_on = files == FaultyFiles::kNewFiles ? disk : new_files;
  FaultyDisk& scratch_on = files == FaultyFiles::kScratch ? disk : scratch;
  CoreRun run;
  {
    FailingFile file(original_on, original, kCorePath);
    testing::FaultyStore store(kCorePath, new_files_on, scratch_on);
    run.command = testing::RunCommand(file, store, OpenZipArchive, kSeed, stop_at);
    run.original_after = file.bytes();
  }
  run.committed = new_files_on.committed();
  run.live_files = new_files_on.live_files() + scratch_on.live_files();
  return run;
}

CoreRun RunCore(const Bytes& original, int stop_at = 0) {
  FaultyDisk disk;
  return RunCore(original, FaultyFiles::kOriginal, disk, stop_at);
}

// Nothing took the name, the original is as it was, and every new file is gone.
void ExpectOldFileAndNoNewOne(const CoreRun& run, const Bytes& original, FileError::Kind kind) {
  const testing::CommandRun& command = run.command;
  ASSERT_TRUE(command.error.has_value()) << "reported success";
  EXPECT_EQ(command.error->kind(), kind) << command.error->what();
  EXPECT_EQ(command.error->path(), kCorePath) << command.error->what();
  EXPECT_FALSE(run.committed.has_value()) << "a new file took the name";
  EXPECT_TRUE(run.original_after == original) << "the original was written";
  EXPECT_EQ(run.live_files, 0) << "a new file was left behind";
  // Every map told was walked, and none of them is in the file.
  EXPECT_EQ(command.maps_walked, command.map_lines);
  EXPECT_EQ(command.maps_written, 0);
}

// Every fault of `shapes` on `files`: where one fired, the old file and no
// new one; where none did, the clean run's new file under the name. Gives
// the runs, the clean one's disk among them.
testing::FaultRuns<CoreRun> EveryFaultOn(const Sample& sample, FaultyFiles files,
                                         const std::vector<FaultShape>& shapes) {
  SCOPED_TRACE(Describe(files));
  auto runs = testing::RunEveryFault<CoreRun>(
      shapes, [&](FaultyDisk& disk) { return RunCore(sample.bytes, files, disk); },
      [&](const FaultTrial& trial, const CoreRun& now, const CoreRun& clean) {
        // A read that falls short says the file ends there, and the readers
        // take it so: one may read on (libzip does), one may find the file
        // too short to be what it is. Any other fault that fired fails.
        const bool short_read = trial.shape.kind == Kind::kShortRead;
        if (trial.fired && (now.command.error || !short_read)) {
          FileError::Kind kind = FileError::Kind::kWrite;
          if (trial.shape.kind == Kind::kReadFails) kind = FileError::Kind::kRead;
          if (short_read) {
            kind = now.command.error->kind() == FileError::Kind::kDamaged
                       ? FileError::Kind::kDamaged
                       : FileError::Kind::kRead;
          }
          ExpectOldFileAndNoNewOne(now, sample.bytes, kind);
          return;
        }
        ASSERT_FALSE(now.command.error.has_value()) << now.command.error->what();
        EXPECT_TRUE(now.committed == clean.committed) << "not the clean run's new file";
        EXPECT_TRUE(now.original_after == sample.bytes) << "the original was written";
        EXPECT_EQ(now.live_files, 0) << "a new file was left behind";
        EXPECT_EQ(now.command.maps_walked, now.command.map_lines);
      });
  // How often each shape fired, to be read in the test's report.
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    std::string key = sample.name + " " + Describe(files) + " " + testing::Describe(shapes[i]);
    std::replace_if(
        key.begin(), key.end(), [](char c) { return !std::isalnum(c); }, '_');
    ::testing::Test::RecordProperty(key, runs.fired_by_shape[i]);
  }
  return runs;
}

// Writes that fail, that stop part way, and a disk that fills at the start
// of a write or halfway through it.
const std::vector<FaultShape> kWriteShapes = {
    {Kind::kWriteFails},
    {.kind = Kind::kWriteStopsPartWay, .landed = 1},
    {.kind = Kind::kWriteStopsPartWay, .landed = testing::kLandAllButOne},
    {Kind::kDiskFull},
    {.kind = Kind::kDiskFull, .halfway = true},
};

TEST(CoreReplacement, AWriteThatFailsAtAnyByteLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const CoreRun clean = RunCore(sample.bytes);
    ASSERT_FALSE(clean.command.error.has_value()) << clean.command.error->what();
    ASSERT_TRUE(clean.committed.has_value());
    EXPECT_TRUE(*clean.committed == testing::CoreRewrite(sample.bytes, kSeed));
    EXPECT_NE(*clean.committed, sample.bytes);
    EXPECT_EQ(clean.live_files, 0);

    const auto new_file = EveryFaultOn(sample, FaultyFiles::kNewFiles, kWriteShapes);
    ASSERT_GE(new_file.clean_disk.writes(), 3) << "too few writes to fail between";
    EXPECT_GE(new_file.fired, 5 * 3);
    const auto scratch = EveryFaultOn(sample, FaultyFiles::kScratch, kWriteShapes);
    if (sample.name.ends_with(".pk3")) {
      ASSERT_GE(scratch.clean_disk.writes(), 3);
      EXPECT_GE(scratch.fired, 5 * 3);
    }
  }
}

TEST(CoreReplacement, AFailedFlushOrRenameLeavesTheOldFileAndNoNewOne) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const auto runs =
        EveryFaultOn(sample, FaultyFiles::kNewFiles, {{Kind::kFlushFails}, {Kind::kCommitFails}});
    EXPECT_GE(runs.clean_disk.flushes(), 1);
    EXPECT_EQ(runs.clean_disk.commits(), 1);
    EXPECT_EQ(runs.fired, runs.clean_disk.flushes() + runs.clean_disk.commits());
    const auto scratch = EveryFaultOn(sample, FaultyFiles::kScratch, {{Kind::kFlushFails}});
    EXPECT_EQ(scratch.fired, scratch.clean_disk.flushes());
  }
}

// The original is read twice for a rebuilt WAD (a pass that plans, then the
// pass that writes) and an archive's entries are read back from scratch
// files: a read that fails anywhere leaves the old file; one that falls
// short leaves it, or the clean run's whole new file.
TEST(CoreReplacement, AReadThatFailsLeavesTheOldFileAndNoNewOne) {
  const std::vector<FaultShape> shapes = {{Kind::kReadFails}, {Kind::kShortRead}};
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const auto original = EveryFaultOn(sample, FaultyFiles::kOriginal, shapes);
    EXPECT_GE(original.clean_disk.reads(), 3);
    EXPECT_EQ(original.fired, 2 * original.clean_disk.reads());
    const auto scratch = EveryFaultOn(sample, FaultyFiles::kScratch, shapes);
    EXPECT_EQ(scratch.fired, 2 * scratch.clean_disk.reads());
  }
}

// A stop asked for once the last byte is out may come too late to be taken;
// then the new file is whole.
TEST(CoreReplacement, AStopAtAnyMomentLeavesTheOldFileAndNoNewOneOrTheWholeNewOne) {
  for (const Sample& sample : SmallSamples()) {
    SCOPED_TRACE(sample.name);
    const CoreRun clean = RunCore(sample.bytes);
    ASSERT_GE(clean.command.asks, 5) << "too few moments to stop at";
    int stopped = 0;
    for (int stop_at = 1; stop_at <= clean.command.asks; ++stop_at) {
      SCOPED_TRACE("stopped at ask " + std::to_string(stop_at));
      const CoreRun run = RunCore(sample.bytes, stop_at);
      if (!run.command.error) {
        EXPECT_TRUE(run.committed == clean.committed) << "a stopped run made another file";
        EXPECT_EQ(run.live_files, 0);
        continue;
      }
      ++stopped;
      ExpectOldFileAndNoNewOne(run, sample.bytes, FileError::Kind::kInterrupted);
      EXPECT_TRUE(run.command.stopped_walk) << "not a stopped walk: " << run.command.error->what();
    }
    EXPECT_GE(stopped, clean.command.asks - 1);
  }
}

}  // namespace
}  // namespace morvane
