// The Win32 window, driven through its controls as a user would, under Wine
// (with a display) or on Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "io/file_error.h"
#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "support/expected_groups.h"
#include "support/fake_chooser.h"
#include "support/sample_wad.h"
#include "support/temp_dir.h"
#include "support/wad_builder.h"
#include "ui/win32/system_strings.h"
#include "ui/win32/unit1_win32.h"
#include "window_shot.h"

namespace morvane {
namespace {

// The controls' ids: the button's, and the check boxes' in the order of the
// categories' table.
constexpr int kButtonId = TForm1::kButton;
constexpr int kMonstersBox = TForm1::CategoryId(Category::kMonsters);
constexpr int kArmorBox = TForm1::CategoryId(Category::kArmor);
constexpr int kAmmoBox = TForm1::CategoryId(Category::kAmmo);
constexpr int kPowerUpsBox = TForm1::CategoryId(Category::kPowerUps);
static_assert(kMonstersBox == 101 && kPowerUpsBox == 104, "the ids the window has always had");

using testing::FakeChooser;

using testing::Bytes;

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
        title = WindowText(box);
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

// The font a control draws with.
LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
  return font;
}

// Runs the thread's messages for `ms` milliseconds, as the message loop does.
void Pump(HWND window, DWORD ms) {
  const DWORD until = ::GetTickCount() + ms;
  MSG message;
  do {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {  // left for the test to see
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      if (window && ::IsDialogMessageW(window, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(5);
  } while (::GetTickCount() < until);
}

BYTE Opacity(HWND window) {
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!::GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) || !(flags & LWA_ALPHA)) {
    return 255;
  }
  return alpha;
}

void WaitUntilOpaque(HWND window) {
  for (int i = 0; i < 300 && Opacity(window) != 255; ++i) Pump(window, 10);
}

// In front, with the pointer away from it; Wine hears of both from the X
// server a little later.
bool WaitUntilInFrontAndUnhovered(HWND window) {
  for (int i = 0; i < 60; ++i) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    if (::GetForegroundWindow() == window && cursor.x == 0 && cursor.y == 0) {
      Pump(window, 100);
      return true;
    }
    ::SetCursorPos(0, 0);
    ::SetForegroundWindow(window);
    Pump(window, 50);
  }
  return false;
}

RECT WindowRect(HWND window) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  return rect;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT WorkAreaOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

// Mouse buttons as the hardware would press them, where the pointer is.
void MouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  ::SendInput(1, &input, sizeof input);
}

void ClickAt(POINT at, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP) {
  ::SetCursorPos(at.x, at.y);
  MouseButton(down);
  MouseButton(up);
}

// A menu's items as shown: captions with their shortcut after a tab, "-" for
// a separator.
std::vector<std::wstring> MenuItems(HMENU menu) {
  std::vector<std::wstring> items;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      items.push_back(L"-");
      continue;
    }
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    items.push_back(text);
  }
  return items;
}

// Waits on another thread for a popup menu of this process to show, reads
// its items, then closes it with Escape or picks an item by its mnemonic.
class MenuWatcher {
 public:
  explicit MenuWatcher(wchar_t mnemonic = 0) : mnemonic_(mnemonic), thread_([this] { Watch(); }) {}
  ~MenuWatcher() {
    stop_ = true;
    thread_.join();
  }
  // Waits until the menu has been seen and closed, running `window`'s
  // messages meanwhile.
  bool Wait(HWND window) {
    for (int i = 0; i < 300 && !seen_; ++i) Pump(window, 10);
    Pump(window, 50);
    return seen_;
  }
  std::vector<std::wstring> items;

