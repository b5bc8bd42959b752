#pragma once

#include <string_view>

#include "io/random_access_file.h"
#include "things/redefined_types.h"
#include "wad/wad_directory.h"

namespace morvane {

// Reads every patch lump of a WAD (DEHACKED, MAPINFO, ZMAPINFO, DECORATE,
// ZSCRIPT) into `redefined`, in directory order, each after the last, as
// engines load them. Each is named by its lump name, after `entry`, the
// archive's entry that holds the WAD (empty for a WAD file). An include names a lump by its name,
// in any letter case, and the last lump of that name is read, as engines look a lump up; a name
// longer than a lump's names nothing. A lump over kMaxPatchSize is not read; neither is one that
// lies outside the file, as engines may read what they find there, and either makes `redefined`
// unreadable; so do includes that come to over kMaxIncludedSize in all.
void ReadWadPatches(RandomAccessFile& file, const WadDirectory& directory, std::string_view entry,
                    RedefinedTypes& redefined);

}  // namespace morvane
