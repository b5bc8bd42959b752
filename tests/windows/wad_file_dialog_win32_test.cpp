// The system's open dialog as the window asks for a file, under Wine (with a
// display) or on Windows.

#include "ui/win32/wad_file_dialog_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/win32/system_strings.h"

namespace morvane {
namespace {

TEST(Win32WadFileDialog, OffersWadFilesFirstThenDoomArchives) {
  std::atomic<bool> stop{false};
  std::vector<std::wstring> filters;
  std::wstring title;
  std::thread watcher([&] {
    const DWORD until = ::GetTickCount() + 20000;
    while (!stop && ::GetTickCount() < until) {
      HWND dialog = ::FindWindowW(L"#32770", L"Open file");
      if (dialog && ::IsWindowVisible(dialog)) {
        title = WindowText(dialog);
        HWND types = ::GetDlgItem(dialog, 0x470);  // cmb1, the file types
        const int count = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          wchar_t text[256] = {};
          ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
          filters.push_back(text);
        }
        filters.push_back(std::to_wstring(::SendMessageW(types, CB_GETCURSEL, 0, 0)));
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      ::Sleep(20);
    }
  });
  Win32WadFileDialog dialog(nullptr);
  EXPECT_EQ(dialog.ChooseWadFile(), std::nullopt);
  stop = true;
  watcher.join();
  EXPECT_EQ(title, L"Open file");
  EXPECT_EQ(filters, (std::vector<std::wstring>{L"WAD files", L"Doom archives", L"0"}));
}

}  // namespace
}  // namespace morvane
