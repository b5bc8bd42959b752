#pragma once

#include <QtCore/QString>

#include "ui/logic/button_command.h"

class QWidget;

namespace morvane {

// The open dialog for WAD files and Doom archives: "Open file", the filters
// "WAD files" (*.wad, the default) and "Doom archives" (*.pk3 *.ipk3 *.pkz
// *.zip) with names in any letter case, one existing file, its full path. The
// first time in a run it opens in the program's folder, later in the folder of
// the file chosen last with that file's name filled in; cancel keeps the last
// name.
class WadFileDialog : public FileChooser {
 public:
  explicit WadFileDialog(QWidget* parent) : parent_(parent) {}

  std::optional<std::string> ChooseWadFile() override;

  const QString& FileName() const { return file_name_; }

 private:
  QWidget* parent_;
  QString file_name_;  // the file chosen last, empty before the first choice
};

}  // namespace morvane
