#include "ui/win32/wad_file_dialog_win32.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "platform/windows_text.h"
#include "ui/logic/dialog_start.h"
#include "ui/win32/system_strings.h"

namespace morvane {
namespace {

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

PathKind KindOf(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length);
  }
}

}  // namespace

std::wstring GivenFile(const wchar_t* command_line) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(command_line, &count);
  if (!arguments) return {};
  const std::wstring given = count >= 2 ? arguments[1] : L"";
  ::LocalFree(arguments);
  return given.empty() ? given : FullPath(given);
}

std::wstring DocumentsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

std::optional<std::string> Win32WadFileDialog::ChooseWadFile() {
  std::vector<wchar_t> name(32768, L'\0');
  std::wstring first_folder;
  if (last_.empty()) {
    const DialogStart start =
        FirstDialogStart({Narrow(FolderOf(ExecutablePath())), Narrow(given_),
                          Narrow(DocumentsFolder()), "\\/", KindOf, can_create_files_in_});
    first_folder = Widen(start.folder);
    const std::wstring start_name = Widen(start.name);
    std::copy_n(start_name.begin(), std::min(start_name.size(), name.size() - 1), name.begin());
  } else {
    std::copy(last_.begin(), last_.end(), name.begin());
  }
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  // WAD files first, and chosen; archives that hold maps second.
  dialog.lpstrFilter = L"WAD files\0*.wad\0Doom archives\0*.pk3;*.ipk3;*.pkz;*.zip\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  // The first time as decided above; later the last file's own.
  dialog.lpstrInitialDir = last_.empty() ? first_folder.c_str() : nullptr;
  dialog.lpstrTitle = L"Open file";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
  last_ = name.data();
  return Narrow(last_);
}

}  // namespace morvane
