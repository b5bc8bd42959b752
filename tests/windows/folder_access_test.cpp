// Whether the user may add files to a folder, as Windows answers it, under
// Wine or on Windows.

#include "platform/folder_access.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <filesystem>

#include "platform/windows_text.h"
#include "support/temp_dir.h"

namespace morvane {
namespace {

// Sets the folder's rights from the system's text form of a security descriptor.
void SetRights(const std::string& folder, const wchar_t* rights) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
  const BOOL set = ::SetFileSecurityW(Widen(folder).c_str(), DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  ASSERT_TRUE(set) << ::GetLastError();
}

TEST(CanCreateFilesIn, AnswersFromTheFoldersRightsForThisUser) {
  testing::TempDir dir;
  const std::string open = dir.File("open"), read_only = dir.File("read only");
  ASSERT_TRUE(::CreateDirectoryW(Widen(open).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(Widen(read_only).c_str(), nullptr));
  testing::WriteBytes(dir.Path("file"), testing::Bytes(4));
  // Everyone may list and read it, no one may add to it.
  SetRights(read_only, L"D:P(A;OICI;FRFX;;;WD)");
  EXPECT_TRUE(CanCreateFilesIn(open));
  EXPECT_TRUE(CanCreateFilesIn(dir.File("")));
  EXPECT_FALSE(CanCreateFilesIn(read_only));
  EXPECT_FALSE(CanCreateFilesIn(dir.File("missing")));
  EXPECT_FALSE(CanCreateFilesIn(dir.File("file")));
  // Nothing was made to find out.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("open")));
  SetRights(read_only, L"D:P(A;OICI;FA;;;WD)");  // so that it can be removed
}

}  // namespace
}  // namespace morvane
