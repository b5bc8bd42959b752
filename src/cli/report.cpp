#include "cli/report.h"

#include <cerrno>
#include <cinttypes>
#include <system_error>
#include <vector>

#include "things/doom_info_tables.h"

namespace morvane::cli {
namespace {

// As wide as "maps/MAP01.wad", the way archives name their maps' entries.
constexpr std::size_t kEntryColumn = 14;
// As wide as a WAD's map markers, eight characters at the most.
constexpr std::size_t kMapColumn = 8;

// How many columns `text` takes on a terminal: its UTF-8 characters.
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// "1 map", "2 maps": `n` with its noun in the number it takes.
std::string Counted(std::int64_t n, const char* one, const char* more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

// "MAP07", "MAP07 and MAP08", "MAP07, MAP08, MAP09 and 2 more maps".
std::string MapNames(const std::vector<std::string>& names) {
  constexpr std::size_t kNamed = 3;
  std::string text;
  const std::size_t shown = names.size() > kNamed + 1 ? kNamed : names.size();
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  if (shown < names.size()) {
    text +=
        " and " + Counted(static_cast<std::int64_t>(names.size() - shown), "more map", "more maps");
  }
  return text;
}

// "Megasphere (83)": a type by Doom's class name, where it has one.
std::string ThingTypeName(ThingType type) {
  for (const DoomActorClass& actor : DoomActorClasses()) {
    if (actor.doomednum == type) return std::string(actor.name) + " (" + std::to_string(type) + ")";
  }
  return std::to_string(type);
}

// "10 kept: too few types left to draw from, for Megasphere (83)": the
// things whose list a patch left with fewer than two types to draw.
std::string TooFewLeftNote(const RuleCounts& rules) {
  std::string types;
  for (const ThingType type : rules.too_few_types) {
    if (!types.empty()) types += ", ";
    types += ThingTypeName(type);
  }
  return std::to_string(rules.kept_too_few) + " kept: too few types left to draw from, for " +
         types;
}

}  // namespace

std::vector<std::string> MapNotes(const MapResult& map) {
  std::vector<std::string> notes;
  if (!map.lump_walked_at.empty()) {
    notes.push_back("left alone: shares its THINGS lump with " + map.lump_walked_at +
                    (map.other_game ? ", left alone there as " +
                                          std::string(GameName(*map.other_game)) + "'s map"
                                    : ", shuffled there"));
    return notes;
  }
  if (!map.lump_shared_with.empty()) {
    const std::size_t maps = map.lump_shared_with.size() + 1;
    std::string note = "shares its THINGS lump with " + MapNames(map.lump_shared_with);
    if (!map.other_game) {
      note += maps == 2 ? ": shuffled once, under the rules of both"
                        : ": shuffled once, under the rules of all " + std::to_string(maps);
    }
    notes.push_back(note);
  }
  if (!map.game_namespace.empty()) {
    // Its namespace says whose it is: no option makes it Doom's.
    notes.push_back("left alone: namespace \"" + map.game_namespace + "\"");
  } else if (map.other_game) {
    notes.push_back("left alone: " + std::string(GameName(*map.other_game)) +
                    "'s map; use --game doom to shuffle it");
  }
  if (!map.damaged.empty()) notes.push_back("left alone: " + map.damaged);
  if (map.rules.any() && !map.left_alone()) {
    std::string rules;
    auto add = [&](const std::string& what) { rules += (rules.empty() ? "" : "; ") + what; };
    // The other counts' words take no noun, and read the same for 1.
    auto count = [&](std::int64_t n, const char* what, const char* more = nullptr) {
      if (n > 0) add(Counted(n, what, more ? more : what));
    };
    count(map.rules.kept_bosses, "boss kept for the exit", "bosses kept for the exit");
    count(map.rules.narrowed, "drawn from Doom 1 types only");
    count(map.rules.kept_no_choice, "kept, no other Doom 1 type");
    count(map.rules.kept_redefined, "kept for what a patch redefines");
    if (map.rules.kept_too_few > 0) add(TooFewLeftNote(map.rules));
    if (map.rules.umapinfo_cleared) {
      add("UMAPINFO clears the boss rule");
    } else if (map.rules.umapinfo) {
      add("bosses as UMAPINFO names them");
    }
    notes.push_back("rules: " + rules);
  }
  return notes;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += Format("\\x%02x", static_cast<unsigned>(byte));
    } else {
      out += c;
    }
  }
  return out;
}

void Report::Seed(std::uint32_t seed, bool dry_run) {
  dry_run_ = dry_run;
  Line(Format("seed %" PRIu32 "%s", seed, dry_run ? " (dry run: nothing written)" : ""));
}

void Report::Note(const std::string& text) { Line(Printable(text)); }

void Report::StartFile(const std::string& heading) {
  heading_ = Printable(heading);
  named_entry_.clear();
  file_open_ = false;
}

