#include "archive/root_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/ascii_words.h"

namespace morvane {
namespace {

// The names a lump that shows a folder is a mod's must start or end with
// (GetReserved in GZDoom's d_main.cpp): one of them makes the folder that
// holds every entry the root.
constexpr std::array<std::string_view, 16> kRequiredPrefixes = {
    "mapinfo", "zmapinfo", "umapinfo", "gameinfo", "sndinfo",  "sndseq",  "sbarinfo", "menudef",
    "gldefs",  "animdefs", "decorate", "zscript",  "iwadinfo", "complvl", "terrain",  "maps/"};

// The filters GZDoom gives a Doom game (D_DoomMain_Internal): the blankets,
// game-Doom, and the autonames of the IWADs whose game is Doom
// (iwadinfo.txt), each of which it reads by every dotted part; doom.doom is
// its old name of Doom's.
constexpr std::array<std::string_view, 3> kDoomBlankets = {"game-doomstrifechex", "game-doomchex",
                                                           "game-doom"};
constexpr std::array<std::string_view, 29> kDoomAutonames = {
    "woolball.rotwb",
    "delaweare",
    "square.square",
    "square.squareware",
    "harmony",
    "hacx.hacx2",
    "hacx.hacx1",
    "urbanbrawl",
    "doom.freedoom.freedm",
    "doom.freedoom.phase2",
    "doom.freedoom.phase1",
    "doom.freedoom.demo",
    "doom.id.doom1.bfg",
    "doom.id.doom1.unity",
    "doom.id.doom2.wadsmoosh",
    "doom.id.doom1.ultimate.xbox",
    "doom.id.doom1.ultimate",
    "doom.id.doom1.registered",
    "doom.id.doom1.shareware",
    "doom.id.doom2.tnt.unity",
    "doom.id.doom2.tnt",
    "doom.id.doom2.plutonia.unity",
    "doom.id.doom2.plutonia",
    "doom.id.doom2.bfg",
    "doom.id.doom2.unity",
    "doom.id.doom2.commercial.xbox",
    "doom.id.doom2.commercial.french",
    "doom.id.doom2.commercial",
    "doom.doom",
};

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What GZDoom's file system drops before anything else (its blockednames).
bool Blocked(std::string_view lower) {
  return EndsWith(lower, ".bat") || EndsWith(lower, ".exe") || lower.starts_with("__macosx/") ||
         lower.find("/__macosx/") != std::string_view::npos;
}

// FindCommonFolder, over the names in sorted order: the length of the folder
// to strip, or 0.
std::size_t FindCommonFolder(const std::vector<std::string>& sorted) {
  std::string name0, name1;
  bool found_special = false;
  bool found_prefix = false;
  for (const std::string& name : sorted) {
    // filter/ at the root: the names are already the root's.
    if (name.starts_with("filter/")) return 0;
    if (!found_prefix) {
      if (name.find('/') == std::string::npos) break;  // a file at the root
      name0 = name.substr(0, name.rfind('/') + 1);
      name1 = name.substr(0, name.find('/') + 1);
      found_prefix = true;
    }
    if (!name.starts_with(name0)) {
      // Back to the top folder: the strip may not go so deep.
      name0 = name.starts_with(name1) ? name1 : std::string();
      if (name0.empty()) break;
    }
    for (const std::string_view prefix : kRequiredPrefixes) {
      if (found_special) break;
      found_special = name.starts_with(name0 + std::string(prefix)) || EndsWith(name, prefix);
    }
  }
  return found_special ? name0.size() : 0;
}

}  // namespace

bool IsDoomFilter(std::string_view name) {
  const std::string lower = Lower(name);
  if (std::find(kDoomBlankets.begin(), kDoomBlankets.end(), lower) != kDoomBlankets.end()) {
    return true;
  }
  // Every doom.* name: older GZDoom named the IWADs doom.doom2 and the like,
  // and which one is played is not known here; reading more keeps more.
  if (lower == "doom" || lower.starts_with("doom.")) return true;
  return std::any_of(kDoomAutonames.begin(), kDoomAutonames.end(), [&](std::string_view autoname) {
    return autoname == lower || (autoname.starts_with(lower) && autoname.size() > lower.size() &&
                                 autoname[lower.size()] == '.');
  });
}

std::string_view ShortNameOf(std::string_view root_name) {
  const std::string_view base = root_name.substr(0, root_name.rfind('.'));
  return base.substr(0, 8);
}

RootNames::RootNames(std::span<const ArchiveEntry> entries)
    : start_(entries.size(), kUnseen), filtered_(entries.size(), false) {
  std::vector<std::pair<std::string, std::size_t>> seen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].is_directory || entries[i].name.empty()) continue;
    std::string lower = Lower(entries[i].name);
    if (!Blocked(lower)) seen.emplace_back(std::move(lower), i);
  }
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> sorted;
  sorted.reserve(seen.size());
  for (auto& [lower, entry] : seen) sorted.push_back(std::move(lower));
  common_ = FindCommonFolder(sorted);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const std::size_t entry = seen[k].second;
    const std::string_view name = std::string_view(sorted[k]).substr(common_);
    if (!name.starts_with("filter/")) {
      start_[entry] = static_cast<std::int32_t>(common_);
      continue;
    }
    // filter/NAME/...: at the root where NAME is a Doom game's, else dropped.
    const std::size_t slash = name.find('/', 7);
    if (slash == std::string_view::npos || !IsDoomFilter(name.substr(7, slash - 7))) continue;
    start_[entry] = static_cast<std::int32_t>(common_ + slash + 1);
    filtered_[entry] = true;
  }
}

std::optional<std::string_view> RootNames::Of(std::span<const ArchiveEntry> entries,
                                              std::size_t entry) const {
  if (start_[entry] == kUnseen) return std::nullopt;
  const std::string_view name =
      std::string_view(entries[entry].name).substr(static_cast<std::size_t>(start_[entry]));
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace morvane
