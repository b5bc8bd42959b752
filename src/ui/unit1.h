#pragma once

#include <QtWidgets/QWidget>
#include <array>
#include <memory>

#include "random/random_source.h"
#include "things/categories.h"
#include "ui/logic/button_command.h"
#include "ui/logic/form_layout.h"

class QCheckBox;
class QPushButton;

namespace morvane {

class SkinForm;
class WadFileDialog;

// The main window: one button that shuffles a WAD file's maps, and the four
// category switches it reads.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kClientSize{kFormClientWidth, kFormClientHeight};

  // `chooser` and `open` stand in for the open dialog and the file system in
  // tests; by default the window uses its own dialog and opens files
  // exclusively for reading and writing.
  explicit TForm1(RandomSource& random, FileChooser* chooser = nullptr, FileOpener open = {});
  ~TForm1() override;

  // The command: seed, ask for a file, rewrite it; errors go to the
  // application's error display and the window goes on working.
  void Button1Click();

  // The four check boxes as switches.
  CategorySwitches Switches() const;

  QPushButton* spSkinButton1;
  QCheckBox* m;
  QCheckBox* ar;
  QCheckBox* am;
  QCheckBox* p;
  SkinForm* spDynamicSkinForm1;
  std::unique_ptr<WadFileDialog> spSkinOpenDialog1;

 private:
  // The check boxes' members, in the order of kCategories.
  static std::array<QCheckBox * TForm1::*, kCategoryCount> Boxes();

  RandomSource& random_;
  FileChooser* chooser_;
  FileOpener open_;
};

}  // namespace morvane
