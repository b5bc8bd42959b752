#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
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
  bool bosses_cleared = false;  // its last bossaction is `clear`: the map has no boss rule
};

struct Umapinfo {
  std::map<std::string, UmapinfoMap> maps;  // by map name in upper case
  // Entries skipped, each as "line N: reason" (an unknown class, say).
  std::vector<std::string> warnings;
};

// A UMAPINFO text that does not parse. what() is "line N: reason".
class UmapinfoError : public std::runtime_error {
 public:
  UmapinfoError(std::size_t line, const std::string& reason);

  std::size_t line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  std::size_t line_;
  std::string reason_;
};

// Parses a UMAPINFO lump: `MAP name { key = value, ... }` entries with `//`
// and `/* */` comments; keys, class names and `MAP` in any case. Every key
// the format knows is checked for the values it takes; other keys of sound
// syntax are skipped, as engines skip them. A later entry for the same map
// replaces an earlier one, as in the engines. A bossaction whose class is not
// known, or with tag 0 on a line special that is no exit (engines drop
// those), is left out with a warning. Throws UmapinfoError when the text
// does not parse.
Umapinfo ParseUmapinfo(std::string_view text);

// The largest UMAPINFO a walk reads; a larger one is passed over.
inline constexpr std::int64_t kMaxUmapinfoSize = std::int64_t{4} << 20;

// A file's UMAPINFO, as a walk takes it: `text` parsed, each warning told to
// `note`; where it does not parse, that is told and there is none, so the
// default boss rules apply.
std::optional<Umapinfo> ParseUmapinfoOrNote(std::string_view text,
                                            const std::function<void(const std::string&)>& note);

}  // namespace morvane
