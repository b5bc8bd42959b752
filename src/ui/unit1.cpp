#include "ui/unit1.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <array>
#include <exception>

#include "archive/libzip/zip_archive.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "ui/error_display.h"
#include "ui/logic/form_layout.h"
#include "ui/skin_data.h"
#include "ui/skin_form.h"
#include "ui/wad_file_dialog.h"

namespace morvane {
namespace {

// Names, captions and places come from the layout the Win32 window shares.
template <typename Control>
Control* PlacedControl(QWidget* parent, const ControlPlace& place) {
  auto* control = new Control(QString::fromUtf8(place.caption), parent);
  control->setObjectName(place.object_name);
  control->setGeometry(place.rect.left, place.rect.top, place.rect.width, place.rect.height);
  return control;
}

QCheckBox* CategoryBox(QWidget* parent, std::size_t index) {
  auto* box = PlacedControl<QCheckBox>(parent, CategoryPlace(index));
  box->setTristate(false);
  box->setChecked(true);
  return box;
}

// Shows a busy cursor while a file is rewritten, as the window cannot answer
// input meanwhile.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Passes the choice on and starts the busy cursor once a file is chosen, so
// it lasts until the rewrite has ended.
class BusyAfterChoice : public FileChooser {
 public:
  explicit BusyAfterChoice(FileChooser& chooser) : chooser_(chooser) {}
  std::optional<std::string> ChooseWadFile() override {
    std::optional<std::string> path = chooser_.ChooseWadFile();
    if (path) busy_.emplace();
    return path;
  }

 private:
  FileChooser& chooser_;
  std::optional<BusyCursor> busy_;
};

}  // namespace

TForm1::TForm1(RandomSource& random, FileChooser* chooser, FileOpener open)
    : random_(random), chooser_(chooser), open_(std::move(open)) {
  setObjectName("Form1");
  QFont font(kFormFontFace);
  font.setPixelSize(-FontHeightForDpi(kFormFontPoints, 96));  // Qt scales it for the screen
  setFont(font);

  spDynamicSkinForm1 = new SkinForm(this, kClientSize, kFormCaption);
  QWidget* client = spDynamicSkinForm1->client();

  spSkinButton1 = PlacedControl<QPushButton>(client, kButtonPlace);
  spSkinButton1->setAutoDefault(true);  // Enter fires it as well as Space
  // The boxes in the table's order, which is the tab order.
  QWidget* before = spSkinButton1;
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    QCheckBox*& box = this->*Boxes()[i];
    box = CategoryBox(client, i);
    setTabOrder(before, box);
    before = box;
  }
  spSkinButton1->setFocus();

  SkinData::Apply(this);

  spSkinOpenDialog1 = std::make_unique<WadFileDialog>(this);
  if (!chooser_) chooser_ = spSkinOpenDialog1.get();
  if (!open_) {
    open_ = [](const std::string& path) { return OpenWadFile(path, OpenMode::kReadWrite); };
  }
  connect(spSkinButton1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

TForm1::~TForm1() = default;

std::array<QCheckBox * TForm1::*, kCategoryCount> TForm1::Boxes() {
  return {&TForm1::m, &TForm1::ar, &TForm1::am, &TForm1::p};
}

CategorySwitches TForm1::Switches() const {
  CategorySwitches switches = CategorySwitches::None();
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    switches.Set(kCategories[i].category, (this->*Boxes()[i])->isChecked());
  }
  return switches;
}

void TForm1::Button1Click() {
  std::string told;
  try {
    BusyAfterChoice chooser(*chooser_);
    told = RunButtonCommand(random_, chooser, {open_, MakeReplacingStore, OpenZipArchive},
                            [this] { return Switches(); });
  } catch (const std::exception& error) {
    told = error.what();
  }
  // Shown once the busy cursor is gone.
  if (!told.empty()) ShowErrorMessage(this, QString::fromStdString(told));
}

}  // namespace morvane
