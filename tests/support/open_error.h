#pragma once

#include <gtest/gtest.h>

#include <string>

#include "io/file_error.h"
#include "platform/wad_file.h"

namespace morvane::testing {

// Opens `path` and returns the message of the open error it must raise.
inline std::string OpenError(const std::string& path, OpenMode mode = OpenMode::kReadWrite) {
  try {
    OpenWadFile(path, mode);
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
    return error.what();
  }
  ADD_FAILURE() << "opened " << path;
  return "";
}

}  // namespace morvane::testing
