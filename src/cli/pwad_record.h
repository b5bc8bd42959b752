#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"

namespace morvane::cli {

// The text of the lump MORVANE that a --pwad run leaves in its PWAD, so that
// the run can be repeated and checked; a line for each fact:
//
//   morvane-cli 1.4.0
//   seed 42
//   categories monsters,armor,ammo,powerups
//   rules default                  (or "exact", or "game doom")
//   dehacked mod.deh               (one line for each PATCH, in order)
//   source freedoom2.wad
//   sha256 <64 hex digits>         (of the source, as it was read)
//
// Files are named by their base names alone: no folder goes into a file
// meant to be shared.
std::string PwadRecord(const CommandLine& command, std::uint32_t seed, const std::string& source,
                       const std::string& sha256);

}  // namespace morvane::cli
