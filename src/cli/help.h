#pragma once

#include <string>

#include "cli/option_table.h"

namespace morvane::cli {

// How --help and the page name an option: "--seed N", "-h, --help".
std::string OptionTerm(const OptionInfo& option);

// What --help prints: the usage, what the command does, every option and
// the exit statuses, in lines of at most 79 columns.
std::string HelpText();

}  // namespace morvane::cli
