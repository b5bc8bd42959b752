#include "cli/spoiler_log.h"

#include <cerrno>
#include <span>
#include <system_error>

#include "io/file_error.h"
#include "things/categories.h"

namespace morvane::cli {
namespace {

// Written out once this much is waiting.
constexpr std::size_t kBlock = std::size_t{64} << 10;

constexpr std::string_view kHeader = "entry,map,thing,x,y,category,from,to,rule\r\n";

}  // namespace

// The header goes out at once, as the report's seed line does: a reader
// already gone is heard before anything is written.
SpoilerLog::SpoilerLog(std::FILE* out) : out_(out) {
  Add(kHeader);
  Write();
  if (!closed_ && std::fflush(out_) != 0) StandardOutputFailed();
}

SpoilerLog::SpoilerLog(std::unique_ptr<ReplacementFile> file) : file_(std::move(file)) {
  Add(kHeader);
}

std::string SpoilerLog::Field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void SpoilerLog::Thing(const LoggedThing& thing) {
  Add(Field(thing.entry));
  Add(",");
  Add(Field(thing.map));
  Add(",");
  Add(std::to_string(thing.index));
  Add(",");
  Add(Field(thing.x));
  Add(",");
  Add(Field(thing.y));
  Add(",");
  Add(kCategories[static_cast<std::size_t>(thing.category)].option_name);
  Add(",");
  Add(std::to_string(thing.from));
  Add(",");
  Add(std::to_string(thing.to));
  Add(",");
  Add(KeptRuleWord(thing.rule));
  Add("\r\n");
  if (buffer_.size() >= kBlock) Write();
}

// No one reads a pipe whose reader has gone: that is no error to print.
void SpoilerLog::StandardOutputFailed() {
  if (errno == EPIPE) {
    closed_ = true;
    return;
  }
  throw FileError(FileError::Kind::kWrite, "standard output",
                  std::generic_category().message(errno));
}

void SpoilerLog::Write() {
  if (buffer_.empty()) return;
  if (file_) {
    file_->WriteAt(written_, std::as_bytes(std::span(buffer_)));
    written_ += static_cast<std::int64_t>(buffer_.size());
  } else if (!closed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
    StandardOutputFailed();
  }
  buffer_.clear();
}

void SpoilerLog::Finish() {
  Write();
  if (file_) {
    file_->Flush();
    std::unique_ptr<RandomAccessFile> held;
    file_->Commit(held);
    file_.reset();
  } else if (!closed_ && std::fflush(out_) != 0) {
    StandardOutputFailed();
  }
}

}  // namespace morvane::cli
