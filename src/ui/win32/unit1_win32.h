#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <memory>

#include "random/random_source.h"
#include "things/categories.h"
#include "ui/logic/button_command.h"
#include "ui/win32/skin_form_win32.h"
#include "ui/win32/wad_file_dialog_win32.h"

namespace morvane {

// The main window, as plain Win32: the button "Заменить" that shuffles a WAD
// file's maps and the four ticked check boxes, the category switches it reads,
// in the places of the shared layout, inside the skin's frame. Keys work as in
// a dialog.
class TForm1 {
 public:
  // The button's id; the check boxes' follow kFirstCategoryId in the order
  // of kCategories.
  enum ControlId : int { kButton = IDOK, kFirstCategoryId = 101 };
  static constexpr int CategoryId(Category category) {
    return kFirstCategoryId + static_cast<int>(category);
  }

  // `chooser` and `open` stand in for the open dialog and the file system in
  // tests; by default the window uses the system's open dialog and opens files
  // exclusively for reading and writing. `instance` holds the skin's pictures
  // and the icon. nullptr when the window cannot be made.
  static std::unique_ptr<TForm1> Create(HINSTANCE instance, RandomSource& random,
                                        FileChooser* chooser = nullptr, FileOpener open = {});
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // nullptr once the window has been closed.
  HWND window() const { return window_; }
  HWND control(int id) const { return window_ ? ::GetDlgItem(window_, id) : nullptr; }

  // The command: seed, ask for a file, rewrite it; an error shows in a stop
  // box and the window goes on working.
  void Button1Click();
  // The four check boxes as switches.
  CategorySwitches Switches() const;

  // Runs the message loop until the window is closed; returns the exit code.
  static int RunMessageLoop(HWND window);

  std::unique_ptr<Win32SkinForm> spDynamicSkinForm1;  // the frame
  std::unique_ptr<Win32WadFileDialog> spSkinOpenDialog1;

 private:
  TForm1(RandomSource& random, FileChooser* chooser, FileOpener open);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  LRESULT OnCommand(WPARAM w, LPARAM l);
  LRESULT OnNotify(WPARAM w, LPARAM l);
  LRESULT OnActivate(WPARAM w, LPARAM l);
  LRESULT OnDestroy();

  void CreateControls();
  void LayoutControls();
  LRESULT PaintControl(NMCUSTOMDRAW& draw);

  HWND window_ = nullptr;
  RandomSource& random_;
  FileChooser* chooser_;
  FileOpener open_;
  HWND last_focus_ = nullptr;  // while another window is active
};

}  // namespace morvane
