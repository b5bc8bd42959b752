#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mods/event_handlers.h"
#include "mods/unreadable_patch.h"
#include "things/thing_groups.h"

namespace morvane {

// One type that a patch redefines, and what in it says so.
struct Redefinition {
  ThingType type;
  std::string source;  // the patch as its caller named it ("DEHACKED", "maps.deh", ...)
  std::string origin;  // what in it: "Thing 12, DoomImp", "Thing 12's ID #", "DoomEdNums", ...
};

// Lines of the report that come in kinds (an include passed over for want of
// a file, a patch with a NUL byte): the first few of each kind are kept, in
// the order they came, and the rest are only counted, so that a patch of a
// million such lines gives a few lines and a count.
class CountedLines {
 public:
  static constexpr std::size_t kKeptOfAKind = 3;

  struct Line {
    std::string text;
    // Set on the last line kept of its kind: how many more of it came.
    std::int64_t more = 0;
  };

  // `kind` names what the line says, without the names and numbers in it.
  void Add(std::string_view kind, std::string text);
  // The same, with the text made only where it is kept: a line past the
  // first few of its kind costs a count.
  void Add(std::string_view kind, const std::function<std::string()>& text);

  bool empty() const { return lines_.empty(); }
  const std::vector<Line>& lines() const { return lines_; }
  // The lines kept, each last of its kind followed by "and N more like it"
  // where more came.
  std::vector<std::string> Texts() const;

 private:
  struct Kind {
    std::string name;
    std::size_t kept = 0;
    std::size_t last = 0;  // in lines_
  };
  std::vector<Kind> kinds_;  // a few: the readers' own kinds
  std::vector<Line> lines_;
};

// "1,199,990": a number as the report writes a count.
std::string WithThousands(std::int64_t number);

// "and 1,199,990 more like it".
std::string MoreLikeIt(std::int64_t more);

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
    return types_[type] || (!unreadable_.empty() && IsListedType(type));
  }

  // Nothing redefined and nothing unreadable: the rules are as without
  // patches.
  bool empty() const { return redefinitions_.empty() && unreadable_.empty(); }

  // Each redefined type once, with its first origin, in the order found.
  const std::vector<Redefinition>& redefinitions() const { return redefinitions_; }

  // Why the set is unreadable, each reason naming its patch, counted by kind
  // (CountedLines); empty when it is readable.
  const CountedLines& unreadable_lines() const { return unreadable_; }
  std::vector<std::string> unreadable_reasons() const { return unreadable_.Texts(); }
  bool unreadable() const { return !unreadable_.empty(); }
  // The first patch that made it so, in its parts; set when unreadable().
  const UnreadablePatch& first_unreadable() const { return first_unreadable_; }

  // What the readers passed over and why, each naming its patch: an include
  // they could not follow, a damaged comment. The set is as read up to there.
  const CountedLines& note_lines() const { return notes_; }
  std::vector<std::string> notes() const { return notes_.Texts(); }

  // For the readers, and for a caller that finds a patch too large to read
  // (over kMaxPatchSize): see MarkPatchTooLarge. `kind` is as CountedLines
  // takes it.
  void Add(ThingType type, std::string_view source, std::string_view origin);
  void MarkUnreadable(std::string_view kind, UnreadablePatch patch) {
    if (unreadable_.empty()) first_unreadable_ = patch;
    unreadable_.Add(kind, patch.Note());
  }
  void Note(std::string_view kind, std::string note) { notes_.Add(kind, std::move(note)); }
  void Note(std::string_view kind, const std::function<std::string()>& note) {
    notes_.Add(kind, note);
  }

  // For the ZSCRIPT and MAPINFO readers: what they find of event handlers
  // (EventHandlerFacts). A registered handler with a CheckReplacement makes
  // the set unreadable, whichever lump told its part first.
  void AddClassBase(std::string_view name, std::string_view base) {
    MarkReplacing(handlers_.AddBase(name, base));
  }
  void AddReplacementOverride(std::string_view name, std::string_view source) {
    MarkReplacing(handlers_.AddReplacementOverride(name, source));
  }
  void AddRegisteredHandler(std::string_view name, std::string_view source) {
    MarkReplacing(handlers_.AddRegisteredHandler(name, source));
  }

 private:
  void MarkReplacing(std::vector<UnreadablePatch> patches) {
    for (UnreadablePatch& patch : patches)
      MarkUnreadable("a replacing event handler", std::move(patch));
  }

  std::bitset<65536> types_;
  std::vector<Redefinition> redefinitions_;
  CountedLines unreadable_;
  UnreadablePatch first_unreadable_;
  CountedLines notes_;
  EventHandlerFacts handlers_;
};

// The longest name a line of the report quotes whole: a name from a patch
// (an actor's, an include's) is cut there, so that no line, and nothing
// kept for one, grows with a patch.
inline constexpr std::size_t kMaxNameInLine = 200;

// `name` as a line quotes it: whole up to kMaxNameInLine bytes, else cut at
// the start of a UTF-8 character there, with "..." after it.
std::string CutName(std::string_view name);
inline std::string NameInLine(std::string_view name) {
  return name.size() <= kMaxNameInLine ? std::string(name) : CutName(name);
}

// The largest patch text the readers take; a larger one is unreadable.
inline constexpr std::int64_t kMaxPatchSize = std::int64_t{16} << 20;

// Makes `redefined` unreadable for a patch of `size` bytes (over
// kMaxPatchSize) that the caller does not read.
void MarkPatchTooLarge(std::string_view source, std::int64_t size, RedefinedTypes& redefined);

// For the readers: false, with `redefined` made unreadable, when `text`
// cannot be taken as a patch (over kMaxPatchSize, or it holds a NUL byte).
bool AcceptPatchText(std::string_view text, std::string_view source, RedefinedTypes& redefined);

// How deep includes nest at the most, each level a reader on the stack;
// deeper, the patch is unreadable. How many there are is bound by the
// reading's text and pieces alone (PatchBudget).
inline constexpr int kMaxIncludeDepth = 16;

// The report's words: one line per patch that redefines a listed type, e.g.
// "DEHACKED: 3001 (Thing 12, DoomImp), 3004 (Thing 12's ID #)". Types no
// list holds are left out: no draw reads or writes them, redefined or not.
std::vector<std::string> RedefinedBySource(const RedefinedTypes& redefined);

// Those lines, then one per unreadable patch kept (CountedLines), each
// followed by what its kind left out.
std::vector<std::string> DescribeRedefinitions(const RedefinedTypes& redefined);

}  // namespace morvane
