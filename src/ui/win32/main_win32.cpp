// Morvane for Windows: one window, run until it is closed.

#include <objbase.h>
#include <windows.h>

#include "platform/clock.h"
#include "random/random_source.h"
#include "ui/win32/skin_form_win32.h"
#include "ui/win32/unit1_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  morvane::EnableDpiAwareness();
  // The shell's open dialog wants COM on this thread.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  static morvane::RandomSource random(morvane::HighResolutionCounter);  // lives with the process
  auto form = morvane::TForm1::Create(instance, random);
  if (!form) {
    ::MessageBoxW(nullptr, L"The window cannot be created.", L"Morvane", MB_OK | MB_ICONSTOP);
    return 1;
  }
  // A file dropped on the program, or opened with it: the first click's
  // dialog opens at it.
  form->spSkinOpenDialog1->StartWith(morvane::GivenFile(::GetCommandLineW()));
  ::ShowWindow(form->window(), show);
  ::UpdateWindow(form->window());
  return morvane::TForm1::RunMessageLoop(form->window());
}
