#include "ui/win32/form_win32.h"

#include <commdlg.h>
#include <windowsx.h>

#include <exception>
#include <vector>

#include "archive/libzip/zip_archive.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "ui/logic/application_title.h"
#include "ui/logic/error_display_text.h"
#include "ui/win32/skin_painter.h"

namespace morvane {
namespace {

constexpr wchar_t kClassName[] = L"MorvaneForm1";
constexpr UINT_PTR kFadeTimer = 1;
constexpr WPARAM kCommandMask = 0xFFF0;  // the system keeps the low four bits
// Windows 10's, which the headers for Windows 7 leave out.
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE
constexpr UINT kDpiChanged = 0x02E0;        // WM_DPICHANGED

Win32Form::ControlId ControlIdOf(FormControl control) {
  switch (control) {
    case FormControl::kButton:
      return Win32Form::kButton;
    case FormControl::kMonsters:
      return Win32Form::kMonsters;
    case FormControl::kArmor:
      return Win32Form::kArmor;
    case FormControl::kAmmo:
      return Win32Form::kAmmo;
    case FormControl::kPowerUps:
      break;
  }
  return Win32Form::kPowerUps;
}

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

std::wstring ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

UINT CommandOf(SystemCommand command) {
  switch (command) {
    case SystemCommand::kMinimize:
      return SC_MINIMIZE;
    case SystemCommand::kMaximize:
      return SC_MAXIMIZE;
    case SystemCommand::kRestore:
      return SC_RESTORE;
    case SystemCommand::kRollUp:
      return Win32Form::kRollUpCommand;
    case SystemCommand::kClose:
      return SC_CLOSE;
    case SystemCommand::kSeparator:
      break;
  }
  return 0;
}

std::wstring TextOf(HWND control) {
  const int length = ::GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  return text;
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

Win32Form::Win32Form(RandomSource& random, FileChooser* chooser, FileOpener open)
    : random_(random), chooser_(chooser), open_(std::move(open)) {}

Win32Form::~Win32Form() {
  // A window the user closed is gone already (WM_NCDESTROY forgot it).
  if (window_) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  if (font_) ::DeleteObject(font_);
  if (bold_font_) ::DeleteObject(bold_font_);
}

std::unique_ptr<Win32Form> Win32Form::Create(HINSTANCE instance, RandomSource& random,
                                             FileChooser* chooser, FileOpener open) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);  // version 6 buttons, which tell the custom draw

  std::unique_ptr<Win32Form> form(new Win32Form(random, chooser, std::move(open)));
  form->pictures_ = SkinPictures::Load(instance);
  if (!form->pictures_) return nullptr;

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Win32Form::WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                   ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                   ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  window_class.lpszClassName = kClassName;
  ::RegisterClassExW(&window_class);  // fails harmlessly when already registered

