#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace morvane::testing {

struct ProgramResult {
  int status = -1;  // exit code, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::string& path) { return TextOf(ReadBytes(path)); }

// A program started in the background, its output caught in files.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args,
                 const TempDir& scratch, const std::string& tag = "")
      : out_(scratch.File(".stdout" + tag)), err_(scratch.File(".stderr" + tag)) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ProgramResult Wait() {
    ProgramResult result;
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
      pid_ = -1;
    }
    result.out = ReadText(out_);
    result.err = ReadText(err_);
    return result;
  }
  ~RunningProgram() {
    if (pid_ > 0) Wait();
  }
  pid_t pid() const { return pid_; }  // until Wait

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

// Runs `program` with `args`, its output caught in files of `scratch`.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const TempDir& scratch) {
  return RunningProgram(program, args, scratch).Wait();
}

}  // namespace morvane::testing
