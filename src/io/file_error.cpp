#include "io/file_error.h"

#include <utility>

namespace morvane {
namespace {

std::string FormatMessage(FileError::Kind kind, FileFormat format, const std::string& path,
                          const std::string& reason) {
  switch (kind) {
    case FileError::Kind::kOpen:
      return "Cannot open file \"" + path + "\". " + reason;
    case FileError::Kind::kDamaged:
      if (format == FileFormat::kNone) return "The file \"" + path + "\" " + reason;
      return (format == FileFormat::kArchive ? "The archive \"" : "The WAD file \"") + path +
             "\" is damaged: " + reason;
    case FileError::Kind::kRead:
      return "Cannot read file \"" + path + "\". " + reason;
    case FileError::Kind::kWrite:
      return "Cannot write file \"" + path + "\". " + reason;
    case FileError::Kind::kCopy:
      return "Cannot make the copy \"" + path + "\". " + reason;
    case FileError::Kind::kExists:
      return "The file \"" + path + "\" already exists" + (reason.empty() ? "" : ". " + reason);
    case FileError::Kind::kInterrupted:
      return "Stopped while rewriting \"" + path + "\". " + reason;
    case FileError::Kind::kOutOfMemory: {
      std::string message = "Ran out of memory reading ";
      if (!reason.empty()) message.append(reason).append(" of ");
      return message.append("\"").append(path).append("\"");
    }
  }
  return reason;
}

std::string WithEntry(const std::string& entry, const std::string& reason) {
  return entry.empty() ? reason : "entry " + Quoted(entry) + ": " + reason;
}

}  // namespace

FileError::FileError(Kind kind, std::string path, std::string reason, std::size_t bytes_written)
    : FileError(kind, FileFormat::kWad, std::move(path), std::move(reason), {}, bytes_written) {
  if (kind == Kind::kDamaged) throw std::logic_error("a damaged file's error names its format");
}

FileError FileError::Damaged(FileFormat format, std::string path, std::string reason,
                             std::string entry) {
  return FileError(Kind::kDamaged, format, std::move(path), std::move(reason), std::move(entry), 0);
}

FileError FileError::Naming(std::string path) const {
  return FileError(kind_, format_, std::move(path), reason_, entry_, bytes_written_);
}

// The message trims what follows the entry's name, as it trims a reason.
FileError::FileError(Kind kind, FileFormat format, std::string path, std::string reason,
                     std::string entry, std::size_t bytes_written)
    : std::runtime_error(
          FormatMessage(kind, format, path, TrimReason(WithEntry(entry, TrimReason(reason))))),
      kind_(kind),
      format_(format),
      path_(std::move(path)),
      reason_(TrimReason(std::move(reason))),
      entry_(std::move(entry)),
      bytes_written_(bytes_written) {}

std::string FileError::EntryAndReason() const { return TrimReason(WithEntry(entry_, reason_)); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string TrimReason(std::string reason) {
  while (!reason.empty()) {
    const char last = reason.back();
    if (last != ' ' && last != '\t' && last != '\r' && last != '\n' && last != '.') break;
    reason.pop_back();
  }
  return reason;
}

}  // namespace morvane
