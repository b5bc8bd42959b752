#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/logic/button_command.h"

namespace morvane {

// The system's open dialog for WAD files and Doom archives: "Open file", the
// filters "WAD files" (*.wad, the default) and "Doom archives", one existing
// file, its full path. The first time in a run it opens in the program's
// folder, later in the folder of the file chosen last with that file's name
// filled in; cancel keeps the last name.
class Win32WadFileDialog : public FileChooser {
 public:
  explicit Win32WadFileDialog(HWND owner) : owner_(owner) {}
  std::optional<std::string> ChooseWadFile() override;

 private:
  HWND owner_;
  std::wstring last_;  // the file chosen last, empty before the first choice
};

}  // namespace morvane
