#include "platform/safe_copy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "folder_listing.h"
#include "platform/wad_file.h"
#include "temp_dir.h"
#include "wad/memory_file.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

using testing::Bytes;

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
  EXPECT_NE(info.st_mode & 0044, 0u) << "a copy readable only by its owner";
}

TEST(SafeCopy, RefusesAnExistingFileUnlessToldToReplaceIt) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("old.wad"), Pattern(10));
  MemoryFile source(Pattern(99));
  try {
    CopyToNewFile(source, dir.File("old.wad"), false);
    FAIL() << "replaced an existing file";
  } catch (const WadError& error) {
    EXPECT_EQ(error.kind(), WadError::Kind::kExists);
    EXPECT_EQ(error.path(), FullPath(dir.File("old.wad")));
  }
  EXPECT_EQ(testing::ReadBytes(dir.File("old.wad")), Pattern(10));
  CopyToNewFile(source, dir.File("old.wad"), true);
  EXPECT_EQ(testing::ReadBytes(dir.File("old.wad")), Pattern(99));
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"old.wad"});
}

TEST(SafeCopy, LeavesNothingBehindWhenTheCopyFails) {
  struct FailingSource : MemoryFile {
    using MemoryFile::MemoryFile;
    std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
      if (offset > 0) throw WadError(WadError::Kind::kRead, Path(), "Input/output error");
      return MemoryFile::ReadAt(offset, out);
    }
  };
  testing::TempDir dir;
  testing::WriteBytes(dir.File("kept.wad"), Pattern(10));
  FailingSource source(Pattern(200000), "/maps/source.wad");
  for (bool replace : {false, true}) {
    for (const char* name : {"new.wad", "kept.wad"}) {
      if (!replace && std::string(name) == "kept.wad") continue;
      try {
        CopyToNewFile(source, dir.File(name), replace);
        FAIL() << "reported success";
      } catch (const WadError& error) {
        EXPECT_EQ(error.kind(), WadError::Kind::kCopy);
        EXPECT_NE(error.reason().find("/maps/source.wad"), std::string::npos) << error.what();
      }
    }
  }
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"kept.wad"});
  EXPECT_EQ(testing::ReadBytes(dir.File("kept.wad")), Pattern(10));
  MemoryFile fine(Pattern(5));
  EXPECT_THROW(CopyToNewFile(fine, dir.File("no-such-folder/new.wad"), false), WadError);
}

// The file size limit makes the copy's writes fail as a full disk would.
TEST(SafeCopy, AFailedWriteNamesTheNewFileAndLeavesNothingBehind) {
  testing::TempDir dir;
  MemoryFile source(Pattern(200000));
  rlimit previous;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 100000;
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  WadError::Kind kind{};
  try {
    CopyToNewFile(source, dir.File("big.wad"), false);
  } catch (const WadError& error) {
    message = error.what();
    kind = error.kind();
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(kind, WadError::Kind::kCopy);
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
  for (int stop_at : {1, 3}) {
    int asked = 0;
    try {
      CopyToNewFile(source, dir.File("copy.wad"), false, [&] { return ++asked == stop_at; });
      ADD_FAILURE() << "the copy did not stop";
    } catch (const WadError& error) {
      EXPECT_EQ(error.kind(), WadError::Kind::kInterrupted);
    }
    EXPECT_EQ(asked, stop_at);
    EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{});
  }
  int asked = 0;
  CopyToNewFile(source, dir.File("copy.wad"), false, [&] { return ++asked, false; });
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(testing::ReadBytes(dir.File("copy.wad")), source.bytes());
}

}  // namespace
}  // namespace morvane
