#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "things/thing_groups.h"

namespace morvane {

// What a UMAPINFO lump says of one map's bosses.
struct UmapinfoMap {
  // Set when the map's entry has any bossaction: the types its exits wait
  // for, replacing the map's defaults. Empty after `bossaction = clear`
  // alone.
  std::optional<std::vector<ThingType>> boss_types;
};

struct Umapinfo {
  std::map<std::string, UmapinfoMap> maps;  // by map name in upper case
  // Entries skipped, each as "line N: reason" (an unknown class, say).
  std::vector<std::string> warnings;
};

// Parses a UMAPINFO lump. Throws UmapinfoError ("line N: reason") when the
// text does not parse.
Umapinfo ParseUmapinfo(std::string_view text);

}  // namespace morvane
