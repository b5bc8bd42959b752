#include "cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/report.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif

// The arguments are read by hand: a parser library cost more at every start
// than the rest of the program's own start-up, and its words reached users.

namespace morvane::cli {
namespace {

enum class OptionId {
  kSeed,
  kOnly,
  kDryRun,
  kExact,
  kGame,
  kSafe,
  kOutput,
  kBackup,
  kForce,
  kDehacked,
  kHelp,
  kVersion,
  kCount
};

struct OptionInfo {
  OptionId id;
  std::string_view name;
  bool takes_value;
  std::string_view alias = {};
  bool repeatable = false;  // each value counts, in the order given
};

constexpr OptionInfo kOptions[] = {
    {OptionId::kSeed, "--seed", true},        {OptionId::kOnly, "--only", true},
    {OptionId::kDryRun, "--dry-run", false},  {OptionId::kExact, "--exact", false},
    {OptionId::kGame, "--game", true},        {OptionId::kSafe, "--safe", false},
    {OptionId::kOutput, "--output", true},    {OptionId::kBackup, "--backup", false},
    {OptionId::kForce, "--force", false},     {OptionId::kDehacked, "--dehacked", true, {}, true},
    {OptionId::kHelp, "--help", false, "-h"}, {OptionId::kVersion, "--version", false},
};

constexpr bool ListedInIdOrder() {
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    if (static_cast<std::size_t>(kOptions[i].id) != i) return false;
  }
  return std::size(kOptions) == static_cast<std::size_t>(OptionId::kCount);
}
static_assert(ListedInIdOrder(), "kOptions is indexed by OptionId");

// Options that ask for opposite things, or for a file and for none.
constexpr std::pair<OptionId, OptionId> kConflicts[] = {
    {OptionId::kExact, OptionId::kSafe},    {OptionId::kExact, OptionId::kGame},
    {OptionId::kDryRun, OptionId::kOutput}, {OptionId::kDryRun, OptionId::kBackup},
    {OptionId::kOutput, OptionId::kBackup},
};

// Read by help2man for the manual page: "Usage:" and "or:" lines, then
// paragraphs, then the options, each at the start of its line.
constexpr const char* kHelp = R"(Usage: morvane-cli [SHUFFLE] [--dry-run] FILE...
  or:  morvane-cli [SHUFFLE] --backup [--force] FILE...
  or:  morvane-cli [SHUFFLE] --output OUT [--force] FILE
Shuffles the monsters and items of every map of Doom WAD files and PK3/ZIP
archives: each thing of a chosen category gets a type drawn at random from a
list of like types. By default the maps stay playable: boss maps keep the
monsters their exits wait for (or those UMAPINFO names), Doom 1 maps get only
Doom 1 types, maps of Heretic, Hexen or Strife are left alone, and the things
that the file's patches (DEHACKED, DECORATE, ZSCRIPT, MAPINFO DoomEdNums) or
those given with --dehacked redefine are the mod's own: they are kept, and no
draw gives them.

FILE is a WAD file or a PK3/ZIP archive (.pk3, .ipk3, .pkz, .zip), told apart
by its content: each is rewritten in place, or into OUT with --output, and a
line for each map says what was done to it. SHUFFLE stands for any of
[--seed N] [--only LIST] [--exact | --game doom] [--dehacked PATCH]...

Options:
  --seed N      Seed the random source with N, a decimal number from 0 to
                4294967295 (leading zeros change nothing), as a clock reading
                of N would; without it the clock seeds. The seed used is
                printed first, so that the run can be repeated; one seed serves
                all the files, in the order given.
  --only LIST   Shuffle only the categories in LIST, a comma-separated subset
                of monsters,armor,ammo,powerups (default: all four).
  --dry-run     Walk each file and report as usual, with the file opened
                read-only: nothing is written.
  --exact       Draw from the plain lists on every map: no boss, Doom 1 or
                patch rule applies, and no map is judged another game's by
                its things. A UDMF map whose namespace is heretic, hexen or
                strife still stays alone.
  --game doom   Take every map for Doom's, also those whose things look like
                another game's; the boss and Doom 1 rules still apply. A UDMF
                map whose namespace is heretic, hexen or strife still stays
                alone.
  --safe        Accepted for older scripts, and changes nothing: its playable
                rules are the default.
  --output OUT  With one FILE, write the shuffled file as OUT: it is made
                beside OUT under a hidden name and takes OUT's name only when
                whole. FILE is only read.
  --backup      Copy each FILE to FILE.bak before rewriting it; if the copy
                fails, FILE is not touched.
  --force       Let --output or --backup replace a file that exists.
  --dehacked PATCH
                A DeHackEd or BEX patch (.deh, .bex) given to the engine
                beside the files, as with its -deh: what it redefines is kept
                in every FILE, as what the files' own patches redefine. May be
                given more than once. A PATCH that cannot be opened is a usage
                error; one that is not text, or is over 16 MiB, may redefine
                anything, so nothing is shuffled.
  -h, --help    Print this help and exit.
  --version     Print the version and exit.

Exit status: 0 when every file was done, 1 when any failed or held maps not
one of which could be read (the others are still done), 2 for a usage error,
130 when stopped by SIGINT and 143 by SIGTERM.
)";

