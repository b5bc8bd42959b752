#pragma once

#include <array>
#include <cstddef>

#include "things/categories.h"
#include "ui/logic/edge_snapper.h"

namespace morvane {

// The main window's controls and the places both front ends give them, so the
// Qt window and the Win32 one cannot drift apart. Places are in pixels at 96
// pixels per inch, inside the client area (below the caption bar).
struct ControlPlace {
  const char* object_name;  // the Qt window's
  const char* caption;      // UTF-8
  bool check_box;           // ticked at start; otherwise the push button
  ScreenRect rect;
};

inline constexpr int kFormClientWidth = 153;
inline constexpr int kFormClientHeight = 145;
inline constexpr const char* kFormCaption = "Morvane";
inline constexpr const char* kFormFontFace = "Tahoma";
inline constexpr int kFormFontPoints = 8;

inline constexpr ControlPlace kButtonPlace = {"spSkinButton1", "Заменить", false, {8, 8, 75, 25}};

// The check box of the `index`th category of kCategories: one under another,
// below the button, in the table's order.
constexpr ControlPlace CategoryPlace(std::size_t index) {
  const CategoryInfo& info = kCategories[index];
  return {info.object_name, info.caption, true, {8, 39 + 24 * static_cast<int>(index), 75, 25}};
}

// Every control, in tab order: the button, then the check boxes.
inline constexpr std::array<ControlPlace, 1 + kCategoryCount> kFormControls = [] {
  std::array<ControlPlace, 1 + kCategoryCount> controls{};
  controls[0] = kButtonPlace;
  for (std::size_t i = 0; i < kCategoryCount; ++i) controls[1 + i] = CategoryPlace(i);
  return controls;
}();

// The skin's frame around the client area: a border on every side and the
// caption bar above, with the system menu's picture at its left and four
// buttons at its right.
inline constexpr int kSkinBorder = 2;
inline constexpr int kSkinCaptionHeight = 20;

enum class CaptionButton { kSystemMenu, kRollUp, kMinimize, kMaximize, kClose };
inline constexpr CaptionButton kCaptionButtons[] = {
    CaptionButton::kSystemMenu, CaptionButton::kRollUp, CaptionButton::kMinimize,
    CaptionButton::kMaximize, CaptionButton::kClose};

// `pixels` at 96 pixels per inch at `dpi`, rounded to the nearest pixel
// (halves away from zero), as the system's MulDiv rounds.
constexpr int ScaleToDpi(int pixels, int dpi) {
  const long long product = static_cast<long long>(pixels) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

constexpr ScreenRect ScaleToDpi(const ScreenRect& rect, int dpi) {
  return {ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.width, dpi),
          ScaleToDpi(rect.height, dpi)};
}

// The font's height in pixels for `points` at `dpi`, negative as a character
// height (not a cell height) is given to the system.
constexpr int FontHeightForDpi(int points, int dpi) {
  return -static_cast<int>((static_cast<long long>(points) * dpi + 36) / 72);
}

// A caption button's place inside a caption bar `bar_width` pixels wide, at
// `dpi`: the system menu 1 pixel from the left, the others from the right
// (roll-up, minimize, maximize, close), each 17 by 16 at 96 pixels per inch,
// 2 from the bar's top.
constexpr ScreenRect CaptionButtonPlace(CaptionButton button, int bar_width, int dpi) {
  const int width = ScaleToDpi(17, dpi), height = ScaleToDpi(16, dpi), top = ScaleToDpi(2, dpi);
  if (button == CaptionButton::kSystemMenu) return {ScaleToDpi(1, dpi), top, width, height};
  const int from_right = static_cast<int>(CaptionButton::kClose) - static_cast<int>(button);
  return {bar_width - ScaleToDpi(1 + 17 * (from_right + 1), dpi), top, width, height};
}

}  // namespace morvane
