#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace morvane {

// What a path names: nothing, a folder, or anything else (a file).
enum class PathKind { kMissing, kFolder, kFile };

// What the open dialog's first place is decided from. Paths are full and in
// UTF-8; the front end gives its platform's answers.
struct DialogStartFacts {
  std::string program_folder;  // the folder of the program's executable
  std::string given;           // the file the program was started with; empty for none
  std::string home;            // the user's own folder (Documents on Windows); empty if unknown
  std::string_view separators = "/";  // what parts a path's folders: "\\/" on Windows
  std::function<PathKind(const std::string& path)> kind_of;
  std::function<bool(const std::string& folder)> can_create_files_in;
};

// The folder the open dialog shows and the name in its name box.
struct DialogStart {
  std::string folder;
  std::string name;  // empty: no name filled in
  bool operator==(const DialogStart&) const = default;
};

// Where the open dialog opens the first time in a run, before any file was
// chosen in it. A given file is the chosen one: its folder, with its name
// filled in. A given folder opens with no name. A given file that is not
// there still fills in its name in its folder, where the dialog refuses it;
// if that folder is not there either, nothing of it is used, so that no other
// file of its name is taken for it. With nothing given, the program's folder,
// or the user's own folder when the user cannot add files to the program's.
DialogStart FirstDialogStart(const DialogStartFacts& facts);

}  // namespace morvane
