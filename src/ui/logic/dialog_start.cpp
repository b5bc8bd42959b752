#include "ui/logic/dialog_start.h"

#include <utility>

namespace morvane {
namespace {

bool IsRoot(std::string_view path, std::string_view separators) {
  if (path.size() == 1) return separators.find(path[0]) != std::string_view::npos;
  // A drive's root, "C:\", where "\" parts paths.
  return path.size() == 3 && path[1] == ':' && separators.find('\\') != std::string_view::npos &&
         separators.find(path[2]) != std::string_view::npos;
}

// The folder that holds `path` and the name in it. A root keeps its
// separator ("/", "C:\"), as the folder itself is meant, not the current
// folder of a drive.
std::pair<std::string, std::string> FolderAndName(std::string path, std::string_view separators) {
  while (path.size() > 1 && separators.find(path.back()) != std::string_view::npos &&
         !IsRoot(path, separators)) {
    path.pop_back();
  }
  const std::size_t at = path.find_last_of(separators);
  if (at == std::string::npos || IsRoot(path, separators)) return {std::string(), std::string()};
  std::string folder = path.substr(0, at);
  if (folder.empty() || IsRoot(path.substr(0, at + 1), separators)) folder = path.substr(0, at + 1);
  return {std::move(folder), path.substr(at + 1)};
}

}  // namespace

DialogStart FirstDialogStart(const DialogStartFacts& facts) {
  if (!facts.given.empty()) {
    const PathKind kind = facts.kind_of(facts.given);
    if (kind == PathKind::kFolder) return {facts.given, {}};
    auto [folder, name] = FolderAndName(facts.given, facts.separators);
    if (!folder.empty() && !name.empty() &&
        (kind == PathKind::kFile || facts.kind_of(folder) == PathKind::kFolder)) {
      return {std::move(folder), std::move(name)};
    }
  }
  // An installed program's folder holds no WADs and cannot take one; the
  // user's own folder is where they are kept.
  if (!facts.home.empty() && !facts.can_create_files_in(facts.program_folder) &&
      facts.kind_of(facts.home) == PathKind::kFolder) {
    return {facts.home, {}};
  }
  return {facts.program_folder, {}};
}

}  // namespace morvane
