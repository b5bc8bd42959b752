#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "io/byte_block.h"
#include "io/random_access_file.h"
#include "mods/redefined_types.h"
#include "mods/umapinfo.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run_progress.h"
#include "run/thing_log.h"
#include "run/walk_options.h"
#include "wad/opened_wad.h"

namespace morvane {

class MapRules;

// Rewrites the thing types of binary maps' THINGS lumps, streaming: a lump up
// to 1 MiB is read once, both to judge whose map it is and to rewrite it; a
// larger one is read block by block, twice where it must be judged first, so
// memory stays flat whatever the file. A lump the directory found damaged is
// left alone; of any other, only the whole records' type fields change.
class ThingsRewrite {
 public:
  ThingsRewrite(RandomAccessFile& file, const OpenedWad& wad, const WalkOptions& options,
                const RunProgress& progress)
      : file_(file), wad_(wad), options_(options), progress_(progress) {}

  // Maps draw under their UMAPINFO entry, where one is given.
  void set_umapinfo(const Umapinfo* umapinfo) { umapinfo_ = umapinfo; }
  // The types the file's patches redefine (may be null), which maps keep.
  void set_redefined(const RedefinedTypes* redefined) { redefined_ = redefined; }
  // Where the things drawn are told (may be null): set for the pass whose
  // draws stand.
  void set_log(ThingLog* log) { log_ = log; }

  // Rewrites the `n`th map's THINGS lump under the rules of the maps named
  // `rule_maps` (its own, and those of any that share it), drawing from
  // `random`: its records, with their new types, go to `out` at `out_offset`
  // (the walked file itself, where the lump lies, or a rebuilt one), or
  // nowhere when `out` is null. A map judged another game's is not written,
  // and what its judging drew is the caller's to give back. Asks to stop
  // between blocks. Written into the walked file itself, the file must keep
  // the size the directory found, before each block and after the last
  // (else FileError kWrite): another program may have cut it short or grown
  // it, ignoring the lock.
  void Replace(std::size_t n, RandomAccessFile* out, std::int64_t out_offset, RandomSource& random,
               std::span<const std::string> rule_maps, MapResult& result);

 private:
  // The THINGS lump being rewritten, as Replace read it.
  struct Lump {
    std::int64_t offset = 0;
    ThingLayout layout{};
    std::int64_t record_size = 0;
    bool whole = false;           // read whole into the block, up to kWholeLumpLimit
    bool judged_in_pass = false;  // judged and changed in one pass over the block
  };

  // Whose map the lump is, from its types: changed in the same pass where
  // it was read whole, else read block by block for the judge alone.
  Game JudgeGame(const Lump& lump, MapFormat format, MapRules& rules, MapResult& result);
  // Changes the types block by block, where not done while judging, and
  // writes them to `out` (if any) at `out_offset`, asking to stop between
  // blocks.
  void WriteBlocks(const Lump& lump, RandomAccessFile* out, std::int64_t out_offset,
                   MapRules& rules, MapResult& result);
  // Changes the types of `count` records at `base`, the first of them the
  // lump's record `first`, telling the log of each listed one; returns how
  // many changed.
  std::int64_t DrawAndLog(std::byte* base, std::int64_t count, std::int64_t first,
                          const ThingLayout& layout, MapRules& rules, const MapResult& result);
  void ReadBlock(std::int64_t offset, std::size_t bytes);
  // Throws FileError kWrite when the walked file's size is not the one the
  // directory found.
  void CheckUnchanged() const;
  void WriteTypeFields(RandomAccessFile& out, std::int64_t offset,
                       std::span<const std::byte> fields, std::size_t record_size);

  RandomAccessFile& file_;
  const OpenedWad& wad_;
  const WalkOptions& options_;
  const RunProgress& progress_;
  const Umapinfo* umapinfo_ = nullptr;
  const RedefinedTypes* redefined_ = nullptr;
  ThingLog* log_ = nullptr;
  ByteBlock block_{kBlockSize};
};

}  // namespace morvane
