#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/random_access_file.h"
#include "mods/redefined_types.h"
#include "mods/umapinfo.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/thing_log.h"
#include "run/walk_options.h"
#include "wad/opened_wad.h"

namespace morvane {

// What the draws of one TEXTMAP give.
struct TextmapDraws {
  std::int64_t new_size = 0;        // of the TEXTMAP once rewritten
  std::optional<std::string> text;  // the new text, where asked for and a type changed
};

// Shuffles the things of UDMF maps: reads a TEXTMAP whole, parses it and draws
// for each thing under the map's rules. Only the values of `type` keys
// change; every other byte of the text stays.
class TextmapRewrite {
 public:
  TextmapRewrite(RandomAccessFile& file, const OpenedWad& wad, const WalkOptions& options)
      : file_(file), wad_(wad), options_(options) {}

  // Maps draw under their UMAPINFO entry, where one is given.
  void set_umapinfo(const Umapinfo* umapinfo) { umapinfo_ = umapinfo; }
  // The types the file's patches redefine (may be null), which maps keep.
  void set_redefined(const RedefinedTypes* redefined) { redefined_ = redefined; }
  // Where the things drawn are told (may be null): set for the pass whose
  // draws stand.
  void set_log(ThingLog* log) { log_ = log; }

  // Draws for the things of the `n`th map's TEXTMAP under the rules of
  // `result`'s map, from `random`; builds the new text when `build_text`. A
  // TEXTMAP that is damaged, does not parse or is another game's is left
  // alone, drawing nothing, and `result` says why.
  TextmapDraws Shuffle(std::size_t n, RandomSource& random, MapResult& result, bool build_text);

 private:
  RandomAccessFile& file_;
  const OpenedWad& wad_;
  const WalkOptions& options_;
  const Umapinfo* umapinfo_ = nullptr;
  const RedefinedTypes* redefined_ = nullptr;
  ThingLog* log_ = nullptr;
};

}  // namespace morvane
