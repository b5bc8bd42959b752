#include "cli/help.h"

#include <algorithm>
#include <string_view>

namespace morvane::cli {
namespace {

constexpr std::size_t kWidth = 79;
// Where an option's text starts, after "  --output OUT  ".
constexpr std::size_t kTextColumn = 16;
constexpr std::size_t kExitColumn = 7;

// Appends `text` filled into lines of at most kWidth columns, the first
// starting after `first` (already in `out`) and the others indented by
// `indent`.
void Fill(std::string& out, std::string_view text, std::size_t first, std::size_t indent) {
  std::size_t column = first;
  bool line_empty = true;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (word.empty()) continue;
    if (!line_empty && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  out += '\n';
}

// "  TERM" and its text beside it from `column` on, or below it where the
// term reaches that far.
void Entry(std::string& out, std::string_view term, std::string_view text, std::size_t column) {
  out += "  ";
  out += term;
  std::size_t at = 2 + term.size();
  if (at + 2 > column) {
    out += '\n';
    at = 0;
  }
  out.append(column - at, ' ');
  Fill(out, text, column, column);
}

}  // namespace

std::string OptionTerm(const OptionInfo& option) {
  // Appended piece by piece: mingw's GCC 12 warns falsely of "a" + b.
  std::string term;
  if (!option.alias.empty()) {
    term += option.alias;
    term += ", ";
  }
  term += option.name;
  if (option.takes_value()) {
    term += ' ';
    term += option.value;
  }
  return term;
}

std::string HelpText() {
  std::string out;
  const char* lead = "Usage: ";
  for (const std::string_view usage : kUsage) {
    out += lead;
    out += "morvane-cli ";
    out += usage;
    out += '\n';
    lead = "  or:  ";
  }
  out += "where SHUFFLE is any of\n  ";
  out += kShuffle;
  out += '\n';
  for (const std::string_view paragraph : kAbout) {
    out += '\n';
    Fill(out, paragraph, 0, 0);
  }
  out += "\nOptions:\n";
  for (const OptionInfo& option : kOptions) {
    Entry(out, OptionTerm(option), option.help, kTextColumn);
  }
  out += "\nExit status:\n";
  for (const ExitStatus& status : kExitStatuses) {
    Entry(out, status.code, status.meaning, kExitColumn);
  }
  return out;
}

}  // namespace morvane::cli
