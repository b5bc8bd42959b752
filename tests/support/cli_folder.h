#pragma once

// A folder for the files of a test of morvane-cli, and the program run on
// them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace morvane::testing {

class CliFolder : public ::testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> args) { return RunProgram(MORVANE_CLI, args, dir_); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  TempDir dir_;
};

}  // namespace morvane::testing
