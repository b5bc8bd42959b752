#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <string>

#include "platform/folder_access.h"
#include "ui/logic/button_command.h"

class QWidget;

namespace morvane {

// The open dialog for WAD files and Doom archives: "Open file", the filters
// "WAD files" (*.wad, the default) and "Doom archives" (*.pk3 *.ipk3 *.pkz
// *.zip) with names in any letter case, one existing file, its full path. The
// first time in a run it opens where FirstDialogStart says: at the file the
// program was started with, else in the program's folder (or the user's home
// folder, where the user cannot add files to the program's); later in the
// folder of the file chosen last with that file's name filled in; cancel
// keeps the last name.
class WadFileDialog : public FileChooser {
 public:
  // `can_create_files_in` stands in for the system's answer in tests.
  explicit WadFileDialog(
      QWidget* parent,
      std::function<bool(const std::string&)> can_create_files_in = CanCreateFilesIn)
      : parent_(parent), can_create_files_in_(std::move(can_create_files_in)) {}

  std::optional<std::string> ChooseWadFile() override;

  // The file the program was started with, a full path; it is looked at only
  // when the dialog first opens.
  void StartWith(const QString& given) { given_ = given; }

  const QString& FileName() const { return file_name_; }

 private:
  QWidget* parent_;
  std::function<bool(const std::string&)> can_create_files_in_;
  QString given_;      // empty: none
  QString file_name_;  // the file chosen last, empty before the first choice
};

// The file named on the command line (`arguments` as QCoreApplication gives
// them, Qt's own options taken out): the first argument, made a full path
// against the current folder; empty for none. Any further ones are passed
// over, as the window takes one file at a time.
QString GivenFile(const QStringList& arguments);

}  // namespace morvane
