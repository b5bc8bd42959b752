#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mods/unreadable_patch.h"

namespace morvane {

// What a file's ZSCRIPT and MAPINFO lumps tell of ZScript's event handlers,
// joined whichever lump is read first. An event handler's CheckReplacement
// may replace any class that is spawned (GZDoom's
// PClassActor::GetReplacement asks every handler), so a handler that has one,
// of its own or from a class it derives from or takes a mixin from, and that
// MAPINFO registers (GameInfo's AddEventHandlers, EventHandlers or
// StaticEventHandlers, a map's EventHandlers), leaves no type certain. One
// that is never registered does nothing. Class names match in any letter
// case, as ZScript's do.
//
// Each fact gives the patches it makes unreadable for replacements,
// if it completes one such handler; usually none.
class EventHandlerFacts {
 public:
  // `name` derives from `base`, or takes a mixin of that name.
  std::vector<UnreadablePatch> AddBase(std::string_view name, std::string_view base);
  // `name`'s body, in the lump `source`, defines CheckReplacement.
  std::vector<UnreadablePatch> AddReplacementOverride(std::string_view name,
                                                      std::string_view source);
  // The lump `source` registers the event handler `name`.
  std::vector<UnreadablePatch> AddRegisteredHandler(std::string_view name, std::string_view source);

  // As many classes and bases as the facts follow. Past them the facts
  // count as any class overriding CheckReplacement and any handler
  // registered: both kinds seen make the patch unreadable.
  static constexpr std::size_t kMaxClasses = 16384;
  static constexpr std::size_t kMaxBases = 65536;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Class {
    std::string name;                  // as first written, cut for a line
    std::vector<std::uint32_t> heirs;  // the classes that derive from it or mix it in
    std::uint32_t replacing = kNone;   // the class whose CheckReplacement it has
    std::string override_source;       // where its own CheckReplacement is
    bool registered = false;
    std::string registered_as;  // the name as the registering lump writes it
    std::string registered_by;  // that lump
  };

  std::uint32_t Find(std::string_view name);  // kNone past kMaxClasses
  void Spread(std::uint32_t from, std::uint32_t replacing, std::vector<UnreadablePatch>& lines);
  UnreadablePatch Line(const Class& handler) const;
  void CheckLost(std::vector<UnreadablePatch>& lines);

  std::vector<Class> classes_;
  std::unordered_map<std::string, std::uint32_t> by_name_;  // by the lower-case name
  std::size_t bases_ = 0;
  // Past the bounds: what was seen, for the one line that says so.
  bool lost_ = false;
  bool lost_told_ = false;
  std::string first_override_;      // a lump that defines CheckReplacement
  std::string first_registration_;  // a lump that registers a handler
};

}  // namespace morvane
