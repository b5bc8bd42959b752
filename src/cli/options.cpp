#include "cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/help.h"
#include "cli/option_table.h"
#include "cli/report.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif

// The arguments are read by hand: a parser library cost more at every start
// than the rest of the program's own start-up, and its words reached users.

namespace morvane::cli {
namespace {

// Options that ask for opposite things, or for a file and for none.
constexpr std::pair<OptionId, OptionId> kConflicts[] = {
    {OptionId::kExact, OptionId::kSafe},    {OptionId::kExact, OptionId::kGame},
    {OptionId::kDryRun, OptionId::kOutput}, {OptionId::kDryRun, OptionId::kBackup},
    {OptionId::kOutput, OptionId::kBackup}, {OptionId::kDryRun, OptionId::kPwad},
    {OptionId::kOutput, OptionId::kPwad},   {OptionId::kPwad, OptionId::kBackup},
};

const OptionInfo& Info(OptionId id) { return kOptions[static_cast<std::size_t>(id)]; }

const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  }
  return nullptr;
}

// --help and --version: the answer on standard output, and the exit status.
// A reader that quit early (`--help | head`) wanted no more of it.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    if (errno == EPIPE) return kOutputClosedStatus;
    PrintError("Cannot write to standard output. " + std::generic_category().message(errno));
    return 1;
  }
  return 0;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

int UsageError(const std::string& message) {
  PrintUsageError(message);
  return 2;
}

// What the command line gave for one option.
struct Given {
  bool seen = false;
  int position = 0;  // among the arguments, to name conflicting options in their order
  std::string value;
  std::vector<std::string> values;  // of a repeatable option
};

}  // namespace

std::variant<std::uint32_t, std::string> ParseSeed(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return "\"" + text + "\" is not a decimal number";
  }
  std::uint64_t value = 0;
  for (char digit : text) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > UINT32_MAX) return text + " is out of range (0 to 4294967295)";
  }
  return static_cast<std::uint32_t>(value);
}

std::variant<CategorySwitches, std::string> ParseCategories(const std::string& list) {
  CategorySwitches switches = CategorySwitches::None();
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    const auto* const info =
        std::find_if(std::begin(kCategories), std::end(kCategories),
                     [&](const CategoryInfo& c) { return c.option_name == name; });
    if (info == std::end(kCategories)) {
      return "unknown category \"" + name + "\"; use " + CategoryNames(", ");
    }
    switches.Set(info->category, true);
    start = comma + 1;
  }
  return switches;
}

