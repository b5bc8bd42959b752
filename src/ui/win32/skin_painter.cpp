#include "ui/win32/skin_painter.h"

#include <initializer_list>

namespace morvane {
namespace {

struct Stop {
  double at;
  COLORREF color;
};

constexpr COLORREF Hex(unsigned rgb) {
  return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// morvane.qss's colours.
constexpr Stop kWindow[] = {{0, Hex(0x2a211d)}, {1, Hex(0x15100e)}};
constexpr COLORREF kWindowOutline = Hex(0x6e1a0c);
constexpr Stop kCaptionActive[] = {{0, Hex(0x7d1f0e)}, {0.5, Hex(0x561409)}, {1, Hex(0x320b05)}};
constexpr Stop kCaptionInactive[] = {{0, Hex(0x4a3a33)}, {1, Hex(0x241c18)}};
constexpr COLORREF kCaptionLine = Hex(0x0a0605);
constexpr COLORREF kTitle = Hex(0xf4e6c4);
constexpr COLORREF kEmber = Hex(0xff8a2b);
constexpr COLORREF kButtonHoverEdge = Hex(0xd06a2a);
constexpr COLORREF kCloseHover = Hex(0xc1270f);
constexpr Stop kButton[] = {{0, Hex(0x6b5d54)}, {0.45, Hex(0x463b35)}, {1, Hex(0x2b231f)}};
constexpr Stop kButtonHover[] = {{0, Hex(0xa0361a)}, {0.45, Hex(0x72200e)}, {1, Hex(0x401007)}};
constexpr Stop kButtonPressed[] = {{0, Hex(0x2b0a04)}, {1, Hex(0x5e1a0b)}};
constexpr COLORREF kButtonEdge = Hex(0x0d0908);
constexpr COLORREF kButtonTopEdge = Hex(0x8a7a6e);
constexpr COLORREF kText = Hex(0xe8dcc0);
constexpr COLORREF kFocusedText = Hex(0xffb060);

COLORREF Mix(COLORREF a, COLORREF b, double t) {
  auto channel = [t](int x, int y) { return static_cast<BYTE>(x + (y - x) * t + 0.5); };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

template <std::size_t N>
COLORREF ColorAt(const Stop (&stops)[N], double t) {
  if (t <= stops[0].at) return stops[0].color;
  for (std::size_t i = 1; i < N; ++i) {
    if (t <= stops[i].at) {
      return Mix(stops[i - 1].color, stops[i].color,
                 (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    }
  }
  return stops[N - 1].color;
}

void Fill(HDC dc, const RECT& area, COLORREF color) {
  ::SetDCBrushColor(dc, color);
  ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

// A vertical gradient over `area`, spread over the span from `span_top`,
// `span_height` tall (in the DC's coordinates); each row optionally mixed
// with `overlay` at `overlay_alpha` (0 to 1).
template <std::size_t N>
void FillVertical(HDC dc, const RECT& area, const Stop (&stops)[N], int span_top, int span_height,
                  COLORREF overlay = 0, double overlay_alpha = 0) {
  const int span = span_height > 1 ? span_height - 1 : 1;
  for (int y = area.top; y < area.bottom; ++y) {
    COLORREF color = ColorAt(stops, static_cast<double>(y - span_top) / span);
    if (overlay_alpha > 0) color = Mix(color, overlay, overlay_alpha);
    Fill(dc, {area.left, y, area.right, y + 1}, color);
  }
}

void Outline(HDC dc, const RECT& r, int width, COLORREF color) {
  Fill(dc, {r.left, r.top, r.right, r.top + width}, color);
  Fill(dc, {r.left, r.bottom - width, r.right, r.bottom}, color);
  Fill(dc, {r.left, r.top, r.left + width, r.bottom}, color);
  Fill(dc, {r.right - width, r.top, r.right, r.bottom}, color);
}

}  // namespace

void SkinPainter::FillBackground(HDC dc, const RECT& area, int top_in_window,
                                 int window_height) const {
  FillVertical(dc, area, kWindow, area.top - top_in_window, window_height);
}

void SkinPainter::PaintFrame(HDC dc, int width, int height, const std::wstring& title,
                             HFONT title_font, const CaptionState& state) const {
  const RECT window{0, 0, width, height};
  FillBackground(dc, window, 0, height);
  Outline(dc, window, Scale(1), kWindowOutline);

  const int border = Scale(kSkinBorder);
  const RECT bar{border, border, width - border, border + Scale(kSkinCaptionHeight)};
  const int line = Scale(1);
  const RECT fill{bar.left, bar.top, bar.right, bar.bottom - line};
  if (state.active) {
    FillVertical(dc, fill, kCaptionActive, bar.top, bar.bottom - bar.top);
  } else {
    FillVertical(dc, fill, kCaptionInactive, bar.top, bar.bottom - bar.top);
  }
  Fill(dc, {bar.left, bar.bottom - line, bar.right, bar.bottom}, kCaptionLine);

  const int bar_width = bar.right - bar.left;
  auto place = [&](CaptionButton button) {
    const ScreenRect r = CaptionButtonPlace(button, bar_width, dpi_);
    return RECT{bar.left + r.left, bar.top + r.top, bar.left + r.right(), bar.top + r.bottom()};
  };
  for (CaptionButton button : kCaptionButtons) PaintCaptionButton(dc, button, place(button), state);

  // The title between the system menu and the roll-up button, 2 pixels in.
  RECT text{place(CaptionButton::kSystemMenu).right + Scale(2), bar.top,
            place(CaptionButton::kRollUp).left, bar.bottom - line};
  HGDIOBJ old = ::SelectObject(dc, title_font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kTitle);
  ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::SelectObject(dc, old);
}

void SkinPainter::PaintCaptionButton(HDC dc, CaptionButton button, const RECT& place,
                                     const CaptionState& state) const {
  const int bar_top = place.top - Scale(2);
  const int bar_height = Scale(kSkinCaptionHeight);
  // The bar's own gradient under a see-through tint.
  auto tint = [&](COLORREF color, double alpha) {
    if (state.active) {
      FillVertical(dc, place, kCaptionActive, bar_top, bar_height, color, alpha);
    } else {
      FillVertical(dc, place, kCaptionInactive, bar_top, bar_height, color, alpha);
    }
  };
  const bool pressed = state.pressed == button;
  const bool hot = state.hot == button && !state.pressed;
  if (button != CaptionButton::kSystemMenu && (pressed || hot)) {
    if (pressed) {
      tint(RGB(0, 0, 0), 0.45);
    } else if (button == CaptionButton::kClose) {
      Fill(dc, place, kCloseHover);
      Outline(dc, place, Scale(1), kEmber);
    } else {
      tint(kEmber, 0.28);
      Outline(dc, place, Scale(1), kButtonHoverEdge);
    }
  }
  SkinPicture picture = SkinPicture::kSystemMenu;
  int picture_width = 16, picture_height = 16;
  switch (button) {
    case CaptionButton::kSystemMenu:
      break;
    case CaptionButton::kRollUp:
      picture = state.rolled_up ? SkinPicture::kRollDown : SkinPicture::kRollUp;
      picture_height = 14;
      break;
    case CaptionButton::kMinimize:
      picture = SkinPicture::kMinimize;
      picture_height = 14;
      break;
    case CaptionButton::kMaximize:
      picture = state.maximized ? SkinPicture::kRestore : SkinPicture::kMaximize;
      picture_height = 14;
      break;
    case CaptionButton::kClose:
      picture = SkinPicture::kClose;
      picture_height = 14;
      break;
  }
  const int w = Scale(picture_width), h = Scale(picture_height);
  const int left = place.left + (place.right - place.left - w) / 2;
  const int top = place.top + (place.bottom - place.top - h) / 2;
  pictures_.Draw(dc, picture, dpi_, {left, top, left + w, top + h});
}

void SkinPainter::PaintPushButton(HDC dc, const RECT& area, const std::wstring& text, HFONT font,
                                  const ControlState& state) const {
  const int edge = Scale(1);
  const RECT inner{area.left + edge, area.top + edge, area.right - edge, area.bottom - edge};
  if (state.pressed) {
    FillVertical(dc, inner, kButtonPressed, area.top, area.bottom - area.top);
  } else if (state.hot) {
    FillVertical(dc, inner, kButtonHover, area.top, area.bottom - area.top);
  } else {
    FillVertical(dc, inner, kButton, area.top, area.bottom - area.top);
  }
  const COLORREF top_edge = state.focused   ? kEmber
                            : state.pressed ? kButtonEdge
                            : state.hot     ? kEmber
                                            : kButtonTopEdge;
  const COLORREF edges = state.focused ? kEmber : kButtonEdge;
  // Rounded by a pixel: the corners stay the background's.
  Fill(dc, {area.left + edge, area.top, area.right - edge, area.top + edge}, top_edge);
  Fill(dc, {area.left + edge, area.bottom - edge, area.right - edge, area.bottom}, edges);
  Fill(dc, {area.left, area.top + edge, area.left + edge, area.bottom - edge}, edges);
  Fill(dc, {area.right - edge, area.top + edge, area.right, area.bottom - edge}, edges);

  RECT label = inner;
  if (state.pressed) ::OffsetRect(&label, 0, Scale(2));
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kTitle);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
}

void SkinPainter::PaintCheckBox(HDC dc, const RECT& area, const std::wstring& text, HFONT font,
                                const ControlState& state) const {
  const int box = Scale(13);
  const int top = area.top + (area.bottom - area.top - box) / 2;
  const SkinPicture picture =
      state.checked ? (state.hot ? SkinPicture::kCheckOnHover : SkinPicture::kCheckOn)
                    : (state.hot ? SkinPicture::kCheckOffHover : SkinPicture::kCheckOff);
  pictures_.Draw(dc, picture, dpi_, {area.left, top, area.left + box, top + box});

  RECT label{area.left + box + Scale(5), area.top, area.right, area.bottom};
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, state.focused ? kFocusedText : kText);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
}

}  // namespace morvane
