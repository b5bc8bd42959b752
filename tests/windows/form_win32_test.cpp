// The Win32 window, driven through its controls as a user would, under Wine
// (with a display) or on Windows.

#include "ui/win32/form_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "expected_groups.h"
#include "fake_chooser.h"
#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "wad/wad_error.h"
#include "wad_builder.h"
#include "windows_temp_dir.h"

namespace morvane {
namespace {

using testing::FakeChooser;

using testing::Bytes;

std::wstring Text(HWND window) {
  wchar_t buffer[256] = {};
  ::GetWindowTextW(window, buffer, 256);
  return buffer;
}

RECT RectInParent(HWND control) {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Answers the message box that the window shows, from another thread, and
// remembers its title and text.
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(HWND owner) : owner_(owner), thread_([this] { Watch(); }) {}
  ~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  int seen() const { return seen_; }
  std::wstring title, text;

 private:
  void Watch() {
    while (!stop_) {
      HWND box = ::FindWindowW(L"#32770", nullptr);
      if (box && ::GetWindow(box, GW_OWNER) == owner_ && ::IsWindowVisible(box)) {
        title = Text(box);
        wchar_t buffer[1024] = {};
        ::GetDlgItemTextW(box, 0xFFFF, buffer, 1024);  // the box's message
        text = buffer;
        ++seen_;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        while (::IsWindow(box) && !stop_) ::Sleep(10);
      }
      ::Sleep(10);
    }
  }
  HWND owner_;
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  std::thread thread_;
};

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = Win32Form::Create(::GetModuleHandleW(nullptr), random_, &chooser_);
    ASSERT_NE(form_, nullptr);
    ::ShowWindow(form_->window(), SW_SHOW);
  }
  HWND Control(Win32Form::ControlId id) { return form_->control(id); }
  void Click(Win32Form::ControlId id) { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }

  RandomSource random_;
  FakeChooser chooser_;
  std::unique_ptr<Win32Form> form_;
};

TEST_F(Win32Window, HasTheControlsCaptionsPlacesAndDefaults) {
  EXPECT_EQ(Text(form_->window()), L"Morvane");
  RECT client;
  ::GetClientRect(form_->window(), &client);
  EXPECT_EQ(client.right, 153);  // at 96 pixels per inch
  EXPECT_EQ(client.bottom, 145);
  struct Expected {
    Win32Form::ControlId id;
    const wchar_t* caption;
    int top;
    bool box;
  };
  const Expected controls[] = {
      {Win32Form::kButton, L"Заменить", 8, false},    {Win32Form::kMonsters, L"Монстры", 39, true},
      {Win32Form::kArmor, L"Броня", 63, true},        {Win32Form::kAmmo, L"Патроны", 87, true},
      {Win32Form::kPowerUps, L"Поверапы", 111, true},
  };
  for (const Expected& c : controls) {
    HWND control = Control(c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Text(control), c.caption);
    const RECT rect = RectInParent(control);
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.top, c.top);
    EXPECT_EQ(rect.right - rect.left, 75);
    EXPECT_EQ(rect.bottom - rect.top, 25);
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_EQ(style & BS_TYPEMASK, c.box ? BS_AUTOCHECKBOX : BS_DEFPUSHBUTTON);
    if (c.box) {
      EXPECT_EQ(::SendMessageW(control, BM_GETCHECK, 0, 0), BST_CHECKED);
    }
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -11);
  }
  // Tab order: the button, then the boxes from top to bottom, and round.
  HWND at = Control(Win32Form::kButton);
  for (Win32Form::ControlId next : {Win32Form::kMonsters, Win32Form::kArmor, Win32Form::kAmmo,
                                    Win32Form::kPowerUps, Win32Form::kButton}) {
    at = ::GetNextDlgTabItem(form_->window(), at, FALSE);
    EXPECT_EQ(at, Control(next));
  }
}

