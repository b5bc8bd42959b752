#pragma once

#include <cstdint>
#include <string_view>

#include "run/map_result.h"
#include "things/categories.h"
#include "things/thing_groups.h"

namespace morvane {

// One thing of a ticked category whose type a list takes, as a map's walk
// drew it (or kept it).
struct LoggedThing {
  std::string_view entry;  // the archive entry holding the map; empty in a WAD file
  std::string_view map;    // the map's name, as the report gives it
  std::int64_t index = 0;  // in the map's THINGS or TEXTMAP, from 0
  // As the map holds them: a binary map's numbers, or a TEXTMAP's values as
  // written.
  std::string_view x;
  std::string_view y;
  Category category = Category::kMonsters;
  ThingType from = 0;
  ThingType to = 0;
  KeptRule rule = KeptRule::kNone;
};

// Where the walk tells each thing it drew, in the order of the maps and of
// their things. Only the pass whose draws stand tells them, once for each
// thing; a map left alone (damaged, another game's, or one whose THINGS
// lump an earlier map walked) tells none. Its calls may throw FileError,
// which ends the run.
class ThingLog {
 public:
  virtual ~ThingLog() = default;
  virtual void Thing(const LoggedThing& thing) = 0;
};

}  // namespace morvane
