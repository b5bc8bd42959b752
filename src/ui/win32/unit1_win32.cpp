#include "ui/win32/unit1_win32.h"

#include <exception>

#include "archive/libzip/zip_archive.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "ui/logic/application_title.h"
#include "ui/logic/error_display_text.h"
#include "ui/logic/form_layout.h"
#include "ui/win32/system_strings.h"

namespace morvane {
namespace {

constexpr wchar_t kClassName[] = L"MorvaneForm1";

// The id of the `index`th control of kFormControls.
int ControlIdAt(std::size_t index) {
  return index == 0 ? TForm1::kButton : TForm1::CategoryId(kCategories[index - 1].category);
}

}  // namespace

TForm1::TForm1(RandomSource& random, FileChooser* chooser, FileOpener open)
    : random_(random), chooser_(chooser), open_(std::move(open)) {}

TForm1::~TForm1() {
  // A window the user closed is gone already (WM_NCDESTROY forgot it).
  if (window_) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

std::unique_ptr<TForm1> TForm1::Create(HINSTANCE instance, RandomSource& random,
                                       FileChooser* chooser, FileOpener open) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);  // version 6 buttons, which tell the custom draw

  std::unique_ptr<TForm1> form(new TForm1(random, chooser, std::move(open)));
  std::unique_ptr<SkinPictures> pictures = SkinPictures::Load(instance);
  if (!pictures) return nullptr;
  form->spDynamicSkinForm1 = std::make_unique<Win32SkinForm>(
      std::move(pictures), SIZE{kFormClientWidth, kFormClientHeight},
      [made = form.get()] { made->LayoutControls(); });

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &TForm1::WindowProc;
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

  if (!form->spDynamicSkinForm1->MakeWindow(instance, kClassName, Widen(kFormCaption),
                                            form.get())) {
    return nullptr;
  }
  form->CreateControls();
  form->spDynamicSkinForm1->Relayout();
  form->spSkinOpenDialog1 = std::make_unique<Win32WadFileDialog>(form->window_);
  if (!form->chooser_) form->chooser_ = form->spSkinOpenDialog1.get();
  if (!form->open_) {
    form->open_ = [](const std::string& path) { return OpenWadFile(path, OpenMode::kReadWrite); };
  }
  return form;
}

void TForm1::CreateControls() {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Created in tab order, the table's.
  for (std::size_t i = 0; i < kFormControls.size(); ++i) {
    const ControlPlace& place = kFormControls[i];
    const DWORD kind = place.check_box ? BS_AUTOCHECKBOX : BS_DEFPUSHBUTTON;
    HWND made = ::CreateWindowExW(0, WC_BUTTONW, Widen(place.caption).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 0, 0, 0, 0, window_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlIdAt(i))),
                                  instance, nullptr);
    if (place.check_box) ::SendMessageW(made, BM_SETCHECK, BST_CHECKED, 0);
  }
  LayoutControls();
  ::SetFocus(control(kButton));
}

