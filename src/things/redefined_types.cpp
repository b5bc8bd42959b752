#include "things/redefined_types.h"

#include <utility>

namespace morvane {

void RedefinedTypes::Add(ThingType type, std::string_view source, std::string origin) {
  if (types_[type]) return;  // the first origin stands
  types_[type] = true;
  redefinitions_.push_back({type, std::string(source), std::move(origin)});
}

void MarkPatchTooLarge(std::string_view source, std::int64_t size, RedefinedTypes& redefined) {
  redefined.MarkUnreadable(std::string(source) + ": unreadable (" + std::to_string(size) +
                           " bytes, over the " + std::to_string(kMaxPatchSize >> 20) +
                           " MiB a patch may have)");
}

bool AcceptPatchText(std::string_view text, std::string_view source, RedefinedTypes& redefined) {
  if (static_cast<std::int64_t>(text.size()) > kMaxPatchSize) {
    MarkPatchTooLarge(source, static_cast<std::int64_t>(text.size()), redefined);
    return false;
  }
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    redefined.MarkUnreadable(std::string(source) + ": unreadable (a NUL byte at offset " +
                             std::to_string(nul) + ", so it is no text)");
    return false;
  }
  return true;
}

std::vector<std::string> DescribeRedefinitions(const RedefinedTypes& redefined) {
  std::vector<std::pair<std::string, std::string>> by_source;  // source, its list
  for (const Redefinition& r : redefined.redefinitions()) {
    if (!IsListedType(r.type)) continue;
    auto line = by_source.begin();
    while (line != by_source.end() && line->first != r.source) ++line;
    if (line == by_source.end()) {
      by_source.emplace_back(r.source, "");
      line = by_source.end() - 1;
    } else {
      line->second += ", ";
    }
    line->second += std::to_string(r.type) + " (" + r.origin + ")";
  }
  std::vector<std::string> lines;
  for (const auto& [source, list] : by_source) lines.push_back(source + ": " + list);
  for (const std::string& reason : redefined.unreadable_reasons()) {
    lines.push_back(reason + "; every listed type counts as redefined");
  }
  return lines;
}

}  // namespace morvane
