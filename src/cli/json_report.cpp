/*
 * Streams a JSON document piece by piece, so that a finished file's part need not be held until
 * the run ends. The constructor writes the head up to an opened list, StartFile, Map and FileNote
 * gather one file in `file_`, EndFile writes it as a list element, and End closes the brackets.
 * Every piece goes through Put, which stops writing after the first failure.
 */
#include "cli/json_report.h"

#include <cerrno>
#include <system_error>

#include "cli/report.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif

namespace morvane::cli {
namespace {

using json = nlohmann::ordered_json;

// The version of the document's layout; a change that drops or changes a
// key raises it.
constexpr int kFormat = 1;

// Indented by two, with bytes that are not UTF-8 replaced (U+FFFD).
std::string Dump(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

json OrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

json OptionsObject(const CommandLine& command) {
  json only = json::array();
  for (const CategoryInfo& info : kCategories) {
    if (command.walk.switches.Enabled(info.category)) only.push_back(info.option_name);
  }
  return {
      {"only", only},
      {"dry_run", command.walk.dry_run},
      {"exact", command.walk.exact},
      {"game", command.walk.judge_games ? json(nullptr) : json("doom")},
      {"output", OrNull(command.output)},
      {"pwad", OrNull(command.pwad)},
      {"backup", command.backup},
      {"force", command.force},
      {"dehacked", command.dehacked},
      {"log", OrNull(command.log)},
      {"quiet", command.quiet},
  };
}

std::string OutcomeOf(const MapResult& map) {
  // Damage is tested first, so a damaged map is "damaged" whatever its other fields say.
  if (!map.damaged.empty()) return "damaged";
  if (map.left_alone()) return "left alone";
  return map.changed > 0 ? "shuffled" : "unchanged";
}

}  // namespace

JsonReport::JsonReport(const CommandLine& command, std::uint32_t seed, std::FILE* out) : out_(out) {
  const json head = {
      {"format", kFormat}, {"program", "morvane-cli"},          {"version", MORVANE_VERSION},
      {"seed", seed},      {"options", OptionsObject(command)}, {"files", json::array()},
  };
  // Up to the list of files, which opens here and closes in End().
  std::string text = Dump(head);
  // The last "[]" is the files list, since ordered_json keeps "files" at the end; an empty "only"
  // list would give an earlier one. The cut keeps the "[" and drops the "]" and the closing brace,
  // which End() writes.
  const std::size_t list = text.rfind("[]");
  Put(text.substr(0, list + 1));
}

json JsonReport::MapObject(const MapResult& map) {
  json kept = json::object();
  for (const KeptRule rule :
       {KeptRule::kBoss, KeptRule::kDoom1, KeptRule::kRedefined, KeptRule::kTooFewLeft}) {
    kept[std::string(KeptRuleWord(rule))] = map.rules.Kept(rule);
  }
  json game = nullptr;
  if (map.other_game) {
    game = GameName(*map.other_game);
  } else if (map.damaged.empty()) {
    // A damaged map with no other game found keeps null here.
    game = GameName(Game::kDoom);
  }
  return {
      {"entry", OrNull(map.entry)},
      {"map", map.marker},
      {"format", MapFormatName(map.format)},
      {"game", game},
      {"things", map.things},
      {"changed", map.changed},
      {"kept", kept},
      {"outcome", OutcomeOf(map)},
      {"notes", MapNotes(map)},
  };
}

// The null "kind" and "outcome" hold those keys' places: EndFile fills them in without moving them
// behind "maps" and "notes".
void JsonReport::StartFile(const std::string& path, const std::string& output) {
  file_ = {{"path", path},
           {"kind", nullptr},
           {"outcome", nullptr},
           {"maps", json::array()},
           {"notes", json::array()}};
  if (!output.empty()) file_["output"] = output;
}

void JsonReport::Map(const MapResult& map) { file_["maps"].push_back(MapObject(map)); }

void JsonReport::FileNote(const std::string& entry, const std::string& note) {
  file_["notes"].push_back(entry.empty() ? note : entry + " " + note);
}

void JsonReport::EndFile(const FileEnd& end) {
  file_["outcome"] = end.outcome;
  if (end.totals != nullptr) {
    file_["kind"] = end.totals->archive ? "archive" : "wad";
    const WalkSummary& total = end.totals->summary;
    file_["total"] = {{"maps", total.maps}, {"things", total.things}, {"changed", total.changed}};
  }
  if (!end.error.empty()) file_["error"] = end.error;
  if (end.no_output) file_.erase("output");
  // Indented as it stands in the list, two levels in.
  std::string text = first_file_ ? "\n    " : ",\n    ";
  // Dump escapes line breaks inside strings, so each '\n' met here is layout and can be indented
  // without altering a value.
  for (const char c : Dump(file_)) {
    text += c;
    if (c == '\n') text += "    ";
  }
  Put(text);
  first_file_ = false;
  file_ = nullptr;
}

// With no file done, the "]" directly follows the head's "[", giving "[]".
void JsonReport::End() { Put(first_file_ ? "]\n}\n" : "\n  ]\n}\n"); }

std::string JsonReport::FailureReason() const { return std::generic_category().message(error_); }

void JsonReport::Put(const std::string& text) {
  if (failed_) return;
  if (std::fputs(text.c_str(), out_) == EOF || std::fflush(out_) != 0) {
    // errno is read before any other call can change it.
    error_ = errno;
    closed_ = error_ == EPIPE;
    failed_ = true;
  }
}

}  // namespace morvane::cli
