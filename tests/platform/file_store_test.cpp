// Files built beside a target on POSIX systems: replacements and scratch files.

#include "platform/file_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <stdexcept>

#include "io/file_error.h"
#include "platform/posix_descriptor_file.h"
#include "platform/wad_file.h"
#include "support/folder_listing.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::FolderListing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The mask can be read only by setting it, so this sets 022 and puts the old value back at once.
// In between, the whole process runs with 022, so no other thread should be creating files then.
mode_t Umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TEST(FileStore, AReplacementGrowsBesideTheTargetAndTakesItsNameOnCommit) {
  TempDir dir;
  const std::string target = dir.File("out.wad");
  auto store = MakeFileStore(target, false);
  auto file = store->CreateReplacement();
  // While it grows, the new file stands under its hidden name and the target's own name is not
  // there yet. Commit() is what brings the name into the folder.
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{testing::HiddenName("out.wad", 0)});
  struct stat info;
  ASSERT_EQ(::stat(dir.File(testing::HiddenName("out.wad", 0)).c_str(), &info), 0);
  // With a umask of 022 this is 0644. A new file left at 0600, as mkstemp makes it, would fail
  // here.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~Umask()) << "not the mode of a new user file";

  EXPECT_EQ(file->Size(), 0);
  file->WriteAt(4, BytesOf("tail"));  // past the end: the gap reads as zeros
  EXPECT_EQ(file->Size(), 8);
  file->WriteAt(0, BytesOf("head"));
  // Overwrites bytes 6 and 7 ("il") and adds two more, so one write both changes old bytes and
  // grows the file from 8 to 10.
  file->WriteAt(6, BytesOf("IL!!"));
  EXPECT_EQ(file->Size(), 10);
  Bytes back(16);
  // The buffer is longer than the file: a read that reaches the end gives the short count and does
  // not throw.
  EXPECT_EQ(file->ReadAt(0, back), 10u);
  back.resize(10);
  EXPECT_EQ(back, BytesOf("headtaIL!!"));
  EXPECT_FALSE(std::filesystem::exists(target)) << "named before Commit";

  // Commit() takes the caller's own open file on the target by reference; a null one says that the
  // caller holds none.
  std::unique_ptr<RandomAccessFile> none;
  file->Commit(none);
  EXPECT_EQ(ReadBytes(target), BytesOf("headtaIL!!"));
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"out.wad"});
  // Destroying an uncommitted replacement removes its file, so after Commit() the destructor must
  // leave the file alone.
  file.reset();
  EXPECT_EQ(ReadBytes(target), BytesOf("headtaIL!!")) << "the committed file was removed";
}

TEST(FileStore, AReplacementDestroyedUncommittedIsRemovedAndTheTargetKept) {
  TempDir dir;
  const std::string target = dir.File("map.wad");
  WriteBytes(target, BytesOf("original"));
  auto store = MakeFileStore(target, true);
  {
    // The inner scope ends with no Commit(), so the destructor has done its cleaning before the
    // folder is looked at.
    auto file = store->CreateReplacement();
    file->WriteAt(0, BytesOf("half a copy"));
  }
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"map.wad"});
  EXPECT_EQ(ReadBytes(target), BytesOf("original"));
}

TEST(FileStore, AnExistingTargetIsRefusedUnlessReplacingIsAllowed) {
  TempDir dir;
  const std::string target = dir.File("out.wad");
  WriteBytes(target, BytesOf("theirs"));
  try {
    // Refused already here, before any byte is written, so that a long rebuild is not wasted on a
    // name that is taken.
    MakeFileStore(target, false)->CreateReplacement();
    ADD_FAILURE() << "a replacement for an existing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kExists);
    EXPECT_EQ(error.what(), "The file \"" + FullPath(target) + "\" already exists");
  }

  // A file that appears while the replacement is written is kept too.
  std::filesystem::remove(target);
  // The target is gone at this point, so CreateReplacement() lets it pass. Only a check made by
  // Commit() itself can notice the file written under the name below.
  auto store = MakeFileStore(target, false);
  auto file = store->CreateReplacement();
  file->WriteAt(0, BytesOf("mine"));
  WriteBytes(target, BytesOf("theirs"));
  std::unique_ptr<RandomAccessFile> none;
  try {
    file->Commit(none);
    ADD_FAILURE() << "renamed over a file that appeared meanwhile";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kExists);
  }
  // The refused replacement still has its hidden file until it is destroyed; the listing below
  // expects that file gone.
  file.reset();
  EXPECT_EQ(ReadBytes(target), BytesOf("theirs"));
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"out.wad"});

  // The store is a temporary that dies at the end of this statement, so the replacement must be
  // able to write and commit without it.
  auto replacing = MakeFileStore(target, true)->CreateReplacement();
  replacing->WriteAt(0, BytesOf("mine"));
  replacing->Commit(none);
  EXPECT_EQ(ReadBytes(target), BytesOf("mine"));
}

