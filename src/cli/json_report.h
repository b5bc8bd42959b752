#pragma once

#include <cstdint>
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
};

// The report as one JSON document (the keys are told in docs/cli.md),
// gathered as the run goes and printed at its end.
class JsonReport {
 public:
  JsonReport(const CommandLine& command, std::uint32_t seed);

  // `path` as the text report heads the file.
  void StartFile(const std::string& path, const std::string& output);
  void Map(const MapResult& map);
  void FileNote(const std::string& entry, const std::string& note);
  void EndFile(const FileEnd& end);

  // The document, indented, ending in a line end. Names that are not UTF-8
  // have their bad bytes replaced (U+FFFD).
  std::string Text() const;

  // One map as the document gives it.
  static nlohmann::ordered_json MapObject(const MapResult& map);

 private:
  nlohmann::ordered_json document_;
  nlohmann::ordered_json file_;
};

}  // namespace morvane::cli
