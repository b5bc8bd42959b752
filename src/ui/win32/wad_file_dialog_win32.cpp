#include "ui/win32/wad_file_dialog_win32.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/windows_text.h"
#include "ui/win32/system_strings.h"

namespace morvane {
namespace {

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> Win32WadFileDialog::ChooseWadFile() {
  std::vector<wchar_t> name(32768, L'\0');
  const std::wstring executable_folder = FolderOf(ExecutablePath());
  if (!last_.empty()) std::copy(last_.begin(), last_.end(), name.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  // WAD files first, and chosen; archives that hold maps second.
  dialog.lpstrFilter = L"WAD files\0*.wad\0Doom archives\0*.pk3;*.ipk3;*.pkz;*.zip\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  // The first time the program's folder; later the last file's own.
  dialog.lpstrInitialDir = last_.empty() ? executable_folder.c_str() : nullptr;
  dialog.lpstrTitle = L"Open file";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
  last_ = name.data();
  return Narrow(last_);
}

}  // namespace morvane
