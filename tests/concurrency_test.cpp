// Two commands on one file at once: the exclusive lock decides.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>

#include "generated_wad.h"
#include "lock_holder.h"
#include "run_program.h"
#include "wad/memory_file.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;

constexpr const char* kInUse = "The file is in use by another program";

// A file big enough that one rewrite outlasts the start of a second process.
class Race : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::WriteGeneratedWad(original_ = dir_.File("original.wad"), 64, 20000);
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
  int first_won = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::copy_file(original_, path, std::filesystem::copy_options::overwrite_existing);
    testing::RunningProgram a(MORVANE_CLI, {"--seed", "11", path}, dir_, "a");
    testing::RunningProgram b(MORVANE_CLI, {"--seed", "11", path}, dir_, "b");
    const testing::ProgramResult ra = a.Wait(), rb = b.Wait();
    ASSERT_EQ(ra.status + rb.status, 1) << "attempt " << attempt << ": exits " << ra.status << " and "
                                        << rb.status << "\n" << ra.err << rb.err;
    const testing::ProgramResult& loser = ra.status == 1 ? ra : rb;
    ASSERT_NE(loser.err.find(kInUse), std::string::npos) << loser.err;
    ASSERT_EQ(loser.out.find("total:"), std::string::npos) << "the loser walked the file";
    ASSERT_TRUE(testing::ReadBytes(path) == once_) << "attempt " << attempt;
    first_won += ra.status == 0;
  }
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
