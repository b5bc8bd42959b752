/*
 * Joins three kinds of fact, in whatever order they arrive: who derives from whom, who overrides
 * CheckReplacement, and who is registered. Classes are nodes addressed by index, with links from
 * parent to heirs, and an override is pushed down those links. A handler's line is returned by the
 * call that supplies its last missing fact. When a bound is hit, precise tracking gives way to one
 * general line.
 */
#include "mods/event_handlers.h"

#include "mods/redefined_types.h"
#include "text/ascii_words.h"

namespace morvane {

// A name already known is still found when the table is full; only a new one sets lost_. Adding a
// class may reallocate classes_, so callers finish their Find calls before holding a reference
// into it.
std::uint32_t EventHandlerFacts::Find(std::string_view name) {
  const std::string cut = NameInLine(name);
  std::string key = cut;
  for (char& c : key) c = AsciiLower(c);
  const auto found = by_name_.find(key);
  if (found != by_name_.end()) return found->second;
  if (classes_.size() >= kMaxClasses) {
    lost_ = true;
    return kNone;
  }
  const auto index = static_cast<std::uint32_t>(classes_.size());
  classes_.push_back(Class{cut, {}, kNone, {}, false, {}, {}});
  by_name_.emplace(std::move(key), index);
  return index;
}

// Needs handler.replacing set, and `handler` must be the element in classes_, not a copy:
// comparing addresses tells an own override from an inherited one.
UnreadablePatch EventHandlerFacts::Line(const Class& handler) const {
  const Class& owner = classes_[handler.replacing];
  const std::string where = &owner == &handler
                                ? " in " + owner.override_source
                                : ", from " + owner.name + " in " + owner.override_source + ",";
  return {handler.registered_by,
          "it registers the event handler " + handler.registered_as + ", whose CheckReplacement" +
              where + " may replace any class",
          UnreadablePatch::Way::kReplacements};
}

// Gives `from` and every class that derives from it, or mixes it in, the
// CheckReplacement of `replacing`, where they have none yet: each class once.
void EventHandlerFacts::Spread(std::uint32_t from, std::uint32_t replacing,
                               std::vector<UnreadablePatch>& lines) {
  std::vector<std::uint32_t> todo{from};
  while (!todo.empty()) {
    const std::uint32_t index = todo.back();
    todo.pop_back();
    Class& c = classes_[index];
    // Stops at classes already marked, so circular or shared inheritance ends, and the first
    // override to arrive stays.
    if (c.replacing != kNone) continue;
    c.replacing = replacing;
    if (c.registered) lines.push_back(Line(c));
    todo.insert(todo.end(), c.heirs.begin(), c.heirs.end());
  }
}

void EventHandlerFacts::CheckLost(std::vector<UnreadablePatch>& lines) {
  if (!lost_ || lost_told_ || first_override_.empty() || first_registration_.empty()) return;
  lost_told_ = true;
  lines.push_back({first_registration_,
                   "it registers event handlers, and the patches define more than " +
                       WithThousands(static_cast<std::int64_t>(kMaxClasses)) +
                       " ZScript classes, one of them with a CheckReplacement in " +
                       first_override_ + ", so a handler may replace any class",
                   UnreadablePatch::Way::kReplacements});
}

std::vector<UnreadablePatch> EventHandlerFacts::AddBase(std::string_view name,
                                                        std::string_view base) {
  std::vector<UnreadablePatch> lines;
  if (bases_ >= kMaxBases) {
    lost_ = true;
  } else {
    const std::uint32_t heir = Find(name);
    const std::uint32_t parent = Find(base);
    if (heir != kNone && parent != kNone && heir != parent) {
      ++bases_;
      classes_[parent].heirs.push_back(heir);
      // An override known already passes to the new heir now; one learned later gets there through
      // the heirs link. With B registered and B deriving from A, a later override in A spreads A,
      // then B, and yields B's line.
      if (classes_[parent].replacing != kNone) Spread(heir, classes_[parent].replacing, lines);
    }
  }
  CheckLost(lines);
  return lines;
}

std::vector<UnreadablePatch> EventHandlerFacts::AddReplacementOverride(std::string_view name,
                                                                       std::string_view source) {
  std::vector<UnreadablePatch> lines;
  if (first_override_.empty()) first_override_ = NameInLine(source);
  const std::uint32_t index = Find(name);
  if (index != kNone && classes_[index].replacing == kNone) {
    // Set before Spread, because Line reads the source through the owner.
    classes_[index].override_source = NameInLine(source);
    Spread(index, index, lines);
  }
  CheckLost(lines);
  return lines;
}

std::vector<UnreadablePatch> EventHandlerFacts::AddRegisteredHandler(std::string_view name,
                                                                     std::string_view source) {
  std::vector<UnreadablePatch> lines;
  if (first_registration_.empty()) first_registration_ = NameInLine(source);
  const std::uint32_t index = Find(name);
  if (index != kNone && !classes_[index].registered) {
    Class& handler = classes_[index];
    handler.registered = true;
    handler.registered_as = NameInLine(name);
    handler.registered_by = NameInLine(source);
    // Spread reports handlers registered earlier, this line those registered later, so each
    // handler gets one line.
    if (handler.replacing != kNone) lines.push_back(Line(handler));
  }
  CheckLost(lines);
  return lines;
}

}  // namespace morvane
