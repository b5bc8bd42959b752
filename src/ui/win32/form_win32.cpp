#include "ui/win32/form_win32.h"

#include <commdlg.h>

#include <exception>
#include <vector>

#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "ui/logic/application_title.h"
#include "ui/logic/error_display_text.h"

namespace morvane {
namespace {

constexpr wchar_t kClassName[] = L"MorvaneForm1";
constexpr int kClientWidth = 153, kClientHeight = 145;

struct ControlSpec {
  int id;
  const wchar_t* caption;
  int top;
};
constexpr ControlSpec kCheckBoxes[] = {
    {Win32Form::kMonsters, L"Монстры", 39},
    {Win32Form::kArmor, L"Броня", 63},
    {Win32Form::kAmmo, L"Патроны", 87},
    {Win32Form::kPowerUps, L"Поверапы", 111},
};

UINT WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi && window) return get_dpi(window);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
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

}  // namespace

void EnableDpiAwareness() {
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  using ContextFn = BOOL(WINAPI*)(HANDLE);
  if (auto set_context = reinterpret_cast<ContextFn>(
          reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
    // Per monitor, version 2 (Windows 10 1703 and later).
    if (set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
  }
  ::SetProcessDPIAware();  // Windows Vista and later
}

Win32Form::Win32Form(RandomSource& random, FileChooser* chooser, FileOpener open)
    : random_(random), chooser_(chooser), open_(std::move(open)) {}

Win32Form::~Win32Form() {
  if (window_) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  if (font_) ::DeleteObject(font_);
}

std::unique_ptr<Win32Form> Win32Form::Create(HINSTANCE instance, RandomSource& random,
                                             FileChooser* chooser, FileOpener open) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Win32Form::WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.lpszClassName = kClassName;
  ::RegisterClassExW(&window_class);  // fails harmlessly when already registered

  std::unique_ptr<Win32Form> form(new Win32Form(random, chooser, std::move(open)));
  // Not resizable: no sizing frame; maximize fills the work area.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  form->window_ =
      ::CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"Morvane", style, CW_USEDEFAULT,
                        CW_USEDEFAULT, 200, 200, nullptr, nullptr, instance, form.get());
  if (!form->window_) return nullptr;
  const UINT dpi = WindowDpi(form->window_);
  RECT frame{0, 0, ::MulDiv(kClientWidth, dpi, 96), ::MulDiv(kClientHeight, dpi, 96)};
  ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
  ::SetWindowPos(form->window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  form->CreateControls();
  if (!form->chooser_) {
    form->own_chooser_ = std::make_unique<Win32FileDialog>(form->window_);
    form->chooser_ = form->own_chooser_.get();
  }
  if (!form->open_) {
    form->open_ = [](const std::string& path) { return OpenWadFile(path, OpenMode::kReadWrite); };
  }
  return form;
}

void Win32Form::CreateControls() {
  const UINT dpi = WindowDpi(window_);
  auto scale = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
  // Tahoma, 8 points.
  font_ = ::CreateFontW(-::MulDiv(8, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                        FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  auto make = [&](const wchar_t* window_class, const wchar_t* caption, DWORD style, int id,
                  int top) {
    HWND control = ::CreateWindowExW(
        0, window_class, caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, scale(8), scale(top),
        scale(75), scale(25), window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE)), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    return control;
  };
  // Created in tab order: the button, then the boxes top to bottom.
  make(L"BUTTON", L"Заменить", BS_DEFPUSHBUTTON, kButton, 8);
  for (const ControlSpec& box : kCheckBoxes) {
    HWND control = make(L"BUTTON", box.caption, BS_AUTOCHECKBOX, box.id, box.top);
    ::SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
  }
  ::SetFocus(control(kButton));
}

CategorySwitches Win32Form::Switches() const {
  auto ticked = [this](ControlId id) {
    return ::SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  return {ticked(kMonsters), ticked(kArmor), ticked(kAmmo), ticked(kPowerUps)};
}

void Win32Form::Button1Click() {
  try {
    RunButtonCommand(random_, *chooser_, open_, [this] { return Switches(); });
  } catch (const std::exception& error) {
    const std::wstring title = Widen(ApplicationTitle(Narrow(ExecutablePath())));
    ::MessageBoxW(window_, Widen(ErrorDisplayText(error.what())).c_str(), title.c_str(),
                  MB_OK | MB_ICONSTOP);
  }
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<Win32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (form && LOWORD(w) == kButton && HIWORD(w) == BN_CLICKED) {
        form->Button1Click();
        return 0;
      }
      break;
    case WM_DESTROY:
      if (form) ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, w, l);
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
  dialog.lpstrFilter = L"WAD files\0*.wad\0";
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
