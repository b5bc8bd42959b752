#include "ui/win32/skin_form_win32.h"

#include <windowsx.h>

#include "platform/windows_text.h"
#include "ui/win32/system_strings.h"

namespace morvane {
namespace {

constexpr UINT_PTR kFadeTimer = 1;
constexpr WPARAM kCommandMask = 0xFFF0;  // the system keeps the low four bits
// Windows 10's, which the headers for Windows 7 leave out.
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE
constexpr UINT kDpiChanged = 0x02E0;        // WM_DPICHANGED

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi && window) {
    const UINT dpi = get_dpi(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(monitor, &info)) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
  }
  return info.rcWork;
}

HFONT MakeFont(int dpi, int weight) {
  return ::CreateFontW(FontHeightForDpi(kFormFontPoints, dpi), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, Widen(kFormFontFace).c_str());
}

UINT SystemCommandId(SystemCommand command) {
  switch (command) {
    case SystemCommand::kMinimize:
      return SC_MINIMIZE;
    case SystemCommand::kMaximize:
      return SC_MAXIMIZE;
    case SystemCommand::kRestore:
      return SC_RESTORE;
    case SystemCommand::kRollUp:
      return Win32SkinForm::kRollUpCommand;
    case SystemCommand::kClose:
      return SC_CLOSE;
    case SystemCommand::kSeparator:
      break;
  }
  return 0;
}

}  // namespace

