#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "cli/report.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif

namespace morvane::cli {
namespace {

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// What CLI11 lets through or words its own way: an option it does not know,
// which it would take for a file, and an empty value, which it would take
// from the next argument after "--name=".
std::string FindUnknownOrEmpty(const CLI::App& app, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-') continue;  // a file, or "-"
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr || option->get_positional()) {
      return "unknown option " + arg + " (put -- before a file name that starts with -)";
    }
    if (option->get_expected_min() == 0) continue;  // a flag
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      continue;  // CLI11 says the value is missing
    }
    if (value.empty()) return name + ": the value is empty";
    if (IsBlank(value)) return name + ": the value is blank";
  }
  return "";
}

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
  CLI::App app{
      "Shuffles the monsters and items of every map of Doom WAD files and PK3/ZIP archives: each "
      "thing of a chosen category gets a type drawn at random from a list of like types. By "
      "default the maps stay playable: boss maps keep the monsters their exits wait for (or "
      "those UMAPINFO names), Doom 1 maps get only Doom 1 types, and maps of Heretic, Hexen or "
      "Strife are left alone.",
      "morvane-cli"};
  app.set_version_flag("--version", std::string("morvane-cli ") + MORVANE_VERSION);

  CommandLine command;
  std::string seed, only = "monsters,armor,ammo,powerups";
  app.add_option("--seed", seed,
                 "Seed the random source with N, a decimal number from 0 to 4294967295; "
                 "without it the clock seeds. The seed is always printed")
      ->type_name("N");
  app.add_option("--only", only,
                 "Comma-separated categories to shuffle: monsters,armor,ammo,"
                 "powerups (default: all four)")
      ->type_name("LIST");
  auto* dry_run = app.add_flag("--dry-run", command.walk.dry_run,
                               "Walk and report as usual, but write nothing");
  auto* exact = app.add_flag("--exact", command.walk.exact,
                             "Draw from the plain lists on every map: no boss, Doom 1 or "
                             "other-game rules");
  bool safe = false;
  app.add_flag("--safe", safe, "Accepted for older scripts: the playable rules are the default")
      ->excludes(exact);
  std::string game;
  app.add_option("--game", game,
                 "doom: take every map for Doom's, for maps whose things look like another "
                 "game's")
      ->type_name("doom")
      ->excludes(exact);
  auto* output = app.add_option("--output", command.output,
                                "Copy the one FILE beside OUT, rewrite the copy, and only then "
                                "give it OUT's name; FILE is only read")
                     ->type_name("OUT")
                     ->excludes(dry_run);
  app.add_flag("--backup", command.backup, "Copy each FILE to FILE.bak before rewriting it")
      ->excludes(dry_run)
      ->excludes(output);
  app.add_flag("--force", command.force, "Let --output or --backup replace a file that exists");
  app.add_option("FILE", command.files, "WAD files or PK3/ZIP archives to rewrite")->required();

  if (const std::string problem = FindUnknownOrEmpty(app, argc, argv); !problem.empty()) {
    PrintUsageError(problem);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& request) {
    return app.exit(request);
  } catch (const CLI::CallForVersion& request) {
    return app.exit(request);
  } catch (const CLI::ParseError& error) {
    PrintUsageError(error.what());
    return 2;
  }

  for (const std::string& file : command.files) {
    if (file.empty()) {
      PrintUsageError("a FILE name is empty");
      return 2;
    }
  }
  if (!command.output.empty() && command.files.size() != 1) {
    PrintUsageError("--output takes one FILE");
    return 2;
  }
  if (command.force && command.output.empty() && !command.backup) {
    PrintUsageError("--force goes with --output or --backup");
    return 2;
  }
  if (!seed.empty()) {
    const auto parsed = ParseSeed(seed);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
      PrintUsageError("--seed: " + *reason);
      return 2;
    }
    command.seed = std::get<std::uint32_t>(parsed);
  }
  if (!game.empty()) {
    if (game != "doom") {
      PrintUsageError("--game: \"" + game + "\" is not a game it takes; only doom");
      return 2;
    }
    command.walk.judge_games = false;
  }
  const auto switches = ParseCategories(only);
  if (const auto* reason = std::get_if<std::string>(&switches)) {
    PrintUsageError("--only: " + *reason);
    return 2;
  }
  command.walk.switches = std::get<CategorySwitches>(switches);
  return command;
}

}  // namespace morvane::cli
