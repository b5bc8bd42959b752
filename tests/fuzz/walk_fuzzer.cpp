// Runs the walk on arbitrary bytes. After every run: the walk ended, its
// output is exactly a field-by-field walk's (which writes only type fields of
// whole records inside THINGS lumps), a refused file is untouched, and the
// same input and seed give the same output.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "reference_walk.h"
#include "wad/memory_file.h"
#include "wad/wad_error.h"
#include "wad/wad_map_update.h"

namespace {

using morvane::testing::Bytes;

bool Walk(Bytes& bytes, std::uint32_t seed) {
  morvane::MemoryFile file(bytes);
  morvane::RandomSource random;
  random.RandomState = seed;
  bool accepted = true;
  try {
    morvane::UpdateWadMaps(file, {}, random);
  } catch (const morvane::WadError& error) {
    if (error.kind() != morvane::WadError::Kind::kDamaged) std::abort();
    accepted = false;
  }
  bytes = file.bytes();
  return accepted;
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
  if (accepted != reference_accepted) std::abort();
  if (!accepted && output != input) std::abort();  // refused, yet written
  if (output != expected) std::abort();

  Bytes again = input;
  Walk(again, seed);
  if (again != output) std::abort();
  return 0;
}
