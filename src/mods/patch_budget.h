#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mods/redefined_types.h"

namespace morvane {

// What all one file's patches, their includes among them, may come to: the
// text read, each distinct piece of bytes counted once, and the pieces read.
// Past either, the file's patches are unreadable, as a patch too large is.
inline constexpr std::int64_t kMaxPatchText = std::int64_t{64} << 20;
inline constexpr std::int64_t kMaxPatchPieces = 65536;

// What the texts being read at once may come to: a patch, and the includes
// being read inside it, each held whole while it is read; two patches of the
// largest size. Past it, the set is unreadable. So memory stays within
// 64 MiB whatever the patches: this, what is kept of the types redefined
// (65,536 at the most, each with its origin, some 20 MiB), and the rest.
inline constexpr std::int64_t kMaxOpenPatchText = 2 * kMaxPatchSize;

// How much text a reader gets through between two asks whether to stop: a
// few microseconds of work, and a few hundred asks in the largest patch.
inline constexpr std::size_t kStopStep = std::size_t{64} << 10;

// Asked now and then while patches are read; throws to stop the run.
using StopCheck = std::function<void()>;

// How a piece of text is read. The same bytes read another way are another
// reading: a DEHACKED text included with NOTEXT passes its Text blocks over
// by lines.
enum class PatchWay : std::uint8_t { kDehacked, kDehackedNoText, kMapinfo, kDecorate, kZscript };

// Where a piece of patch text lies, the same for the same bytes: `space` says
// what `offset` counts in (the file itself, or one WAD entry of an archive).
struct PatchPiece {
  std::int64_t space = 0;
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

// A file that an include names, found by that name and not yet read.
struct IncludedPiece {
  std::optional<PatchPiece> piece;  // nullopt: no place is known, so each include reads it
  std::int64_t size = 0;
  // Its text; nullopt where it cannot be read whole, which has made the set
  // unreadable.
  std::function<std::optional<std::string>()> read;
  // Other files of the name, read after it: the engines look in more than
  // one place, and which they find first is not known here.
  std::vector<IncludedPiece> more;
};

// The file an included name names, or nullopt when there is none. Names are
// as written; the caller resolves them (in an archive: against its root).
using IncludeResolver = std::function<std::optional<IncludedPiece>(std::string_view name)>;

// What one reading of a file's patches may still read, the set it reads
// into, and the stop it asks: every patch of the file and everything they
// include. Each piece of bytes is read and parsed once for each way it is
// read in, the pieces read stay within kMaxPatchText and kMaxPatchPieces and
// those open at once within kMaxOpenPatchText, and the stop is asked between
// pieces and every kStopStep bytes inside one, so that the time to a stop is
// a small piece of work whatever the patch.
class PatchBudget {
 public:
  // `file` names the file in the line that says the patches went past their
  // bound; `stop` may be empty: the reading is never stopped.
  PatchBudget(RedefinedTypes& redefined, std::string file, StopCheck stop = {})
      : redefined_(redefined), file_(std::move(file)), stop_(std::move(stop)) {}

  RedefinedTypes& redefined() { return redefined_; }
  const std::string& file() const { return file_; }
  void CheckStop() const {
    if (stop_) stop_();
  }

  // Whether the `size` bytes at `piece` (nullopt: a place not known) are to be
  // read now as `way`, counted: false where they have been read so already,
  // or are being read, and once the bound is passed (which makes the set
  // unreadable the first time).
  bool Take(const std::optional<PatchPiece>& piece, PatchWay way, std::int64_t size);
  // The bound was passed: nothing more is read.
  bool spent() const { return spent_; }

  // A text held open while it is read, counted until it is let go.
  class OpenText {
   public:
    OpenText(PatchBudget& reading, std::int64_t size) : reading_(reading), size_(size) {
      reading_.open_ += size_;
    }
    ~OpenText() { reading_.open_ -= size_; }
    OpenText(const OpenText&) = delete;
    OpenText& operator=(const OpenText&) = delete;

   private:
    PatchBudget& reading_;
    std::int64_t size_;
  };
  // Whether `size` more bytes of text, the include `name`, may be opened
  // beside those open: false, with the set made unreadable, past
  // kMaxOpenPatchText.
  bool MayOpen(std::string_view name, std::int64_t size);

 private:
  RedefinedTypes& redefined_;
  std::string file_;
  StopCheck stop_;
  std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t, PatchWay>> read_;
  std::int64_t text_ = 0;
  std::int64_t pieces_ = 0;
  std::int64_t open_ = 0;  // of the texts being read
  bool spent_ = false;
};

}  // namespace morvane
