#pragma once

#include "things/categories.h"

namespace morvane {

// What the user asks of a walk.
struct WalkOptions {
  CategorySwitches switches;
  bool dry_run = false;     // draw and count as usual, write nothing
  bool exact = false;       // the plain lists on every map: no boss, Doom 1 or game rules
  bool judge_games = true;  // leave maps of other games alone (off: the user says Doom)
};

}  // namespace morvane
