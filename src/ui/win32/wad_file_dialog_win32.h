#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/folder_access.h"
#include "ui/logic/button_command.h"

namespace morvane {

// The system's open dialog for WAD files and Doom archives: "Open file", the
// filters "WAD files" (*.wad, the default) and "Doom archives", one existing
// file, its full path. The first time in a run it opens where
// FirstDialogStart says: at the file the program was started with, else in
// the program's folder (or the user's Documents, where the user cannot add
// files to the program's); later in the folder of the file chosen last with
// that file's name filled in; cancel keeps the last name.
class Win32WadFileDialog : public FileChooser {
 public:
  // `can_create_files_in` stands in for the system's answer in tests.
  explicit Win32WadFileDialog(
      HWND owner, std::function<bool(const std::string&)> can_create_files_in = CanCreateFilesIn)
      : owner_(owner), can_create_files_in_(std::move(can_create_files_in)) {}
  std::optional<std::string> ChooseWadFile() override;

  // The file the program was started with, a full path; it is looked at only
  // when the dialog first opens.
  void StartWith(std::wstring given) { given_ = std::move(given); }

 private:
  HWND owner_;
  std::function<bool(const std::string&)> can_create_files_in_;
  std::wstring given_;  // empty: none
  std::wstring last_;   // the file chosen last, empty before the first choice
};

// The file named on `command_line` (the whole line, the program's name
// first), as Windows passes a file dropped on the program or opened with it:
// the first argument, made a full path against the current folder; empty for
// none. Any further ones are passed over, as the window takes one file at a
// time.
std::wstring GivenFile(const wchar_t* command_line);

// The user's Documents folder; empty where the system names none.
std::wstring DocumentsFolder();

}  // namespace morvane
