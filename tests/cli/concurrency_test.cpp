// Two commands on one file at once: the exclusive lock decides.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "io/memory_file.h"
#include "support/generated_wad.h"
#include "support/lock_holder.h"
#include "support/run_program.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;

constexpr const char* kInUse = "The file is in use by another program";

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
  // A start line: each command waits in a shell for a line on this FIFO, and
  // one write releases both at once, even on a machine with few cores.
  const std::string start = dir_.File("start");
  ASSERT_EQ(::mkfifo(start.c_str(), 0600), 0);
  const int start_line = ::open(start.c_str(), O_RDWR);  // never blocks, keeps what is written
  ASSERT_GE(start_line, 0);
  auto command = [&](const char* tag) {
    return std::make_unique<testing::RunningProgram>(
        "/bin/sh",
        std::vector<std::string>{"-c", "read -r go < \"$0\" && exec \"$@\"", start, MORVANE_CLI,
                                 "--seed", "11", path},
        dir_, tag);
  };
  int first_won = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::copy_file(original_, path, std::filesystem::copy_options::overwrite_existing);
    auto a = command("a"), b = command("b");
    ::usleep(20000);  // let both reach the start line
    ASSERT_EQ(::write(start_line, "go\ngo\n", 6), 6);
    const testing::ProgramResult ra = a->Wait(), rb = b->Wait();
    ASSERT_EQ(ra.status + rb.status, 1)
        << "attempt " << attempt << ": exits " << ra.status << " and " << rb.status << "\n"
        << ra.err << rb.err;
    const testing::ProgramResult& loser = ra.status == 1 ? ra : rb;
    ASSERT_NE(loser.err.find(kInUse), std::string::npos) << loser.err;
    ASSERT_EQ(loser.out.find("total:"), std::string::npos) << "the loser walked the file";
    ASSERT_TRUE(testing::ReadBytes(path) == once_) << "attempt " << attempt;
    first_won += ra.status == 0;
  }
  ::close(start_line);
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