 private:
  void Watch() {
    const DWORD process = ::GetCurrentProcessId();
    while (!stop_ && !seen_) {
      HWND menu = nullptr;
      while ((menu = ::FindWindowExW(nullptr, menu, L"#32768", nullptr))) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(menu, &owner);
        if (owner == process && ::IsWindowVisible(menu)) break;
      }
      if (menu) {
        constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
        HMENU handle = reinterpret_cast<HMENU>(::SendMessageW(menu, kGetMenu, 0, 0));
        if (handle) {
          items = MenuItems(handle);
          if (mnemonic_) {
            ::PostMessageW(menu, WM_CHAR, mnemonic_, 0);
          } else {
            ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
          }
          seen_ = true;
        }
      }
      ::Sleep(10);
    }
  }
  wchar_t mnemonic_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> seen_{false};
  std::thread thread_;
};

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = TForm1::Create(::GetModuleHandleW(nullptr), random_, &chooser_);
    ASSERT_NE(form_, nullptr);
    ::SetCursorPos(0, 0);  // nothing hovered
    ::ShowWindow(form_->window(), SW_SHOW);
    ::SetForegroundWindow(form_->window());
  }
  Win32SkinForm& Frame() { return *form_->spDynamicSkinForm1; }
  HWND Control(int id) { return form_->control(id); }
  void Click(int id) { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }
  // A spot on the caption bar clear of its title and buttons.
  POINT CaptionSpot() {
    const RECT roll_up = Frame().CaptionButtonRect(CaptionButton::kRollUp);
    return {roll_up.left - Frame().dpi() / 12, (roll_up.top + roll_up.bottom) / 2};
  }

  RandomSource random_;
  FakeChooser chooser_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(Win32Window, HasTheControlsCaptionsPlacesAndDefaults) {
  EXPECT_EQ(WindowText(form_->window()), L"Morvane");
  RECT client;
  ::GetClientRect(form_->window(), &client);
  EXPECT_EQ(client.right, 153);  // at 96 pixels per inch
  EXPECT_EQ(client.bottom, 145);
  struct Expected {
    int id;
    const wchar_t* caption;
    int top;
    bool box;
  };
  const Expected controls[] = {
      {kButtonId, L"Заменить", 8, false},     {kMonstersBox, L"Монстры", 39, true},
      {kArmorBox, L"Броня", 63, true},        {kAmmoBox, L"Патроны", 87, true},
      {kPowerUpsBox, L"Поверапы", 111, true},
  };
  for (const Expected& c : controls) {
    HWND control = Control(c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(WindowText(control), c.caption);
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
    const LOGFONTW font = FontOf(control);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -11);
  }
  // Tab order: the button, then the boxes from top to bottom, and round.
  HWND at = Control(kButtonId);
  for (int next : {kMonstersBox, kArmorBox, kAmmoBox, kPowerUpsBox, kButtonId}) {
    at = ::GetNextDlgTabItem(form_->window(), at, FALSE);
    EXPECT_EQ(at, Control(next));
  }
}

