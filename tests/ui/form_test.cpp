// The main window, driven as a user would, headless.

#include <QtGui/QFontDatabase>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QToolButton>
#include <filesystem>

#include "support/core_rewrite.h"
#include "support/expected_groups.h"
#include "support/fake_chooser.h"
#include "support/lock_holder.h"
#include "support/sample_wad.h"
#include "support/temp_dir.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"
#include "ui/skin_data.h"
#include "ui/skin_form.h"
#include "ui/unit1.h"

using namespace morvane;

namespace {

using morvane::testing::FakeChooser;

struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  bool skinned;
  bool owned_by_form;
};

// Answers every message box that shows up, and remembers what it said.
class MessageBoxWatcher : public QObject {
 public:
  explicit MessageBoxWatcher(QWidget* form) : form_(form) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(10);
  }
  QList<SeenBox> seen;

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible() || answered_.contains(box)) continue;
      answered_.insert(box);
      const QWindow* handle = box->windowHandle();
      seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                   !box->styleSheet().isEmpty() || box->parentWidget() != nullptr ||
                       !qApp->styleSheet().isEmpty(),
                   handle && handle->transientParent() == form_->windowHandle()});
      box->button(QMessageBox::Ok)->click();
    }
  }
  QWidget* form_;
  QTimer timer_;
  QSet<QMessageBox*> answered_;
};

void ClickCheckBox(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect target = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, {}, target.center());
}

QString FirstInstalled(const QStringList& families) {
  for (const QString& family : families) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  return {};
}

}  // namespace

