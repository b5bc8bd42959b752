// Runs the walk on arbitrary bytes. After every run:
// - with the plain lists, the walk ended, its output is exactly a
//   field-by-field walk's (which writes only type fields of whole records
//   inside THINGS lumps), a refused file is untouched, and the same input
//   and seed give the same output;
// - with the default rules and a place for rebuilt files, a refused file is
//   untouched; a file rewritten in place changed nowhere the plain walk
//   could not have written; a rebuilt file left the original untouched and
//   holds the same entries with every lump but the TEXTMAPs as it was; and
//   the same input and seed give the same result.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "support/reference_walk.h"
#include "support/wad_lumps.h"
#include "wad/wad_map_update.h"

namespace {

using morvane::testing::Bytes;

bool Walk(Bytes& bytes, std::uint32_t seed) {
  morvane::MemoryFile file(bytes);
  morvane::RandomSource random;
  random.RandomState = seed;
  morvane::WalkOptions options;
  options.exact = true;
  bool accepted = true;
  try {
    morvane::UpdateWadMaps(file, options, random);
  } catch (const morvane::FileError& error) {
    if (error.kind() != morvane::FileError::Kind::kDamaged) std::abort();
    accepted = false;
  }
  bytes = file.bytes();
  return accepted;
}

struct DefaultRun {
  bool accepted = true;
  Bytes in_place;
  Bytes rebuilt;  // empty when the file was rewritten in place
};

DefaultRun WalkByDefault(const Bytes& input, std::uint32_t seed) {
  morvane::MemoryFile file(input);
  morvane::MemoryFileStore store;
  morvane::RandomSource random;
  random.RandomState = seed;
  morvane::WalkContext context;
  context.store = &store;
  DefaultRun run;
  try {
    morvane::WalkResult result = morvane::WadMapUpdate(file, {}, random, {}, context).Run();
    if (result.replacement) {
      std::unique_ptr<morvane::RandomAccessFile> held;
      result.replacement->Commit(held);
      run.rebuilt = *store.committed();
      if (run.rebuilt.empty()) std::abort();
    }
  } catch (const morvane::FileError& error) {
    if (error.kind() != morvane::FileError::Kind::kDamaged) std::abort();
    run.accepted = false;
  }
  if (store.live_files() != 0) std::abort();  // every new file was dropped
  run.in_place = file.bytes();
  return run;
}

// The field-by-field walk knows nothing of TEXTMAPs; a file with one is
// walked map by map, and refused where its maps' lumps share bytes.
bool HasTextmapEntry(const Bytes& wad) {
  if (wad.size() < 12) return false;
  const std::int32_t count = morvane::testing::GetInt32(wad, 4);
  const std::int32_t directory = morvane::testing::GetInt32(wad, 8);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t entry = directory + 16 * std::int64_t{i};
    if (entry < 0 || entry + 16 > static_cast<std::int64_t>(wad.size())) break;
    if (morvane::testing::NameAt(wad, entry + 8, 8) == std::string("TEXTMAP\0", 8)) return true;
  }
  return false;
}

// Where a plain walk may write: type fields of THINGS lumps' whole records,
// read from the directory as the input has it.
bool OnlyTypeFieldsDiffer(const Bytes& before, const Bytes& after) {
  if (before.size() != after.size()) return false;
  std::vector<bool> writable(before.size());
  const std::int32_t count = morvane::testing::GetInt32(before, 4);
  const std::int32_t directory = morvane::testing::GetInt32(before, 8);
  const std::int64_t directory_end = directory + 16 * std::int64_t{count};
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t entry = directory + 16 * std::int64_t{i};
    if (entry < 0 || entry + 16 > static_cast<std::int64_t>(before.size())) break;
    if (morvane::testing::NameAt(before, entry + 8, 6) != "THINGS") continue;
    const std::int64_t offset = morvane::testing::GetInt32(before, entry);
    const std::int64_t size = morvane::testing::GetInt32(before, entry + 4);
    // A lump over the directory changes the entries the walk reads next;
    // the plain walk's own check above covers those files.
    if (size > 0 && offset < directory_end && directory < offset + size) return true;
    for (const std::int64_t record : {10, 20}) {
      const std::int64_t type_at = record == 10 ? 6 : 10;
      for (std::int64_t r = 0; offset >= 0 && r + record <= size; r += record) {
        if (offset + r + record > static_cast<std::int64_t>(before.size())) break;
        writable[offset + r + type_at] = writable[offset + r + type_at + 1] = true;
      }
    }
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i] && !writable[i]) return false;
  }
  return true;
}

void CheckRebuilt(const Bytes& input, const Bytes& rebuilt) {
  std::vector<morvane::testing::WadLump> before, after;
  try {
    before = morvane::testing::ReadWadLumps(input);
  } catch (const std::runtime_error&) {
    return;  // lumps outside the file stay outside it; nothing to compare
  }
  try {
    after = morvane::testing::ReadWadLumps(rebuilt);
  } catch (const std::runtime_error&) {
    std::abort();  // every lump inside the input lies inside the rebuilt file
  }
  if (before.size() != after.size()) std::abort();
  auto is_things = [](const morvane::testing::WadLump& lump) {
    return lump.raw_name.compare(0, 6, "THINGS") == 0;
  };
  auto overlaps_things = [&](const morvane::testing::WadLump& lump) {
    for (const morvane::testing::WadLump& other : before) {
      if (!is_things(other) || other.data.empty() || lump.data.empty()) continue;
      if (lump.offset < other.offset + static_cast<std::int64_t>(other.data.size()) &&
          other.offset < lump.offset + static_cast<std::int64_t>(lump.data.size())) {
        return true;
      }
    }
    return false;
  };
  bool textmap_changed = false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].raw_name != after[i].raw_name) std::abort();
    if (before[i].name() == "TEXTMAP") {
      textmap_changed |= before[i].data != after[i].data;
    } else if (is_things(before[i])) {
      if (before[i].data.size() != after[i].data.size()) std::abort();
    } else if (before[i].data != after[i].data && !overlaps_things(before[i])) {
      std::abort();
    }
  }
  if (!textmap_changed) std::abort();  // rebuilt only for a changed TEXTMAP
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(reinterpret_cast<const std::byte*>(data),
                    reinterpret_cast<const std::byte*>(data) + size);
  const std::uint32_t seed = 1;

  Bytes output = input;
  const bool accepted = Walk(output, seed);

  Bytes expected = input;
  morvane::RandomSource random;
  random.RandomState = seed;
  const bool reference_accepted = morvane::testing::ReferenceWalk(expected, {}, random);
  if (!accepted && output != input) std::abort();  // refused, yet written
  if (!HasTextmapEntry(input)) {
    if (accepted != reference_accepted) std::abort();
    if (output != expected) std::abort();
  } else if (accepted && !OnlyTypeFieldsDiffer(input, output)) {
    std::abort();
  }

  Bytes again = input;
  Walk(again, seed);
  if (again != output) std::abort();

  const DefaultRun run = WalkByDefault(input, seed);
  if (!run.accepted || !run.rebuilt.empty()) {
    if (run.in_place != input) std::abort();  // refused or rebuilt, yet written
  }
  if (run.accepted && run.rebuilt.empty() && !OnlyTypeFieldsDiffer(input, run.in_place)) {
    std::abort();
  }
  if (!run.rebuilt.empty()) CheckRebuilt(input, run.rebuilt);
  const DefaultRun repeat = WalkByDefault(input, seed);
  if (repeat.accepted != run.accepted || repeat.in_place != run.in_place ||
      repeat.rebuilt != run.rebuilt) {
    std::abort();
  }
  return 0;
}
