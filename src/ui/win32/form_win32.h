#pragma once

#include <windows.h>

#include <memory>

#include "random/random_source.h"
#include "things/category_switches.h"
#include "ui/logic/button_command.h"

namespace morvane {

// The main window as a plain Win32 window: the button "Заменить" and the four
// ticked check boxes, in the same places, order and font as the skinned one.
class Win32Form {
 public:
  enum ControlId : int { kButton = IDOK, kMonsters = 101, kArmor, kAmmo, kPowerUps };

  // `chooser` and `open` stand in for the open dialog and the file system in
  // tests; by default the window uses the system's open dialog and opens files
  // exclusively for reading and writing.
  static std::unique_ptr<Win32Form> Create(HINSTANCE instance, RandomSource& random,
                                           FileChooser* chooser = nullptr, FileOpener open = {});
  ~Win32Form();

  HWND window() const { return window_; }
  HWND control(ControlId id) const { return ::GetDlgItem(window_, id); }

  void Button1Click();
  CategorySwitches Switches() const;

  // Runs the message loop until the window is closed; returns the exit code.
  static int RunMessageLoop(HWND window);

 private:
  Win32Form(RandomSource& random, FileChooser* chooser, FileOpener open);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  void CreateControls();

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  RandomSource& random_;
  std::unique_ptr<FileChooser> own_chooser_;
  FileChooser* chooser_;
  FileOpener open_;
};

// The system's open dialog for WAD files, remembering the last choice.
class Win32FileDialog : public FileChooser {
 public:
  explicit Win32FileDialog(HWND owner) : owner_(owner) {}
  std::optional<std::string> ChooseWadFile() override;

 private:
  HWND owner_;
  std::wstring last_;
};

// Makes the process aware of the screen's DPI, where the system can.
void EnableDpiAwareness();

}  // namespace morvane
