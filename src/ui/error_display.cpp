#include "ui/error_display.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include "ui/logic/application_title.h"
#include "ui/logic/error_display_text.h"

namespace morvane {

QString RunningApplicationTitle() {
  return QString::fromStdString(
      morvane::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

void ShowErrorMessage(QWidget* owner, const QString& message) {
  // No parent widget, so the window's skin does not cascade into the box;
  // the owner is its transient parent instead, and every window waits.
  QMessageBox box(QMessageBox::Critical, RunningApplicationTitle(),
                  QString::fromStdString(ErrorDisplayText(message.toStdString())), QMessageBox::Ok);
  box.setObjectName("errorDisplay");
  box.setWindowModality(Qt::ApplicationModal);
  if (owner) {
    box.winId();
    if (QWindow* handle = box.windowHandle())
      handle->setTransientParent(owner->window()->windowHandle());
  }
  box.exec();
}

}  // namespace morvane
