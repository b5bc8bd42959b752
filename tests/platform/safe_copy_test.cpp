/*
 * Checks that CopyToNewFile gives either a whole copy under the new name or an error and no new
 * file. The copy grows under a hidden name beside its target, so most tests end by listing the
 * folder to see that nothing else stayed. Sources in memory are copied in blocks, and a file on
 * disk is copied by the system in larger chunks through CopyIn; in both cases the optional
 * callback is asked along the way and stops the copy by returning true. Failures are brought about
 * by a source that cannot be read, a missing folder and a file size limit.
 */
#include "platform/safe_copy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "support/failing_file.h"
#include "support/folder_listing.h"
#include "support/temp_dir.h"

namespace morvane {
namespace {

using testing::Bytes;

// Bytes that differ from their neighbours, so data that lands a few places off shows up: 3, 10, 17
// and so on, kept to eight bits, so that index 36 gives 255 and index 37 gives 6.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::byte(i * 7 + 3);
  return bytes;
}

TEST(SafeCopy, CopiesEveryByteUnderTheNewName) {
  testing::TempDir dir;
  MemoryFile source(Pattern(200000));  // several blocks
  CopyToNewFile(source, dir.File("copy.wad"), false);
  EXPECT_EQ(testing::ReadBytes(dir.File("copy.wad")), source.bytes());
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"copy.wad"});
  struct stat info;
  ASSERT_EQ(::stat(dir.File("copy.wad").c_str(), &info), 0);
  // Passes if the group or others may read the copy. A file of mode 0600 would give 0 here.
  EXPECT_NE(info.st_mode & 0044, 0u) << "a copy readable only by its owner";
}

TEST(SafeCopy, RefusesAnExistingFileUnlessToldToReplaceIt) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("old.wad"), Pattern(10));
  MemoryFile source(Pattern(99));
  try {
    CopyToNewFile(source, dir.File("old.wad"), false);
    FAIL() << "replaced an existing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kExists);
    EXPECT_EQ(error.path(), FullPath(dir.File("old.wad")));
  }
  // The refused copy must not have touched the old file; only the call below, told to replace, may
  // change it.
  EXPECT_EQ(testing::ReadBytes(dir.File("old.wad")), Pattern(10));
  CopyToNewFile(source, dir.File("old.wad"), true);
  EXPECT_EQ(testing::ReadBytes(dir.File("old.wad")), Pattern(99));
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"old.wad"});
}

TEST(SafeCopy, LeavesNothingBehindWhenTheCopyFails) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("kept.wad"), Pattern(10));
  // Every read past the first byte fails.
  testing::FailingFile source(Pattern(200000), "/maps/source.wad",
                              {.kind = testing::Fault::Kind::kReadFails, .offset = 1});
  for (bool replace : {false, true}) {
    for (const char* name : {"new.wad", "kept.wad"}) {
      // Without leave to replace, this existing name would be refused as kExists before the
      // failing read mattered.
      if (!replace && std::string(name) == "kept.wad") continue;
      try {
        CopyToNewFile(source, dir.File(name), replace);
        FAIL() << "reported success";
      } catch (const FileError& error) {
        // The error from the source arrives as a failed copy, with the source's path moved into
        // the reason.
        EXPECT_EQ(error.kind(), FileError::Kind::kCopy);
        EXPECT_NE(error.reason().find("/maps/source.wad"), std::string::npos) << error.what();
      }
    }
  }
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"kept.wad"});
  EXPECT_EQ(testing::ReadBytes(dir.File("kept.wad")), Pattern(10));
  MemoryFile fine(Pattern(5));
  EXPECT_THROW(CopyToNewFile(fine, dir.File("no-such-folder/new.wad"), false), FileError);
}

