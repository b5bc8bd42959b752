#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/options.h"
#include "pipeline/shuffle_file.h"

namespace morvane::cli {

// What became of one FILE, as the JSON report gives it: "shuffled" (a
// thing changed, or would in a dry run), "unchanged", "unreadable" (not one
// of its maps could be read), "failed" or "interrupted".
struct FileEnd {
  std::string outcome;
  const FileTotals* totals = nullptr;  // where the walk got to its total
  std::string error;                   // the error printed, where it failed
  bool no_output = false;              // OUT was not made (a --pwad run that made none)
};

// The report as one JSON document (the keys are told in docs/cli.md),
// written onto `out` as the run goes: its head (the seed among it) before
// any file is touched, each file's part once the file is done, and its end
// last, so that a stopped run's document is whole and a reader already
// gone is heard before anything is written.
class JsonReport {
 public:
  JsonReport(const CommandLine& command, std::uint32_t seed, std::FILE* out);

  // `path` as the text report heads the file.
  void StartFile(const std::string& path, const std::string& output);
  void Map(const MapResult& map);
  void FileNote(const std::string& entry, const std::string& note);
  void EndFile(const FileEnd& end);
  // The document's end, once every file is done or the run stopped.
  void End();

  // True once `out` has taken all it was given.
  bool Good() const { return !failed_; }
  // `out` is a pipe whose reader has gone (EPIPE): nothing more is written.
  bool OutputClosed() const { return closed_; }
  // Why `out` failed, in words.
  std::string FailureReason() const;

  // One map as the document gives it.
  static nlohmann::ordered_json MapObject(const MapResult& map);

 private:
  // Writes and flushes `text`, and marks a failure.
  void Put(const std::string& text);

  std::FILE* out_;
  nlohmann::ordered_json file_;
  bool first_file_ = true;
  bool failed_ = false;
  bool closed_ = false;
  int error_ = 0;
};

}  // namespace morvane::cli
