// The open dialog, driven through its own widgets while it is up.

#include "ui/wad_file_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <filesystem>
#include <functional>

#include "platform/wad_file.h"
#include "support/folder_listing.h"
#include "support/sample_wad.h"
#include "support/temp_dir.h"
#include "ui/skin_data.h"
#include "ui/unit1.h"

using namespace morvane;

namespace {

// Runs `step` on the open dialog once it is up, inside its event loop.
void WhenDialogShows(std::function<void(QFileDialog*)> step) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    step(dialog);
  });
  timer->start(10);
}

// The names the dialog lists, once its folder has loaded.
QStringList Listed(QFileDialog* dialog, int expected) {
  auto* view = dialog->findChild<QListView*>("listView");
  QStringList names;
  (void)QTest::qWaitFor(
      [&] {
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
          names << view->model()->index(row, 0, root).data().toString();
        }
        return names.size() >= expected;
      },
      3000);
  names.sort(Qt::CaseInsensitive);
  return names;
}

// Clicks `name` in the dialog's list.
void PickInList(QFileDialog* dialog, const QString& name) {
  auto* view = dialog->findChild<QListView*>("listView");
  const QModelIndex root = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(root); ++row) {
    const QModelIndex index = view->model()->index(row, 0, root);
    if (index.data().toString() != name) continue;
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  }
}

// What the detail view cuts short: every cell whose text, with the margins the
// style puts around it, is wider than its column.
QStringList CutShort(QTreeView* view) {
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const QModelIndex root = view->rootIndex();
  QStringList cut;
  for (int row = 0; row < view->model()->rowCount(root); ++row) {
    for (int column = 0; column < view->header()->count(); ++column) {
      const QModelIndex index = view->model()->index(row, column, root);
      const QString text = index.data().toString();
      const int needed = view->fontMetrics().horizontalAdvance(text) + 2 * margin +
                         (column == 0 ? view->iconSize().width() + 2 * margin : 0);
      const int width = view->header()->sectionSize(column);
      if (needed > width) cut << QString("%1 (%2 of %3 px)").arg(text).arg(width).arg(needed);
    }
  }
  return cut;
}

// How a picture reads at a glance: its mean grey and its share of light
// pixels, where text in the skin's light colours is drawn on its dark ground.
struct Shade {
  double mean_grey = 0, light_share = 0;
};
Shade ShadeOf(const QImage& image) {
  Shade shade;
  const double pixels = double(image.width()) * image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      shade.mean_grey += grey / pixels;
      if (grey > 160) shade.light_share += 1 / pixels;
    }
  }
  return shade;
}

// Accepts as the Open button does; a dialog that stays up is cancelled, so a
// failing pick ends the test instead of leaving the dialog open.
void AcceptOrCancel(QFileDialog* dialog) {
  QMetaObject::invokeMethod(dialog, "accept");
  if (dialog->isVisible()) dialog->reject();
}

// Where the dialog opened, and the name in its name box.
struct Opening {
  QString folder, name;
};
Opening OpeningOf(QFileDialog* dialog) {
  return {dialog->directory().absolutePath(),
          dialog->findChild<QLineEdit*>("fileNameEdit")->text()};
}

// A clock that counts its readings: the window's seeds.
int clock_readings = 0;
std::uint64_t CountingClock() { return ++clock_readings; }

bool AnyMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) return true;
  }
  return false;
}

}  // namespace

class TestWadFileDialog : public QObject {
  Q_OBJECT

