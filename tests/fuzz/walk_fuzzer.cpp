// Runs the walk on arbitrary bytes, with the plain lists and with the
// default rules, each with a place for rebuilt files. After every run the
// walk ended; a refused file is untouched; a file rewritten in place changed
// only in the type fields of whole records of the THINGS lumps that lie
// wholly inside the file and are their own bytes; a rebuilt file left the
// original untouched and holds the same entries with every lump as it was
// but the TEXTMAPs and those type fields; and the same input and seed give
// the same result. With the plain lists, a file without a TEXTMAP comes out
// exactly as a field-by-field walk leaves it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/reference_walk.h"
#include "support/wad_lumps.h"

namespace {

using morvane::testing::Bytes;

struct Run {
  bool accepted = true;
  Bytes in_place;
  Bytes rebuilt;  // empty when the file was rewritten in place
};

// A walk with a place for rebuilt files: `exact`, or by the default rules.
Run WalkFile(const Bytes& input, bool exact, std::uint32_t seed) {
  morvane::MemoryFile file(input);
  morvane::MemoryFileStore store;
  morvane::RandomSource random;
  random.RandomState = seed;
  morvane::WalkOptions options;
  options.exact = exact;
  morvane::Run walk(file.Path(), random, {options});
  walk.UseStore(store);
  Run run;
  try {
    morvane::WalkResult result = morvane::WalkWadFile(file, walk);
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

// The field-by-field walk knows nothing of TEXTMAPs.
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

// Where a walk may write: the type fields of the whole records of the THINGS
// lumps that the field-by-field walk rewrites, by the input's directory.
std::vector<bool> TypeFields(const Bytes& wad) {
  std::vector<bool> fields(wad.size());
  std::vector<morvane::testing::ThingsLump> lumps;
  try {
    lumps = morvane::testing::ThingsLumps(wad);
  } catch (const std::runtime_error&) {
    return fields;  // refused: nothing may change
  }
  for (const morvane::testing::ThingsLump& lump : lumps) {
    for (std::int64_t r = 0; r < lump.records; ++r) {
      fields[lump.TypeAt(r)] = fields[lump.TypeAt(r) + 1] = true;
    }
  }
  return fields;
}

bool OnlyTypeFieldsDiffer(const Bytes& before, const Bytes& after) {
  if (before.size() != after.size()) return false;
  const std::vector<bool> writable = TypeFields(before);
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
  // A THINGS lump's bytes, lump by lump: where its type fields lie in it.
  const std::vector<bool> fields = TypeFields(input);
  bool textmap_changed = false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].raw_name != after[i].raw_name) std::abort();
    if (before[i].name() == "TEXTMAP") {
      textmap_changed |= before[i].data != after[i].data;
      continue;
    }
    if (before[i].data.size() != after[i].data.size()) std::abort();
    for (std::size_t b = 0; b < before[i].data.size(); ++b) {
      if (before[i].data[b] == after[i].data[b]) continue;
      if (!fields[static_cast<std::size_t>(before[i].offset) + b]) std::abort();
    }
  }
  if (!textmap_changed) std::abort();  // rebuilt only for a changed TEXTMAP
}

// What holds of every run: a file refused or rebuilt is not written; one
// rewritten in place changes only in type fields; a rebuilt one holds every
// lump as it was but the TEXTMAPs and those type fields; the same input and
// seed give the same result.
void CheckRun(const Bytes& input, const Run& run, bool exact, std::uint32_t seed) {
  if (!run.accepted || !run.rebuilt.empty()) {
    if (run.in_place != input) std::abort();
  }
  if (run.accepted && run.rebuilt.empty() && !OnlyTypeFieldsDiffer(input, run.in_place)) {
    std::abort();
  }
  if (!run.rebuilt.empty()) CheckRebuilt(input, run.rebuilt);
  const Run repeat = WalkFile(input, exact, seed);
  if (repeat.accepted != run.accepted || repeat.in_place != run.in_place ||
      repeat.rebuilt != run.rebuilt) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(reinterpret_cast<const std::byte*>(data),
                    reinterpret_cast<const std::byte*>(data) + size);
  const std::uint32_t seed = 1;

  const Run exact = WalkFile(input, /*exact=*/true, seed);
  CheckRun(input, exact, true, seed);
  if (!HasTextmapEntry(input)) {
    Bytes expected = input;
    morvane::RandomSource random;
    random.RandomState = seed;
    const bool reference_accepted = morvane::testing::ReferenceWalk(expected, {}, random);
    if (exact.accepted != reference_accepted) std::abort();
    if (exact.in_place != expected || !exact.rebuilt.empty()) std::abort();
  }
  CheckRun(input, WalkFile(input, /*exact=*/false, seed), false, seed);
  return 0;
}