TEST_F(Win32Window, AClickRewritesTheChosenFileAndClearedBoxesLeaveItAsItWas) {
  testing::WindowsTempDir dir;
  const auto path = dir.File("maps.wad");
  testing::WriteFile(path, testing::SampleWad());
  chooser_.answer = testing::Utf8(path);
  Click(Win32Form::kButton);
  EXPECT_EQ(chooser_.asked, 1);
  const Bytes after = testing::ReadFile(path);
  const Bytes before = testing::SampleWad();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    const std::size_t in_lump = i - 12;  // the sample's lump follows the header
    EXPECT_TRUE(in_lump % 10 == 6 || in_lump % 10 == 7) << "byte " << i;
  }

  for (auto id :
       {Win32Form::kMonsters, Win32Form::kArmor, Win32Form::kAmmo, Win32Form::kPowerUps}) {
    Click(id);
    EXPECT_EQ(::SendMessageW(Control(id), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  }
  EXPECT_EQ(form_->Switches(), CategorySwitches::None());
  testing::WriteFile(path, before);
  Click(Win32Form::kButton);
  EXPECT_EQ(chooser_.asked, 2);
  EXPECT_EQ(testing::ReadFile(path), before);
}

// Delivers keys as the message loop would, through IsDialogMessageW.
void PressKey(HWND window, HWND target, WPARAM key) {
  ::SetFocus(target);
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  const DWORD until = ::GetTickCount() + 300;
  MSG message;
  while (::GetTickCount() < until) {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (::IsDialogMessageW(window, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(10);
  }
}

TEST_F(Win32Window, EnterAndSpaceWorkAsInADialog) {
  chooser_.answer = std::nullopt;
  PressKey(form_->window(), Control(Win32Form::kButton), VK_RETURN);
  EXPECT_EQ(chooser_.asked, 1);
  PressKey(form_->window(), Control(Win32Form::kButton), VK_SPACE);
  EXPECT_EQ(chooser_.asked, 2);
  PressKey(form_->window(), Control(Win32Form::kArmor), VK_SPACE);
  EXPECT_EQ(::SendMessageW(Control(Win32Form::kArmor), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  PressKey(form_->window(), Control(Win32Form::kArmor), VK_RETURN);  // Enter fires the button
  EXPECT_EQ(chooser_.asked, 3);
}

TEST_F(Win32Window, CancelTouchesNothing) {
  testing::WindowsTempDir dir;
  const auto path = dir.File("maps.wad");
  testing::WriteFile(path, testing::SampleWad());
  chooser_.answer = std::nullopt;
  MessageBoxAnswerer answerer(form_->window());
  Click(Win32Form::kButton);
  EXPECT_EQ(chooser_.asked, 1);
  EXPECT_EQ(testing::ReadFile(path), testing::SampleWad());
  ::Sleep(100);
  EXPECT_EQ(answerer.seen(), 0);
}

TEST_F(Win32Window, AHeldFileGivesOneStopBoxNamingItAndTheWindowGoesOn) {
  testing::WindowsTempDir dir;
  const auto path = dir.File("held.wad");
  testing::WriteFile(path, testing::SampleWad());
  chooser_.answer = testing::Utf8(path);
  const std::string full = FullPath(testing::Utf8(path));
  {
    auto held = OpenWadFile(testing::Utf8(path), OpenMode::kReadWrite);
    MessageBoxAnswerer answerer(form_->window());
    Click(Win32Form::kButton);
    EXPECT_EQ(answerer.seen(), 1);
    EXPECT_EQ(answerer.title, L"form_win32_tests");  // from this program's name
    const std::wstring expected = Widen("Cannot open file \"" + full + "\". " +
                                        TrimReason(SystemErrorText(ERROR_SHARING_VIOLATION)) + ".");
    EXPECT_EQ(answerer.text, expected);
  }
  EXPECT_EQ(testing::ReadFile(path), testing::SampleWad());
  Click(Win32Form::kButton);  // released now: the next click rewrites it
  EXPECT_EQ(chooser_.asked, 2);
  EXPECT_NE(testing::ReadFile(path), testing::SampleWad());
}

}  // namespace
}  // namespace morvane
