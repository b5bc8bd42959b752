#pragma once

// The WAD tests use where any small WAD the walk changes will do.

#include <cstdint>

#include "support/wad_builder.h"

namespace morvane::testing {

// MAP01 holds a thing of every category and one in no list (the arch-vile,
// 64); E1M1 is a Doom 1 map, whose first thing (`e1m1_first`, by default an
// imp, 3001) draws over the Doom 1 types of its list alone.
inline WadBuilder SampleWad(std::uint16_t e1m1_first = 3001) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({9, 3001, 2011, 2048, 2023, 64}));
  builder.Add("E1M1").AddDoomThings("THINGS", DoomThingsOfTypes({e1m1_first, 2048, 64}));
  return builder;
}

}  // namespace morvane::testing
