#include "mods/include_follower.h"

#include <algorithm>

namespace morvane {

void IncludeFollower::PassOver(std::string_view source, std::string_view name,
                               const std::string& why) {
  reading_.redefined().Note(
      why, NameInLine(source) + ": include \"" + NameInLine(name) + "\" passed over (" + why + ")");
}

namespace {

enum class PassedOver { kNoResolver, kCycle, kTooDeep, kTooMany, kNoFile };

// Made once: a patch of a million includes may pass most of them over.
const std::string& Why(PassedOver reason) {
  static const std::string whys[] = {
      "no files are included from here",
      "it includes itself",
      "nested deeper than " + std::to_string(kMaxIncludeDepth),
      "more than " + std::to_string(kMaxIncludes) + " includes",
      "no such file",
  };
  return whys[static_cast<int>(reason)];
}

}  // namespace

void IncludeFollower::Follow(std::string_view source, std::string_view name, PatchWay way,
                             const Reader& read) {
  if (reading_.spent()) return;  // the set is unreadable: nothing more is read
  if (!resolve_) return PassOver(source, name, Why(PassedOver::kNoResolver));
  if (std::find(open_.begin(), open_.end(), name) != open_.end())
    return PassOver(source, name, Why(PassedOver::kCycle));
  if (open_.size() > static_cast<std::size_t>(kMaxIncludeDepth))
    return PassOver(source, name, Why(PassedOver::kTooDeep));
  if (followed_ >= kMaxIncludes) return PassOver(source, name, Why(PassedOver::kTooMany));
  ++followed_;
  reading_.CheckStop();
  const std::optional<IncludedPiece> found = resolve_(name);
  if (!found) return PassOver(source, name, Why(PassedOver::kNoFile));
  RedefinedTypes& redefined = reading_.redefined();
  if (found->size > kMaxPatchSize) return MarkPatchTooLarge(name, found->size, redefined);
  if (!reading_.Take(found->piece, way, found->size)) return;
  if (!reading_.MayOpen(name, found->size)) return;
  const std::optional<std::string> text = found->read();
  if (!text || !AcceptPatchText(*text, name, redefined)) return;
  const PatchBudget::OpenText open(reading_, static_cast<std::int64_t>(text->size()));
  open_.push_back(name);
  read(*text, name);
  open_.pop_back();
}

}  // namespace morvane