TEST_F(Win32Window, AClickRewritesTheChosenFileAndClearedBoxesLeaveItAsItWas) {
  testing::TempDir dir;
  const auto path = dir.Path("maps.wad");
  testing::WadBuilder sample = testing::SampleWad();
  const Bytes before = sample.Build();
  testing::WriteBytes(path, before);
  chooser_.answer = testing::Utf8(path);
  Click(kButtonId);
  EXPECT_EQ(chooser_.asked, 1);
  const Bytes after = testing::ReadBytes(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
  EXPECT_EQ(testing::ChangesOutsideTypeFields(before, after, sample.type_fields()),
            std::vector<std::size_t>{});

  for (auto id : {kMonstersBox, kArmorBox, kAmmoBox, kPowerUpsBox}) {
    Click(id);
    EXPECT_EQ(::SendMessageW(Control(id), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  }
  EXPECT_EQ(form_->Switches(), CategorySwitches::None());
  testing::WriteBytes(path, before);
  Click(kButtonId);
  EXPECT_EQ(chooser_.asked, 2);
  EXPECT_EQ(testing::ReadBytes(path), before);
}

// Delivers keys as the message loop would, through IsDialogMessageW.
void PressKey(HWND window, HWND target, WPARAM key) {
  ::SetFocus(target);
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  Pump(window, 300);
}

TEST_F(Win32Window, EnterAndSpaceWorkAsInADialog) {
  chooser_.answer = std::nullopt;
  PressKey(form_->window(), Control(kButtonId), VK_RETURN);
  EXPECT_EQ(chooser_.asked, 1);
  PressKey(form_->window(), Control(kButtonId), VK_SPACE);
  EXPECT_EQ(chooser_.asked, 2);
  PressKey(form_->window(), Control(kArmorBox), VK_SPACE);
  EXPECT_EQ(::SendMessageW(Control(kArmorBox), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  PressKey(form_->window(), Control(kArmorBox), VK_RETURN);  // Enter fires the button
  EXPECT_EQ(chooser_.asked, 3);
}

TEST_F(Win32Window, CancelTouchesNothing) {
  testing::TempDir dir;
  const auto path = dir.Path("maps.wad");
  testing::WriteBytes(path, testing::SampleWad().Build());
  chooser_.answer = std::nullopt;
  MessageBoxAnswerer answerer(form_->window());
  Click(kButtonId);
  EXPECT_EQ(chooser_.asked, 1);
  EXPECT_EQ(testing::ReadBytes(path), testing::SampleWad().Build());
  ::Sleep(100);
  EXPECT_EQ(answerer.seen(), 0);
}

TEST_F(Win32Window, AHeldFileGivesOneStopBoxNamingItAndTheWindowGoesOn) {
  testing::TempDir dir;
  const auto path = dir.Path("held.wad");
  testing::WriteBytes(path, testing::SampleWad().Build());
  chooser_.answer = testing::Utf8(path);
  const std::string full = FullPath(testing::Utf8(path));
  {
    auto held = OpenWadFile(testing::Utf8(path), OpenMode::kReadWrite);
    MessageBoxAnswerer answerer(form_->window());
    Click(kButtonId);
    EXPECT_EQ(answerer.seen(), 1);
    EXPECT_EQ(answerer.title, L"form_win32_tests");  // from this program's name
    const std::wstring expected = Widen("Cannot open file \"" + full + "\". " +
                                        TrimReason(SystemErrorText(ERROR_SHARING_VIOLATION)) + ".");
    EXPECT_EQ(answerer.text, expected);
  }
  EXPECT_EQ(testing::ReadBytes(path), testing::SampleWad().Build());
  Click(kButtonId);  // released now: the next click rewrites it
  EXPECT_EQ(chooser_.asked, 2);
  EXPECT_NE(testing::ReadBytes(path), testing::SampleWad().Build());
}

// A patch that cannot be read leaves every thing as it was: the one stop box
// says so, where silence would read as success.
TEST_F(Win32Window, AnUnreadablePatchGivesOneStopBoxThatSaysNothingChanged) {
  testing::TempDir dir;
  const auto path = dir.Path("mod.wad");
  testing::WadBuilder builder;
  builder.Add("DECORATE", testing::BytesOf(std::string("actor A {}\n\0", 12)));
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes({3001, 3004, 9, 2011}));
  const Bytes before = builder.Build();
  testing::WriteBytes(path, before);
  chooser_.answer = testing::Utf8(path);
  {
    MessageBoxAnswerer answerer(form_->window());
    Click(kButtonId);
    EXPECT_EQ(answerer.seen(), 1);
    EXPECT_EQ(answerer.text,
              Widen("Nothing changed in \"" + FullPath(testing::Utf8(path)) +
                    "\": the patch DECORATE could not be read (a NUL byte at offset 11, so it is "
                    "no text), so every listed type was kept."));
  }
  EXPECT_EQ(testing::ReadBytes(path), before);
}

// The skin as the screen shows it at `dpi`: the caption bar's red, the title
// and glyphs in bone white, the dark panel, the button's text and the ticks.
void ExpectSkinned(const TForm1& form, const testing::WindowShot& shot) {
  const Win32SkinForm& frame = *form.spDynamicSkinForm1;
  const int dpi = frame.dpi();
  auto scale = [dpi](int pixels) { return ScaleToDpi(pixels, dpi); };
  auto reddish = [](COLORREF c) {
    return GetRValue(c) > 40 && GetRValue(c) > 2 * GetGValue(c) && GetRValue(c) > 2 * GetBValue(c);
  };
  auto dark = [](COLORREF c) {
    return GetRValue(c) < 60 && GetGValue(c) < 50 && GetBValue(c) < 50;
  };
  auto bright = [](COLORREF c) {
    return GetRValue(c) > 170 && GetGValue(c) > 140 && GetBValue(c) > 100;
  };
  auto grey = [](COLORREF c) {
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) > 150;
  };
  auto area = [](const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); };
  const RECT window = WindowRect(form.window());
  auto in_window = [&](RECT r) {
    ::OffsetRect(&r, -window.left, -window.top);
    return r;
  };
  const int caption_bottom = scale(2) + scale(20);

  const RECT roll_up = in_window(frame.CaptionButtonRect(CaptionButton::kRollUp));
  const RECT gap{roll_up.left - scale(8), scale(3), roll_up.left, caption_bottom - scale(2)};
  EXPECT_EQ(shot.Count(gap, reddish), area(gap)) << "caption bar";
  const RECT title{scale(20), scale(2), roll_up.left - scale(8), caption_bottom};
  EXPECT_GT(shot.Count(title, bright), scale(20)) << "title";
  for (CaptionButton button : {CaptionButton::kRollUp, CaptionButton::kMinimize,
                               CaptionButton::kMaximize, CaptionButton::kClose}) {
    EXPECT_GE(shot.Count(in_window(frame.CaptionButtonRect(button)), bright), scale(6))
        << "caption button " << static_cast<int>(button);
  }
  const RECT system_menu = in_window(frame.CaptionButtonRect(CaptionButton::kSystemMenu));
  EXPECT_GT(
      shot.Count(system_menu, [](COLORREF c) { return GetRValue(c) > 200 && GetBValue(c) < 150; }),
      scale(4))
      << "the system menu's burning M";

  if (shot.height() <= caption_bottom + scale(2)) return;  // rolled up
  const RECT panel{scale(100), caption_bottom + scale(10), scale(150), caption_bottom + scale(140)};
  EXPECT_EQ(shot.Count(panel, dark), area(panel)) << "panel";
  const RECT button{scale(10), caption_bottom + scale(8), scale(85), caption_bottom + scale(33)};
  EXPECT_GT(shot.Count(button, bright), scale(20)) << "button text";
  EXPECT_EQ(shot.Count(button, grey), 0) << "the system's grey button";
  for (int top : {39, 63, 87, 111}) {
    const int box_top = caption_bottom + scale(top) + (scale(25) - scale(13)) / 2;
    const RECT box{scale(10), box_top, scale(10) + scale(13), box_top + scale(13)};
    EXPECT_GE(shot.Count(box, reddish), scale(4)) << "tick at " << top;
    const RECT text{scale(28), caption_bottom + scale(top), scale(85),
                    caption_bottom + scale(top + 25)};
    EXPECT_GT(shot.Count(text, bright), scale(10)) << "box text at " << top;
  }
}

std::wstring ShotPath(const wchar_t* name) {
  ::CreateDirectoryW(L"screenshots", nullptr);
  return std::wstring(L"screenshots\\") + name;
}

TEST_F(Win32Window, WearsTheSkinAt96Dpi) {
  WaitUntilOpaque(form_->window());
  ASSERT_TRUE(WaitUntilInFrontAndUnhovered(form_->window()));
  const RECT rect = WindowRect(form_->window());
  EXPECT_EQ(rect.right - rect.left, 153 + 2 * 2);
  EXPECT_EQ(rect.bottom - rect.top, 145 + 20 + 2 * 2);
  EXPECT_EQ(::GetWindowLongW(form_->window(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  const testing::WindowShot shot(form_->window());
  EXPECT_TRUE(shot.SavePng(ShotPath(L"window-96.png")));
  ExpectSkinned(*form_, shot);
}

TEST_F(Win32Window, ADpiChangeTakesTheSuggestedPlaceAndLaysOutAgainAt192) {
  const RECT before = WindowRect(form_->window());
  SIZE asked{};
  EXPECT_TRUE(::SendMessageW(form_->window(), 0x02E4 /* WM_GETDPISCALEDSIZE */, 192,
                             reinterpret_cast<LPARAM>(&asked)));
  EXPECT_EQ(asked.cx, 2 * 157);
  EXPECT_EQ(asked.cy, 2 * 169);
  RECT suggested{before.left + 10, before.top + 20, before.left + 10 + asked.cx,
                 before.top + 20 + asked.cy};
  ::SendMessageW(form_->window(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(Frame().dpi(), 192);
  const RECT after = WindowRect(form_->window());
  EXPECT_EQ(after.left, suggested.left);
  EXPECT_EQ(after.top, suggested.top);
  EXPECT_EQ(after.right, suggested.right);
  EXPECT_EQ(after.bottom, suggested.bottom);
  RECT client;
  ::GetClientRect(form_->window(), &client);
  EXPECT_EQ(client.right, 306);
  EXPECT_EQ(client.bottom, 290);
  const struct {
    int id;
    int top;
  } controls[] = {
      {kButtonId, 16}, {kMonstersBox, 78}, {kArmorBox, 126}, {kAmmoBox, 174}, {kPowerUpsBox, 222}};
  for (const auto& c : controls) {
    const RECT rect = RectInParent(Control(c.id));
    EXPECT_EQ(rect.left, 16);
    EXPECT_EQ(rect.top, c.top);
    EXPECT_EQ(rect.right - rect.left, 150);
    EXPECT_EQ(rect.bottom - rect.top, 50);
    const LOGFONTW font = FontOf(Control(c.id));
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -21);  // 8 points at 192 pixels per inch
  }
  ASSERT_TRUE(WaitUntilInFrontAndUnhovered(form_->window()));
  const testing::WindowShot shot(form_->window());
  EXPECT_TRUE(shot.SavePng(ShotPath(L"window-192.png")));
  ExpectSkinned(*form_, shot);

  RECT back{before.left, before.top, before.right, before.bottom};
  ::SendMessageW(form_->window(), 0x02E0, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(WindowRect(form_->window()).right, before.right);
  EXPECT_EQ(WindowRect(form_->window()).bottom, before.bottom);
  EXPECT_EQ(RectInParent(Control(kPowerUpsBox)).top, 111);
}

TEST_F(Win32Window, ACaptionDoubleClickRollsUpToTheCaptionBarAndBack) {
  WaitUntilOpaque(form_->window());
  const RECT full = WindowRect(form_->window());
  const POINT spot = CaptionSpot();
  ClickAt(spot);
  ClickAt(spot);
  Pump(form_->window(), 200);
  EXPECT_TRUE(Frame().state().rolled_up);
  const RECT rolled = WindowRect(form_->window());
  EXPECT_EQ(rolled.bottom - rolled.top, 20 + 2 * 2);
  EXPECT_EQ(rolled.right - rolled.left, full.right - full.left);
  EXPECT_EQ(rolled.top, full.top);
  EXPECT_FALSE(::IsWindowVisible(Control(kButtonId)));
  // No hidden control keeps the keyboard: Enter does nothing now.
  PressKey(form_->window(), ::GetFocus(), VK_RETURN);
  EXPECT_EQ(chooser_.asked, 0);
  const testing::WindowShot shot(form_->window());
  EXPECT_TRUE(shot.SavePng(ShotPath(L"window-rolled-up.png")));
  ExpectSkinned(*form_, shot);

  ClickAt(spot);
  ClickAt(spot);
  Pump(form_->window(), 200);
  EXPECT_FALSE(Frame().state().rolled_up);
  EXPECT_EQ(WindowRect(form_->window()).bottom, full.bottom);
  EXPECT_TRUE(::IsWindowVisible(Control(kButtonId)));
  // The roll-up button does the same.
  ClickAt(Centre(Frame().CaptionButtonRect(CaptionButton::kRollUp)));
  Pump(form_->window(), 200);
  EXPECT_TRUE(Frame().state().rolled_up);
}

TEST_F(Win32Window, TheSystemMenuHoldsTheItemsThatApplyInEachState) {
  const std::wstring close = L"&Close\tAlt+F4";
  const struct {
    const char* name;
    std::function<void(Win32SkinForm&)> into;
    std::vector<std::wstring> items;
    bool restore_unrolls;
  } cases[] = {
      {"normal",
       [](Win32SkinForm&) {},
       {L"Mi&nimize", L"Ma&ximize", L"Ro&llUp", L"-", close},
       false},
      {"maximized",
       [](Win32SkinForm& f) { f.Maximize(true); },
       {L"Mi&nimize", L"&Restore", L"Ro&llUp", L"-", close},
       false},
      {"rolled up",
       [](Win32SkinForm& f) { f.RollUp(true); },
       {L"Mi&nimize", L"Ma&ximize", L"&Restore", L"-", close},
       true},
      {"minimized",
       [](Win32SkinForm& f) { f.Run(SystemCommand::kMinimize); },
       {L"Ma&ximize", L"&Restore", L"-", close},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.into(Frame());
    Pump(form_->window(), 50);
    HMENU menu = Frame().CreateSystemMenu();
    EXPECT_EQ(MenuItems(menu), c.items);
    ::DestroyMenu(menu);
    // The system's own menu (the taskbar's) holds the same once it opens.
    HMENU system = ::GetSystemMenu(form_->window(), FALSE);
    ::SendMessageW(form_->window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system),
                   MAKELPARAM(0, TRUE));
    EXPECT_EQ(MenuItems(system), c.items);
    // Restore takes the window back to normal.
    ::SendMessageW(form_->window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump(form_->window(), 50);
    EXPECT_EQ(Frame().state().maximized, false);
    EXPECT_EQ(Frame().state().rolled_up, false);
    EXPECT_EQ(Frame().state().minimized, false);
  }
}

TEST_F(Win32Window, TheSystemMenuShowsOnTheIconARightClickOnTheCaptionAndAltSpace) {
  WaitUntilOpaque(form_->window());
  const std::vector<std::wstring> normal = {L"Mi&nimize", L"Ma&ximize", L"Ro&llUp", L"-",
                                            L"&Close\tAlt+F4"};
  {
    MenuWatcher watcher;
    ClickAt(Centre(Frame().CaptionButtonRect(CaptionButton::kSystemMenu)));
    ASSERT_TRUE(watcher.Wait(form_->window())) << "on the icon";
    EXPECT_EQ(watcher.items, normal);
  }
  {
    MenuWatcher watcher(L'l');  // picks Ro&llUp
    ClickAt(CaptionSpot(), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(watcher.Wait(form_->window())) << "on a right click";
    EXPECT_EQ(watcher.items, normal);
    EXPECT_TRUE(Frame().state().rolled_up);
  }
  Frame().RollUp(false);
  {
    MenuWatcher watcher;
    HWND focus = Control(kArmorBox);
    ::SetFocus(focus);
    ::PostMessageW(focus, WM_SYSKEYDOWN, VK_SPACE, 0x20000001);  // Alt held
    ::PostMessageW(focus, WM_SYSKEYUP, VK_SPACE, 0xE0000001);
    ASSERT_TRUE(watcher.Wait(form_->window())) << "on Alt+Space";
    EXPECT_EQ(watcher.items, normal);
  }
  EXPECT_FALSE(Frame().state().rolled_up);
  EXPECT_EQ(chooser_.asked, 0);
}

TEST_F(Win32Window, ADraggedEdgeSnapsFlushToTheWorkAreaAndHoldsWithinTenPixels) {
  WaitUntilOpaque(form_->window());
  const RECT work = WorkAreaOf(form_->window());
  ::SetWindowPos(form_->window(), nullptr, work.left + 100, work.top + 100, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  // The drag runs in the system's move loop, on this thread; the mouse moves
  // from another, step by step.
  auto drag = [&](std::vector<int> lefts) {
    const POINT start = CaptionSpot();
    const RECT at = WindowRect(form_->window());
    std::thread mouse([&] {
      ::SetCursorPos(start.x, start.y);
      ::Sleep(50);
      MouseButton(MOUSEEVENTF_LEFTDOWN);
      for (int left : lefts) {
        ::Sleep(100);
        ::SetCursorPos(start.x + (work.left + left - at.left), start.y - 20);
      }
      ::Sleep(100);
      MouseButton(MOUSEEVENTF_LEFTUP);
    });
    Pump(form_->window(), 150 + 100 * static_cast<DWORD>(lefts.size()) + 300);
    mouse.join();
    return WindowRect(form_->window());
  };
  RECT placed = drag({7});
  EXPECT_EQ(placed.left, work.left) << "7 pixels from the edge snaps";
  EXPECT_EQ(placed.top, work.top + 80);
  ::SetWindowPos(form_->window(), nullptr, work.left + 100, work.top + 100, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  placed = drag({7, 10});
  EXPECT_EQ(placed.left, work.left) << "a snapped edge holds at 10 pixels";
  ::SetWindowPos(form_->window(), nullptr, work.left + 100, work.top + 100, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  placed = drag({7, 11});
  EXPECT_EQ(placed.left, work.left + 11) << "and lets go at 11";
  ::SetWindowPos(form_->window(), nullptr, work.left + 100, work.top + 100, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  placed = drag({10});
  EXPECT_EQ(placed.left, work.left + 10) << "10 pixels away does not snap";
}

TEST_F(Win32Window, IsLayeredAndFadesInToOpaqueEachTimeItShows) {
  EXPECT_TRUE(::GetWindowLongW(form_->window(), GWL_EXSTYLE) & WS_EX_LAYERED);
  for (int show = 0; show < 2; ++show) {
    SCOPED_TRACE(show);
    if (show) {
      ::ShowWindow(form_->window(), SW_HIDE);
      ::ShowWindow(form_->window(), SW_SHOW);
    }
    std::vector<int> seen = {Opacity(form_->window())};
    for (int i = 0; i < 300 && seen.back() != 255; ++i) {
      Pump(form_->window(), 2);
      if (Opacity(form_->window()) != seen.back()) seen.push_back(Opacity(form_->window()));
    }
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 255);
    // Rising in steps of 10, seen on the way (a sample may miss a step).
    EXPECT_GE(seen.size(), 6u);
    for (std::size_t i = 1; i < seen.size(); ++i) {
      EXPECT_GT(seen[i], seen[i - 1]);
      EXPECT_TRUE(seen[i] % 10 == 0 || seen[i] == 255) << seen[i];
    }
  }
}

TEST_F(Win32Window, MaximizeFillsTheWorkAreaWithTheControlsInTheirPlaces) {
  WaitUntilOpaque(form_->window());
  const RECT normal = WindowRect(form_->window());
  ClickAt(Centre(Frame().CaptionButtonRect(CaptionButton::kMaximize)));
  Pump(form_->window(), 200);
  const RECT work = WorkAreaOf(form_->window());
  const RECT maximized = WindowRect(form_->window());
  EXPECT_TRUE(Frame().state().maximized);
  EXPECT_TRUE(::EqualRect(&maximized, &work));
  EXPECT_EQ(RectInParent(Control(kButtonId)).left, 8);
  EXPECT_EQ(RectInParent(Control(kButtonId)).top, 8);
  // Neither moved nor sized while maximized.
  ::SendMessageW(form_->window(), WM_SYSCOMMAND, SC_MOVE, 0);
  ::SendMessageW(form_->window(), WM_SYSCOMMAND, SC_SIZE, 0);
  Pump(form_->window(), 50);
  const RECT still = WindowRect(form_->window());
  EXPECT_TRUE(::EqualRect(&still, &work));
  ClickAt(Centre(Frame().CaptionButtonRect(CaptionButton::kMaximize)));
  Pump(form_->window(), 200);
  const RECT back = WindowRect(form_->window());
  EXPECT_TRUE(::EqualRect(&back, &normal));
}

TEST_F(Win32Window, MinimizeAndCloseFromTheCaptionButtons) {
  WaitUntilOpaque(form_->window());
  ClickAt(Centre(Frame().CaptionButtonRect(CaptionButton::kMinimize)));
  Pump(form_->window(), 200);
  EXPECT_TRUE(::IsIconic(form_->window()));
  ::ShowWindow(form_->window(), SW_RESTORE);
  Pump(form_->window(), 200);
  ASSERT_FALSE(::IsIconic(form_->window()));

  HWND window = form_->window();
  ClickAt(Centre(Frame().CaptionButtonRect(CaptionButton::kClose)));
  Pump(nullptr, 300);
  MSG quit{};
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT)) << "closing ends the program";
  EXPECT_EQ(quit.wParam, 0u);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(form_->window(), nullptr);
  form_.reset();  // touches no window
}

TEST_F(Win32Window, AltF4Closes) {
  HWND focus = Control(kButtonId);
  ::SetFocus(focus);
  ::PostMessageW(focus, WM_SYSKEYDOWN, VK_F4, 0x20000001);
  Pump(form_->window(), 200);
  EXPECT_EQ(form_->window(), nullptr);
  MSG quit{};
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The icon group's entries, as Explorer and the taskbar read them.
std::vector<int> IconSizes(HMODULE module) {
#pragma pack(push, 2)
  struct Entry {
    BYTE width, height, colors, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
  };
  struct Group {
    WORD reserved, type, count;
  };
#pragma pack(pop)
  std::vector<int> sizes;
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // group icon
  if (!found) return sizes;
  const DWORD size = ::SizeofResource(module, found);
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
  if (!data || size < sizeof(Group)) return sizes;
  const auto* group = reinterpret_cast<const Group*>(data);
  if (size < sizeof(Group) + group->count * sizeof(Entry)) return sizes;
  const auto* entries = reinterpret_cast<const Entry*>(data + sizeof(Group));
  for (int i = 0; i < group->count; ++i) {
    sizes.push_back(entries[i].width ? entries[i].width : 256);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

TEST_F(Win32Window, TheProgramsIconHolds16To256Pixels) {
  EXPECT_EQ(IconSizes(::GetModuleHandleW(nullptr)), (std::vector<int>{16, 32, 48, 256}));
  EXPECT_NE(::GetClassLongPtrW(form_->window(), GCLP_HICON), 0u);
  EXPECT_NE(::GetClassLongPtrW(form_->window(), GCLP_HICONSM), 0u);
}

TEST(SkinPictures, EveryPictureLoadsAtTwiceItsSizeFor2x) {
  const auto pictures = SkinPictures::Load(::GetModuleHandleW(nullptr));
  ASSERT_NE(pictures, nullptr);
  const struct {
    SkinPicture picture;
    int width, height;
  } expected[] = {
      {SkinPicture::kCheckOff, 13, 13},   {SkinPicture::kCheckOffHover, 13, 13},
      {SkinPicture::kCheckOn, 13, 13},    {SkinPicture::kCheckOnHover, 13, 13},
      {SkinPicture::kClose, 16, 14},      {SkinPicture::kMaximize, 16, 14},
      {SkinPicture::kRestore, 16, 14},    {SkinPicture::kMinimize, 16, 14},
      {SkinPicture::kRollUp, 16, 14},     {SkinPicture::kRollDown, 16, 14},
      {SkinPicture::kSystemMenu, 16, 16},
  };
  for (const auto& e : expected) {
    const SIZE one = pictures->Size(e.picture, false), two = pictures->Size(e.picture, true);
    EXPECT_EQ(one.cx, e.width);
    EXPECT_EQ(one.cy, e.height);
    EXPECT_EQ(two.cx, 2 * e.width);
    EXPECT_EQ(two.cy, 2 * e.height);
  }
  // A module without them gives none.
  EXPECT_EQ(SkinPictures::Load(::GetModuleHandleW(L"kernel32.dll")), nullptr);
}

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// Run alone in a Wine prefix at 192 pixels per inch (tools/test-windows).
TEST(Win32WindowAt192Dpi, StartsAtTwiceTheSizeWithTheLargerPicturesAndFont) {
  if (SystemDpi() != 192) GTEST_SKIP() << "the system runs at " << SystemDpi();
  RandomSource random;
  FakeChooser chooser;
  auto form = TForm1::Create(::GetModuleHandleW(nullptr), random, &chooser);
  ASSERT_NE(form, nullptr);
  ::SetCursorPos(0, 0);  // nothing hovered
  ::ShowWindow(form->window(), SW_SHOW);
  ::SetForegroundWindow(form->window());
  EXPECT_EQ(form->spDynamicSkinForm1->dpi(), 192);
  WaitUntilOpaque(form->window());
  ASSERT_TRUE(WaitUntilInFrontAndUnhovered(form->window()));
  const RECT rect = WindowRect(form->window());
  EXPECT_EQ(rect.right - rect.left, 2 * 157);
  EXPECT_EQ(rect.bottom - rect.top, 2 * 169);
  const RECT boxes = RectInParent(form->control(kPowerUpsBox));
  EXPECT_EQ(boxes.left, 16);
  EXPECT_EQ(boxes.top, 222);
  const LOGFONTW font = FontOf(form->control(kButtonId));
  EXPECT_EQ(font.lfHeight, -21);
  const testing::WindowShot shot(form->window());
  EXPECT_TRUE(shot.SavePng(ShotPath(L"window-192-start.png")));
  ExpectSkinned(*form, shot);
}

}  // namespace
}  // namespace morvane
