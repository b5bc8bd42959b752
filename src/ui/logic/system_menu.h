#pragma once

#include <string>
#include <vector>

namespace morvane {

struct WindowState {
  bool maximized = false;
  bool minimized = false;
  bool rolled_up = false;
};

enum class SystemCommand { kMinimize, kMaximize, kRestore, kRollUp, kSeparator, kClose };

struct SystemMenuItem {
  SystemCommand command;
  std::string caption;   // with "&" before the mnemonic
  std::string shortcut;  // shown beside the caption
};

// The system menu's items for a window in `state`, in order; each is there
// only where it applies.
std::vector<SystemMenuItem> SystemMenuItems(const WindowState& state);

}  // namespace morvane
