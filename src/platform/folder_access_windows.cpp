#include <windows.h>

#include <vector>

#include "platform/folder_access.h"
#include "platform/windows_text.h"

namespace morvane {
namespace {

// A volume that takes no writes (a CD) whatever the folder's rights say.
bool OnReadOnlyVolume(const std::wstring& folder) {
  std::vector<wchar_t> root(folder.size() + 2, L'\0');
  if (!::GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return false;
  }
  DWORD flags = 0;
  return ::GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_READ_ONLY_VOLUME);
}

}  // namespace

// The folder's security asked of this user's token, as the system asks it
// when a file is created: no file is made to find out, and a program's
// writes that Windows would quietly redirect elsewhere do not count. Where
// the rights cannot be read, the folder counts as open.
bool CanCreateFilesIn(const std::string& folder) {
  const std::wstring path = Widen(folder);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  if (OnReadOnlyVolume(path)) return false;
  const SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(path.c_str(), asked, nullptr, 0, &size);
  if (size == 0) return true;
  std::vector<unsigned char> descriptor(size);
  if (!::GetFileSecurityW(path.c_str(), asked, descriptor.data(), size, &size)) return true;
  HANDLE process_token = nullptr, token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token)) {
    return true;
  }
  // AccessCheck takes an impersonation token.
  const BOOL duplicated = ::DuplicateToken(process_token, SecurityImpersonation, &token);
  ::CloseHandle(process_token);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges, granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked = ::AccessCheck(descriptor.data(), token, FILE_ADD_FILE, &mapping, &privileges,
                                     &privileges_size, &granted, &allowed);
  ::CloseHandle(token);
  return !checked || allowed;
}

}  // namespace morvane
