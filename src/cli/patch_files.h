#pragma once

#include <string>
#include <variant>

#include "cli/options.h"
#include "mods/redefined_types.h"

namespace morvane::cli {

// The patches given with --dehacked, read once before anything is written,
// for every FILE: the types they redefine, or the usage error that names a
// patch that cannot be opened or read. Their INCLUDE lines name files from
// the patch's own folder and from the current one, as the engines look. With --exact the patches
// are only opened: the plain lists take no notice of them. Where memory runs
// out reading one, throws FileError(kOutOfMemory) naming it.
std::variant<RedefinedTypes, std::string> ReadPatchFiles(const CommandLine& command);

}  // namespace morvane::cli
