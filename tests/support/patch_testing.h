#pragma once

// What the patch readers found, and the files that patches in tests include.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane::testing {

// (type, origin) pairs in the order found.
using Found = std::vector<std::pair<ThingType, std::string>>;

inline Found FoundIn(const RedefinedTypes& redefined) {
  Found found;
  for (const Redefinition& r : redefined.redefinitions()) found.emplace_back(r.type, r.origin);
  return found;
}

// A resolver of includes from a function that gives each name's text, or
// nullopt for none; no place is known, so each include reads its file.
inline IncludeResolver TextResolver(
    std::function<std::optional<std::string>(std::string_view name)> text_of) {
  return [text_of = std::move(text_of)](std::string_view name) -> std::optional<IncludedPiece> {
    std::optional<std::string> text = text_of(name);
    if (!text) return std::nullopt;
    const auto size = static_cast<std::int64_t>(text->size());
    return IncludedPiece{std::nullopt,
                         size,
                         [text = std::move(*text)] { return std::optional<std::string>(text); },
                         {}};
  };
}

// Files by name, and how many times they were asked for.

struct IncludedFiles {
  std::map<std::string, std::string> files;
  int asked = 0;

  IncludeResolver Resolver() {
    return TextResolver([this](std::string_view name) -> std::optional<std::string> {
      ++asked;
      const auto file = files.find(std::string(name));
      if (file == files.end()) return std::nullopt;
      return file->second;
    });
  }
};

}  // namespace morvane::testing
