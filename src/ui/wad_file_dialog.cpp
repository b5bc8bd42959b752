#include "ui/wad_file_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QScreen>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include "ui/skin_data.h"

namespace morvane {
namespace {

// Accepts only an existing file, silently: no "file not found" box.
class ExistingWadDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() != 1) return;
    const QFileInfo info(files.front());
    if (info.isDir() || info.isFile()) QFileDialog::accept();  // a folder is opened, not chosen
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
};

// Name takes the room the other columns leave; they are as wide as what they
// show, so sizes, types and dates are never cut short.
void SizeColumnsToContent(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>("treeView");
  if (!view) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
}

// The name completer's list is a window of its own, outside the dialog, so
// the skin is put on it by name.
void SkinNameCompleter(QFileDialog& dialog) {
  auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (!edit || !edit->completer()) return;
  QAbstractItemView* list = edit->completer()->popup();
  list->setObjectName("fileNameCompleter");
  SkinData::Apply(list);
}

}  // namespace

std::optional<std::string> WadFileDialog::ChooseWadFile() {
  ExistingWadDialog dialog(parent_, "Open file");
  dialog.setObjectName("spSkinOpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // so the skin reaches it
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The first filter is the one selected; the letter case of names never matters.
  dialog.setNameFilters({"WAD files (*.wad)", "Doom archives (*.pk3 *.ipk3 *.pkz *.zip)"});
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  SizeColumnsToContent(dialog);
  SkinData::Apply(&dialog);  // its own, whichever window opens it
  SkinNameCompleter(dialog);
  if (file_name_.isEmpty()) {
    dialog.setDirectory(QCoreApplication::applicationDirPath());
  } else {
    dialog.setDirectory(QFileInfo(file_name_).absolutePath());
    dialog.selectFile(QFileInfo(file_name_).fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.size() != 1 || !QFileInfo(files.front()).isFile()) return std::nullopt;
  file_name_ = QFileInfo(files.front()).absoluteFilePath();
  return file_name_.toStdString();
}

}  // namespace morvane
