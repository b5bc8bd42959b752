#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "things/thing_groups.h"

namespace morvane {

// One type that a patch redefines, and what in it says so.
struct Redefinition {
  ThingType type;
  std::string source;  // the patch as its caller named it ("DEHACKED", "maps.deh", ...)
  std::string origin;  // what in it: "Thing 12, DoomImp", "Thing 12's ID #", "DoomEdNums", ...
};

// The thing types that a file's patches (DEHACKED lumps, .deh and .bex files,
// ZDoom's MAPINFO, DECORATE and ZSCRIPT lumps) give another meaning. Sources
// add up, in the order they are read: a type, once redefined, stays so. A
// patch that cannot be read at all makes the set unreadable: every listed
// type then counts as redefined, since the patch may redefine any of them.
//
// The playable rules keep a thing of a redefined type as it is, and draw no
// redefined type for another thing.
class RedefinedTypes {
 public:
  // True for a type some patch redefines, and for every listed type
  // (IsListedType) once the set is unreadable.
  bool Contains(ThingType type) const {
    return types_[type] || (!unreadable_reasons_.empty() && IsListedType(type));
  }

  // Nothing redefined and nothing unreadable: the rules are as without
  // patches.
  bool empty() const { return redefinitions_.empty() && unreadable_reasons_.empty(); }

  // Each redefined type once, with its first origin, in the order found.
  const std::vector<Redefinition>& redefinitions() const { return redefinitions_; }

  // Why the set is unreadable, each reason naming its patch; empty when it is
  // readable.
  const std::vector<std::string>& unreadable_reasons() const { return unreadable_reasons_; }
  bool unreadable() const { return !unreadable_reasons_.empty(); }

  // What the readers passed over and why, each naming its patch: an include
  // they could not follow, a damaged comment. The set is as read up to there.
  const std::vector<std::string>& notes() const { return notes_; }

  // For the readers, and for a caller that finds a patch too large to read
  // (over kMaxPatchSize): see MarkPatchTooLarge.
  void Add(ThingType type, std::string_view source, std::string origin);
  void MarkUnreadable(std::string reason) { unreadable_reasons_.push_back(std::move(reason)); }
  void Note(std::string note) { notes_.push_back(std::move(note)); }

 private:
  std::bitset<65536> types_;
  std::vector<Redefinition> redefinitions_;
  std::vector<std::string> unreadable_reasons_;
  std::vector<std::string> notes_;
};

// The largest patch text the readers take; a larger one is unreadable.
inline constexpr std::int64_t kMaxPatchSize = std::int64_t{16} << 20;

// Makes `redefined` unreadable for a patch of `size` bytes (over
// kMaxPatchSize) that the caller does not read.
void MarkPatchTooLarge(std::string_view source, std::int64_t size, RedefinedTypes& redefined);

// For the readers: false, with `redefined` made unreadable, when `text`
// cannot be taken as a patch (over kMaxPatchSize, or it holds a NUL byte).
bool AcceptPatchText(std::string_view text, std::string_view source, RedefinedTypes& redefined);

// The text of an included file by the name the including text gives it, or
// nothing when there is no such file. Names are as written; the caller
// resolves them (in an archive: against its root).
using IncludeResolver = std::function<std::optional<std::string>(std::string_view name)>;

// How deep includes nest, and how many one reading follows in all, at the
// most: an include cycle, or a file including itself, ends there. The texts
// one reading includes may come to kMaxIncludedSize in all; past that it is
// unreadable, as a patch too large is.
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr int kMaxIncludes = 256;
inline constexpr std::int64_t kMaxIncludedSize = 4 * kMaxPatchSize;

// The report's words: one line per patch that redefines a listed type, e.g.
// "DEHACKED: 3001 (Thing 12, DoomImp), 3004 (Thing 12's ID #)", then one per
// unreadable patch. Types no list holds are left out: no draw reads or
// writes them, redefined or not.
std::vector<std::string> DescribeRedefinitions(const RedefinedTypes& redefined);

}  // namespace morvane
