#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "io/replacement_file.h"
#include "run/thing_log.h"

namespace morvane::cli {

// The spoiler log, CSV as RFC 4180 lays it out (CRLF line ends, a field
// quoted where it holds a comma, a quote or a line end):
//
//   entry,map,thing,x,y,category,from,to,rule
//   ,MAP01,1,1120,-3264,monsters,3004,9,
//   maps/E1M8.wad,E1M8,12,64,128,monsters,3003,3003,boss
//
// written as the walk goes, a block at a time, so that memory stays flat
// whatever the file.
class SpoilerLog : public ThingLog {
 public:
  // Onto standard output (or another stream), which `Finish` flushes.
  explicit SpoilerLog(std::FILE* out);
  // Into a new file that takes its name when `Finish` commits it; dropped
  // unfinished, it is removed.
  explicit SpoilerLog(std::unique_ptr<ReplacementFile> file);

  void Thing(const LoggedThing& thing) override;
  // Writes the rest, and gives a file its name. Throws FileError.
  void Finish();

  // Standard output is a pipe whose reader has gone (EPIPE): the rest of
  // the log is dropped, and the run stops as an interrupt stops it.
  bool OutputClosed() const { return closed_; }

  // One field as the log writes it.
  static std::string Field(std::string_view text);

 private:
  void Add(std::string_view text) { buffer_ += text; }
  void Write();
  void StandardOutputFailed();

  std::FILE* out_ = nullptr;
  std::unique_ptr<ReplacementFile> file_;
  std::int64_t written_ = 0;  // into the file
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace morvane::cli
