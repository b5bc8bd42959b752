// A file rebuilt whole, a UDMF WAD whose TEXTMAP changed or a PK3, reaches
// its name only by the rename of a finished new file. Whatever fails or stops
// at any moment of that in the core, the name holds the old file or the new
// one, never a mix, and no new file is left behind.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "archive/libzip/zip_archive.h"
#include "io/file_error.h"
#include "mapfile/map_file_update.h"
#include "platform/file_store.h"
#include "support/failing_file.h"
#include "support/rebuilt_samples.h"
#include "support/replacement_samples.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::FailingFile;
using testing::Fault;
using testing::kSeed;
using testing::Sample;
using testing::SmallSamples;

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
