#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/shuffle_file.h"

namespace morvane::cli {

// `text` with its control characters escaped (\n, \t, \r, \xHH), so that a
// name from the file system stays on its one line.
std::string Printable(std::string_view text);

// The notes the report gives in parentheses after a map's counts, each in
// its own words: "left alone: Heretic's map; --game doom shuffles it",
// "rules: 2 bosses kept for the exit".
std::vector<std::string> MapNotes(const MapResult& map);

// What the command did, on standard output, a line at a time as it goes:
//
//   seed 7
//   /home/me/a.wad
//     MAP01     Doom   things     162  changed      61
//     MAP07     Doom   things     120  changed      40  (rules: 9 bosses kept for the exit)
//     total: 2 maps, 282 things, 101 changed
//   /home/me/b.pk3
//     maps/MAP01.wad  MAP01     UDMF   things     320  changed     118
//     levels/episode-two.wad
//                     MAP02     Doom   things     201  changed      87
//     total: 2 maps, 521 things, 205 changed
//     replaced by the rebuilt archive
//
// A dry run's lines say "would change N" where a run's say "changed N".
//
// Each file's part starts with a heading, printed with the first line under
// it, so a file refused before anything was done leaves no heading behind.
// An archive's entry names its maps in a column of its own, as wide as
// "maps/MAP01.wad"; the lines are printed as the walk goes, before the later
// names are known, so a longer name takes a line of its own above its maps
// and the columns stay where they are.
class Report {
 public:
  // `quiet`: nothing is printed (--quiet); the run is the same. A null
  // `out` prints nothing either (the report then goes out as JSON).
  explicit Report(std::FILE* out, bool quiet = false) : out_(out), quiet_(quiet) {}

  // The first line; a dry run's lines from here on say what would be done.
  void Seed(std::uint32_t seed, bool dry_run);
  // A line of its own, such as a backup made.
  void Note(const std::string& text);
  void StartFile(const std::string& heading);
  void Map(const MapResult& map);
  // A remark on the file, or on an entry of an archive.
  void FileNote(const std::string& entry, const std::string& note);
  // The total, and why nothing changed where nothing did. `unwritten`: the
  // output that a file no map of which could be read leaves unwritten.
  void Total(const FileTotals& totals, bool dry_run, const std::string& unwritten = {});
  // The file was rebuilt and the new one took its name.
  void Replaced(const FileTotals& totals);
  // The last line of a --pwad run: the PWAD written as `path`, or none, as
  // no map changed, or none that engines play (`changed`: some map did).
  void Pwad(bool written, bool changed, const std::string& path);
  // In place of the total: how far the file got before the user stopped it.
  void Interrupted(const std::string& how_far);
  // In place of the total, where the file's lines have begun: how far the
  // file got before the error, and what that left of it. The lines above
  // told what was drawn; this one tells what became of it.
  void Failed(const std::string& how_far);

  // True while every line so far reached the output.
  bool Flush();
  // The system's reason for the first line that did not.
  std::string FailureReason() const;
  // The output is a pipe whose reader has gone (EPIPE): no one reads on.
  bool OutputClosed() const { return closed_; }

 private:
  void Line(const std::string& text);
  void FileLine(const std::string& text);
  void Fail(int error);

  std::FILE* out_;
  bool quiet_ = false;
  bool dry_run_ = false;
  std::string heading_;      // not printed yet
  std::string named_entry_;  // whose maps' lines follow the line that names it
  bool file_open_ = false;   // the file's lines have begun, and not ended
  int error_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};

// One message on standard error, "morvane-cli: " first.
void PrintError(const std::string& message);

// A usage error, with a hint where to look.
void PrintUsageError(const std::string& message);

}  // namespace morvane::cli