TEST(FileStore, AFileAnotherCommandHoldsIsNotReplacedButTheCallersOwnIs) {
  TempDir dir;
  const std::string target = dir.File("held.wad");
  WriteBytes(target, BytesOf("held"));
  auto store = MakeFileStore(target, true);
  std::unique_ptr<RandomAccessFile> none;
  {
    // A shared lock is enough: a command that is only reading the target also keeps it from being
    // replaced.
    testing::LockHolder other(target, LOCK_SH);
    ASSERT_TRUE(other.locked());
    auto file = store->CreateReplacement();
    file->WriteAt(0, BytesOf("new"));
    try {
      file->Commit(none);
      ADD_FAILURE() << "renamed over a file another command holds";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
      EXPECT_EQ(error.path(), FullPath(target));
      EXPECT_EQ(error.reason(), "The file is in use by another program");
    }
  }
  EXPECT_EQ(ReadBytes(target), BytesOf("held"));
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"held.wad"});

  // This open file holds a lock on the target too. Handing it to Commit() below marks the lock as
  // the caller's own, where the stranger's lock above led to a refusal.
  std::unique_ptr<RandomAccessFile> held = OpenWadFile(target, OpenMode::kReadWrite);
  auto file = store->CreateReplacement();
  file->WriteAt(0, BytesOf("new"));
  file->Commit(held);
  ASSERT_NE(held, nullptr) << "POSIX renames over an open file; the caller drops it";
  Bytes old(4);
  // The rename moves the name only. The open descriptor stays on the old file, so it still reads
  // "held" while the path gives "new".
  EXPECT_EQ(held->ReadAt(0, old), 4u);
  EXPECT_EQ(old, BytesOf("held"));
  EXPECT_EQ(ReadBytes(target), BytesOf("new"));
}

TEST(FileStore, WhenEveryNameIsTakenNothingOfAnyoneElseIsRemoved) {
  TempDir dir;
  const std::string target = dir.File("out.wad");
  // Takes the names numbered 0 to 99, which are all that the store tries; the error below must
  // name number 99, the last of them.
  for (int n = 0; n < 100; ++n)
    WriteBytes(dir.File(testing::HiddenName("out.wad", n)), BytesOf("someone's"));
  try {
    MakeFileStore(target, false)->CreateReplacement();
    ADD_FAILURE() << "created a file under a taken name";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
    EXPECT_NE(std::string(error.what()).find(FullPath(target)), std::string::npos) << error.what();
    EXPECT_NE(error.reason().find(testing::HiddenName("out.wad", 99)), std::string::npos)
        << error.what();
    // The target itself does not exist. "already exists" would send the user looking for a file
    // under that name, so running out of hidden names is a write error with its own words.
    EXPECT_EQ(error.reason().find("already exists"), std::string::npos) << error.what();
  }
  EXPECT_EQ(FolderListing(dir.path()).size(), 100u);
  for (int n = 0; n < 100; ++n) {
    // Cleaning up after a failed creation must not remove a file by its hidden name alone, since
    // here each such name belongs to someone else.
    EXPECT_EQ(ReadBytes(dir.File(testing::HiddenName("out.wad", n))), BytesOf("someone's")) << n;
  }
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(FileStore, ErrorsNameTheTargetAndTheNewFile) {
  TempDir dir;
  const std::string target = dir.File("missing/out.wad");
  try {
    MakeFileStore(target, false)->CreateReplacement();
    ADD_FAILURE() << "created a file in a missing folder";
  } catch (const FileError& error) {
    // The message gives both paths: the target the user asked for and the hidden file that could
    // not be made. The final 0 shows that a missing folder ends the attempt at the first name.
    EXPECT_TRUE(std::regex_search(
        error.what(), std::regex("^Cannot write file \"" + FullPath(target) +
                                 "\"\\. No such file or directory \\(creating the new file \".*/"
                                 "missing/\\.out\\.wad\\.morvane-[0-9]+-0\"\\)$")))
        << error.what();
  }
  // A folder is no target: said at once, before anything is written.
  std::filesystem::create_directory(dir.File("folder.wad"));
  try {
    // Replacing is allowed here, so the refusal comes from the target being a folder and not from
    // its being there.
    MakeFileStore(dir.File("folder.wad"), true)->CreateReplacement();
    ADD_FAILURE() << "a replacement for a folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.reason(), "It is a folder, not a file");
  }
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"folder.wad"}));
}

