/*
 * Takes one include met by a patch reader, decides whether it may be read, and hands its text back
 * to that reader. Follow tests for a spent budget, a missing resolver, a cycle and the nesting
 * depth before it asks the resolver for the name. What is found must then pass the shared
 * PatchBudget before its text is loaded. The reader may call Follow again from inside its
 * callback, so open_ works as a stack of the names on the current path.
 */
#include "mods/include_follower.h"

#include <algorithm>
#include <utility>

namespace morvane {

void IncludeFollower::PassOver(std::string_view source, std::string_view name,
                               std::string_view kind, const std::string& why) {
  reading_.redefined().Note(kind, NameInLine(source) + ": include \"" + NameInLine(name) +
                                      "\" passed over (" + why + ")");
}

namespace {

enum class PassedOver { kNoResolver, kCycle, kNoFile };

// Made once: a patch of a million includes may pass most of them over.
const std::string& Why(PassedOver reason) {
  // Indexed by the PassedOver value, so the strings must stay in the enumerators' order.
  static const std::string whys[] = {
      "no files are included from here",
      "it includes itself",
      "no such file",
  };
  return whys[static_cast<int>(reason)];
}

}  // namespace

std::string IncludeFollower::Cycle(std::size_t from, std::string_view name) const {
  std::string cycle = "a cycle: ";
  for (std::size_t i = from; i < open_.size(); ++i) cycle += NameInLine(open_[i]) + " \u2192 ";
  return cycle + NameInLine(name);
}

void IncludeFollower::Follow(std::string_view source, std::string_view name, PatchWay way,
                             const Reader& read) {
  if (reading_.spent()) return;  // the set is unreadable: nothing more is read
  const std::string& no_resolver = Why(PassedOver::kNoResolver);
  if (!resolve_) return PassOver(source, name, no_resolver, no_resolver);
  // By the name as written: on some systems two files differ by case alone.
  const auto open = std::find(open_.begin(), open_.end(), name);
  if (open != open_.end()) {
    const std::string& itself = Why(PassedOver::kCycle);
    // The match is the innermost open file, so it names itself directly; a longer loop gets its
    // path written out.
    if (open + 1 == open_.end()) return PassOver(source, name, itself, itself);
    return PassOver(source, name, "a cycle",
                    Cycle(static_cast<std::size_t>(open - open_.begin()), name));
  }
  RedefinedTypes& redefined = reading_.redefined();
  // The root is in open_ too, so its size is the depth the new file would have: 17 names open
  // means a seventeenth level, one past the 16.
  if (open_.size() > static_cast<std::size_t>(kMaxIncludeDepth)) {
    // What lies deeper could redefine anything: the engines read it.
    return redefined.MarkUnreadable(
        "nested too deep",
        {NameInLine(name), "included " + std::to_string(open_.size()) + " deep, past the " +
                               std::to_string(kMaxIncludeDepth) + " levels read"});
  }
  reading_.CheckStop();
  std::optional<IncludedPiece> found = resolve_(name);
  if (!found) {
    if (missing_once_ && std::exchange(noted_missing_, true)) return;
    return PassOver(source, name, Why(PassedOver::kNoFile), Why(PassedOver::kNoFile));
  }
  std::vector<IncludedPiece> pieces;
  pieces.push_back(std::move(*found));
  for (IncludedPiece& more : pieces.front().more) pieces.push_back(std::move(more));
  for (const IncludedPiece& piece : pieces) {
    if (reading_.spent()) return;
    if (piece.size > kMaxPatchSize) return MarkPatchTooLarge(name, piece.size, redefined);
    if (!reading_.Take(piece.piece, way, piece.size)) continue;
    // Asked with the size the resolver gave, before the text is loaded, so a refusal costs no
    // memory.
    if (!reading_.MayOpen(name, piece.size)) return;
    const std::optional<std::string> text = piece.read();
    if (!text || !AcceptPatchText(*text, name, redefined)) continue;
    const PatchBudget::OpenText held(reading_, static_cast<std::int64_t>(text->size()));
    open_.push_back(name);
    read(*text, name);
    open_.pop_back();
  }
}

}  // namespace morvane
