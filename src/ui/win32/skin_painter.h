#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/logic/form_layout.h"
#include "ui/win32/skin_pictures.h"

namespace morvane {

// Draws the window's frame and controls in the skin's colours, those of
// morvane.qss, so the Win32 window looks as the Qt one does.
class SkinPainter {
 public:
  struct CaptionState {
    bool active = true;
    bool rolled_up = false;
    bool maximized = false;
    std::optional<CaptionButton> hot;      // under the mouse
    std::optional<CaptionButton> pressed;  // held down with the mouse over it
  };
  struct ControlState {
    bool hot = false;
    bool pressed = false;
    bool focused = false;
    bool checked = false;
  };

  SkinPainter(const SkinPictures& pictures, int dpi) : pictures_(pictures), dpi_(dpi) {}

  // The window's background gradient over `area`, whose top is
  // `top_in_window` pixels below the top of a window `window_height` tall.
  void FillBackground(HDC dc, const RECT& area, int top_in_window, int window_height) const;

  // The border and the caption bar of a window `width` by `height`, with its
  // title, the system menu's picture and the caption buttons.
  void PaintFrame(HDC dc, int width, int height, const std::wstring& title, HFONT title_font,
                  const CaptionState& state) const;

  void PaintPushButton(HDC dc, const RECT& area, const std::wstring& text, HFONT font,
                       const ControlState& state) const;
  // The box and its text; the background is the caller's.
  void PaintCheckBox(HDC dc, const RECT& area, const std::wstring& text, HFONT font,
                     const ControlState& state) const;

 private:
  int Scale(int pixels) const { return ScaleToDpi(pixels, dpi_); }
  void PaintCaptionButton(HDC dc, CaptionButton button, const RECT& place,
                          const CaptionState& state) const;

  const SkinPictures& pictures_;
  int dpi_;
};

}  // namespace morvane