class TestForm1 : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    chooser_ = std::make_unique<FakeChooser>();
    form_ = std::make_unique<TForm1>(random_, chooser_.get());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("checked");
    QTest::newRow("button") << "spSkinButton1"
                            << "QPushButton" << QRect(8, 8, 75, 25) << QStringLiteral("Заменить")
                            << false;
    QTest::newRow("monsters") << "m"
                              << "QCheckBox" << QRect(8, 39, 75, 25) << QStringLiteral("Монстры")
                              << true;
    QTest::newRow("armor") << "ar"
                           << "QCheckBox" << QRect(8, 63, 75, 25) << QStringLiteral("Броня")
                           << true;
    QTest::newRow("ammo") << "am"
                          << "QCheckBox" << QRect(8, 87, 75, 25) << QStringLiteral("Патроны")
                          << true;
    QTest::newRow("powerups") << "p"
                              << "QCheckBox" << QRect(8, 111, 75, 25) << QStringLiteral("Поверапы")
                              << true;
  }
  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, checked);
    auto* widget = form_->findChild<QAbstractButton*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), kind);
    QCOMPARE(widget->geometry(), geometry);  // inside the client area
    QCOMPARE(widget->parentWidget(), form_->spDynamicSkinForm1->client());
    QCOMPARE(widget->text(), caption);
    QCOMPARE(widget->isChecked(), checked);
    QVERIFY(widget->isVisible());
    if (auto* box = qobject_cast<QCheckBox*>(widget)) QVERIFY(!box->isTristate());
    // Nothing of the caption is cut off.
    QVERIFY2(widget->fontMetrics().horizontalAdvance(caption) + (kind == "QCheckBox" ? 18 : 0) <=
                 geometry.width(),
             qPrintable(caption));
  }

  void windowAndClientArea() {
    QCOMPARE(form_->windowTitle(), QString("Morvane"));
    QCOMPARE(form_->findChild<QLabel*>("captionTitle")->text(), QString("Morvane"));
    QCOMPARE(form_->spDynamicSkinForm1->client()->size(), QSize(153, 145));
    // The lettering the controls really get: the skin's first installed face,
    // 11 pixels high (8 points at 96 dpi).
    const QFontInfo used(form_->m->font());
    QCOMPARE(used.pixelSize(), 11);
    QCOMPARE(used.family(), FirstInstalled({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}));
    QVERIFY(form_->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form_->minimumSize(), form_->maximumSize());  // not resizable
  }

  void tabOrderFollowsTheControls() {
    const QList<QWidget*> order = {form_->spSkinButton1, form_->m, form_->ar, form_->am, form_->p};
    form_->spSkinButton1->setFocus();
    for (int i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), order[0]);  // the caption buttons take no focus
  }

  void skinIsStoredCompressedAndApplied() {
    QVERIFY(CompressedStoredSkin::IsStoredCompressed());
    QVERIFY(!CompressedStoredSkin::StyleSheet().isEmpty());
    // Its rules reach the controls.
    QCOMPARE(form_->m->palette().color(QPalette::WindowText), QColor("#e8dcc0"));
    QVERIFY(form_->spSkinButton1->font().bold());
    QVERIFY(!QIcon(":/skin/check_on.png").isNull());
    // The skin paints: the window is not the default light grey.
    const QImage shot = form_->grab().toImage();
    QVERIFY(qGray(shot.pixel(form_->width() / 2, form_->height() - 8)) < 80);
  }

  void checkBoxesToggleByClickAndSpace() {
    for (QCheckBox* box : {form_->m, form_->ar, form_->am, form_->p}) {
      ClickCheckBox(box);
      QVERIFY(!box->isChecked());
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Space);
      QVERIFY(box->isChecked());
    }
  }

  void buttonFiresOnClickEnterAndSpace() {
    QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
    QCOMPARE(chooser_->asked, 1);
    form_->spSkinButton1->setFocus();
    QTest::keyClick(form_->spSkinButton1, Qt::Key_Return);
    QCOMPARE(chooser_->asked, 2);
    QTest::keyClick(form_->spSkinButton1, Qt::Key_Enter);
    QCOMPARE(chooser_->asked, 3);
    QTest::keyClick(form_->spSkinButton1, Qt::Key_Space);
    QCOMPARE(chooser_->asked, 4);
  }

  void clickRewritesTheChosenFile_data() {
    QTest::addColumn<bool>("monsters");
    QTest::addColumn<bool>("armor");
    QTest::addColumn<bool>("ammo");
    QTest::addColumn<bool>("powerups");
    QTest::newRow("all") << true << true << true << true;
    QTest::newRow("monsters only") << true << false << false << false;
    QTest::newRow("ammo and power-ups") << false << false << true << true;
    QTest::newRow("none") << false << false << false << false;
  }
  void clickRewritesTheChosenFile() {
    QFETCH(bool, monsters);
    QFETCH(bool, armor);
    QFETCH(bool, ammo);
    QFETCH(bool, powerups);
    CategorySwitches switches;
    switches.Set(Category::kMonsters, monsters);
    switches.Set(Category::kArmor, armor);
    switches.Set(Category::kAmmo, ammo);
    switches.Set(Category::kPowerUps, powerups);
    QList<QCheckBox*> boxes = {form_->m, form_->ar, form_->am, form_->p};
    const bool on[] = {monsters, armor, ammo, powerups};
    for (int i = 0; i < 4; ++i) {
      if (!on[i]) ClickCheckBox(boxes[i]);
    }
    QCOMPARE(form_->Switches(), switches);

    testing::TempDir dir;
    const std::string path = dir.File("maps.wad");
    testing::WadBuilder builder = testing::SampleWad();
    const testing::Bytes before = builder.Build();
    testing::WriteBytes(path, before);
    chooser_->answer = path;
    MessageBoxWatcher watcher(form_.get());
    QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
    QCOMPARE(chooser_->asked, 1);

    const testing::Bytes after = testing::ReadBytes(path);
    QCOMPARE(after.size(), before.size());
    QVERIFY(testing::ChangesOutsideTypeFields(before, after, builder.type_fields()).empty());
    for (std::size_t field : builder.type_fields()) {
      const std::uint16_t was = testing::Get16(before, field), now = testing::Get16(after, field);
      const auto* group = testing::ExpectedGroupOf(was);
      if (!group || !switches.Enabled(group->category)) {
        QCOMPARE(now, was);
      } else {
        QVERIFY(std::find(group->candidates.begin(), group->candidates.end(), now) !=
                group->candidates.end());
      }
    }
    if (!monsters && !armor && !ammo && !powerups) QVERIFY(after == before);
    QTest::qWait(50);
    QVERIFY(watcher.seen.isEmpty());  // nothing is shown on success
  }

  // A patch that cannot be read keeps every listed type: the run succeeds
  // with nothing changed, and the error display says why, as the command
  // line's last line does.
  void anUnreadablePatchIsShownInTheErrorDisplay() {
    testing::TempDir dir;
    const std::string path = dir.File("mod.wad");
    testing::WadBuilder builder;
    builder.Add("DECORATE", testing::BytesOf(std::string("actor A {}\n\0", 12)));
    builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes({3001, 3004, 9, 2011}));
    const testing::Bytes before = builder.Build();
    testing::WriteBytes(path, before);
    const QString full = QString::fromStdString(std::filesystem::canonical(path).string());
    chooser_->answer = path;
    MessageBoxWatcher watcher(form_.get());
    QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
    QTRY_COMPARE(watcher.seen.size(), 1);
    const SeenBox& box = watcher.seen.front();
    QCOMPARE(box.text, "Nothing changed in \"" + full +
                           "\": the patch DECORATE could not be read (a NUL byte at offset 11, so "
                           "it is no text), so every listed type was kept.");
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.owned_by_form);
    QVERIFY(testing::ReadBytes(path) == before);
  }

  void cancelTouchesNothing() {
    testing::TempDir dir;
    const std::string path = dir.File("maps.wad");
    const testing::Bytes before = testing::SampleWad().Build();
    testing::WriteBytes(path, before);
    const auto stamp = std::filesystem::last_write_time(path);
    MessageBoxWatcher watcher(form_.get());
    chooser_->answer = std::nullopt;
    QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
    QCOMPARE(chooser_->asked, 1);
    QVERIFY(testing::ReadBytes(path) == before);
    QVERIFY(std::filesystem::last_write_time(path) == stamp);
    QTest::qWait(50);
    QVERIFY(watcher.seen.isEmpty());
  }

  void lockedFileGivesOneErrorBoxAndTheWindowGoesOn() {
    testing::TempDir dir;
    const std::string path = dir.File("held.wad");
    const testing::Bytes before = testing::SampleWad().Build();
    testing::WriteBytes(path, before);
    const QString full = QString::fromStdString(std::filesystem::canonical(path).string());
    chooser_->answer = path;
    MessageBoxWatcher watcher(form_.get());
    {
      testing::LockHolder holder(path, LOCK_EX);
      QVERIFY(holder.locked());
      QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
      QCOMPARE(watcher.seen.size(), 1);
    }
    const SeenBox& box = watcher.seen.front();
    QCOMPARE(box.text, "Cannot open file \"" + full + "\". The file is in use by another program.");
    QCOMPARE(box.title, QString("form_tests"));  // from this executable's name
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!box.skinned);
    QVERIFY(box.owned_by_form);
    QVERIFY(testing::ReadBytes(path) == before);

    // The window goes on working: the next click rewrites the file.
    QVERIFY(form_->isVisible() && form_->spSkinButton1->isEnabled());
    QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
    QCOMPARE(chooser_->asked, 2);
    QTest::qWait(50);
    QCOMPARE(watcher.seen.size(), 1);
    QVERIFY(testing::ReadBytes(path) != before);
  }

  // The window shuffles under the playable rules and takes every kind of
  // file the command line takes: each comes out as the core makes it.
  void defaultRulesAndEveryKindOfFileFromTheWindow() {
    testing::TempDir dir;
    RandomSource random([] { return std::uint64_t{42}; });
    FakeChooser chooser;
    TForm1 form(random, &chooser);
    MessageBoxWatcher watcher(&form);

    testing::WadBuilder boss;
    boss.Add("MAP07").AddDoomThings("THINGS", testing::DoomThingsOfTypes({67, 67, 68, 68, 3001}));
    const std::string text =
        "namespace = \"zdoom\";\n"
        "thing { x = 0.0; y = 0.0; type = 0x0BB9; }\nthing { x = 9.0; y = 0.0; type = 0x0BB9; }\n"
        "thing { x = 1.0; y = 0.0; type = 0x0BBC; }\nthing { x = 2.0; y = 0.0; type = 0x0BBC; }\n";
    testing::WadBuilder udmf;
    udmf.Add("MAP01").Add("TEXTMAP", testing::BytesOf(text)).Add("ENDMAP");
    const testing::Bytes map = testing::SampleWad().Build();
    const testing::Bytes pk3 =
        testing::BuildZip({{.name = "maps/MAP01.wad", .data = testing::TextOf(map)},
                           {.name = "credits.txt", .data = "Thanks.\n"}});

    struct Case {
      std::string name;
      testing::Bytes before;
    };
    for (const Case& c :
         {Case{"boss.wad", boss.Build()}, Case{"udmf.wad", udmf.Build()}, Case{"set.pk3", pk3}}) {
      const std::string path = dir.File(c.name);
      testing::WriteBytes(path, c.before);
      chooser.answer = path;
      form.Button1Click();
      const testing::Bytes after = testing::ReadBytes(path);
      QVERIFY(after == testing::CoreRewrite(c.before, 42));
      if (c.name == "set.pk3") {
        const testing::ZipView was = testing::ViewZip(c.before), now = testing::ViewZip(after);
        QCOMPARE(now.entries.size(), std::size_t{2});
        QVERIFY(now.entries[0].data != was.entries[0].data);
        QVERIFY(now.entries[1] == was.entries[1]);
      }
    }
    QVERIFY(testing::ReadBytes(dir.File("boss.wad")) != boss.Build());
    QCOMPARE(testing::Get16(testing::ReadBytes(dir.File("boss.wad")), boss.lump_offset(1) + 6),
             std::uint16_t{67});  // MAP07 keeps its bosses
    QVERIFY(testing::ReadBytes(dir.File("udmf.wad")).size() != udmf.Build().size());
    QTest::qWait(50);
    QVERIFY(watcher.seen.isEmpty());
  }

  void doubleClickOnTheCaptionRollsUpAndDown() {
    QWidget* caption = form_->spDynamicSkinForm1->captionBar();
    const int full = form_->height();
    QCOMPARE(full, 145 + SkinForm::kCaptionHeight + 2 * SkinForm::kBorder);
    QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(60, 10));
    QCOMPARE(form_->height(), SkinForm::kCaptionHeight + 2 * SkinForm::kBorder);
    QVERIFY(!form_->spSkinButton1->isVisible());
    QVERIFY(form_->spDynamicSkinForm1->state().rolled_up);
    QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(60, 10));
    QCOMPARE(form_->height(), full);
    QVERIFY(form_->spSkinButton1->isVisible());
    // The caption's own button does the same.
    form_->spDynamicSkinForm1->button(SystemCommand::kRollUp)->click();
    QCOMPARE(form_->height(), SkinForm::kCaptionHeight + 2 * SkinForm::kBorder);
  }

  void systemMenuShowsTheItemsThatApply_data() {
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("rolled");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("normal") << false << false
                            << QStringList{"Mi&nimize", "Ma&ximize", "Ro&llUp", "-",
                                           "&Close\tAlt+F4"};
    QTest::newRow("maximized") << true << false
                               << QStringList{"Mi&nimize", "&Restore", "Ro&llUp", "-",
                                              "&Close\tAlt+F4"};
    QTest::newRow("rolled up") << false << true
                               << QStringList{"Mi&nimize", "Ma&ximize", "&Restore", "-",
                                              "&Close\tAlt+F4"};
  }
  void systemMenuShowsTheItemsThatApply() {
    QFETCH(bool, maximized);
    QFETCH(bool, rolled);
    QFETCH(QStringList, items);
    SkinForm* skin = form_->spDynamicSkinForm1;
    skin->Maximize(maximized);
    skin->RollUp(rolled);
    std::unique_ptr<QMenu> menu(skin->CreateSystemMenu(form_.get()));
    QStringList shown;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) {
        shown << "-";
      } else {
        shown << action->text() +
                     (action->shortcut().isEmpty() ? "" : "\t" + action->shortcut().toString());
      }
    }
    QCOMPARE(shown, items);
    // "Restore" takes the window back to normal.
    if (maximized || rolled) {
      for (QAction* action : menu->actions()) {
        if (action->text() == "&Restore") action->trigger();
      }
      QCOMPARE(skin->state().rolled_up, false);
      QCOMPARE(skin->state().maximized, maximized && rolled);  // unrolls first
    }
  }

  void maximizeFillsTheWorkAreaAndControlsStay() {
    const QPoint button = form_->spSkinButton1->mapTo(form_.get(), QPoint(0, 0));
    const QRect normal = form_->geometry();
    form_->spDynamicSkinForm1->button(SystemCommand::kMaximize)->click();
    QCOMPARE(form_->geometry(), form_->screen()->availableGeometry());
    QCOMPARE(form_->spSkinButton1->mapTo(form_.get(), QPoint(0, 0)), button);
    form_->spDynamicSkinForm1->button(SystemCommand::kMaximize)->click();
    QCOMPARE(form_->geometry(), normal);
  }

  void draggedEdgesSnapToTheWorkArea() {
    QWidget* caption = form_->spDynamicSkinForm1->captionBar();
    const QRect work = form_->screen()->availableGeometry();
    form_->move(work.topLeft() + QPoint(100, 100));
    const QPoint grip(60, 10);
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
      QMouseEvent event(type, caption->mapFromGlobal(global), caption->mapFromGlobal(global),
                        global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                        {});
      QCoreApplication::sendEvent(caption, &event);
    };
    const QPoint start = caption->mapToGlobal(grip);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start - QPoint(93, 20), Qt::LeftButton);  // 7 px from the left edge
    QCOMPARE(form_->pos(), work.topLeft() + QPoint(0, 80));
    send(QEvent::MouseMove, start - QPoint(89, 20), Qt::LeftButton);  // 11 px: lets go
    QCOMPARE(form_->pos(), work.topLeft() + QPoint(11, 80));
    send(QEvent::MouseButtonRelease, start - QPoint(89, 20), Qt::NoButton);
  }

  void appearsAtOnceWhereThePlatformCannotFade() {
    form_->hide();
    form_->show();
    QCOMPARE(form_->windowOpacity(), 1.0);
  }

  void closeButtonClosesTheWindow() {
    form_->spDynamicSkinForm1->button(SystemCommand::kClose)->click();
    QVERIFY(!form_->isVisible());
  }

 private:
  RandomSource random_;
  std::unique_ptr<FakeChooser> chooser_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(TestForm1)
#include "form_test.moc"
