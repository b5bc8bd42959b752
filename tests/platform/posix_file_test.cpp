/*
 * Checks how OpenWadFile opens, locks and names real files, and how IdentifyFile tells them apart,
 * each test in a temporary folder of its own. An open file keeps its lock until the object is
 * destroyed, so the inner scopes decide when another open may succeed. Refusals are compared as
 * whole messages, which OpenError returns as text. Two tests use SetBeforeLockHook to swap the
 * file between the open and the lock; the hook outlives the call that sets it, so they clear it
 * themselves. The current folder is also shared by the whole process, and tests that change it put
 * it back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "platform/wad_file.h"
#include "support/lock_holder.h"
#include "support/open_error.h"
#include "support/sample_wad.h"
#include "support/temp_dir.h"

namespace morvane {
namespace {

using testing::OpenError;

using testing::Bytes;
using testing::LockHolder;
using testing::TempDir;

// The tests write the result of one call and compare with that of another, so every call must give
// the same bytes.
Bytes SampleBytes() { return testing::SampleWad().Build(); }

TEST(PosixFile, RewritesAFileAsTheInMemoryFileDoes) {
  TempDir dir;
  const std::string path = dir.File("map.wad");
  testing::WriteBytes(path, SampleBytes());
  MemoryFile memory(SampleBytes());
  RandomSource a, b;
  // Two sources with the same seed, since a run uses up the numbers it draws: with one shared
  // source the second run would start where the first ended and give another result.
  a.RandomState = b.RandomState = 77;
  {
    // The scope closes the file before its bytes are read back by path.
    auto file = OpenWadFile(path, OpenMode::kReadWrite);
    EXPECT_EQ(file->Path(), std::filesystem::canonical(path).string());
    EXPECT_EQ(UpdateWadMaps(*file, {}, a).things, 9);
  }
  UpdateWadMaps(memory, {}, b);
  EXPECT_EQ(testing::ReadBytes(path), memory.bytes());
  // Guards the comparison above, which would also hold if neither run had changed anything.
  EXPECT_NE(memory.bytes(), SampleBytes());
}

// Another program that ignores the lock may cut the file short or grow it:
// SizeNow() says so, as the system has it, where Size() keeps what this
// object knows.
TEST(PosixFile, SizeNowIsTheSystemsWhateverAnotherProgramDid) {
  TempDir dir;
  const std::string path = dir.File("map.wad");
  const Bytes bytes = SampleBytes();
  const auto size = static_cast<std::int64_t>(bytes.size());
  testing::WriteBytes(path, bytes);
  auto file = OpenWadFile(path, OpenMode::kReadWrite);
  EXPECT_EQ(file->SizeNow(), size);
  ASSERT_EQ(::truncate(path.c_str(), 20), 0);
  EXPECT_EQ(file->SizeNow(), 20);
  EXPECT_EQ(file->Size(), size);
  ASSERT_EQ(::truncate(path.c_str(), size + 7), 0);
  EXPECT_EQ(file->SizeNow(), size + 7);
  // The file is now size + 7 bytes long and this object still believes size. Writing 2 bytes at
  // size + 10 ends at size + 12, and Size() takes that from its own write.
  file->WriteAt(size + 10, Bytes(2));
  EXPECT_EQ(file->SizeNow(), size + 12);
  EXPECT_EQ(file->Size(), size + 12);
}

TEST(PosixFile, NamesTheFullPathOfAMissingFile) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  // The path has to be relative for this test, so the folder is changed, and put back before any
  // check is made.
  std::filesystem::current_path(dir.path());
  // There is no folder "sub". The message still shows the path with "sub/.." folded away.
  const std::string message = OpenError("sub/../missing.wad");
  std::filesystem::current_path(previous);
  // Only the folder is made canonical, as canonical() throws for a file that does not exist. It is
  // needed because the temporary folder may itself be reached through a link.
  const std::string full = std::filesystem::canonical(dir.path()).string() + "/missing.wad";
  EXPECT_EQ(message, "Cannot open file \"" + full + "\". No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.wad"))) << "the open created the file";
}

TEST(PosixFile, RefusesAFileThatAnotherProgramHolds) {
  TempDir dir;
  const std::string path = dir.File("held.wad");
  testing::WriteBytes(path, SampleBytes());
  const std::string expected = "Cannot open file \"" + std::filesystem::canonical(path).string() +
                               "\". The file is in use by another program";
  {
    // An exclusive lock keeps out readers and writers alike, so both modes must fail with the same
    // message.
    LockHolder holder(path, LOCK_EX);
    ASSERT_TRUE(holder.locked());
    EXPECT_EQ(OpenError(path), expected);
    EXPECT_EQ(OpenError(path, OpenMode::kReadOnly), expected);
  }
  {
    LockHolder reader(path, LOCK_SH);  // a reader keeps writers out, not readers
    ASSERT_TRUE(reader.locked());
    EXPECT_EQ(OpenError(path), expected);
    EXPECT_NO_THROW(OpenWadFile(path, OpenMode::kReadOnly));
  }
  EXPECT_EQ(testing::ReadBytes(path), SampleBytes());
  EXPECT_NO_THROW(OpenWadFile(path, OpenMode::kReadWrite));  // released
}

TEST(PosixFile, OneCommandKeepsAnotherOutInTheSameProcess) {
  TempDir dir;
  const std::string path = dir.File("twice.wad");
  testing::WriteBytes(path, SampleBytes());
  // Kept open while the second open is tried. A lock that belongs to the process, like those of
  // fcntl(), would let the same process in again; this one must not.
  auto first = OpenWadFile(path, OpenMode::kReadWrite);
  EXPECT_NE(OpenError(path).find("in use by another program"), std::string::npos);
}

TEST(PosixFile, RefusesWhatIsNotAWritableRegularFile) {
  TempDir dir;
  const std::string read_only = dir.File("read-only.wad");
  testing::WriteBytes(read_only, SampleBytes());
  ::chmod(read_only.c_str(), 0444);
  const std::string fifo = dir.File("pipe.wad");
  // A plain read-only open of a pipe waits until someone writes to it, so the read-only case below
  // also shows that the refusal comes without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directory(dir.File("folder.wad"));

  struct Case {
    std::string path;
    OpenMode mode;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {read_only, OpenMode::kReadWrite, "The file is read-only"},
      {dir.File("folder.wad"), OpenMode::kReadWrite, "It is a folder, not a file"},
      {dir.File("folder.wad"), OpenMode::kReadOnly, "It is a folder, not a file"},
      {fifo, OpenMode::kReadWrite, "It is not a regular file"},
      {fifo, OpenMode::kReadOnly, "It is not a regular file"},
      {"/dev/null", OpenMode::kReadWrite, "It is not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string full = FullPath(c.path);
    EXPECT_EQ(OpenError(c.path, c.mode), "Cannot open file \"" + full + "\". " + c.reason);
  }
  // The refused read-write open must not have cut or changed the file.
  EXPECT_EQ(testing::ReadBytes(read_only), SampleBytes());
  EXPECT_NO_THROW(OpenWadFile(read_only, OpenMode::kReadOnly));  // a dry run may read it
}

// A command that renames its new file over the path between our open and our
// lock must not leave us rewriting the file it replaced.
TEST(PosixFile, LocksTheFileThePathNamesAfterANewOneWasRenamedOverIt) {
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    TempDir dir;
    const std::string path = dir.File("map.wad");
    testing::WriteBytes(path, SampleBytes());
    // Keeps the first file within reach: after the rename no path leads to it, but this descriptor
    // still does.
    const int replaced = ::open(path.c_str(), O_RDONLY);  // the first file, to look at after
    ASSERT_GE(replaced, 0);
    testing::WriteBytes(dir.File("new.wad"), SampleBytes());
    // Taken before the rename, which moves the name and leaves the file's identity as it is.
    const auto renamed = IdentifyFile(dir.File("new.wad"));
    int opens = 0;
    SetBeforeLockHook([&](const std::string& full) {
      // Renames on the first open only. The lock then lands on a file that the path no longer
      // names, so the open has to start again, which makes two calls of the hook.
      if (opens++ == 0) std::filesystem::rename(dir.File("new.wad"), full);
    });
    {
      auto file = OpenWadFile(path, mode);
      EXPECT_EQ(opens, 2);
      EXPECT_EQ(file->Identity(), *renamed);
      if (mode == OpenMode::kReadWrite) {
        RandomSource random;
        random.RandomState = 5;
        EXPECT_EQ(UpdateWadMaps(*file, {}, random).things, 9);
        EXPECT_NE(testing::ReadBytes(path), SampleBytes())
            << "the file now named was not rewritten";
      }
    }
    // The hook refers to variables of this loop pass, so it must be gone before they are.
    SetBeforeLockHook({});
    Bytes first(SampleBytes().size());
    ASSERT_EQ(::pread(replaced, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
    EXPECT_EQ(first, SampleBytes()) << "the replaced file was rewritten";
    ::close(replaced);
  }
}

TEST(PosixFile, GivesUpOnAPathThatIsRenamedOverAtEveryOpen) {
  TempDir dir;
  const std::string path = dir.File("busy.wad");
  testing::WriteBytes(path, SampleBytes());
  int opens = 0;
  SetBeforeLockHook([&](const std::string& full) {
    ++opens;
    // A new file is written for each call, so the path names a different file every time, however
    // often it is opened again.
    testing::WriteBytes(dir.File("next.wad"), SampleBytes());
    std::filesystem::rename(dir.File("next.wad"), full);
  });
  EXPECT_EQ(OpenError(path), "Cannot open file \"" + FullPath(path) +
                                 "\". Another program replaced the file each time it was opened");
  // With the hook still set, the last open of this test would fail as well.
  SetBeforeLockHook({});
  // The retries are bounded: after five opens the path is given up, so a file that is always being
  // replaced cannot hold the command forever.
  EXPECT_EQ(opens, 5);
  EXPECT_NO_THROW(OpenWadFile(path, OpenMode::kReadWrite));
}

TEST(PosixFile, TellsFilesApartByIdentityWhateverNamesThem) {
  TempDir dir;
  const std::string path = dir.File("real.wad");
  testing::WriteBytes(path, SampleBytes());
  // Same bytes but another file: identity must not depend on the content.
  testing::WriteBytes(dir.File("copy.wad"), SampleBytes());
  std::filesystem::create_symlink(path, dir.File("link.wad"));
  std::filesystem::create_hard_link(path, dir.File("hard.wad"));
  const auto real = IdentifyFile(path);
  ASSERT_TRUE(real.has_value());
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const char* same : {"link.wad", "hard.wad", "./real.wad", "sub/../real.wad"}) {
    // The system looks up "sub" before it goes back through "..", so the folder must exist for
    // this name to lead anywhere.
    if (std::string(same).starts_with("sub")) std::filesystem::create_directory("sub");
    EXPECT_EQ(IdentifyFile(same), real) << same;
  }
  EXPECT_EQ(OpenWadFile("hard.wad", OpenMode::kReadOnly)->Identity(), *real);
  std::filesystem::current_path(previous);
  EXPECT_NE(IdentifyFile(dir.File("copy.wad")), real);
  // A missing file has no identity and gives an empty result, not an exception.
  EXPECT_EQ(IdentifyFile(dir.File("missing.wad")), std::nullopt);
}

TEST(PosixFile, ResolvesLinksToTheFileItself) {
  TempDir dir;
  const std::string target = dir.File("real.wad");
  testing::WriteBytes(target, SampleBytes());
  std::filesystem::create_symlink(target, dir.File("link.wad"));
  // Path() is the file the link leads to, not the link as it was typed.
  EXPECT_EQ(OpenWadFile(dir.File("link.wad"), OpenMode::kReadWrite)->Path(),
            std::filesystem::canonical(target).string());
}

}  // namespace
}  // namespace morvane