void Report::Map(const MapResult& map) {
  // An archive's maps are named by their entry first.
  std::string line = "  ";
  if (!map.entry.empty()) {
    const std::string entry = Printable(map.entry);
    const std::size_t columns = Columns(entry);
    if (columns <= kEntryColumn) {
      line += entry + std::string(kEntryColumn - columns + 2, ' ');
    } else {
      if (map.entry != named_entry_) FileLine("  " + entry);
      line += std::string(kEntryColumn + 2, ' ');
    }
  }
  // A map named by its entry (maps/NAME.wad) may be named longer than a
  // marker: the name takes a line of its own, as a long entry does.
  std::string marker = Printable(map.marker);
  if (Columns(marker) > kMapColumn) {
    FileLine(line + marker);
    line = std::string(map.entry.empty() ? 2 : kEntryColumn + 4, ' ');
    marker.clear();
  }
  line += Format("%-8s  %-5s  things %7" PRId64 "  %s %7" PRId64, marker.c_str(),
                 std::string(MapFormatName(map.format)).c_str(), map.things,
                 dry_run_ ? "would change" : "changed", map.changed);
  for (const std::string& note : MapNotes(map)) line += "  (" + note + ")";
  FileLine(line);
  named_entry_ = map.entry;
}

void Report::FileNote(const std::string& entry, const std::string& note) {
  FileLine("  note: " + Printable(entry.empty() ? note : entry + " " + note));
}

void Report::Total(const FileTotals& result, bool dry_run, const std::string& unwritten) {
  const WalkSummary& total = result.summary;
  const std::string changed = std::to_string(total.changed);
  FileLine("  total: " + Counted(total.maps, "map", "maps") + ", " +
           Counted(total.things, "thing", "things") + ", " +
           (dry_run ? "would change " + changed : changed + " changed"));
  file_open_ = false;
  if (total.changed > 0) return;
  std::string why = NoMapCouldBeRead(result);
  if (!why.empty()) {
    if (!unwritten.empty()) why += "; " + Printable(unwritten) + " was not written";
  } else if (const std::string kept = KeptForAnUnreadablePatch(result); !kept.empty()) {
    why = Printable(kept);
  } else if (total.maps == 0) {
    why = result.archive && result.wad_entries == 0 ? "it holds no maps (no WAD entry)"
                                                    : "it holds no maps";
  } else if (total.other_game_maps == total.maps) {
    // --game doom shuffles those the things judged, never those a namespace names.
    const std::int64_t judged = total.other_game_maps - total.named_game_maps;
    if (judged == 0) {
      why = "every map is another game's, as its namespace says";
    } else if (judged == total.maps) {
      why = "every map is another game's; use --game doom to shuffle them as Doom's";
    } else {
      why = Format("every map is another game's; use --game doom to shuffle as Doom's the %" PRId64
                   " judged by their things, not the %" PRId64 " a namespace names",
                   judged, total.named_game_maps);
    }
  } else if (total.damaged_maps + total.other_game_maps == total.maps) {
    why = "every map is damaged or another game's";
  } else {
    why = "no thing of a shuffled kind came out as another type";
  }
  FileLine(std::string(dry_run ? "  nothing would change: " : "  nothing changed: ") + why);
  file_open_ = false;
}

void Report::Replaced(const FileTotals& result) {
  const char* replaced = dry_run_ ? "  would be replaced by " : "  replaced by ";
  FileLine(replaced + std::string(result.archive ? "the rebuilt archive"
                                                 : "a rebuilt file, as a TEXTMAP changed length"));
  file_open_ = false;
}

void Report::Pwad(bool written, bool changed, const std::string& path) {
  // Engines play the last map of a name: one changed before a later one of
  // its name would stand over that one, so it does not go in.
  FileLine(written   ? "  wrote the PWAD " + Printable(path)
           : changed ? "  no map that engines play changed (each one changed comes before "
                       "another of its name): no PWAD written"
                     : "  no map changed: no PWAD written");
  file_open_ = false;
}

void Report::Interrupted(const std::string& how_far) {
  FileLine("  interrupted: " + Printable(how_far));
  file_open_ = false;
}

void Report::Failed(const std::string& how_far) {
  if (!file_open_) return;
  FileLine("  failed: " + Printable(how_far));
  file_open_ = false;
}

void Report::FileLine(const std::string& text) {
  named_entry_.clear();
  file_open_ = true;
  if (heading_.empty()) return Line(text);
  Line(heading_ + "\n" + text);  // one write for the two
  heading_.clear();
}

// Flushed line by line: a run stopped or watched through a pipe shows what
// was done so far.
void Report::Line(const std::string& text) {
  if (out_ == nullptr || quiet_ || failed_) return;
  if (std::fputs(text.c_str(), out_) == EOF || std::fputc('\n', out_) == EOF) Fail(errno);
  Flush();
}

bool Report::Flush() {
  if (out_ == nullptr) return true;
  if (!failed_ && (std::fflush(out_) != 0 || std::ferror(out_))) Fail(errno);
  return !failed_;
}

void Report::Fail(int error) {
  error_ = error;
  failed_ = true;
  closed_ = error == EPIPE;
}

std::string Report::FailureReason() const {
  return error_ != 0 ? std::generic_category().message(error_) : "The output failed";
}

void PrintError(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "morvane-cli: %s\n", Printable(message).c_str());
}

void PrintUsageError(const std::string& message) {
  PrintError(message);
  std::fprintf(stderr, "morvane-cli: see 'morvane-cli --help' for the options\n");
}

}  // namespace morvane::cli
