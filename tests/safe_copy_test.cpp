#include "platform/safe_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"
#include "wad/memory_file.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

using testing::Bytes;

std::vector<std::string> FolderListing(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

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
  EXPECT_EQ(FolderListing(dir), std::vector<std::string>{"copy.wad"});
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
    EXPECT_EQ(error.kind(), WadError::Kind::kCopy);
    EXPECT_EQ(error.reason(), "It already exists");
  }
  EXPECT_EQ(testing::ReadBytes(dir.File("old.wad")), Pattern(10));
  CopyToNewFile(source, dir.File("old.wad"), true);
  EXPECT_EQ(testing::ReadBytes(dir.File("old.wad")), Pattern(99));
  EXPECT_EQ(FolderListing(dir), std::vector<std::string>{"old.wad"});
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
  EXPECT_EQ(FolderListing(dir), std::vector<std::string>{"kept.wad"});
  EXPECT_EQ(testing::ReadBytes(dir.File("kept.wad")), Pattern(10));
  MemoryFile fine(Pattern(5));
  EXPECT_THROW(CopyToNewFile(fine, dir.File("no-such-folder/new.wad"), false), WadError);
}

}  // namespace
}  // namespace morvane