  // A popup: no system caption or sizing frame; the skin draws its own frame.
  // Centred on the work area of the primary monitor.
  form->dpi_ = SystemDpi();
  const RECT work = WorkAreaOf(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
  const SIZE size = form->WindowSize(form->dpi_);
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  const DWORD ex_style = WS_EX_LAYERED | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
  ::CreateWindowExW(ex_style, kClassName, Widen(kFormCaption).c_str(), style,
                    work.left + (work.right - work.left - size.cx) / 2,
                    work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, nullptr,
                    nullptr, instance, form.get());
  if (!form->window_) return nullptr;
  // Drawn at all only once it has an opacity; each show fades in from 0.
  ::SetLayeredWindowAttributes(form->window_, 0, 255, LWA_ALPHA);
  form->dpi_ = WindowDpi(form->window_);
  form->MakeFonts();
  form->CreateControls();
  form->Relayout();
  if (!form->chooser_) {
    form->own_chooser_ = std::make_unique<Win32FileDialog>(form->window_);
    form->chooser_ = form->own_chooser_.get();
  }
  if (!form->open_) {
    form->open_ = [](const std::string& path) { return OpenWadFile(path, OpenMode::kReadWrite); };
  }
  return form;
}

void Win32Form::MakeFonts() {
  if (font_) ::DeleteObject(font_);
  if (bold_font_) ::DeleteObject(bold_font_);
  font_ = MakeFont(dpi_, FW_NORMAL);
  bold_font_ = MakeFont(dpi_, FW_BOLD);  // the button's and the title's
}

void Win32Form::CreateControls() {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Created in tab order, the table's.
  for (const ControlPlace& place : kFormControls) {
    const DWORD kind = place.check_box ? BS_AUTOCHECKBOX : BS_DEFPUSHBUTTON;
    HWND made = ::CreateWindowExW(
        0, WC_BUTTONW, Widen(place.caption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 0,
        0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlIdOf(place.control))),
        instance, nullptr);
    if (place.check_box) ::SendMessageW(made, BM_SETCHECK, BST_CHECKED, 0);
  }
  LayoutControls();
  ::SetFocus(control(kButton));
}

void Win32Form::LayoutControls() {
  for (const ControlPlace& place : kFormControls) {
    HWND at = control(ControlIdOf(place.control));
    const ScreenRect r = ScaleToDpi(place.rect, dpi_);
    ::SetWindowPos(at, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(at, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
}

SIZE Win32Form::WindowSize(int dpi) const {
  const int border = ScaleToDpi(kSkinBorder, dpi);
  const int caption = ScaleToDpi(kSkinCaptionHeight, dpi);
  SIZE size{ScaleToDpi(kFormClientWidth, dpi) + 2 * border,
            ScaleToDpi(kFormClientHeight, dpi) + caption + 2 * border};
  if (maximized_) {
    const RECT work = WorkArea();
    size = {work.right - work.left, work.bottom - work.top};
  }
  if (rolled_up_) size.cy = caption + 2 * border;
  return size;
}

RECT Win32Form::WorkArea() const {
  return WorkAreaOf(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
}

RECT Win32Form::ClientInWindow(const RECT& window_rect) const {
  const int border = Scale(kSkinBorder);
  RECT client{window_rect.left + border, window_rect.top + border + Scale(kSkinCaptionHeight),
              window_rect.right - border, window_rect.bottom - border};
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;  // rolled up
  return client;
}

void Win32Form::Relayout(std::optional<POINT> top_left) {
  RECT now;
  ::GetWindowRect(window_, &now);
  const POINT at = top_left.value_or(POINT{now.left, now.top});
  const SIZE size = WindowSize(dpi_);
  for (const ControlPlace& place : kFormControls) {
    ::ShowWindow(control(ControlIdOf(place.control)), rolled_up_ ? SW_HIDE : SW_SHOWNA);
  }
  ::SetWindowPos(window_, nullptr, at.x, at.y, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ::RedrawWindow(window_, nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Win32Form::ApplyDpi(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts();
  LayoutControls();
  if (maximized_) {
    const RECT work = WorkAreaOf(::MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
    Relayout(POINT{work.left, work.top});
  } else {
    // The system's place; the size is the layout's, which WM_GETDPISCALEDSIZE
    // has told the system already.
    Relayout(POINT{suggested.left, suggested.top});
  }
}

WindowState Win32Form::state() const {
  return {maximized_, window_ && ::IsIconic(window_) != FALSE, rolled_up_};
}

void Win32Form::RollUp(bool rolled_up) {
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

void Win32Form::Maximize(bool maximized) {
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

void Win32Form::Run(SystemCommand command) {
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

void Win32Form::FillSystemMenu(HMENU menu) const {
  while (::GetMenuItemCount(menu) > 0) ::DeleteMenu(menu, 0, MF_BYPOSITION);
  for (const SystemMenuItem& item : SystemMenuItems(state())) {
    if (item.command == SystemCommand::kSeparator) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::string caption = item.caption;
    if (!item.shortcut.empty()) caption += "\t" + item.shortcut;
    ::AppendMenuW(menu, MF_STRING, CommandOf(item.command), Widen(caption).c_str());
  }
}

HMENU Win32Form::CreateSystemMenu() const {
  HMENU menu = ::CreatePopupMenu();
  FillSystemMenu(menu);
  return menu;
}

void Win32Form::ShowSystemMenu(POINT screen) {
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

RECT Win32Form::CaptionButtonRect(CaptionButton button) const {
  RECT window;
  ::GetWindowRect(window_, &window);
  const int border = Scale(kSkinBorder);
  const ScreenRect r = CaptionButtonPlace(button, window.right - window.left - 2 * border, dpi_);
  const int left = window.left + border, top = window.top + border;
  return {left + r.left, top + r.top, left + r.right(), top + r.bottom()};
}

std::optional<CaptionButton> Win32Form::CaptionButtonAt(POINT screen) const {
  for (CaptionButton button : kCaptionButtons) {
    const RECT place = CaptionButtonRect(button);
    if (::PtInRect(&place, screen)) return button;
  }
  return std::nullopt;
}

LRESULT Win32Form::HitTest(POINT screen) const {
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

void Win32Form::Press(CaptionButton button) {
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

void Win32Form::SetHot(std::optional<CaptionButton> hot) {
  if (hot == hot_) return;
  hot_ = hot;
  PaintFrame();
}

void Win32Form::PaintFrame() {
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
  SkinPainter(*pictures_, dpi_)
      .PaintFrame(buffer, width, height, TextOf(window_), bold_font_, caption);
  RECT client = ClientInWindow(window);
  ::OffsetRect(&client, -window.left, -window.top);
  ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  ::BitBlt(dc, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
  ::SelectObject(buffer, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(buffer);
  ::ReleaseDC(window_, dc);
}

LRESULT Win32Form::PaintControl(NMCUSTOMDRAW& draw) {
  if (draw.dwDrawStage != CDDS_PREERASE && draw.dwDrawStage != CDDS_PREPAINT) {
    return CDRF_DODEFAULT;
  }
  HWND at = draw.hdr.hwndFrom;
  RECT area;
  ::GetClientRect(at, &area);
  RECT window;
  ::GetWindowRect(window_, &window);
  RECT placed;
  ::GetWindowRect(at, &placed);
  const SkinPainter painter(*pictures_, dpi_);
  painter.FillBackground(draw.hdc, area, placed.top - window.top, window.bottom - window.top);
  SkinPainter::ControlState state;
  state.hot = (draw.uItemState & CDIS_HOT) != 0;
  state.pressed = (draw.uItemState & CDIS_SELECTED) != 0 ||
                  (::SendMessageW(at, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  state.focused = ::GetFocus() == at;
  state.checked = ::SendMessageW(at, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (draw.hdr.idFrom == kButton) {
    painter.PaintPushButton(draw.hdc, area, TextOf(at), bold_font_, state);
  } else {
    painter.PaintCheckBox(draw.hdc, area, TextOf(at), font_, state);
  }
  return CDRF_SKIPDEFAULT;
}

void Win32Form::StartFade() {
  fade_.Start();
  ::SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(fade_.opacity()), LWA_ALPHA);
  fade_clock_ = ::GetTickCount();
  ::SetTimer(window_, kFadeTimer, 1, nullptr);
}

void Win32Form::FadeTick() {
  const DWORD now = ::GetTickCount();
  const int elapsed = static_cast<int>(now - fade_clock_);
  fade_clock_ = now;
  if (fade_.Advance(elapsed)) {
    ::SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(fade_.opacity()), LWA_ALPHA);
  }
  if (fade_.done()) ::KillTimer(window_, kFadeTimer);
}

CategorySwitches Win32Form::Switches() const {
  auto ticked = [this](ControlId id) {
    return ::SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  return {ticked(kMonsters), ticked(kArmor), ticked(kAmmo), ticked(kPowerUps)};
}

void Win32Form::Button1Click() {
  try {
    RunButtonCommand(random_, *chooser_, {open_, MakeReplacingStore, OpenZipArchive},
                     [this] { return Switches(); });
  } catch (const std::exception& error) {
    const std::wstring title = Widen(ApplicationTitle(Narrow(ExecutablePath())));
    ::MessageBoxW(window_, Widen(ErrorDisplayText(error.what())).c_str(), title.c_str(),
                  MB_OK | MB_ICONSTOP);
  }
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* made = static_cast<Win32Form*>(create->lpCreateParams);
    made->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
  }
  auto* form = reinterpret_cast<Win32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    form->window_ = nullptr;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, w, l);
  }
  return form->Handle(message, w, l);
}

LRESULT Win32Form::Handle(UINT message, WPARAM w, LPARAM l) {
  const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(w) == kButton && HIWORD(w) == BN_CLICKED) {
        // Enter reaches the dialog's default button even while it is rolled
        // up out of sight.
        if (::IsWindowVisible(control(kButton))) Button1Click();
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(l);
      if (header->code == NM_CUSTOMDRAW && ::GetParent(header->hwndFrom) == window_) {
        return PaintControl(*reinterpret_cast<NMCUSTOMDRAW*>(l));
      }
      break;
    }

    // The frame: the border and the caption bar are the non-client area.
    case WM_NCCALCSIZE: {
      RECT* rect = reinterpret_cast<RECT*>(l);  // the first of NCCALCSIZE_PARAMS' too
      *rect = ClientInWindow(*rect);
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(at);
    case WM_NCPAINT:
      PaintFrame();
      return 0;
    case WM_NCACTIVATE:
      active_ = w != FALSE;
      PaintFrame();
      return TRUE;
    case WM_ACTIVATE:
      // Wine tells WM_NCACTIVATE whether the window is in front yet, which
      // it may not be while it is being activated; this comes after.
      active_ = LOWORD(w) != WA_INACTIVE;
      PaintFrame();
      // As in a dialog, the keyboard goes back to the control that had it.
      if (!active_) {
        HWND focus = ::GetFocus();
        if (::IsChild(window_, focus)) last_focus_ = focus;
      } else if (!HIWORD(w) && !rolled_up_) {
        ::SetFocus(last_focus_ && ::IsWindow(last_focus_) ? last_focus_ : control(kButton));
        return 0;
      }
      break;
    case WM_SETTEXT: {
      const LRESULT result = ::DefWindowProcW(window_, message, w, l);
      PaintFrame();
      return result;
    }
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(window_, &client);
      RECT window;
      ::GetWindowRect(window_, &window);
      const int top_in_window = Scale(kSkinBorder) + Scale(kSkinCaptionHeight);
      SkinPainter(*pictures_, dpi_)
          .FillBackground(reinterpret_cast<HDC>(w), client, top_in_window,
                          window.bottom - window.top);
      return 1;
    }

    // The caption buttons act on release over the button pressed.
    case WM_NCMOUSEMOVE:
      SetHot(CaptionButtonAt(at));
      if (!tracking_leave_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_NONCLIENT, window_, 0};
        tracking_leave_ = ::TrackMouseEvent(&track) != FALSE;
      }
      break;
    case WM_NCMOUSELEAVE:
      tracking_leave_ = false;
      SetHot(std::nullopt);
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (const auto button = CaptionButtonAt(at)) {
        if (*button == CaptionButton::kSystemMenu) {
          Press(*button);
        } else {
          pressed_ = button;
          press_inside_ = true;
          ::SetCapture(window_);
          PaintFrame();
        }
        return 0;
      }
      if (message == WM_NCLBUTTONDBLCLK && w == HTCAPTION) {
        RollUp(!rolled_up_);
        return 0;
      }
      break;  // the system moves the window by its caption
    case WM_MOUSEMOVE:
      if (pressed_) {
        POINT screen = at;
        ::ClientToScreen(window_, &screen);
        const bool inside = CaptionButtonAt(screen) == pressed_;
        if (inside != press_inside_) {
          press_inside_ = inside;
          PaintFrame();
        }
        return 0;
      }
      SetHot(std::nullopt);
      break;
    case WM_LBUTTONUP:
      if (pressed_) {
        const CaptionButton button = *pressed_;
        const bool inside = press_inside_;
        ::ReleaseCapture();
        if (inside) Press(button);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      if (pressed_) {
        pressed_.reset();
        press_inside_ = false;
        PaintFrame();
      }
      break;
    case WM_NCRBUTTONDOWN:
      if (w == HTCAPTION || w == HTSYSMENU) return 0;
      break;
    case WM_NCRBUTTONUP:
      if (w == HTCAPTION || w == HTSYSMENU) {
        ShowSystemMenu(at);
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      if (l != -1 && (HitTest(at) == HTCAPTION || HitTest(at) == HTSYSMENU)) return 0;
      break;

    // The system menu, wherever the system shows it (the taskbar's too),
    // holds the skin's items.
    case WM_INITMENUPOPUP:
      if (HIWORD(l)) {
        FillSystemMenu(reinterpret_cast<HMENU>(w));
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      switch (w & kCommandMask) {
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
          ShowSystemMenu(at);
          return 0;
        default:
          break;
      }
      break;

    // Dragging, by the mouse or the keyboard: edges snap to the work area.
    // Where the drag alone puts the window comes from the cursor, as systems
    // differ in whether the rectangle they offer carries the last snap.
    case WM_ENTERSIZEMOVE: {
      snapper_.Reset();
      RECT now;
      ::GetWindowRect(window_, &now);
      POINT cursor;
      ::GetCursorPos(&cursor);
      drag_offset_ = {cursor.x - now.left, cursor.y - now.top};
      break;
    }
    case WM_MOVING: {
      RECT* rect = reinterpret_cast<RECT*>(l);
      POINT cursor;
      ::GetCursorPos(&cursor);
      const RECT work = WorkAreaOf(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST));
      const ScreenRect placed =
          snapper_.Place({cursor.x - drag_offset_.x, cursor.y - drag_offset_.y,
                          rect->right - rect->left, rect->bottom - rect->top},
                         {work.left, work.top, work.right - work.left, work.bottom - work.top});
      *rect = {placed.left, placed.top, placed.right(), placed.bottom()};
      return TRUE;
    }

    case WM_SHOWWINDOW:
      if (w) StartFade();
      break;
    case WM_TIMER:
      if (w == kFadeTimer) {
        FadeTick();
        return 0;
      }
      break;

    case kGetDpiScaledSize:
      if (maximized_) return FALSE;
      *reinterpret_cast<SIZE*>(l) = WindowSize(LOWORD(w));
      return TRUE;
    case kDpiChanged:
      ApplyDpi(LOWORD(w), *reinterpret_cast<const RECT*>(l));
      return 0;

    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

int Win32Form::RunMessageLoop(HWND window) {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Shift+Tab, Enter and Space, as in a dialog.
    if (::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

std::optional<std::string> Win32FileDialog::ChooseWadFile() {
  std::vector<wchar_t> name(32768, L'\0');
  const std::wstring executable_folder = FolderOf(ExecutablePath());
  if (!last_.empty()) std::copy(last_.begin(), last_.end(), name.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  // WAD files first, and chosen; archives that hold maps second.
  dialog.lpstrFilter = L"WAD files\0*.wad\0Doom archives\0*.pk3;*.ipk3;*.pkz;*.zip\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  // The first time the program's folder; later the last file's own.
  dialog.lpstrInitialDir = last_.empty() ? executable_folder.c_str() : nullptr;
  dialog.lpstrTitle = L"Open file";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
  last_ = name.data();
  return Narrow(last_);
}

}  // namespace morvane
