// A file rebuilt whole on disk reaches its name only by the rename of a
// finished new file. A write the system refuses, a failed rename or a kill
// just before it leaves the old file under the name; no new file is left
// behind but after the kill, and that leftover never takes the name and is
// ignored by the runs after it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>

#include "archive/libzip/zip_archive.h"
#include "io/file_error.h"
#include "pipeline/shuffle_file.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "support/folder_listing.h"
#include "support/rebuilt_samples.h"
#include "support/replacement_samples.h"
#include "support/run_program.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::Inode;
using testing::kLaterSeed;
using testing::kSeed;
using testing::NewFileName;
using testing::Sample;
using testing::SmallSamples;

// A command as the command line runs it in place: the file locked, a new
// file built beside it when the walk needs one, renamed over it. Gives the
// error's text, or "" when it was done.
std::string RewriteOnDisk(const std::string& path, std::uint32_t seed) {
  try {
    std::unique_ptr<WadFile> file = OpenWadFile(path, OpenMode::kReadWrite);
    const auto store = MakeFileStore(path, /*replace_existing=*/true);
    RandomSource random;
    random.RandomState = seed;
    Run run(file->Path(), random, {});
    run.UseStore(*store);
    FileUpdateResult result = WalkFile(*file, run, OpenZipArchive);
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
