#pragma once

#include <string>
#include <string_view>

namespace morvane {

// A lump name as engines read it: up to its first NUL.
constexpr std::string_view LumpNameUpToNul(std::string_view name) {
  return name.substr(0, name.find('\0'));
}

// A lump name fit for a report: up to its first NUL, with every byte that is
// not a printable ASCII character shown as "?".
inline std::string PrintableLumpName(std::string_view name) {
  std::string text(LumpNameUpToNul(name));
  for (char& c : text) {
    if (c < '!' || c > '~') c = '?';
  }
  return text;
}

}  // namespace morvane
