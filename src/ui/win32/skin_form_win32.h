#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/logic/edge_snapper.h"
#include "ui/logic/fade_in.h"
#include "ui/logic/form_layout.h"
#include "ui/logic/system_menu.h"
#include "ui/win32/skin_painter.h"
#include "ui/win32/skin_pictures.h"

namespace morvane {

// Dresses a top-level window in the skin's own frame, as the window's
// non-client area: a border and a caption bar with the system menu's picture,
// roll-up, minimize, maximize and close; dragging the bar moves the window
// (the system's own move, which also serves the keyboard) with its edges
// snapping to the work area. The window fades in each time it is shown and
// follows the DPI of the monitor it is on. It keeps a fixed size: its client
// area, or the work area while maximized, or the caption bar alone while
// rolled up (its controls hidden).
class Win32SkinForm {
 public:
  // The roll-up's command in the system menu and in WM_SYSCOMMAND, below the
  // system's own.
  static constexpr UINT kRollUpCommand = 0x0010;

  // `client_size` in pixels at 96 pixels per inch. `lay_out_controls` places
  // the window's controls again after a change of DPI, with the fonts for the
  // new one, before the window takes its new size.
  Win32SkinForm(std::unique_ptr<SkinPictures> pictures, SIZE client_size,
                std::function<void()> lay_out_controls);
  ~Win32SkinForm();
  Win32SkinForm(const Win32SkinForm&) = delete;
  Win32SkinForm& operator=(const Win32SkinForm&) = delete;

  // Creates the window, of `window_class`, centred on the primary monitor's
  // work area; its procedure calls Attach on WM_NCCREATE with it and hands
  // every message to Handle. `create_param` goes to WM_NCCREATE. nullptr when
  // the window cannot be made.
  HWND MakeWindow(HINSTANCE instance, const wchar_t* window_class, const std::wstring& caption,
                  void* create_param);
  // The window the frame dresses, as it is being created; nullptr once it is
  // destroyed.
  void Attach(HWND window) { window_ = window; }

  // The frame's part of the window's messages; nullopt where the window's own
  // handling, or else the system's, follows.
  std::optional<LRESULT> Handle(UINT message, WPARAM w, LPARAM l);

  // Gives the window the size of its state at its DPI, shows or hides its
  // controls, and draws it anew; at `top_left` or where it is.
  void Relayout(std::optional<POINT> top_left = std::nullopt);

  int dpi() const { return dpi_; }
  // The skin's fonts at the window's DPI: the controls', and the bold one of
  // the title and the push button.
  HFONT font() const { return font_; }
  HFONT bold_font() const { return bold_font_; }
  SkinPainter painter() const { return SkinPainter(*pictures_, dpi_); }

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

 private:
  int Scale(int pixels) const { return ScaleToDpi(pixels, dpi_); }
  SIZE WindowSize(int dpi) const;
  RECT WorkArea() const;
  RECT ClientInWindow(const RECT& window_rect) const;
  std::optional<CaptionButton> CaptionButtonAt(POINT screen) const;
  LRESULT HitTest(POINT screen) const;

  void MakeFonts();
  void FillSystemMenu(HMENU menu) const;
  void PressCaptionButton(CaptionButton button);
  void SetHotCaptionButton(std::optional<CaptionButton> hot);
  void PaintFrame();
  void StartFade();
  void FadeTick();

  // The messages, by what they handle.
  LRESULT OnNcCalcSize(RECT& window_rect) const;
  LRESULT OnNcPaint();
  LRESULT OnNcActivate(bool active);
  std::optional<LRESULT> OnActivate(bool active);
  LRESULT OnSetText(WPARAM w, LPARAM l);
  LRESULT OnEraseBackground(HDC dc);
  std::optional<LRESULT> OnNcMouseMove(POINT screen);
  std::optional<LRESULT> OnNcMouseLeave();
  std::optional<LRESULT> OnNcLeftButtonDown(POINT screen, bool double_click_on_caption);
  std::optional<LRESULT> OnMouseMove(POINT client);
  std::optional<LRESULT> OnLeftButtonUp();
  std::optional<LRESULT> OnCaptureChanged();
  std::optional<LRESULT> OnNcRightButtonDown(WPARAM hit);
  std::optional<LRESULT> OnNcRightButtonUp(WPARAM hit, POINT screen);
  std::optional<LRESULT> OnContextMenu(LPARAM l, POINT screen) const;
  std::optional<LRESULT> OnInitMenuPopup(HMENU menu, bool system_menu) const;
  std::optional<LRESULT> OnSysCommand(WPARAM command, LPARAM l, POINT screen);
  std::optional<LRESULT> OnEnterSizeMove();
  LRESULT OnMoving(RECT& window_rect);
  std::optional<LRESULT> OnShowWindow(bool shown);
  std::optional<LRESULT> OnTimer(WPARAM timer);
  LRESULT OnGetDpiScaledSize(int dpi, SIZE& size) const;
  LRESULT OnDpiChanged(int dpi, const RECT& suggested);

  HWND window_ = nullptr;
  std::unique_ptr<SkinPictures> pictures_;
  SIZE client_size_;
  std::function<void()> lay_out_controls_;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;

  bool active_ = true;
  bool rolled_up_ = false;
  bool maximized_ = false;
  POINT normal_position_{};
  HWND focus_before_roll_up_ = nullptr;

  std::optional<CaptionButton> hot_;
  std::optional<CaptionButton> pressed_;
  bool press_inside_ = false;
  bool tracking_leave_ = false;

  EdgeSnapper snapper_;
  POINT drag_offset_{};  // the cursor from the window's corner as a move starts
  FadeIn fade_;
  DWORD fade_clock_ = 0;
};

// Makes the process aware of each monitor's DPI, where the system can.
void EnableDpiAwareness();

}  // namespace morvane
