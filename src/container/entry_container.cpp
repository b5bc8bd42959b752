/*
 * Looks entries up by name within one container. NameOf decides which entries have a name of a
 * given kind, ByName keeps a sorted index for each kind, filled on first use, and FindLast
 * searches that index, or walks the entries when case matters. FindAll bypasses the index and
 * tests lump names one by one.
 */
#include "container/entry_container.h"

#include <algorithm>

#include "text/ascii_words.h"

namespace morvane {
namespace {

// Compares names as engines look them up: in any letter case.
bool NameBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

}  // namespace

std::optional<EntryRef> EntryContainer::FindIncluded(std::string_view name, std::size_t from) {
  (void)from;
  const std::optional<std::size_t> found = FindLast(*this, name, NameKind::kFull);
  if (!found) return std::nullopt;
  return EntryRef{this, *found};
}

// Folders give no name for the kinds other than kLump, so they never enter those indexes.
std::optional<std::string_view> EntryContainer::NameOf(std::size_t entry, NameKind kind) const {
  if (kind == NameKind::kLump) return LumpName(entry);
  if (IsFolder(entry)) return std::nullopt;
  return kind == NameKind::kFull ? SeenName(entry) : FullName(entry);
}

const std::vector<std::size_t>& EntryContainer::ByName(NameKind kind) const {
  std::vector<std::size_t>& by_name = by_name_[static_cast<int>(kind)];
  bool& sorted = sorted_[static_cast<int>(kind)];
  if (sorted) return by_name;
  // Later calls return the index as it stands; nothing here adds entries that come after the first
  // call.
  sorted = true;
  for (std::size_t i = 0; i < EntryCount(); ++i) {
    if (NameOf(i, kind)) by_name.push_back(i);
  }
  std::sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) {
    const std::string_view name_a = *NameOf(a, kind), name_b = *NameOf(b, kind);
    if (NameBefore(name_a, name_b)) return true;
    // Names equal but for case are ordered by Place, which FindLast relies on to take the last of
    // them.
    return !NameBefore(name_b, name_a) && Place(a) < Place(b);
  });
  return by_name;
}

std::optional<std::size_t> FindLast(const EntryContainer& container, std::string_view name,
                                    NameKind kind, NameCase name_case) {
  if (name_case == NameCase::kExact) {
    // Asked once for a file: a walk from the end costs no more than the index.
    for (std::size_t i = container.EntryCount(); i-- > 0;) {
      // An entry without a name compares unequal, so it is passed over.
      if (container.NameOf(i, kind) == name) return i;
    }
    return std::nullopt;
  }
  const std::vector<std::size_t>& by_name = container.ByName(kind);
  // The first past every entry of the name; the one before it is the last.
  const auto past = std::upper_bound(by_name.begin(), by_name.end(), name,
                                     [&](std::string_view key, std::size_t i) {
                                       return NameBefore(key, *container.NameOf(i, kind));
                                     });
  // Among A, b, B, C, the key "b" stops at C and the one before is B; "bb" stops there too, but B
  // is not that word, so nothing is found.
  if (past == by_name.begin() || !SameWord(*container.NameOf(*std::prev(past), kind), name)) {
    return std::nullopt;
  }
  return *std::prev(past);
}

std::vector<std::size_t> FindAll(const EntryContainer& container,
                                 const std::function<bool(std::string_view lump_name)>& which) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < container.EntryCount(); ++i) {
    if (const std::optional<std::string_view> name = container.LumpName(i); name && which(*name)) {
      found.push_back(i);
    }
  }
  return found;
}

}  // namespace morvane