void TForm1::LayoutControls() {
  const int dpi = spDynamicSkinForm1->dpi();
  for (std::size_t i = 0; i < kFormControls.size(); ++i) {
    HWND at = control(ControlIdAt(i));
    const ScreenRect r = ScaleToDpi(kFormControls[i].rect, dpi);
    ::SetWindowPos(at, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(at, WM_SETFONT, reinterpret_cast<WPARAM>(spDynamicSkinForm1->font()), TRUE);
  }
}

LRESULT TForm1::PaintControl(NMCUSTOMDRAW& draw) {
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
  const SkinPainter painter = spDynamicSkinForm1->painter();
  painter.FillBackground(draw.hdc, area, placed.top - window.top, window.bottom - window.top);
  SkinPainter::ControlState state;
  state.hot = (draw.uItemState & CDIS_HOT) != 0;
  state.pressed = (draw.uItemState & CDIS_SELECTED) != 0 ||
                  (::SendMessageW(at, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  state.focused = ::GetFocus() == at;
  state.checked = ::SendMessageW(at, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (draw.hdr.idFrom == kButton) {
    painter.PaintPushButton(draw.hdc, area, WindowText(at), spDynamicSkinForm1->bold_font(), state);
  } else {
    painter.PaintCheckBox(draw.hdc, area, WindowText(at), spDynamicSkinForm1->font(), state);
  }
  return CDRF_SKIPDEFAULT;
}

CategorySwitches TForm1::Switches() const {
  CategorySwitches switches = CategorySwitches::None();
  for (const CategoryInfo& info : kCategories) {
    const HWND box = control(CategoryId(info.category));
    switches.Set(info.category, ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED);
  }
  return switches;
}

void TForm1::Button1Click() {
  std::string told;
  try {
    told = RunButtonCommand(random_, *chooser_, {open_, MakeReplacingStore, OpenZipArchive},
                            [this] { return Switches(); });
  } catch (const std::exception& error) {
    told = error.what();
  }
  if (told.empty()) return;
  const std::wstring title = Widen(ApplicationTitle(Narrow(ExecutablePath())));
  ::MessageBoxW(window_, Widen(ErrorDisplayText(told)).c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* made = static_cast<TForm1*>(create->lpCreateParams);
    made->window_ = window;
    made->spDynamicSkinForm1->Attach(window);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    form->window_ = nullptr;
    form->spDynamicSkinForm1->Attach(nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, w, l);
  }
  return form->Handle(message, w, l);
}

// The frame sees every message first, as the skin's frame lies around the
// form; what it leaves is the form's, or the system's.
LRESULT TForm1::Handle(UINT message, WPARAM w, LPARAM l) {
  if (const std::optional<LRESULT> framed = spDynamicSkinForm1->Handle(message, w, l)) {
    return *framed;
  }
  switch (message) {
    case WM_COMMAND:
      return OnCommand(w, l);
    case WM_NOTIFY:
      return OnNotify(w, l);
    case WM_ACTIVATE:
      return OnActivate(w, l);
    case WM_DESTROY:
      return OnDestroy();
    default:
      return ::DefWindowProcW(window_, message, w, l);
  }
}

LRESULT TForm1::OnCommand(WPARAM w, LPARAM l) {
  if (LOWORD(w) == kButton && HIWORD(w) == BN_CLICKED) {
    // Enter reaches the dialog's default button even while it is rolled up
    // out of sight.
    if (::IsWindowVisible(control(kButton))) Button1Click();
    return 0;
  }
  return ::DefWindowProcW(window_, WM_COMMAND, w, l);
}

LRESULT TForm1::OnNotify(WPARAM w, LPARAM l) {
  auto* header = reinterpret_cast<NMHDR*>(l);
  if (header->code == NM_CUSTOMDRAW && ::GetParent(header->hwndFrom) == window_) {
    return PaintControl(*reinterpret_cast<NMCUSTOMDRAW*>(l));
  }
  return ::DefWindowProcW(window_, WM_NOTIFY, w, l);
}

// As in a dialog, the keyboard goes back to the control that had it.
LRESULT TForm1::OnActivate(WPARAM w, LPARAM l) {
  if (LOWORD(w) == WA_INACTIVE) {
    HWND focus = ::GetFocus();
    if (::IsChild(window_, focus)) last_focus_ = focus;
  } else if (!HIWORD(w) && !spDynamicSkinForm1->state().rolled_up) {
    ::SetFocus(last_focus_ && ::IsWindow(last_focus_) ? last_focus_ : control(kButton));
    return 0;
  }
  return ::DefWindowProcW(window_, WM_ACTIVATE, w, l);
}

LRESULT TForm1::OnDestroy() {
  ::PostQuitMessage(0);  // closing the window ends the program
  return 0;
}

int TForm1::RunMessageLoop(HWND window) {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Shift+Tab, Enter and Space, as in a dialog.
    if (::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace morvane
