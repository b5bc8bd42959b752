#include "ui/wad_file_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QScreen>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include "ui/logic/dialog_start.h"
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
    FitOnScreen();
  }

  // A window manager may frame the dialog only once it is up; it is fitted
  // again when its frame turns out other than the one it was fitted with.
  bool event(QEvent* event) override {
    const bool handled = QFileDialog::event(event);
    if ((event->type() == QEvent::Move || event->type() == QEvent::WindowActivate) && isVisible() &&
        FrameMargins() != fitted_frame_) {
      FitOnScreen();
    }
    return handled;
  }

 private:
  QMargins FrameMargins() const {
    const QRect outer = frameGeometry(), inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }

  // The whole frame inside the screen's free area, centred on it. Where the
  // layout's smallest size is larger than that, the dialog gets smaller than
  // its layout would have it, its widgets squeezed, so Open and Cancel stay
  // on the screen at any scale.
  void FitOnScreen() {
    QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    fitted_frame_ = FrameMargins();
    const QSize room = area.size().shrunkBy(fitted_frame_);
    if (!room.isValid()) return;
    if (minimumWidth() > room.width() || minimumHeight() > room.height()) {
      setMinimumSize(minimumSize().boundedTo(room));
    }
    resize(size().boundedTo(room));
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }

  QMargins fitted_frame_;
};

// Every column as wide as what it shows, so names, sizes, types and dates are
// never cut short; where the view is too narrow for them it scrolls sideways.
// Qt keeps the columns in settings that every Qt program's dialog reads, so
// they are handed back as they were found before the dialog stores them.
class ColumnsSizedToContent {
 public:
  explicit ColumnsSizedToContent(QFileDialog& dialog)
      : view_(dialog.findChild<QTreeView*>("treeView")) {
    if (!view_) return;
    found_ = view_->header()->saveState();
    view_->header()->setStretchLastSection(false);
    view_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  }
  ~ColumnsSizedToContent() {
    if (view_) view_->header()->restoreState(found_);
  }
  ColumnsSizedToContent(const ColumnsSizedToContent&) = delete;
  ColumnsSizedToContent& operator=(const ColumnsSizedToContent&) = delete;

 private:
  QTreeView* view_;
  QByteArray found_;
};

// The name completer's list is a window of its own, outside the dialog, so
// the skin is put on it by name.
void SkinNameCompleter(QFileDialog& dialog) {
  auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (!edit || !edit->completer()) return;
  QAbstractItemView* list = edit->completer()->popup();
  list->setObjectName("fileNameCompleter");
  SkinData::Apply(list);
}

PathKind KindOf(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  return info.isDir() ? PathKind::kFolder : info.exists() ? PathKind::kFile : PathKind::kMissing;
}

}  // namespace

QString GivenFile(const QStringList& arguments) {
  if (arguments.size() < 2 || arguments[1].isEmpty()) return {};
  return QDir::cleanPath(QDir::current().absoluteFilePath(arguments[1]));
}

std::optional<std::string> WadFileDialog::ChooseWadFile() {
  ExistingWadDialog dialog(parent_, "Open file");
  dialog.setObjectName("spSkinOpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // so the skin reaches it
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The first filter is the one selected; the letter case of names never matters.
  dialog.setNameFilters({"WAD files (*.wad)", "Doom archives (*.pk3 *.ipk3 *.pkz *.zip)"});
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  const ColumnsSizedToContent columns(dialog);  // ends before the dialog
  SkinData::Apply(&dialog);                     // its own, whichever window opens it
  SkinNameCompleter(dialog);
  if (file_name_.isEmpty()) {
    const DialogStart start = FirstDialogStart(
        {QCoreApplication::applicationDirPath().toStdString(), given_.toStdString(),
         QDir::homePath().toStdString(), "/", KindOf, can_create_files_in_});
    dialog.setDirectory(QString::fromStdString(start.folder));
    if (!start.name.empty()) dialog.selectFile(QString::fromStdString(start.name));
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