namespace {

// What the arguments gave, read in one pass.
struct Reading {
  Given given[static_cast<std::size_t>(OptionId::kCount)];
  std::vector<std::string> files;
  Given& of(OptionId id) { return given[static_cast<std::size_t>(id)]; }
  const Given& of(OptionId id) const { return given[static_cast<std::size_t>(id)]; }
};

// The value of `name` given at argument `i`: after its "=" (`equals`), or
// the next argument, which it moves `i` past. A usage error's status where
// there is none, or it is empty or blank.
std::variant<std::string, int> ReadValue(const std::string& arg, std::size_t equals,
                                         const std::string& name, int& i, int argc,
                                         const char* const* argv) {
  std::string value;
  if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (i + 1 >= argc) {
    return UsageError(name + ": the value is missing");
  } else if (std::string_view(argv[i + 1]).starts_with("--")) {
    return UsageError(name + ": the value is missing before " + argv[i + 1]);
  } else {
    value = argv[++i];
  }
  if (value.empty()) return UsageError(name + ": the value is empty");
  if (IsBlank(value)) return UsageError(name + ": the value is blank");
  return value;
}

// Reads every argument into `read`: the options by the table, the FILEs (all
// of them after "--"). A usage error found here wins over --help.
std::optional<int> ReadArguments(int argc, const char* const* argv, Reading& read) {
  bool only_files = false;  // after "--"
  for (int i = 1; i < argc; ++i) {
    const int position = i;
    std::string arg = argv[i];
#ifdef _WIN32
    if (!only_files && arg == "/?") arg = "--help";
#endif
    if (only_files || arg == "-" || !arg.starts_with('-')) {
      read.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionInfo* option = FindOption(name);
    if (option == nullptr) {
      return UsageError("unknown option " + arg +
                        " (put -- before a file name that starts with -)");
    }
    Given& it = read.of(option->id);
    if (!option->takes_value()) {
      if (equals != std::string::npos) return UsageError(name + " takes no value");
      if (!it.seen) it = {true, position, {}, {}};  // twice is once
      continue;
    }
    if (it.seen && !option->repeatable) return UsageError(name + " is given twice");
    std::variant<std::string, int> value = ReadValue(arg, equals, name, i, argc, argv);
    if (const int* status = std::get_if<int>(&value)) return *status;
    if (!it.seen) it.position = position;
    it.seen = true;
    it.values.push_back(std::get<std::string>(value));
    it.value = std::move(std::get<std::string>(value));
  }
  return std::nullopt;
}

// The values of --seed, --game and --only, into `command`.
std::optional<int> ApplyValues(const Reading& read, CommandLine& command) {
  if (read.of(OptionId::kSeed).seen) {
    const auto seed = ParseSeed(read.of(OptionId::kSeed).value);
    if (const auto* reason = std::get_if<std::string>(&seed)) {
      return UsageError("--seed: " + *reason);
    }
    command.seed = std::get<std::uint32_t>(seed);
  }
  if (read.of(OptionId::kGame).seen) {
    const std::string& game = read.of(OptionId::kGame).value;
    if (game != "doom") {
      return UsageError("--game: \"" + game + "\" is not a game it takes; only doom");
    }
    command.walk.judge_games = false;
  }
  if (read.of(OptionId::kOnly).seen) {
    const auto switches = ParseCategories(read.of(OptionId::kOnly).value);
    if (const auto* reason = std::get_if<std::string>(&switches)) {
      return UsageError("--only: " + *reason);
    }
    command.walk.switches = std::get<CategorySwitches>(switches);
  }
  return std::nullopt;
}

// Two options that ask for opposite things, named in the order given.
std::optional<int> CheckConflicts(const Reading& read) {
  for (auto [first, second] : kConflicts) {
    if (!read.of(first).seen || !read.of(second).seen) continue;
    if (read.of(second).position < read.of(first).position) std::swap(first, second);
    return UsageError(std::string(Info(first).name) + " and " + std::string(Info(second).name) +
                      " cannot go together");
  }
  return std::nullopt;
}

// The FILEs the options need.
std::optional<int> CheckFileArguments(const CommandLine& command) {
  if (command.files.empty()) return UsageError("FILE is required");
  for (const std::string& file : command.files) {
    if (file.empty()) return UsageError("a FILE name is empty");
  }
  if (!command.output.empty() && command.files.size() != 1) {
    return UsageError("--output takes one FILE");
  }
  if (!command.pwad.empty() && command.files.size() != 1) {
    return UsageError("--pwad takes one FILE");
  }
  if (command.force && command.output.empty() && command.pwad.empty() && !command.backup &&
      (command.log.empty() || command.log == "-")) {
    return UsageError("--force goes with --output, --pwad, --backup or --log");
  }
  if (!command.log.empty() && command.files.size() != 1) {
    // Its rows name no file.
    return UsageError("--log takes one FILE");
  }
  if (command.log == "-" && command.json) {
    return UsageError("--log - and --json cannot go together: both take standard output");
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandLine, int> ParseCommandLine(int argc, const char* const* argv) {
  Reading read;
  if (const std::optional<int> status = ReadArguments(argc, argv, read)) return *status;
  if (read.of(OptionId::kHelp).seen) return Answer(HelpText());
  if (read.of(OptionId::kVersion).seen) return Answer(VersionText());
  CommandLine command;
  command.files = std::move(read.files);
  if (const std::optional<int> status = ApplyValues(read, command)) return *status;
  if (const std::optional<int> status = CheckConflicts(read)) return *status;
  command.walk.dry_run = read.of(OptionId::kDryRun).seen;
  command.walk.exact = read.of(OptionId::kExact).seen;
  command.output = read.of(OptionId::kOutput).value;
  command.pwad = read.of(OptionId::kPwad).value;
  command.backup = read.of(OptionId::kBackup).seen;
  command.force = read.of(OptionId::kForce).seen;
  command.quiet = read.of(OptionId::kQuiet).seen;
  command.dehacked = read.of(OptionId::kDehacked).values;
  command.log = read.of(OptionId::kLog).value;
  command.json = read.of(OptionId::kJson).seen;
  if (const std::optional<int> status = CheckFileArguments(command)) return *status;
  return command;
}

std::string VersionText() {
  // The GNU form: name and version, copyright, licence.
  return std::string("morvane-cli ") + MORVANE_VERSION +
         "\n"
         "Copyright (c) 2026 The Morvane developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace morvane::cli
