// Morvane's desktop program: one window, run until it is closed.

#include <QtWidgets/QApplication>

#include "platform/clock.h"
#include "random/random_source.h"
#include "ui/unit1.h"
#include "ui/wad_file_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationVersion(MORVANE_VERSION);
  QApplication::setWindowIcon(QIcon(":/skin/sysmenu.png"));
  static morvane::RandomSource random(morvane::HighResolutionCounter);  // lives with the process
  morvane::TForm1 Form1(random);
  // `morvane FILE`: the first click's dialog opens at FILE.
  Form1.spSkinOpenDialog1->StartWith(morvane::GivenFile(QCoreApplication::arguments()));
  Form1.show();
  return application.exec();
}
