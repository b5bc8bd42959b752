#pragma once

#include <memory>
#include <string>

#include "io/random_access_file.h"

namespace morvane {

// A scratch file in the system's temporary folder, for work that leaves no
// trace: no name anyone sees, gone when it is destroyed. Its errors name
// `target`. `folder` is set to the folder tried; where no file can be made
// there, it gives null and sets `why` to the system's reason.
std::unique_ptr<RandomAccessFile> CreateTemporaryScratch(const std::string& target,
                                                         std::string& folder, std::string& why);

}  // namespace morvane