void EnableDpiAwareness() {
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  using ContextFn = BOOL(WINAPI*)(HANDLE);
  if (auto set_context = reinterpret_cast<ContextFn>(
          reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
    // Per monitor, version 2 (Windows 10 1703 and later); the manifest asks
    // for it too, and then this call changes nothing.
    if (set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
  }
  ::SetProcessDPIAware();  // Windows Vista and later
}

Win32SkinForm::Win32SkinForm(std::unique_ptr<SkinPictures> pictures, SIZE client_size,
                             std::function<void()> lay_out_controls)
    : pictures_(std::move(pictures)),
      client_size_(client_size),
      lay_out_controls_(std::move(lay_out_controls)) {}

Win32SkinForm::~Win32SkinForm() {
  if (font_) ::DeleteObject(font_);
  if (bold_font_) ::DeleteObject(bold_font_);
}

HWND Win32SkinForm::MakeWindow(HINSTANCE instance, const wchar_t* window_class,
                               const std::wstring& caption, void* create_param) {
  // A popup: no system caption or sizing frame; the skin draws its own frame.
  // Centred on the work area of the primary monitor.
  dpi_ = SystemDpi();
  const RECT work = WorkAreaOf(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
  const SIZE size = WindowSize(dpi_);
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  const DWORD ex_style = WS_EX_LAYERED | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
  ::CreateWindowExW(ex_style, window_class, caption.c_str(), style,
                    work.left + (work.right - work.left - size.cx) / 2,
                    work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, nullptr,
                    nullptr, instance, create_param);
  if (!window_) return nullptr;
  // Drawn at all only once it has an opacity; each show fades in from 0.
  ::SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
  dpi_ = WindowDpi(window_);
  MakeFonts();
  return window_;
}

void Win32SkinForm::MakeFonts() {
  if (font_) ::DeleteObject(font_);
  if (bold_font_) ::DeleteObject(bold_font_);
  font_ = MakeFont(dpi_, FW_NORMAL);
  bold_font_ = MakeFont(dpi_, FW_BOLD);
}

SIZE Win32SkinForm::WindowSize(int dpi) const {
  const int border = ScaleToDpi(kSkinBorder, dpi);
  const int caption = ScaleToDpi(kSkinCaptionHeight, dpi);
  SIZE size{ScaleToDpi(client_size_.cx, dpi) + 2 * border,
            ScaleToDpi(client_size_.cy, dpi) + caption + 2 * border};
  if (maximized_) {
    const RECT work = WorkArea();
    size = {work.right - work.left, work.bottom - work.top};
  }
  if (rolled_up_) size.cy = caption + 2 * border;
  return size;
}

RECT Win32SkinForm::WorkArea() const {
  return WorkAreaOf(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
}

RECT Win32SkinForm::ClientInWindow(const RECT& window_rect) const {
  const int border = Scale(kSkinBorder);
  RECT client{window_rect.left + border, window_rect.top + border + Scale(kSkinCaptionHeight),
              window_rect.right - border, window_rect.bottom - border};
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;  // rolled up
  return client;
}

void Win32SkinForm::Relayout(std::optional<POINT> top_left) {
  RECT now;
  ::GetWindowRect(window_, &now);
  const POINT at = top_left.value_or(POINT{now.left, now.top});
  const SIZE size = WindowSize(dpi_);
  for (HWND child = ::GetWindow(window_, GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::ShowWindow(child, rolled_up_ ? SW_HIDE : SW_SHOWNA);
  }
  ::SetWindowPos(window_, nullptr, at.x, at.y, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ::RedrawWindow(window_, nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

WindowState Win32SkinForm::state() const {
  return {maximized_, window_ && ::IsIconic(window_) != FALSE, rolled_up_};
}

void Win32SkinForm::RollUp(bool rolled_up) {
  if (rolled_up == rolled_up_) return;
  if (rolled_up) {
    HWND focus = ::GetFocus();
    focus_before_roll_up_ = ::IsChild(window_, focus) ? focus : nullptr;
    if (focus_before_roll_up_) ::SetFocus(window_);  // no hidden control keeps the keys
  }
  rolled_up_ = rolled_up;
  Relayout();
  if (!rolled_up && focus_before_roll_up_ && ::GetFocus() == window_) {
    ::SetFocus(focus_before_roll_up_);
  }
}

void Win32SkinForm::Maximize(bool maximized) {
  if (maximized == maximized_) return;
  if (maximized) {
    RECT now;
    ::GetWindowRect(window_, &now);
    normal_position_ = {now.left, now.top};
    const RECT work = WorkArea();
    maximized_ = true;
    Relayout(POINT{work.left, work.top});
  } else {
    maximized_ = false;
    Relayout(normal_position_);
  }
}

void Win32SkinForm::Run(SystemCommand command) {
  switch (command) {
    case SystemCommand::kMinimize:
      ::ShowWindow(window_, SW_MINIMIZE);
      break;
    case SystemCommand::kMaximize:
      if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
      RollUp(false);
      Maximize(true);
      break;
    case SystemCommand::kRestore:
      if (::IsIconic(window_)) {
        ::ShowWindow(window_, SW_RESTORE);
      } else if (rolled_up_) {
        RollUp(false);
      } else if (maximized_) {
        Maximize(false);
      }
      break;
    case SystemCommand::kRollUp:
      RollUp(true);
      break;
    case SystemCommand::kClose:
      ::SendMessageW(window_, WM_CLOSE, 0, 0);
      break;
    case SystemCommand::kSeparator:
      break;
  }
}

void Win32SkinForm::FillSystemMenu(HMENU menu) const {
  while (::GetMenuItemCount(menu) > 0) ::DeleteMenu(menu, 0, MF_BYPOSITION);
  for (const SystemMenuItem& item : SystemMenuItems(state())) {
    if (item.command == SystemCommand::kSeparator) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::string caption = item.caption;
    if (!item.shortcut.empty()) caption += "\t" + item.shortcut;
    ::AppendMenuW(menu, MF_STRING, SystemCommandId(item.command), Widen(caption).c_str());
  }
}

HMENU Win32SkinForm::CreateSystemMenu() const {
  HMENU menu = ::CreatePopupMenu();
  FillSystemMenu(menu);
  return menu;
}

void Win32SkinForm::ShowSystemMenu(POINT screen) {
  HMENU menu = CreateSystemMenu();
  // The menu closes on a click elsewhere only when its owner is in front.
  ::SetForegroundWindow(window_);
  const UINT command = static_cast<UINT>(
      ::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                         screen.x, screen.y, window_, nullptr));
  ::DestroyMenu(menu);
  ::PostMessageW(window_, WM_NULL, 0, 0);
  if (command) ::SendMessageW(window_, WM_SYSCOMMAND, command, 0);
}

RECT Win32SkinForm::CaptionButtonRect(CaptionButton button) const {
  RECT window;
  ::GetWindowRect(window_, &window);
  const int border = Scale(kSkinBorder);
  const ScreenRect r = CaptionButtonPlace(button, window.right - window.left - 2 * border, dpi_);
  const int left = window.left + border, top = window.top + border;
  return {left + r.left, top + r.top, left + r.right(), top + r.bottom()};
}

std::optional<CaptionButton> Win32SkinForm::CaptionButtonAt(POINT screen) const {
  for (CaptionButton button : kCaptionButtons) {
    const RECT place = CaptionButtonRect(button);
    if (::PtInRect(&place, screen)) return button;
  }
  return std::nullopt;
}

LRESULT Win32SkinForm::HitTest(POINT screen) const {
  RECT window;
  ::GetWindowRect(window_, &window);
  if (!::PtInRect(&window, screen)) return HTNOWHERE;
  const RECT client = ClientInWindow(window);
  if (::PtInRect(&client, screen)) return HTCLIENT;
  const int border = Scale(kSkinBorder);
  const RECT bar{window.left + border, window.top + border, window.right - border,
                 window.top + border + Scale(kSkinCaptionHeight)};
  if (!::PtInRect(&bar, screen)) return HTBORDER;  // no sizing: a plain border
  if (const auto button = CaptionButtonAt(screen)) {
    switch (*button) {
      case CaptionButton::kSystemMenu:
        return HTSYSMENU;
      case CaptionButton::kMinimize:
        return HTMINBUTTON;
      case CaptionButton::kMaximize:
        return HTMAXBUTTON;
      case CaptionButton::kClose:
        return HTCLOSE;
      case CaptionButton::kRollUp:
        return HTBORDER;  // the system has no code for it, and acts on none
    }
  }
  return HTCAPTION;
}

void Win32SkinForm::PressCaptionButton(CaptionButton button) {
  switch (button) {
    case CaptionButton::kSystemMenu: {
      const RECT place = CaptionButtonRect(button);
      ShowSystemMenu({place.left, place.bottom});
      break;
    }
    case CaptionButton::kRollUp:
      RollUp(!rolled_up_);
      break;
    case CaptionButton::kMinimize:
      Run(SystemCommand::kMinimize);
      break;
    case CaptionButton::kMaximize:
      Maximize(!maximized_);
      break;
    case CaptionButton::kClose:
      Run(SystemCommand::kClose);
      break;
  }
}

void Win32SkinForm::SetHotCaptionButton(std::optional<CaptionButton> hot) {
  if (hot == hot_) return;
  hot_ = hot;
  PaintFrame();
}

void Win32SkinForm::PaintFrame() {
  RECT window;
  ::GetWindowRect(window_, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  if (width <= 0 || height <= 0) return;
  HDC dc = ::GetWindowDC(window_);
  if (!dc) return;
  HDC buffer = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = ::SelectObject(buffer, bitmap);
  SkinPainter::CaptionState caption;
  caption.active = active_;
  caption.rolled_up = rolled_up_;
  caption.maximized = maximized_;
  caption.hot = hot_;
  if (press_inside_) caption.pressed = pressed_;
  painter().PaintFrame(buffer, width, height, WindowText(window_), bold_font_, caption);
  RECT client = ClientInWindow(window);
  ::OffsetRect(&client, -window.left, -window.top);
  ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  ::BitBlt(dc, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
  ::SelectObject(buffer, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(buffer);
  ::ReleaseDC(window_, dc);
}

void Win32SkinForm::StartFade() {
  fade_.Start();
  ::SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(fade_.opacity()), LWA_ALPHA);
  fade_clock_ = ::GetTickCount();
  ::SetTimer(window_, kFadeTimer, 1, nullptr);
}

void Win32SkinForm::FadeTick() {
  const DWORD now = ::GetTickCount();
  const int elapsed = static_cast<int>(now - fade_clock_);
  fade_clock_ = now;
  if (fade_.Advance(elapsed)) {
    ::SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(fade_.opacity()), LWA_ALPHA);
  }
  if (fade_.done()) ::KillTimer(window_, kFadeTimer);
}

std::optional<LRESULT> Win32SkinForm::Handle(UINT message, WPARAM w, LPARAM l) {
  const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  switch (message) {
    // The border and the caption bar are the non-client area.
    case WM_NCCALCSIZE:  // the first of NCCALCSIZE_PARAMS' rectangles too
      return OnNcCalcSize(*reinterpret_cast<RECT*>(l));
    case WM_NCHITTEST:
      return HitTest(at);
    case WM_NCPAINT:
      return OnNcPaint();
    case WM_NCACTIVATE:
      return OnNcActivate(w != FALSE);
    case WM_ACTIVATE:
      return OnActivate(LOWORD(w) != WA_INACTIVE);
    case WM_SETTEXT:
      return OnSetText(w, l);
    case WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<HDC>(w));

    // The caption buttons act on release over the button pressed.
    case WM_NCMOUSEMOVE:
      return OnNcMouseMove(at);
    case WM_NCMOUSELEAVE:
      return OnNcMouseLeave();
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      return OnNcLeftButtonDown(at, message == WM_NCLBUTTONDBLCLK && w == HTCAPTION);
    case WM_MOUSEMOVE:
      return OnMouseMove(at);
    case WM_LBUTTONUP:
      return OnLeftButtonUp();
    case WM_CAPTURECHANGED:
      return OnCaptureChanged();

    // The system menu, wherever the system shows it (the taskbar's too),
    // holds the skin's items.
    case WM_NCRBUTTONDOWN:
      return OnNcRightButtonDown(w);
    case WM_NCRBUTTONUP:
      return OnNcRightButtonUp(w, at);
    case WM_CONTEXTMENU:
      return OnContextMenu(l, at);
    case WM_INITMENUPOPUP:
      return OnInitMenuPopup(reinterpret_cast<HMENU>(w), HIWORD(l) != 0);
    case WM_SYSCOMMAND:
      return OnSysCommand(w & kCommandMask, l, at);

    case WM_ENTERSIZEMOVE:
      return OnEnterSizeMove();
    case WM_MOVING:
      return OnMoving(*reinterpret_cast<RECT*>(l));
    case WM_SHOWWINDOW:
      return OnShowWindow(w != FALSE);
    case WM_TIMER:
      return OnTimer(w);
    case kGetDpiScaledSize:
      return OnGetDpiScaledSize(LOWORD(w), *reinterpret_cast<SIZE*>(l));
    case kDpiChanged:
      return OnDpiChanged(LOWORD(w), *reinterpret_cast<const RECT*>(l));
    default:
      return std::nullopt;
  }
}

LRESULT Win32SkinForm::OnNcCalcSize(RECT& window_rect) const {
  window_rect = ClientInWindow(window_rect);
  return 0;
}

LRESULT Win32SkinForm::OnNcPaint() {
  PaintFrame();
  return 0;
}

LRESULT Win32SkinForm::OnNcActivate(bool active) {
  active_ = active;
  PaintFrame();
  return TRUE;
}

std::optional<LRESULT> Win32SkinForm::OnActivate(bool active) {
  // Wine tells WM_NCACTIVATE whether the window is in front yet, which it may
  // not be while it is being activated; this comes after.
  active_ = active;
  PaintFrame();
  return std::nullopt;  // the window's focus follows
}

LRESULT Win32SkinForm::OnSetText(WPARAM w, LPARAM l) {
  const LRESULT result = ::DefWindowProcW(window_, WM_SETTEXT, w, l);
  PaintFrame();
  return result;
}

LRESULT Win32SkinForm::OnEraseBackground(HDC dc) {
  RECT client;
  ::GetClientRect(window_, &client);
  RECT window;
  ::GetWindowRect(window_, &window);
  const int top_in_window = Scale(kSkinBorder) + Scale(kSkinCaptionHeight);
  painter().FillBackground(dc, client, top_in_window, window.bottom - window.top);
  return 1;
}

std::optional<LRESULT> Win32SkinForm::OnNcMouseMove(POINT screen) {
  SetHotCaptionButton(CaptionButtonAt(screen));
  if (!tracking_leave_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_NONCLIENT, window_, 0};
    tracking_leave_ = ::TrackMouseEvent(&track) != FALSE;
  }
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnNcMouseLeave() {
  tracking_leave_ = false;
  SetHotCaptionButton(std::nullopt);
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnNcLeftButtonDown(POINT screen,
                                                         bool double_click_on_caption) {
  if (const auto button = CaptionButtonAt(screen)) {
    if (*button == CaptionButton::kSystemMenu) {
      PressCaptionButton(*button);
    } else {
      pressed_ = button;
      press_inside_ = true;
      ::SetCapture(window_);
      PaintFrame();
    }
    return 0;
  }
  if (double_click_on_caption) {
    RollUp(!rolled_up_);
    return 0;
  }
  return std::nullopt;  // the system moves the window by its caption
}

std::optional<LRESULT> Win32SkinForm::OnMouseMove(POINT client) {
  if (pressed_) {
    POINT screen = client;
    ::ClientToScreen(window_, &screen);
    const bool inside = CaptionButtonAt(screen) == pressed_;
    if (inside != press_inside_) {
      press_inside_ = inside;
      PaintFrame();
    }
    return 0;
  }
  SetHotCaptionButton(std::nullopt);
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnLeftButtonUp() {
  if (!pressed_) return std::nullopt;
  const CaptionButton button = *pressed_;
  const bool inside = press_inside_;
  ::ReleaseCapture();
  if (inside) PressCaptionButton(button);
  return 0;
}

std::optional<LRESULT> Win32SkinForm::OnCaptureChanged() {
  if (pressed_) {
    pressed_.reset();
    press_inside_ = false;
    PaintFrame();
  }
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnNcRightButtonDown(WPARAM hit) {
  if (hit == HTCAPTION || hit == HTSYSMENU) return 0;
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnNcRightButtonUp(WPARAM hit, POINT screen) {
  if (hit != HTCAPTION && hit != HTSYSMENU) return std::nullopt;
  ShowSystemMenu(screen);
  return 0;
}

std::optional<LRESULT> Win32SkinForm::OnContextMenu(LPARAM l, POINT screen) const {
  if (l != -1 && (HitTest(screen) == HTCAPTION || HitTest(screen) == HTSYSMENU)) return 0;
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnInitMenuPopup(HMENU menu, bool system_menu) const {
  if (!system_menu) return std::nullopt;
  FillSystemMenu(menu);
  return 0;
}

std::optional<LRESULT> Win32SkinForm::OnSysCommand(WPARAM command, LPARAM l, POINT screen) {
  switch (command) {
    case SC_MAXIMIZE:
      Run(SystemCommand::kMaximize);
      return 0;
    case SC_RESTORE:
      Run(SystemCommand::kRestore);
      return 0;
    case kRollUpCommand:
      Run(SystemCommand::kRollUp);
      return 0;
    case SC_SIZE:
      return 0;  // not resizable
    case SC_MOVE:
      if (maximized_) return 0;
      break;
    case SC_KEYMENU:
      if (l == ' ') {  // Alt+Space
        const RECT place = CaptionButtonRect(CaptionButton::kSystemMenu);
        ShowSystemMenu({place.left, place.bottom});
        return 0;
      }
      break;
    case SC_MOUSEMENU:
      ShowSystemMenu(screen);
      return 0;
    default:
      break;
  }
  return std::nullopt;
}

// Dragging, by the mouse or the keyboard: edges snap to the work area. Where
// the drag alone puts the window comes from the cursor, as systems differ in
// whether the rectangle they offer carries the last snap.
std::optional<LRESULT> Win32SkinForm::OnEnterSizeMove() {
  snapper_.Reset();
  RECT now;
  ::GetWindowRect(window_, &now);
  POINT cursor;
  ::GetCursorPos(&cursor);
  drag_offset_ = {cursor.x - now.left, cursor.y - now.top};
  return std::nullopt;
}

LRESULT Win32SkinForm::OnMoving(RECT& window_rect) {
  POINT cursor;
  ::GetCursorPos(&cursor);
  const RECT work = WorkAreaOf(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST));
  const ScreenRect placed =
      snapper_.Place({cursor.x - drag_offset_.x, cursor.y - drag_offset_.y,
                      window_rect.right - window_rect.left, window_rect.bottom - window_rect.top},
                     {work.left, work.top, work.right - work.left, work.bottom - work.top});
  window_rect = {placed.left, placed.top, placed.right(), placed.bottom()};
  return TRUE;
}

std::optional<LRESULT> Win32SkinForm::OnShowWindow(bool shown) {
  if (shown) StartFade();
  return std::nullopt;
}

std::optional<LRESULT> Win32SkinForm::OnTimer(WPARAM timer) {
  if (timer != kFadeTimer) return std::nullopt;
  FadeTick();
  return 0;
}

LRESULT Win32SkinForm::OnGetDpiScaledSize(int dpi, SIZE& size) const {
  if (maximized_) return FALSE;
  size = WindowSize(dpi);
  return TRUE;
}

LRESULT Win32SkinForm::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts();
  if (lay_out_controls_) lay_out_controls_();
  if (maximized_) {
    const RECT work = WorkAreaOf(::MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
    Relayout(POINT{work.left, work.top});
  } else {
    // The system's place; the size is the layout's, which WM_GETDPISCALEDSIZE
    // has told the system already.
    Relayout(POINT{suggested.left, suggested.top});
  }
  return 0;
}

}  // namespace morvane