const OptionInfo& Info(OptionId id) { return kOptions[static_cast<std::size_t>(id)]; }

const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  }
  return nullptr;
}

// --help and --version: the answer on standard output, and the exit status.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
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
    if (name == "monsters") {
      switches.monsters = true;
    } else if (name == "armor") {
      switches.armor = true;
    } else if (name == "ammo") {
      switches.ammo = true;
    } else if (name == "powerups") {
      switches.power_ups = true;
    } else {
      return "unknown category \"" + name + "\"; use monsters, armor, ammo, powerups";
    }
    start = comma + 1;
  }
  return switches;
}

std::variant<CommandLine, int> ParseCommandLine(int argc, const char* const* argv) {
  Given given[static_cast<std::size_t>(OptionId::kCount)];
  const auto of = [&](OptionId id) -> Given& { return given[static_cast<std::size_t>(id)]; };
  CommandLine command;
  bool only_files = false;  // after "--"
  for (int i = 1; i < argc; ++i) {
    const int position = i;
    const std::string arg = argv[i];
    if (only_files || arg == "-" || !arg.starts_with('-')) {
      command.files.push_back(arg);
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
    Given& it = of(option->id);
    if (!option->takes_value) {
      if (equals != std::string::npos) return UsageError(name + " takes no value");
      if (!it.seen) it = {true, position, {}, {}};  // twice is once
      continue;
    }
    if (it.seen && !option->repeatable) return UsageError(name + " is given twice");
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
    if (!it.seen) it.position = position;
    it.seen = true;
    it.values.push_back(value);
    it.value = std::move(value);
  }

  if (of(OptionId::kHelp).seen) return Answer(kHelp);
  if (of(OptionId::kVersion).seen) {
    return Answer(std::string("morvane-cli ") + MORVANE_VERSION + "\n");
  }

  if (of(OptionId::kSeed).seen) {
    const auto seed = ParseSeed(of(OptionId::kSeed).value);
    if (const auto* reason = std::get_if<std::string>(&seed)) {
      return UsageError("--seed: " + *reason);
    }
    command.seed = std::get<std::uint32_t>(seed);
  }
  if (of(OptionId::kGame).seen) {
    const std::string& game = of(OptionId::kGame).value;
    if (game != "doom") {
      return UsageError("--game: \"" + game + "\" is not a game it takes; only doom");
    }
    command.walk.judge_games = false;
  }
  const auto switches = ParseCategories(of(OptionId::kOnly).seen ? of(OptionId::kOnly).value
                                                                 : "monsters,armor,ammo,powerups");
  if (const auto* reason = std::get_if<std::string>(&switches)) {
    return UsageError("--only: " + *reason);
  }
  command.walk.switches = std::get<CategorySwitches>(switches);

  for (auto [first, second] : kConflicts) {
    if (!of(first).seen || !of(second).seen) continue;
    if (of(second).position < of(first).position) std::swap(first, second);
    return UsageError(std::string(Info(first).name) + " and " + std::string(Info(second).name) +
                      " cannot go together");
  }
  command.walk.dry_run = of(OptionId::kDryRun).seen;
  command.walk.exact = of(OptionId::kExact).seen;
  command.output = of(OptionId::kOutput).value;
  command.backup = of(OptionId::kBackup).seen;
  command.force = of(OptionId::kForce).seen;
  command.dehacked = of(OptionId::kDehacked).values;

  if (command.files.empty()) return UsageError("FILE is required");
  for (const std::string& file : command.files) {
    if (file.empty()) return UsageError("a FILE name is empty");
  }
  if (!command.output.empty() && command.files.size() != 1) {
    return UsageError("--output takes one FILE");
  }
  if (command.force && command.output.empty() && !command.backup) {
    return UsageError("--force goes with --output or --backup");
  }
  return command;
}

}  // namespace morvane::cli
