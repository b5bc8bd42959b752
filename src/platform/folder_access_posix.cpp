#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_access.h"

namespace morvane {

bool CanCreateFilesIn(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // The kernel's own answer for this user: permissions, a read-only mount.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace morvane
