#include "wad/wad_error.h"

#include <utility>

namespace morvane {
namespace {

std::string FormatMessage(WadError::Kind kind, const std::string& path, const std::string& reason) {
  switch (kind) {
    case WadError::Kind::kOpen:
      return "Cannot open file \"" + path + "\". " + reason;
    case WadError::Kind::kDamaged:
      return "The WAD file \"" + path + "\" is damaged: " + reason;
    case WadError::Kind::kRead:
      return "Cannot read file \"" + path + "\". " + reason;
    case WadError::Kind::kWrite:
      return "Cannot write file \"" + path + "\". " + reason;
    case WadError::Kind::kCopy:
      return "Cannot make the copy \"" + path + "\". " + reason;
    case WadError::Kind::kExists:
      return "The file \"" + path + "\" already exists" + (reason.empty() ? "" : ". " + reason);
    case WadError::Kind::kInterrupted:
      return "Stopped while rewriting \"" + path + "\". " + reason;
  }
  return reason;
}

}  // namespace

WadError::WadError(Kind kind, std::string path, std::string reason, std::size_t bytes_written)
    : std::runtime_error(FormatMessage(kind, path, TrimReason(reason))),
      kind_(kind),
      path_(std::move(path)),
      reason_(TrimReason(std::move(reason))),
      bytes_written_(bytes_written) {}

std::string TrimReason(std::string reason) {
  while (!reason.empty()) {
    const char last = reason.back();
    if (last != ' ' && last != '\t' && last != '\r' && last != '\n' && last != '.') break;
    reason.pop_back();
  }
  return reason;
}

}  // namespace morvane
