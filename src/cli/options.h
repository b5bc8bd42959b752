#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "run/walk_options.h"

namespace morvane::cli {

// What the command line asks for.
struct CommandLine {
  std::optional<std::uint32_t> seed;  // none: the clock seeds
  WalkOptions walk;                   // categories, --dry-run, --exact, --game
  std::string output;                 // --output, or empty to rewrite in place
  std::string pwad;                   // --pwad: the PWAD of the changed maps, or empty
  bool backup = false;
  bool force = false;
  bool quiet = false;                 // nothing on standard output when the run succeeds
  std::vector<std::string> dehacked;  // --dehacked patches, in the order given
  std::string log;                    // --log: the spoiler log's path, "-" for standard output
  bool json = false;                  // --json: the report as a JSON document
  std::vector<std::string> files;
};

// Reads the arguments. --help and --version are answered here, and usage
// errors are printed here; then the exit status comes back instead. On
// Windows "/?" asks for the help, as its own programs take it.
std::variant<CommandLine, int> ParseCommandLine(int argc, const char* const* argv);

// What --version prints: the name and version, the copyright, the licence.
std::string VersionText();

// The exit status of a run whose standard output closed before the report
// was done, as a shell reports a command that SIGPIPE ended.
inline constexpr int kOutputClosedStatus = 128 + 13;

// --seed takes a decimal number from 0 to 4294967295; leading zeros are
// decimal too. Returns the number, or the reason it is not one.
std::variant<std::uint32_t, std::string> ParseSeed(const std::string& text);

// Turns "monsters,ammo" into switches, or returns the reason it cannot.
std::variant<CategorySwitches, std::string> ParseCategories(const std::string& list);

}  // namespace morvane::cli
