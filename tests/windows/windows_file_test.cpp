// The Windows file layer, under Wine or on Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include "open_error.h"
#include "platform/safe_copy.h"
#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "wad/memory_file.h"
#include "wad/wad_error.h"
#include "wad/wad_map_update.h"
#include "windows_temp_dir.h"

namespace morvane {
namespace {

using testing::OpenError;

using testing::Bytes;

std::string Expected(const std::string& full, DWORD error) {
  return "Cannot open file \"" + full + "\". " + TrimReason(SystemErrorText(error));
}

TEST(WindowsFile, RewritesAFileNamedInCyrillicAsTheInMemoryFileDoes) {
  testing::WindowsTempDir dir;
  const auto path = dir.File("карта.wad");
  testing::WriteFile(path, testing::SampleWad());
  MemoryFile memory(testing::SampleWad());
  RandomSource a, b;
  a.RandomState = b.RandomState = 21;
  {
    auto file = OpenWadFile(testing::Utf8(path), OpenMode::kReadWrite);
    EXPECT_EQ(file->Path(), testing::Utf8(path));
    EXPECT_NE(file->Path().find("карта.wad"), std::string::npos);
    EXPECT_EQ(UpdateWadMaps(*file, {}, a).things, 6);
  }
  UpdateWadMaps(memory, {}, b);
  EXPECT_EQ(testing::ReadFile(path), memory.bytes());
  EXPECT_NE(memory.bytes(), testing::SampleWad());
}

TEST(WindowsFile, ASecondOpenOfAFileHeldOpenIsASharingViolation) {
  testing::WindowsTempDir dir;
  const std::string path = testing::Utf8(dir.File("held.wad"));
  testing::WriteFile(dir.File("held.wad"), testing::SampleWad());
  const std::string full = FullPath(path);
  auto held = OpenWadFile(path, OpenMode::kReadWrite);
  EXPECT_EQ(OpenError(path), Expected(full, ERROR_SHARING_VIOLATION));
  EXPECT_EQ(OpenError(path, OpenMode::kReadOnly), Expected(full, ERROR_SHARING_VIOLATION));
  held.reset();
  EXPECT_NO_THROW(OpenWadFile(path, OpenMode::kReadWrite));
}

TEST(WindowsFile, RefusesReadOnlyAndMissingFilesNamingTheirFullPath) {
  testing::WindowsTempDir dir;
  const auto read_only = dir.File("read-only.wad");
  testing::WriteFile(read_only, testing::SampleWad());
  ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(OpenError(testing::Utf8(read_only)),
            Expected(testing::Utf8(read_only), ERROR_ACCESS_DENIED));
  EXPECT_EQ(testing::ReadFile(read_only), testing::SampleWad());
  EXPECT_NO_THROW(OpenWadFile(testing::Utf8(read_only), OpenMode::kReadOnly));

  const auto missing = dir.File("missing.wad");
  EXPECT_EQ(OpenError(testing::Utf8(missing)),
            Expected(testing::Utf8(missing), ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(std::filesystem::exists(missing)) << "the open created the file";
}

TEST(WindowsFile, FullPathsAreAbsoluteWithBackslashes) {
  const std::string full = FullPath("maps\\..\\doom2.wad");
  EXPECT_EQ(full.find(".."), std::string::npos) << full;
  EXPECT_EQ(full.substr(1, 2), ":\\") << full;
  EXPECT_EQ(full.substr(full.size() - 10), "\\doom2.wad");
}

TEST(WindowsFile, CopiesRefuseToReplaceUnlessTold) {
  testing::WindowsTempDir dir;
  MemoryFile source(testing::SampleWad());
  const std::string copy = testing::Utf8(dir.File("копия.wad"));
  CopyToNewFile(source, copy, false);
  EXPECT_EQ(testing::ReadFile(dir.File("копия.wad")), testing::SampleWad());
  MemoryFile other(Bytes(5));
  EXPECT_THROW(CopyToNewFile(other, copy, false), WadError);
  CopyToNewFile(other, copy, true);
  EXPECT_EQ(testing::ReadFile(dir.File("копия.wad")), Bytes(5));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
    files += !!entry.exists();
  EXPECT_EQ(files, 1u) << "a temporary copy was left behind";
}

}  // namespace
}  // namespace morvane
