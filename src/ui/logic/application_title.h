#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The application's title as the desktop platform derives it from the
// executable: its file name without the folder, cut at the first ".", with
// every character after the first in lower case ("ABC.DEF.EXE" gives "Abc").
// Takes and gives UTF-8; folders may end in "/" or "\".
std::string ApplicationTitle(std::string_view executable_path);

}  // namespace morvane
