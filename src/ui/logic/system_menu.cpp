#include "ui/logic/system_menu.h"

namespace morvane {

std::vector<SystemMenuItem> SystemMenuItems(const WindowState& state) {
  std::vector<SystemMenuItem> items;
  if (!state.minimized) items.push_back({SystemCommand::kMinimize, "Mi&nimize", ""});
  if (!state.maximized) items.push_back({SystemCommand::kMaximize, "Ma&ximize", ""});
  if (state.maximized || state.minimized || state.rolled_up) {
    items.push_back({SystemCommand::kRestore, "&Restore", ""});
  }
  if (!state.rolled_up && !state.minimized)
    items.push_back({SystemCommand::kRollUp, "Ro&llUp", ""});
  items.push_back({SystemCommand::kSeparator, "", ""});
  items.push_back({SystemCommand::kClose, "&Close", "Alt+F4"});
  return items;
}

}  // namespace morvane
