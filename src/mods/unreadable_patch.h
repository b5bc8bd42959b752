#pragma once

#include <string>

namespace morvane {

// A patch that could not be read, kept in its parts so that every line that
// tells of it (a note, the report's last line, the window's message) says
// the same without taking a line apart.
struct UnreadablePatch {
  enum class Way {
    kPatch,         // the patch could not be read at all
    kReplacements,  // it was read, but what it replaces cannot be known
    kAllPatches,    // the file's patches in all went past their bound
  };

  std::string source;  // the patch as its caller named it; for kAllPatches, the file
  std::string reason;  // "a NUL byte at offset 19, so it is no text"
  Way way = Way::kPatch;

  // The note's words: "DECORATE: unreadable (a NUL byte at offset 19, so it
  // is no text)".
  std::string Note() const {
    return source +
           (way == Way::kReplacements ? ": unreadable for replacements (" : ": unreadable (") +
           reason + ")";
  }
  // What it left, for the line that says why nothing changed: "the patch
  // DECORATE could not be read (...), so every listed type was kept".
  std::string Kept() const {
    const std::string what =
        way == Way::kAllPatches ? "the patches of " + source + " could not be read ("
        : way == Way::kReplacements
            ? "the patch " + source + " could not be read for what it replaces ("
            : "the patch " + source + " could not be read (";
    return what + reason + "), so every listed type was kept";
  }
};

}  // namespace morvane
