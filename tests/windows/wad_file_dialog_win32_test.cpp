// The system's open dialog as the window asks for a file, under Wine (with a
// display) or on Windows.

#include "ui/win32/wad_file_dialog_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_text.h"
#include "support/temp_dir.h"
#include "ui/win32/system_strings.h"

namespace morvane {
namespace {

// Runs `step` on the open dialog once it is up, from another thread, while
// `ask` waits in the dialog.
template <typename Ask>
auto WhenDialogShows(const std::function<void(HWND)>& step, Ask ask) {
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    const DWORD until = ::GetTickCount() + 20000;
    while (!stop && ::GetTickCount() < until) {
      HWND dialog = ::FindWindowW(L"#32770", L"Open file");
      if (dialog && ::IsWindowVisible(dialog)) {
        step(dialog);
        return;
      }
      ::Sleep(20);
    }
  });
  auto answer = ask();
  stop = true;
  watcher.join();
  return answer;
}

// Where the dialog opened, and the name in its name box.
struct Opening {
  std::wstring folder, name;
};
Opening OpeningOf(HWND dialog) {
  wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  ::SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(name));
  return {folder, name};
}

// A message box the dialog shows over itself, if any.
struct BoxSearch {
  HWND dialog, box;
};
BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  auto& search = *reinterpret_cast<BoxSearch*>(found);
  wchar_t kind[16] = {};
  ::GetClassNameW(window, kind, 16);
  if (window == search.dialog || !::IsWindowVisible(window) || std::wstring(kind) != L"#32770") {
    return TRUE;
  }
  search.box = window;
  return FALSE;
}
HWND BoxOver(HWND dialog) {
  BoxSearch search{dialog, nullptr};
  ::EnumThreadWindows(::GetWindowThreadProcessId(dialog, nullptr), FindBox,
                      reinterpret_cast<LPARAM>(&search));
  return search.box;
}

std::wstring Lower(std::wstring text) {
  ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring ProgramFolder() {
  const std::wstring program = ExecutablePath();
  return program.substr(0, program.find_last_of(L"\\/"));
}

// A file given on the command line, or dropped on the program: the first
// opening shows its folder with its name filled in; cancel keeps it; Open
// chooses it as it stands.
TEST(Win32WadFileDialog, OpensFirstAtTheGivenFile) {
  testing::TempDir dir;
  testing::WriteBytes(dir.Path("DOOM2.WAD"), testing::Bytes(12));
  std::filesystem::create_directory(dir.Path("sub"));
  const std::wstring folder = Widen(dir.File(""));
  const std::wstring base = folder.substr(0, folder.find_last_not_of(L"\\") + 1);
  struct Case {
    std::wstring given, folder, name;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {base + L"\\DOOM2.WAD", base, L"DOOM2.WAD", true},
      {base + L"\\sub", base + L"\\sub", L"", false},
      {base + L"\\gone.wad", base, L"gone.wad", false},
      {base + L"\\nowhere\\gone.wad", ProgramFolder(), L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.given));
    Win32WadFileDialog chooser(nullptr, [](const std::string&) { return true; });
    chooser.StartWith(c.given);
    std::vector<Opening> openings;
    const auto cancelled = WhenDialogShows(
        [&](HWND dialog) {
          openings.push_back(OpeningOf(dialog));
          ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { return chooser.ChooseWadFile(); });
    EXPECT_EQ(cancelled, std::nullopt);
    const auto accepted = WhenDialogShows(
        [&](HWND dialog) {
          openings.push_back(OpeningOf(dialog));
          ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
          ::Sleep(500);
          // Refused: the dialog says so in a box of its own; both go.
          if (HWND box = BoxOver(dialog)) {
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            ::Sleep(200);
          }
          if (::IsWindow(dialog)) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { return chooser.ChooseWadFile(); });
    ASSERT_EQ(openings.size(), 2u);
    for (const Opening& opening : openings) {
      EXPECT_EQ(Lower(opening.folder), Lower(c.folder));
      EXPECT_EQ(opening.name, c.name);
    }
    EXPECT_EQ(accepted.has_value(), c.chosen);
    if (c.chosen && accepted) {
      EXPECT_EQ(Lower(Widen(*accepted)), Lower(c.given));
    }
  }
}

// An installed program's folder takes no files; the dialog opens in the
// user's Documents instead.
TEST(Win32WadFileDialog, OpensFirstInDocumentsWhereTheProgramsFolderTakesNoFiles) {
  ASSERT_FALSE(DocumentsFolder().empty());
  for (const bool open : {false, true}) {
    std::vector<std::string> asked;
    Win32WadFileDialog chooser(nullptr, [&](const std::string& folder) {
      asked.push_back(folder);
      return open;
    });
    Opening opening;
    WhenDialogShows(
        [&](HWND dialog) {
          opening = OpeningOf(dialog);
          ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { return chooser.ChooseWadFile(); });
    EXPECT_EQ(asked, std::vector<std::string>{Narrow(ProgramFolder())});
    EXPECT_EQ(Lower(opening.folder), Lower(open ? ProgramFolder() : DocumentsFolder()));
    EXPECT_EQ(opening.name, L"");
  }
}

TEST(Win32WadFileDialog, GivenFileIsTheFirstArgumentMadeFull) {
  testing::TempDir dir;
  const std::wstring folder = Widen(dir.File(""));
  const std::wstring base = folder.substr(0, folder.find_last_not_of(L"\\") + 1);
  std::filesystem::create_directory(dir.Path("sub"));
  wchar_t before[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryW((base + L"\\sub").c_str()));
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      // As the shell's "Open with" passes "%1".
      {L"\"C:\\Program Files\\Morvane\\morvane.exe\" \"D:\\My WADs\\doom 2.wad\"",
       L"D:\\My WADs\\doom 2.wad"},
      {L"morvane.exe a.wad b.wad", base + L"\\sub\\a.wad"},  // the first alone
      {L"morvane.exe ..\\map.wad", base + L"\\map.wad"},
      {L"morvane.exe .\\x\\..\\Mixed.Wad", base + L"\\sub\\Mixed.Wad"},
      {L"morvane.exe \"\u043a\u0430\u0440\u0442\u0430.wad\"",
       base + L"\\sub\\\u043a\u0430\u0440\u0442\u0430.wad"},
      {L"morvane.exe \"\"", L""},
      {L"morvane.exe", L""},
  };
  for (const auto& [command_line, file] : cases) {
    EXPECT_EQ(GivenFile(command_line.c_str()), file) << Narrow(command_line);
  }
  ASSERT_TRUE(::SetCurrentDirectoryW(before));
}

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
