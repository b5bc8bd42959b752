// make_cli_page: writes the manual page of morvane-cli from its template,
// with the SYNOPSIS, OPTIONS and EXIT STATUS filled in from the table that
// the parser and --help read (cli/option_table.h). Run at build time:
//   make_cli_page TEMPLATE PAGE VERSION DATE
// The template's lines @SYNOPSIS@, @OPTIONS@ and @EXIT_STATUS@ become those
// sections' text, and @VERSION@ and @DATE@ anywhere the version and date.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/help.h"
#include "cli/option_table.h"

namespace {

using morvane::cli::kExitStatuses;
using morvane::cli::kOptions;
using morvane::cli::kShuffle;
using morvane::cli::kUsage;
using morvane::cli::OptionInfo;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsMetaVariable(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// The words in capitals that stand for what the user gives: the options'
// values and the usage's own (FILE, OUT, SHUFFLE).
std::set<std::string, std::less<>> MetaVariables() {
  std::set<std::string, std::less<>> words;
  const auto add_words = [&](std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (!IsWordChar(text[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      const std::string_view word = text.substr(i, end - i);
      if (IsMetaVariable(word) && (i == 0 || text[i - 1] != '-')) words.emplace(word);
      i = end;
    }
  };
  for (const std::string_view usage : kUsage) add_words(usage);
  add_words(kShuffle);
  for (const OptionInfo& option : kOptions) {
    if (IsMetaVariable(option.value)) words.emplace(option.value);
  }
  return words;
}

bool IsOurOption(std::string_view word) {
  for (const OptionInfo& option : kOptions) {
    if (word == option.name || (!option.alias.empty() && word == option.alias)) return true;
  }
  return false;
}

// Whether `word`, after `before`, is the one word an option takes, as
// "doom" after "--game ".
bool IsLiteralValue(std::string_view before, std::string_view word) {
  for (const OptionInfo& option : kOptions) {
    if (option.takes_value() && !IsMetaVariable(option.value) && word == option.value &&
        before.ends_with(std::string(option.name) + " ")) {
      return true;
    }
  }
  return false;
}

std::string Minus(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// `text` as roff: the options named in bold, the meta-variables in italics,
// the minus of any other option (an engine's "-deh") as a minus, and a
// backslash as itself.
std::string Marked(std::string_view text, const std::set<std::string, std::less<>>& meta) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool starts_word = i == 0 || !(IsWordChar(text[i - 1]) || text[i - 1] == '-');
    if (c == '-' && starts_word && i + 1 < text.size() &&
        (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '-')) {
      std::size_t end = i;
      while (end < text.size() && (IsWordChar(text[end]) || text[end] == '-')) ++end;
      while (end > i && text[end - 1] == '-') --end;
      const std::string_view word = text.substr(i, end - i);
      out += IsOurOption(word) ? "\\fB" + Minus(word) + "\\fR" : Minus(word);
      i = end;
    } else if (IsWordChar(c) && starts_word) {
      std::size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      const std::string_view word = text.substr(i, end - i);
      if (meta.contains(word)) {
        out += "\\fI" + std::string(word) + "\\fR";
      } else if (IsLiteralValue(text.substr(0, i), word)) {
        out += "\\fB" + std::string(word) + "\\fR";
      } else {
        out += word;
      }
      i = end;
    } else {
      out += c == '\\' ? std::string("\\e") : std::string(1, c);
      ++i;
    }
  }
  // A line that starts with a dot or an apostrophe would be a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// An option as the page heads its entry: the names in bold, the value in
// italics where it stands for what the user gives, in bold where it is the
// word to type.
std::string Term(const OptionInfo& option) {
  std::string out;
  if (!option.alias.empty()) out += "\\fB" + Minus(option.alias) + "\\fR, ";
  out += "\\fB" + Minus(option.name) + "\\fR";
  if (option.takes_value()) {
    const std::string value(option.value);
    out += IsMetaVariable(value) ? " \\fI" + value + "\\fR" : " \\fB" + Minus(value) + "\\fR";
  }
  return out;
}

std::string Synopsis(const std::set<std::string, std::less<>>& meta) {
  std::string out;
  bool first = true;
  for (const std::string_view usage : kUsage) {
    if (!first) out += ".br\n";
    first = false;
    out += ".B morvane\\-cli\n" + Marked(usage, meta) + "\n";
  }
  out += ".PP\nwhere \\fISHUFFLE\\fR is any of\n.RS\n" + Marked(kShuffle, meta) + "\n.RE\n";
  return out;
}

std::string Options(const std::set<std::string, std::less<>>& meta) {
  std::string out;
  for (const OptionInfo& option : kOptions) {
    out += ".TP\n" + Term(option) + "\n" + Marked(option.help, meta) + "\n";
  }
  return out;
}

std::string ExitStatuses(const std::set<std::string, std::less<>>& meta) {
  std::string out;
  for (const auto& status : kExitStatuses) {
    out += ".TP\n.B " + std::string(status.code) + "\n" + Marked(status.meaning, meta) + "\n";
  }
  return out;
}

bool ReplaceAll(std::string& text, std::string_view marker, std::string_view with) {
  bool found = false;
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + with.size())) {
    text.replace(at, marker.size(), with);
    found = true;
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: make_cli_page TEMPLATE PAGE VERSION DATE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.is_open()) {
    std::cerr << "make_cli_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream read;
  read << in.rdbuf();
  std::string page = read.str();
  const auto meta = MetaVariables();
  const std::pair<std::string_view, std::string> parts[] = {
      {"@SYNOPSIS@\n", Synopsis(meta)},
      {"@OPTIONS@\n", Options(meta)},
      {"@EXIT_STATUS@\n", ExitStatuses(meta)},
      {"@VERSION@", argv[3]},
      {"@DATE@", argv[4]},
  };
  for (const auto& [marker, text] : parts) {
    if (!ReplaceAll(page, marker, text)) {
      std::cerr << "make_cli_page: " << argv[1] << " holds no " << marker << "\n";
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "make_cli_page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
