#pragma once

// Two commands on one file started at the same moment, as often as a test
// asks: a start line holds them until one write lets both go, so that they
// meet even on a machine with few cores, and each race is judged the same
// way: exactly one wins, and the loser says the file is in use and walked
// nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace morvane::testing {

inline constexpr const char* kInUse = "The file is in use by another program";

// Commands wait in a shell for a line on a FIFO of `dir`.
class StartLine {
 public:
  explicit StartLine(const TempDir& dir) : fifo_(dir.File("start")) {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + fifo_);
    line_ = ::open(fifo_.c_str(), O_RDWR);  // never blocks, keeps what is written
    if (line_ < 0) throw std::runtime_error("open " + fifo_);
  }
  ~StartLine() { ::close(line_); }
  StartLine(const StartLine&) = delete;
  StartLine& operator=(const StartLine&) = delete;

  // `command` (a program and its arguments), once the line lets it go; its
  // output goes to files of `dir` named after `tag`.
  std::unique_ptr<RunningProgram> Start(const std::vector<std::string>& command, const TempDir& dir,
                                        const char* tag) const {
    std::vector<std::string> args = {"-c", "read -r go < \"$0\" && exec \"$@\"", fifo_};
    args.insert(args.end(), command.begin(), command.end());
    return std::make_unique<RunningProgram>("/bin/sh", args, dir, tag);
  }

  // One write lets `commands` waiting commands go at once.
  void Release(int commands) const {
    std::string lines;
    for (int i = 0; i < commands; ++i) lines += "go\n";
    ASSERT_EQ(::write(line_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }

 private:
  std::string fifo_;
  int line_ = -1;
};

// The judgement of one race that every race shares: exactly one exits 0,
// and the loser says kInUse and printed no total.
inline void ExpectOneWinner(const ProgramResult& ra, const ProgramResult& rb, int attempt) {
  ASSERT_EQ(ra.status + rb.status, 1)
      << "attempt " << attempt << ": exits " << ra.status << " and " << rb.status << "\n"
      << ra.err << rb.err;
  const ProgramResult& loser = ra.status == 1 ? ra : rb;
  ASSERT_NE(loser.err.find(kInUse), std::string::npos) << loser.err;
  ASSERT_EQ(loser.out.find("total:"), std::string::npos) << "the loser walked the file";
}

// `attempts` times: `place` lays the contested file out again, `first` and
// `second` start at once and are judged as above, then `check` judges the
// attempt knowing who won. A fatal failure ends the race, and the caller
// ends the test on HasFatalFailure(). Gives how often the first won.
inline int RaceOfTwo(const StartLine& line, int attempts, const std::function<void()>& place,
                     const std::vector<std::string>& first, const std::vector<std::string>& second,
                     const TempDir& dir,
                     const std::function<void(bool first_won, int attempt)>& check) {
  int first_won = 0;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    place();
    auto a = line.Start(first, dir, "a"), b = line.Start(second, dir, "b");
    ::usleep(20000);  // let both reach the start line
    line.Release(2);
    if (::testing::Test::HasFatalFailure()) return first_won;
    const ProgramResult ra = a->Wait(), rb = b->Wait();
    ExpectOneWinner(ra, rb, attempt);
    if (::testing::Test::HasFatalFailure()) return first_won;
    check(ra.status == 0, attempt);
    if (::testing::Test::HasFatalFailure()) return first_won;
    first_won += ra.status == 0;
  }
  return first_won;
}

}  // namespace morvane::testing