TEST(FileStore, AScratchFileHasNoNameAndHoldsWhatIsWritten) {
  TempDir dir;
  WriteBytes(dir.File("map.wad"), BytesOf("original"));
  // The target exists and replacing is not allowed, yet scratch files can be made: that refusal
  // concerns replacements only.
  auto store = MakeFileStore(dir.File("map.wad"), false);
  {
    auto scratch = store->CreateScratch();
    // Two are open at once to show that they share nothing: "other" written at 0 must not turn up
    // in the first one.
    auto other = store->CreateScratch();
    // Starts at 3 in an empty file, so bytes 0 to 2 read as zeros and the size is 3 + 4 = 7.
    scratch->WriteAt(3, BytesOf("work"));
    other->WriteAt(0, BytesOf("other"));
    EXPECT_EQ(scratch->Size(), 7);
    Bytes back(7);
    EXPECT_EQ(scratch->ReadAt(0, back), 7u);
    EXPECT_EQ(back,
              (Bytes{{}, {}, {}, std::byte{'w'}, std::byte{'o'}, std::byte{'r'}, std::byte{'k'}}));
    // Looked at while both files are still open, so they are nameless during their life and not
    // just removed at the end.
    EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"map.wad"});
  }
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"map.wad"});
  EXPECT_EQ(ReadBytes(dir.File("map.wad")), BytesOf("original"));
}

// TMPDIR set to `folder` while it lives, and as it was after.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    // Copied into a string, because the setenv() below may make the pointer from getenv() invalid.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    // A TMPDIR that was unset is removed again. Setting it to "" would not be the same, as a
    // program can tell an empty variable from a missing one.
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when TMPDIR was not set at all.
  std::optional<std::string> old_;
};

// What a descriptor names, as the system shows it.
std::string NameOf(const RandomAccessFile& file) {
  // A file without a descriptor, such as one held in memory, fails this cast and gets "", which
  // matches no folder.
  const auto* held = dynamic_cast<const HasDescriptor*>(&file);
  if (held == nullptr) return "";
  const std::string link = "/proc/self/fd/" + std::to_string(held->FileDescriptor());
  std::error_code error;
  // With an error code passed in, a link that cannot be read gives an empty path instead of an
  // exception.
  return std::filesystem::read_symlink(link, error).string();
}

TEST(DryRunStore, MakesScratchFilesInTheTemporaryFolderAndNothingBesideTheTarget) {
  TempDir dir, temporary;
  WriteBytes(dir.File("map.pk3"), BytesOf("original"));
  // Declared before the store and the scratch file, so it is destroyed after them and TMPDIR stays
  // changed for as long as they live.
  const TemporaryFolder set(temporary.path().string());
  auto store = MakeDryRunStore(dir.File("map.pk3"));
  auto scratch = store->CreateScratch();
  scratch->WriteAt(0, BytesOf("work"));
  Bytes back(4);
  EXPECT_EQ(scratch->ReadAt(0, back), 4u);
  EXPECT_EQ(back, BytesOf("work"));
  // Only the start is compared: for a file without a name, Linux shows a made-up name and adds "
  // (deleted)" to it.
  EXPECT_TRUE(NameOf(*scratch).starts_with(temporary.path().string() + "/")) << NameOf(*scratch);
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"map.pk3"});
  EXPECT_EQ(FolderListing(temporary.path()), std::vector<std::string>{});
  // A dry run must never build a replacement, so asking for one is a mistake in the calling code:
  // a logic_error, not a FileError meant for the user.
  EXPECT_THROW(store->CreateReplacement(), std::logic_error);
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"map.pk3"});
}

// Where no file can be made in the temporary folder, scratch files are held
// in memory, 64 MiB in all; past that a write fails, saying where it looked.
TEST(DryRunStore, HoldsScratchFilesInMemoryWhereTheTemporaryFolderTakesNone) {
  TempDir dir;
  const std::string missing = dir.File("no-such-folder");
  const TemporaryFolder set(missing);
  const std::string target = dir.File("map.pk3");
  WriteBytes(target, BytesOf("original"));
  auto store = MakeDryRunStore(target);
  constexpr std::int64_t kMiB = 1 << 20;
  auto first = store->CreateScratch();
  first->WriteAt(0, Bytes(40 * kMiB));
  first->WriteAt(10, BytesOf("work"));  // within what it holds: no more room taken
  auto second = store->CreateScratch();
  // The last byte lands at 24 MiB - 1. The gap before it counts as room taken, so with the 40 MiB
  // of the first file the 64 MiB are used up exactly.
  second->WriteAt(24 * kMiB - 4, BytesOf("last"));
  Bytes back(4);
  EXPECT_EQ(first->ReadAt(10, back), 4u);
  EXPECT_EQ(back, BytesOf("work"));
  EXPECT_EQ(second->Size(), 24 * kMiB);
  try {
    // One byte more than the 64 MiB held by both files together.
    second->WriteAt(24 * kMiB, BytesOf("x"));
    FAIL() << "held more than 64 MiB";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kRead);
    EXPECT_EQ(error.path(), target);
    EXPECT_EQ(error.reason(), "Found no scratch room: no file can be made in \"" + missing +
                                  "\" (No such file or directory), and no more than 64 MiB of "
                                  "scratch work is held in memory");
  }
  EXPECT_EQ(second->Size(), 24 * kMiB) << "a write that failed took room";
  first.reset();  // gives its room back
  // With the first file's 40 MiB free again, the second can grow from 24 to 64 MiB, the whole
  // allowance.
  second->WriteAt(24 * kMiB, Bytes(40 * kMiB));
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"map.pk3"});
}

}  // namespace
}  // namespace morvane