 private slots:
  // The dialog keeps its state in the user's settings; each run of the tests
  // starts from none and keeps its own apart.
  void initTestCase() {
    settings_ = std::make_unique<testing::TempDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings_->path().string()));
  }

  void init() {
    dir_ = std::make_unique<testing::TempDir>();
    for (const char* name : {"DOOM2.WAD", "map.wad", "Mixed.Wad", "notes.txt", "set.pk3",
                             "SET2.IPK3", "old.Pkz", "maps.zip", "maps.zip.txt", "pk3"}) {
      testing::WriteBytes(dir_->File(name), testing::Bytes(12));
    }
    std::filesystem::create_directory(dir_->File("sub"));
    folder_ = QString::fromStdString(std::filesystem::canonical(dir_->path()).string());
  }

  void choosesOneExistingWadAndRemembersItsFolder() {
    WadFileDialog chooser(nullptr);
    QString first_folder, title, selected_filter;
    QStringList filters, listed;
    QFileDialog::FileMode mode{};
    bool modal = false, resizable = false, centred = false;
    WhenDialogShows([&](QFileDialog* dialog) {
      first_folder = dialog->directory().absolutePath();
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      selected_filter = dialog->selectedNameFilter();
      mode = dialog->fileMode();
      modal = dialog->isModal();
      resizable = dialog->minimumSize() != dialog->maximumSize();
      const QRect screen = dialog->screen()->availableGeometry();
      centred = (dialog->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
      dialog->setDirectory(folder_);
      listed = Listed(dialog, 4);
      PickInList(dialog, "DOOM2.WAD");
      AcceptOrCancel(dialog);
    });
    const auto chosen = chooser.ChooseWadFile();
    QCOMPARE(first_folder, QDir(QCoreApplication::applicationDirPath()).absolutePath());
    QCOMPARE(title, QString("Open file"));
    QCOMPARE(filters,
             (QStringList{"WAD files (*.wad)", "Doom archives (*.pk3 *.ipk3 *.pkz *.zip)"}));
    QCOMPARE(selected_filter, filters.front());
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QVERIFY(modal);
    QVERIFY(resizable);
    QVERIFY(centred);
    // Folders and *.wad in any case; nothing else.
    QCOMPARE(listed, (QStringList{"DOOM2.WAD", "map.wad", "Mixed.Wad", "sub"}));
    QVERIFY(chosen.has_value());
    QCOMPARE(QString::fromStdString(*chosen), folder_ + "/DOOM2.WAD");

    // The next time: the last file's folder, with its name filled in.
    QString second_folder, name_box;
    WhenDialogShows([&](QFileDialog* dialog) {
      second_folder = dialog->directory().absolutePath();
      name_box = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      dialog->reject();
    });
    QVERIFY(!chooser.ChooseWadFile().has_value());
    QCOMPARE(second_folder, folder_);
    QCOMPARE(name_box, QString("DOOM2.WAD"));
    QCOMPARE(chooser.FileName(), folder_ + "/DOOM2.WAD");  // cancel keeps the last name
  }

  void eachFilterListsItsFilesInAnyCaseAndChoosesOne_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("picked");
    QTest::newRow("WAD files") << 0 << QStringList{"DOOM2.WAD", "map.wad", "Mixed.Wad", "sub"}
                               << "Mixed.Wad";
    QTest::newRow("Doom archives")
        << 1 << QStringList{"maps.zip", "old.Pkz", "set.pk3", "SET2.IPK3", "sub"} << "SET2.IPK3";
  }
  void eachFilterListsItsFilesInAnyCaseAndChoosesOne() {
    QFETCH(int, filter);
    QFETCH(QStringList, listed);
    QFETCH(QString, picked);
    WadFileDialog chooser(nullptr);
    QStringList seen;
    WhenDialogShows([&](QFileDialog* dialog) {
      dialog->setDirectory(folder_);
      Listed(dialog, 4);
      // As a user does: the filter box, from the keyboard.
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      types->setFocus();
      for (int step = 0; step < filter; ++step) QTest::keyClick(types, Qt::Key_Down);
      seen = Listed(dialog, static_cast<int>(listed.size()));
      PickInList(dialog, picked);
      AcceptOrCancel(dialog);
    });
    const auto chosen = chooser.ChooseWadFile();
    QCOMPARE(seen, listed);
    QVERIFY(chosen.has_value());
    QCOMPARE(QString::fromStdString(*chosen), folder_ + "/" + picked);
  }

  void detailColumnsShowTheirWholeTextAtTheDefaultSize() {
    WadFileDialog chooser(nullptr);
    bool detailed = false;
    QStringList cut;
    WhenDialogShows([&](QFileDialog* dialog) {
      dialog->setDirectory(folder_);
      Listed(dialog, 4);
      auto* view = dialog->findChild<QTreeView*>("treeView");
      detailed = view->isVisible();
      (void)QTest::qWaitFor([&] { return (cut = CutShort(view)).isEmpty(); }, 1000);
      dialog->reject();
    });
    (void)chooser.ChooseWadFile();
    QVERIFY(detailed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
  }

  // Qt keeps a file dialog's columns in settings that every Qt program's
  // dialog reads; ours leaves them as it found them.
  void otherDialogsKeepTheirOwnColumnsAfterward() {
    const auto columns = [] {
      QFileDialog other;
      other.setOption(QFileDialog::DontUseNativeDialog);
      QHeaderView* header = other.findChild<QTreeView*>("treeView")->header();
      QList<int> modes{header->stretchLastSection()};
      for (int column = 0; column < header->count(); ++column) {
        modes << header->sectionResizeMode(column);
      }
      return modes;
    };
    QSettings(QSettings::UserScope, "QtProject").remove("FileDialog");  // a new user's
    const QList<int> before = columns();
    WadFileDialog chooser(nullptr);
    bool sized = false;
    WhenDialogShows([&](QFileDialog* dialog) {
      sized = dialog->findChild<QTreeView*>("treeView")->header()->sectionResizeMode(1) ==
              QHeaderView::ResizeToContents;
      dialog->reject();
    });
    (void)chooser.ChooseWadFile();
    QVERIFY(sized);
    QCOMPARE(columns(), before);
  }

  void dialogAndItsNameCompleterWearTheSkin_data() {
    QTest::addColumn<bool>("over_window");
    QTest::newRow("alone") << false;
    QTest::newRow("over the skinned window") << true;
  }
  void dialogAndItsNameCompleterWearTheSkin() {
    QFETCH(bool, over_window);
    QWidget window;  // stands in for the main window, whose rules reach its children
    window.setObjectName("Form1");
    SkinData::Apply(&window);
    WadFileDialog chooser(over_window ? &window : nullptr);
    bool popped_up = false;
    QStringList offered;
    Shade dialog_shade, list_shade;
    QFont button_font;
    WhenDialogShows([&](QFileDialog* dialog) {
      button_font =
          dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->font();
      dialog->setDirectory(folder_);
      Listed(dialog, 4);
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      edit->setFocus();
      QTest::keyClicks(edit, "m");
      QAbstractItemView* list = edit->completer()->popup();
      popped_up = QTest::qWaitFor([&] { return list->isVisible(); }, 2000);
      for (int row = 0; row < list->model()->rowCount(); ++row) {
        offered << list->model()->index(row, 0).data().toString();
      }
      list_shade = ShadeOf(list->grab().toImage());
      dialog_shade = ShadeOf(dialog->grab().toImage());
      dialog->reject();
    });
    (void)chooser.ChooseWadFile();
    QVERIFY(popped_up);
    QVERIFY2(offered.contains("map.wad"), qPrintable(offered.join(", ")));
    // Dark ground with light text, not the platform's white list.
    QVERIFY2(list_shade.mean_grey < 60, qPrintable(QString::number(list_shade.mean_grey)));
    QVERIFY(list_shade.light_share > 0.005);
    QVERIFY2(dialog_shade.mean_grey < 60, qPrintable(QString::number(dialog_shade.mean_grey)));
    // The dialog's own lettering, not the window's smaller bold buttons.
    QCOMPARE(QFontInfo(button_font).pixelSize(), 12);
    QVERIFY(!button_font.bold());
  }

  // On the screen this process has; the next test runs it on others. There,
  // MORVANE_TEST_SCREEN holds the screen's pixels and scale, so that it checks
  // the screen is the one asked for.
  void fitsTheScreenItOpensOnCentred() {
    WadFileDialog chooser(nullptr);
    QRect area, frame;
    QList<QRect> buttons;
    QStringList cut;
    WhenDialogShows([&](QFileDialog* dialog) {
      dialog->setDirectory(folder_);
      Listed(dialog, 4);
      QTest::qWait(50);  // past any second fitting
      cut = CutShort(dialog->findChild<QTreeView*>("treeView"));
      area = dialog->screen()->availableGeometry();
      frame = dialog->frameGeometry();
      for (auto* button : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons()) {
        buttons << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
      }
      dialog->reject();
    });
    (void)chooser.ChooseWadFile();
    const QStringList asked = qEnvironmentVariable("MORVANE_TEST_SCREEN").split(' ');
    if (asked.size() == 3) {
      const double scale = asked[2].toDouble();
      QVERIFY2(qAbs(area.width() * scale - asked[0].toInt()) <= scale &&
                   qAbs(area.height() * scale - asked[1].toInt()) <= scale,
               qPrintable(QString("%1x%2").arg(area.width()).arg(area.height())));
    }
    const auto text = [](QRect rect) {
      return QString("%1,%2 %3x%4")
          .arg(rect.x())
          .arg(rect.y())
          .arg(rect.width())
          .arg(rect.height());
    };
    QVERIFY2(area.contains(frame), qPrintable(text(frame) + " on " + text(area)));
    QVERIFY2((frame.center() - area.center()).manhattanLength() <= 2, qPrintable(text(frame)));
    QCOMPARE(buttons.size(), 2);  // Open and Cancel
    for (const QRect& button : buttons) QVERIFY2(area.contains(button), qPrintable(text(button)));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
  }

  void fitsEachScreenAtEachScale_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("scale");
    QTest::newRow("1280x800 at 1") << QSize(1280, 800) << "1";
    QTest::newRow("1280x800 at 2") << QSize(1280, 800) << "2";
    QTest::newRow("1024x768 at 1.5") << QSize(1024, 768) << "1.5";
    QTest::newRow("800x600 at 2") << QSize(800, 600) << "2";
    QTest::newRow("1280x800 at 3") << QSize(1280, 800) << "3";
  }
  void fitsEachScreenAtEachScale() {
    QFETCH(QSize, pixels);
    QFETCH(QString, scale);
    const QString config = QString::fromStdString(dir_->File("screen.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,
                                         "logicalDpi": 96}]})")
                   .arg(pixels.width())
                   .arg(pixels.height())
                   .toUtf8());
    file.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    environment.insert("QT_SCALE_FACTOR", scale);
    environment.insert("MORVANE_TEST_SCREEN",
                       QString("%1 %2 %3").arg(pixels.width()).arg(pixels.height()).arg(scale));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"fitsTheScreenItOpensOnCentred"});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("PASS   : TestWadFileDialog::fitsTheScreenItOpensOnCentred()"),
             output.constData());
  }

  // `morvane FILE`: the file given is the chosen one the first time, its
  // folder with its name filled in. Cancel keeps it; accepting the name as
  // it stands chooses it.
  void opensFirstAtTheGivenFile_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("folder");  // under the test's folder; "*" for the program's
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("a file") << "DOOM2.WAD"
                            << ""
                            << "DOOM2.WAD" << true;
    QTest::newRow("an archive") << "set.pk3"
                                << ""
                                << "set.pk3" << true;
    QTest::newRow("a folder") << "sub"
                              << "/sub"
                              << "" << false;
    QTest::newRow("a file not there") << "gone.wad"
                                      << ""
                                      << "gone.wad" << false;
    QTest::newRow("nor its folder") << "nowhere/gone.wad"
                                    << "*"
                                    << "" << false;
  }
  void opensFirstAtTheGivenFile() {
    QFETCH(QString, given);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, chosen);
    const QString expected_folder =
        folder == "*" ? QDir(QCoreApplication::applicationDirPath()).absolutePath()
                      : folder_ + folder;
    WadFileDialog chooser(nullptr);
    chooser.StartWith(folder_ + "/" + given);
    QList<Opening> openings;
    WhenDialogShows([&](QFileDialog* dialog) {
      openings << OpeningOf(dialog);
      dialog->reject();
    });
    QVERIFY(!chooser.ChooseWadFile().has_value());
    WhenDialogShows([&](QFileDialog* dialog) {
      openings << OpeningOf(dialog);
      Listed(dialog, 4);
      AcceptOrCancel(dialog);
    });
    const auto accepted = chooser.ChooseWadFile();
    QCOMPARE(openings.size(), 2);
    for (const Opening& opening : openings) {
      QCOMPARE(opening.folder, expected_folder);
      QCOMPARE(opening.name, name);
    }
    QCOMPARE(accepted.has_value(), chosen);
    if (chosen) QCOMPARE(QString::fromStdString(*accepted), folder_ + "/" + given);
  }

  // An installed program's folder takes no files; the dialog opens in the
  // user's home folder instead.
  void opensFirstAtHomeWhereTheProgramsFolderTakesNoFiles_data() {
    QTest::addColumn<bool>("program_folder_open");
    QTest::newRow("closed") << false;
    QTest::newRow("open") << true;
  }
  void opensFirstAtHomeWhereTheProgramsFolderTakesNoFiles() {
    QFETCH(bool, program_folder_open);
    QStringList asked;
    WadFileDialog chooser(nullptr, [&](const std::string& folder) {
      asked << QString::fromStdString(folder);
      return program_folder_open;
    });
    Opening opening;
    WhenDialogShows([&](QFileDialog* dialog) {
      opening = OpeningOf(dialog);
      dialog->reject();
    });
    (void)chooser.ChooseWadFile();
    const QString program = QDir(QCoreApplication::applicationDirPath()).absolutePath();
    QCOMPARE(asked, QStringList{QCoreApplication::applicationDirPath()});
    QCOMPARE(opening.folder, program_folder_open ? program : QDir::homePath());
    QCOMPARE(opening.name, QString());
  }

  void givenFileIsTheFirstArgumentMadeFull() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_ + "/sub"));
    const QString none;
    const QList<std::pair<QStringList, QString>> cases = {
        {{"morvane", "DOOM2.WAD"}, folder_ + "/sub/DOOM2.WAD"},
        {{"morvane", "../map.wad", "set.pk3"}, folder_ + "/map.wad"},  // the first alone
        {{"morvane", "./x/../Mixed.Wad"}, folder_ + "/sub/Mixed.Wad"},
        {{"morvane", "/maps/a b.wad"}, "/maps/a b.wad"},
        {{"morvane", QStringLiteral("карта.wad")}, folder_ + QStringLiteral("/sub/карта.wad")},
        {{"morvane", "."}, folder_ + "/sub"},
        {{"morvane", ""}, none},
        {{"morvane"}, none},
    };
    for (const auto& [arguments, file] : cases) {
      QCOMPARE(GivenFile(arguments), file);
    }
    QVERIFY(QDir::setCurrent(before));
  }

  // The window started with a file: nothing happens until the click; the
  // click seeds, then opens the dialog at the file, then rewrites what was
  // chosen there.
  void windowStartedWithAFileWaitsForTheClickThenOpensThere() {
    const std::string path = dir_->File("maps.wad");
    const testing::Bytes before = testing::SampleWad().Build();
    testing::WriteBytes(path, before);
    const auto stamp = std::filesystem::last_write_time(path);
    const auto listing = testing::FolderListing(dir_->path());
    clock_readings = 0;
    RandomSource random(CountingClock);
    QStringList opened;
    TForm1 form(random, nullptr, [&](const std::string& file) {
      opened << QString::fromStdString(file);
      return OpenWadFile(file, OpenMode::kReadWrite);
    });
    form.spSkinOpenDialog1->StartWith(QString::fromStdString(path));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);
    QCOMPARE(clock_readings, 0);
    QVERIFY(opened.isEmpty());
    QVERIFY(testing::ReadBytes(path) == before);
    QVERIFY(std::filesystem::last_write_time(path) == stamp);
    QVERIFY(testing::FolderListing(dir_->path()) == listing);

    Opening opening;
    int seeds_before_dialog = -1;
    WhenDialogShows([&](QFileDialog* dialog) {
      seeds_before_dialog = clock_readings;
      opening = OpeningOf(dialog);
      Listed(dialog, 4);
      AcceptOrCancel(dialog);
    });
    QTest::mouseClick(form.spSkinButton1, Qt::LeftButton);
    QCOMPARE(seeds_before_dialog, 1);
    QCOMPARE(opening.folder, folder_);
    QCOMPARE(opening.name, QString("maps.wad"));
    QCOMPARE(opened, QStringList{folder_ + "/maps.wad"});
    QVERIFY(testing::ReadBytes(path).size() == before.size());
  }

  void acceptingWithoutAnExistingFileDoesNothingSilently_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty name") << "";
    QTest::newRow("missing file") << "gone.wad";
    QTest::newRow("vanished file") << "map.wad";
  }
  void acceptingWithoutAnExistingFileDoesNothingSilently() {
    QFETCH(QString, typed);
    WadFileDialog chooser(nullptr);
    bool stayed = false, boxed = true;
    WhenDialogShows([&](QFileDialog* dialog) {
      dialog->setDirectory(folder_);
      Listed(dialog, 4);
      if (typed == "map.wad") {
        PickInList(dialog, typed);
        std::filesystem::remove(dir_->File("map.wad"));
      } else {
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
      }
      QMetaObject::invokeMethod(dialog, "accept");
      QTest::qWait(50);
      stayed = dialog->isVisible();
      boxed = AnyMessageBox();
      dialog->reject();
    });
    QVERIFY(!chooser.ChooseWadFile().has_value());
    QVERIFY(stayed);
    QVERIFY(!boxed);
    QVERIFY(chooser.FileName().isEmpty());
  }

 private:
  std::unique_ptr<testing::TempDir> settings_, dir_;
  QString folder_;
};

QTEST_MAIN(TestWadFileDialog)
#include "wad_file_dialog_test.moc"
