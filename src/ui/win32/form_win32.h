#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <memory>
#include <optional>

#include "random/random_source.h"
#include "things/category_switches.h"
#include "ui/logic/button_command.h"
#include "ui/logic/edge_snapper.h"
#include "ui/logic/fade_in.h"
#include "ui/logic/form_layout.h"
#include "ui/logic/system_menu.h"
#include "ui/win32/skin_pictures.h"

namespace morvane {

// The main window in the skin, as plain Win32: the button "Заменить" and the
// four ticked check boxes in the places of the shared layout, inside the
// skin's own frame. The frame is the window's non-client area: a caption bar
// with the system menu's picture, roll-up, minimize, maximize and close;
// dragging it moves the window (the system's own move, which also serves the
// keyboard) with its edges snapping to the work area. The window fades in
// each time it is shown and follows the DPI of the monitor it is on.
class Win32Form {
 public:
  enum ControlId : int { kButton = IDOK, kMonsters = 101, kArmor, kAmmo, kPowerUps };
  // The roll-up's command in the system menu and in WM_SYSCOMMAND, below the
  // system's own.
  static constexpr UINT kRollUpCommand = 0x0010;

  // `chooser` and `open` stand in for the open dialog and the file system in
  // tests; by default the window uses the system's open dialog and opens files
  // exclusively for reading and writing. `instance` holds the skin's pictures
  // and the icon. nullptr when the window cannot be made.
  static std::unique_ptr<Win32Form> Create(HINSTANCE instance, RandomSource& random,
                                           FileChooser* chooser = nullptr, FileOpener open = {});
  ~Win32Form();
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  // nullptr once the window has been closed.
  HWND window() const { return window_; }
  HWND control(ControlId id) const { return window_ ? ::GetDlgItem(window_, id) : nullptr; }
  int dpi() const { return dpi_; }

  void Button1Click();
  CategorySwitches Switches() const;

  WindowState state() const;
  void RollUp(bool rolled_up);
  void Maximize(bool maximized);
  void Run(SystemCommand command);

  // A fresh menu with the system menu's items for the window's state, with
  // WM_SYSCOMMAND's commands; the caller destroys it.
  HMENU CreateSystemMenu() const;
  // Shows the system menu at `screen` and runs the command chosen.
  void ShowSystemMenu(POINT screen);

  // A caption button's place on the screen.
  RECT CaptionButtonRect(CaptionButton button) const;

  // Runs the message loop until the window is closed; returns the exit code.
  static int RunMessageLoop(HWND window);

 private:
  Win32Form(RandomSource& random, FileChooser* chooser, FileOpener open);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

  int Scale(int pixels) const { return ScaleToDpi(pixels, dpi_); }
  SIZE WindowSize(int dpi) const;
  RECT WorkArea() const;
  RECT ClientInWindow(const RECT& window_rect) const;
  std::optional<CaptionButton> CaptionButtonAt(POINT screen) const;
  LRESULT HitTest(POINT screen) const;

  void MakeFonts();
  void CreateControls();
  void LayoutControls();
  void Relayout(std::optional<POINT> top_left = std::nullopt);
  void ApplyDpi(int dpi, const RECT& suggested);
  void FillSystemMenu(HMENU menu) const;
  void Press(CaptionButton button);
  void SetHot(std::optional<CaptionButton> hot);
  void PaintFrame();
  LRESULT PaintControl(NMCUSTOMDRAW& draw);
  void StartFade();
  void FadeTick();

  HWND window_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  std::unique_ptr<SkinPictures> pictures_;
  RandomSource& random_;
  std::unique_ptr<FileChooser> own_chooser_;
  FileChooser* chooser_;
  FileOpener open_;

  bool active_ = true;
  bool rolled_up_ = false;
  bool maximized_ = false;
  POINT normal_position_{};
  HWND focus_before_roll_up_ = nullptr;
  HWND last_focus_ = nullptr;  // while another window is active

  std::optional<CaptionButton> hot_;
  std::optional<CaptionButton> pressed_;
  bool press_inside_ = false;
  bool tracking_leave_ = false;

  EdgeSnapper snapper_;
  POINT drag_offset_{};  // the cursor from the window's corner as a move starts
  FadeIn fade_;
  DWORD fade_clock_ = 0;
};

// The system's open dialog for WAD files and Doom archives, remembering the
// last choice.
class Win32FileDialog : public FileChooser {
 public:
  explicit Win32FileDialog(HWND owner) : owner_(owner) {}
  std::optional<std::string> ChooseWadFile() override;

 private:
  HWND owner_;
  std::wstring last_;
};

// Makes the process aware of each monitor's DPI, where the system can.
void EnableDpiAwareness();

}  // namespace morvane