// The file size limit makes the copy's writes fail as a full disk would.
TEST(SafeCopy, AFailedWriteNamesTheNewFileAndLeavesNothingBehind) {
  testing::TempDir dir;
  MemoryFile source(Pattern(200000));
  rlimit previous;
  // The limit holds for the whole process, so the old one is kept and put back before anything is
  // checked.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // Half the length of the source, so the copy fails after it has begun. Only the soft limit is
  // lowered: an ordinary process may raise that again, but not a lowered hard limit.
  small.rlim_cur = 100000;
  // Passing the limit raises SIGXFSZ, which ends the process by default. Once it is ignored, the
  // write fails with EFBIG instead, the "File too large" expected below.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  FileError::Kind kind{};
  try {
    CopyToNewFile(source, dir.File("big.wad"), false);
  } catch (const FileError& error) {
    message = error.what();
    kind = error.kind();
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(kind, FileError::Kind::kCopy);
  EXPECT_TRUE(std::regex_search(
      message, std::regex("^Cannot make the copy \"" + FullPath(dir.File("big.wad")) +
                          "\"\\. File too large \\(in the new file \".*/\\.big\\.wad\\.morvane-"
                          "[0-9]+-0\"\\)$")))
      << message;
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{});
}

TEST(SafeCopy, StopsBetweenBlocksWhenAskedAndLeavesNothingBehind) {
  testing::TempDir dir;
  MemoryFile source(Pattern(200000));  // four blocks
  // A full copy asks four times, once for each block, so both stops come before the copy is
  // complete: one at the first question, one near the end.
  for (int stop_at : {1, 3}) {
    int asked = 0;
    try {
      CopyToNewFile(source, dir.File("copy.wad"), false, [&] { return ++asked == stop_at; });
      ADD_FAILURE() << "the copy did not stop";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kInterrupted);
    }
    EXPECT_EQ(asked, stop_at);
    EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{});
  }
  int asked = 0;
  // The comma counts the question and then answers false, so the copy runs to its end.
  CopyToNewFile(source, dir.File("copy.wad"), false, [&] { return ++asked, false; });
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(testing::ReadBytes(dir.File("copy.wad")), source.bytes());
}

// From a file on disk the system copies, 8 MiB at a time, a stop asked
// between chunks; an odd length and a copy that starts nowhere near a page end
// show that every byte lands where it was.
TEST(SafeCopy, CopiesAFileOnDiskByTheSystemWithStopsBetweenChunks) {
  testing::TempDir dir;
  // 17829891 bytes: two full chunks of 8388608 and a third of 1052675, which is three questions
  // for a full copy.
  const Bytes bytes = Pattern((std::size_t{17} << 20) + 4099);
  testing::WriteBytes(dir.File("source.wad"), bytes);
  // Opened from disk because the system's copy needs a real file on both sides; a MemoryFile would
  // go by blocks.
  auto source = OpenWadFile(dir.File("source.wad"), OpenMode::kReadOnly);
  int asked = 0;
  try {
    CopyToNewFile(*source, dir.File("copy.wad"), false, [&] { return ++asked == 2; });
    ADD_FAILURE() << "the copy did not stop";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kInterrupted);
  }
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"source.wad"});
  asked = 0;
  CopyToNewFile(*source, dir.File("copy.wad"), false, [&] { return ++asked, false; });
  EXPECT_EQ(asked, 3);  // 8 + 8 + 1 MiB and the rest
  EXPECT_EQ(testing::ReadBytes(dir.File("copy.wad")), bytes);

  // Into the middle of a file already written, as the walk copies ranges.
  const auto store = MakeFileStore(dir.File("ranges.wad"), false);
  auto out = store->CreateReplacement();
  out->WriteAt(0, Pattern(10));
  // Copies 5000000 bytes from offset 12345 of the source to offset 10, just behind the bytes
  // already written, so the new size is 5000010.
  ASSERT_EQ(out->CopyIn(*source, 12345, 10, 5000000), 5000000);
  EXPECT_EQ(out->Size(), 5000010);
  Bytes got(5000010);
  ASSERT_EQ(out->ReadAt(0, got), got.size());
  const Bytes head = Pattern(10);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
  // Byte 10 of the result is byte 12345 of the source, and the two run on together from there.
  EXPECT_TRUE(std::equal(got.begin() + 10, got.end(), bytes.begin() + 12345));
  // Past the source's end it copies what there is; from memory, nothing.
  EXPECT_EQ(out->CopyIn(*source, static_cast<std::int64_t>(bytes.size()) - 7, 0, 100), 7);
  MemoryFile in_memory(Pattern(100));
  // A source in memory gives 0 and no error, which leaves the caller to read and write the bytes
  // itself.
  EXPECT_EQ(out->CopyIn(in_memory, 0, 0, 100), 0);
}

}  // namespace
}  // namespace morvane
