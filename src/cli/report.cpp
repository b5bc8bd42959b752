#include "cli/report.h"

#include <cerrno>
#include <cinttypes>
#include <system_error>
#include <vector>

namespace morvane::cli {
namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// The notes in parentheses after a map's counts.
std::vector<std::string> MapNotes(const MapResult& map) {
  std::vector<std::string> notes;
  if (map.clipped()) {
    notes.push_back(Format("lump reaches past the end of the file: %" PRId64 " of %" PRId64
                           " records rewritten",
                           map.things, map.records));
  }
  if (map.safe.any()) {
    std::string kept;
    auto add = [&](std::int64_t count, const char* what) {
      if (count == 0) return;
      kept += (kept.empty() ? "" : "; ") + std::to_string(count) + " " + what;
    };
    add(map.safe.kept_bosses, "bosses kept for the exit");
    add(map.safe.narrowed, "drawn from Doom 1 types only");
    add(map.safe.kept_no_choice, "kept, no other Doom 1 type");
    notes.push_back("safe: " + kept);
  }
  return notes;
}

}  // namespace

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
  Line(Format("seed %" PRIu32 "%s", seed, dry_run ? " (dry run: nothing written)" : ""));
}

void Report::Note(const std::string& text) { Line(Printable(text)); }

void Report::StartFile(const std::string& heading) { heading_ = Printable(heading); }

void Report::Map(const MapResult& map) {
  std::string line =
      Format("  %-8s  %-5s  things %7" PRId64 "  changed %7" PRId64, map.marker.c_str(),
             std::string(FormatName(map.format)).c_str(), map.things, map.changed);
  for (const std::string& note : MapNotes(map)) line += "  (" + note + ")";
  FileLine(line);
}

void Report::Total(const WalkSummary& total) {
  FileLine(Format("  total: %" PRId64 " maps, %" PRId64 " things, %" PRId64 " changed", total.maps,
                  total.things, total.changed));
}

void Report::Interrupted(const std::string& how_far) {
  FileLine("  interrupted: " + Printable(how_far));
}

void Report::FileLine(const std::string& text) {
  if (!heading_.empty()) Line(heading_);
  heading_.clear();
  Line(text);
}

// Flushed line by line: a run stopped or watched through a pipe shows what
// was done so far.
void Report::Line(const std::string& text) {
  if (std::fputs(text.c_str(), out_) == EOF || std::fputc('\n', out_) == EOF) {
    if (!failed_) error_ = errno;
    failed_ = true;
  }
  Flush();
}

bool Report::Flush() {
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    if (!failed_) error_ = errno;
    failed_ = true;
  }
  return !failed_;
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
