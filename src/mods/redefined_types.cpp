/*
 * Collects which thing types patches redefine and words the result for the report. Add records a
 * type once with its first origin, while the size and NUL checks call MarkUnreadable, after which
 * every listed type counts as redefined. Reasons and notes go through CountedLines, which caps
 * each kind. RedefinedBySource and DescribeRedefinitions read the set without changing it.
 */
#include "mods/redefined_types.h"

#include <algorithm>
#include <utility>

namespace morvane {

// The first three lines of a kind are stored; later ones raise `more` on the third. After five
// lines of one kind, three are held and the last has more = 2. Kinds may interleave, so each
// remembers the index of its own last line, which stays right when lines_ grows.
void CountedLines::Add(std::string_view kind, std::string text) {
  auto found =
      std::find_if(kinds_.begin(), kinds_.end(), [kind](const Kind& k) { return k.name == kind; });
  if (found == kinds_.end()) found = kinds_.insert(kinds_.end(), Kind{std::string(kind)});
  if (found->kept == kKeptOfAKind) {
    ++lines_[found->last].more;
    return;
  }
  ++found->kept;
  found->last = lines_.size();
  lines_.push_back({std::move(text)});
}

std::vector<std::string> CountedLines::Texts() const {
  std::vector<std::string> texts;
  for (const Line& line : lines_) {
    texts.push_back(line.text);
    if (line.more > 0) texts.push_back(MoreLikeIt(line.more));
  }
  return texts;
}

std::string WithThousands(std::int64_t number) {
  const std::string digits = std::to_string(number);
  // 1199990 has 7 digits, so commas fall where 6 and 3 digits remain. The sign is skipped so that
  // -123 does not become -,123.
  const std::size_t sign = digits.front() == '-' ? 1 : 0;
  std::string text = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string MoreLikeIt(std::int64_t more) { return "and " + WithThousands(more) + " more like it"; }

std::string CutName(std::string_view name) {
  // The name must be longer than kMaxNameInLine, as NameInLine makes sure, since the byte just
  // past the cut is looked at. If a two-byte character covers bytes 199 and 200, the cut moves
  // back to 199.
  std::size_t end = kMaxNameInLine;
  // Not inside a character: a byte 10xxxxxx goes on one.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end)) + "...";
}

void RedefinedTypes::Add(ThingType type, std::string_view source, std::string_view origin) {
  if (types_[type]) return;  // the first origin stands
  types_[type] = true;
  redefinitions_.push_back({type, NameInLine(source), std::string(origin)});
}

void MarkPatchTooLarge(std::string_view source, std::int64_t size, RedefinedTypes& redefined) {
  redefined.MarkUnreadable(
      "too large",
      {NameInLine(source), std::to_string(size) + " bytes, over the " +
                               std::to_string(kMaxPatchSize >> 20) + " MiB a patch may have"});
}

bool AcceptPatchText(std::string_view text, std::string_view source, RedefinedTypes& redefined) {
  if (static_cast<std::int64_t>(text.size()) > kMaxPatchSize) {
    MarkPatchTooLarge(source, static_cast<std::int64_t>(text.size()), redefined);
    return false;
  }
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    redefined.MarkUnreadable(
        "a NUL byte",
        {NameInLine(source), "a NUL byte at offset " + std::to_string(nul) + ", so it is no text"});
    return false;
  }
  return true;
}

std::vector<std::string> RedefinedBySource(const RedefinedTypes& redefined) {
  std::vector<std::pair<std::string, std::string>> by_source;  // source, its list
  for (const Redefinition& r : redefined.redefinitions()) {
    if (!IsListedType(r.type)) continue;
    // Sources keep the order of their first listed type, and a source met again later still adds
    // to its old line.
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
  return lines;
}

std::vector<std::string> DescribeRedefinitions(const RedefinedTypes& redefined) {
  std::vector<std::string> lines = RedefinedBySource(redefined);
  for (const CountedLines::Line& reason : redefined.unreadable_lines().lines()) {
    lines.push_back(reason.text + "; every listed type counts as redefined");
    if (reason.more > 0) lines.push_back(MoreLikeIt(reason.more));
  }
  return lines;
}

}  // namespace morvane
