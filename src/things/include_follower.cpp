#include "things/include_follower.h"

#include <algorithm>

namespace morvane {

void IncludeFollower::PassOver(std::string_view source, std::string_view name,
                               const std::string& why) {
  redefined_.Note(std::string(source) + ": include \"" + std::string(name) + "\" passed over (" +
                  why + ")");
}

void IncludeFollower::Follow(std::string_view source, std::string_view name, const Reader& read) {
  if (!resolve_) return PassOver(source, name, "no files are included from here");
  if (std::find(open_.begin(), open_.end(), name) != open_.end())
    return PassOver(source, name, "it includes itself");
  if (open_.size() > static_cast<std::size_t>(kMaxIncludeDepth))
    return PassOver(source, name, "nested deeper than " + std::to_string(kMaxIncludeDepth));
  if (followed_ >= kMaxIncludes)
    return PassOver(source, name,
                    std::string("more than ") + std::to_string(kMaxIncludes) + " includes");
  ++followed_;
  const std::optional<std::string> text = resolve_(name);
  if (!text) return PassOver(source, name, "no such file");
  if (!AcceptPatchText(*text, name, redefined_)) return;
  included_size_ += static_cast<std::int64_t>(text->size());
  if (included_size_ > kMaxIncludedSize) {
    redefined_.MarkUnreadable(std::string(source) + ": unreadable (its includes come to over " +
                              std::to_string(kMaxIncludedSize >> 20) + " MiB)");
    return;
  }
  open_.emplace_back(name);
  read(*text, name);
  open_.pop_back();
}

}  // namespace morvane
