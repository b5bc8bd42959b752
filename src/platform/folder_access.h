#pragma once

#include <string>

namespace morvane {

// Whether this user may add files to `folder` (UTF-8), as the system judges
// it when a file is made there; nothing is written to find out. False for a
// folder that is not there.
bool CanCreateFilesIn(const std::string& folder);

}  // namespace morvane
