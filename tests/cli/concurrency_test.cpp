// Two commands on one file at once: the exclusive lock decides.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>

#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/generated_wad.h"
#include "support/lock_holder.h"
#include "support/race.h"
#include "support/run_program.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::kInUse;

// A file big enough that one rewrite outlasts the start of a second process.
class Race : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::WriteGeneratedWad(original_ = dir_.File("original.wad"), 64, 50000);
    MemoryFile file(testing::ReadBytes(original_));
    RandomSource random;
    random.RandomState = 11;
    UpdateWadMaps(file, {}, random);
    once_ = file.bytes();
  }
  testing::TempDir dir_;
  std::string original_;
  Bytes once_;  // the original rewritten once with seed 11
};

TEST_F(Race, OfTwoCommandsStartedAtOnceExactlyOneRewritesTheFile) {
  const std::string path = dir_.File("contested.wad");
  const testing::StartLine line(dir_);
  const std::vector<std::string> command = {MORVANE_CLI, "--seed", "11", path};
  const int first_won = testing::RaceOfTwo(
      line, 100,
      [&] {
        std::filesystem::copy_file(original_, path,
                                   std::filesystem::copy_options::overwrite_existing);
      },
      command, command, dir_,
      [&](bool, int attempt) {
        ASSERT_TRUE(testing::ReadBytes(path) == once_) << "attempt " << attempt;
      });
  if (HasFatalFailure()) return;  // the race ended at its first failure
  RecordProperty("first_won", first_won);
}

TEST_F(Race, AFileHeldByAnotherProgramIsRefusedAndUntouched) {
  const std::string path = dir_.File("held.wad");
  std::filesystem::copy_file(original_, path);
  const Bytes before = testing::ReadBytes(path);
  testing::LockHolder holder(path, LOCK_EX);
  ASSERT_TRUE(holder.locked());
  for (const char* mode : {"--seed=1", "--dry-run"}) {
    const testing::ProgramResult result = testing::RunProgram(MORVANE_CLI, {mode, path}, dir_);
    EXPECT_EQ(result.status, 1) << mode;
    EXPECT_NE(result.err.find(kInUse), std::string::npos) << result.err;
  }
  EXPECT_TRUE(testing::ReadBytes(path) == before);
}

}  // namespace
}  // namespace morvane
