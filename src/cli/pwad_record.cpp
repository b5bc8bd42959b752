/*
 * Builds the record of a run as one string, a line appended for each fact, and leaves writing it
 * to the caller.
 */
#include "cli/pwad_record.h"

#include <string>

#include "cli/report.h"
#include "things/categories.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif

namespace morvane::cli {
namespace {

// By hand, as names are UTF-8 here, which std::filesystem reads in the ANSI
// code page on Windows.
std::string BaseName(const std::string& path) {
#ifdef _WIN32
  // The colon cuts a drive prefix too: C:mod.deh gives mod.deh.
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  // Printable spells a line break in a name as an escape, so a name cannot add a line to the
  // record.
  return Printable(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string PwadRecord(const CommandLine& command, std::uint32_t seed, const std::string& source,
                       const std::string& sha256) {
  std::string text = std::string("morvane-cli ") + MORVANE_VERSION + "\n";
  text += "seed " + std::to_string(seed) + "\n";
  std::string categories;
  // In table order, not the order typed, by the names ParseCategories accepts.
  for (const CategoryInfo& info : kCategories) {
    if (!command.walk.switches.Enabled(info.category)) continue;
    if (!categories.empty()) categories += ',';
    categories += info.option_name;
  }
  text += "categories " + categories + "\n";
  // ParseCommandLine refuses --exact with --game, so testing exact first hides no game rule.
  text += command.walk.exact          ? "rules exact\n"
          : !command.walk.judge_games ? "rules game doom\n"
                                      : "rules default\n";
  for (const std::string& patch : command.dehacked) text += "dehacked " + BaseName(patch) + "\n";
  text += "source " + BaseName(source) + "\n";
  text += "sha256 " + sha256 + "\n";
  return text;
}

}  // namespace morvane::cli
