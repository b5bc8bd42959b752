#pragma once

// What the core makes of a file with a given seed: the reference that the
// front ends' output is held to.

#include <cstdint>
#include <memory>
#include <string>

#include "archive/libzip/zip_archive.h"
#include "inputs/patch_reading.h"
#include "io/memory_file.h"
#include "pipeline/shuffle_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/bytes.h"
#include "wad/opened_wad.h"

namespace morvane::testing {

// The bytes left under the name: `in` as rewritten in place, or the new file
// that `result` made, committed.
inline Bytes LeftUnderTheName(MemoryFile& in, MemoryFileStore& store,
                              std::unique_ptr<ReplacementFile>& replacement) {
  if (!replacement) return in.bytes();
  std::unique_ptr<RandomAccessFile> held;
  replacement->Commit(held);
  return *store.committed();
}

// The file a rewrite with `seed` leaves under the name: the file as
// rewritten in place, or the new file that takes its name. A WAD or an
// archive alike.
inline Bytes CoreRewrite(const Bytes& file, std::uint32_t seed, const WalkOptions& options = {}) {
  MemoryFile in(file, "memory.file");
  MemoryFileStore store("memory.file");
  RandomSource random;
  random.RandomState = seed;
  Run run(in.Path(), random, {options});
  run.UseStore(store);
  FileUpdateResult result = WalkFile(in, run, OpenZipArchive);
  return LeftUnderTheName(in, store, result.replacement);
}

// What the core makes of a WAD that an archive holds as `maps/NAME.wad`: its
// first map is NAME, whatever its marker says.
inline Bytes CoreRewriteOfMapEntry(const Bytes& wad, const std::string& name, std::uint32_t seed,
                                   const WalkOptions& options = {}) {
  MemoryFile file(wad, "memory.file");
  MemoryFileStore store("memory.file");
  RandomSource random;
  random.RandomState = seed;
  Run run(file.Path(), random, {options});
  OpenedWad opened(file);
  // The archive's walk reads its patches first: here, the WAD's own.
  if (!options.exact) {
    PatchReading(run.redefined(), file.Path()).ReadPatchLumps(opened.directory);
  }
  WadFacts facts;
  facts.first_map_name = name;
  WalkResult result = WalkWadEntry(opened, run, facts, store);
  return LeftUnderTheName(file, store, result.replacement);
}

}  // namespace morvane::testing
