#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_error.h"
#include "io/random_access_file.h"
#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane {

// The `size` bytes at `offset` of `file`, a patch named `source`; nullopt,
// with `redefined` made unreadable, for one over kMaxPatchSize, which is
// not read at all. The caller has checked that the bytes lie in the file.
std::optional<std::string> ReadPatchBytes(RandomAccessFile& file, std::int64_t offset,
                                          std::int64_t size, std::string_view source,
                                          RedefinedTypes& redefined);

// Reads a patch file given beside the maps (a .deh or .bex file), whose
// INCLUDE lines go through `resolve_include`, as part of `reading`, which it
// is counted into.
void ReadDehackedFile(RandomAccessFile& file, std::string_view source,
                      const IncludeResolver& resolve_include, PatchBudget& reading);

// Runs `read`, the reading of the patch `what` within `reading`; where memory
// runs out in it, a FileError (kOutOfMemory) that names the patch and the
// file.
template <typename Read>
void ReadPatch(const PatchBudget& reading, std::string_view what, Read&& read) {
  try {
    read();
  } catch (const std::bad_alloc&) {
    throw FileError(FileError::Kind::kOutOfMemory, reading.file(), "the patch " + NameInLine(what));
  }
}

}  // namespace morvane
