#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// What tells one file from another whatever names reach it: links, "./",
// hard links. On POSIX the device and inode; on Windows the volume and file
// index.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `path` names, links followed, or nothing when no
// file can be reached by it.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

}  // namespace morvane
