// Times whole processes in turn with the floor, from outside, as a user sees
// them: from the start of the process to its exit, start-up included.
//
//   whole_process_benchmark rewrite FILE [RUNS]   morvane-cli FILE against
//       rewrite_floor FILE, in turn (A B A B ...); RUNS pairs (7)
//   whole_process_benchmark start-up FILE [RUNS]  the same two, and an empty C
//       program and an empty C++ one linked as morvane-cli is; RUNS rounds (21)
//
// MORVANE_CLI names another morvane-cli to time, such as a build from before
// a change. Each figure is a median. The pairs' own ratios (and the rounds' own
// differences) are taken run by run, so a machine whose speed drifts during
// the call moves both sides of each one alike.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
  double wall_ms = 0, cpu_ms = 0;
};

struct Program {
  const char* label;
  std::vector<std::string> argv;
};

double Milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs `program` with its output thrown away; exits the benchmark if it fails,
// as a figure of a run that did not do its work means nothing.
Times Run(const Program& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "whole_process_benchmark: cannot start %s: %s\n", argv[0],
                 std::strerror(spawned));
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("whole_process_benchmark: wait4");
      std::exit(1);
    }
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "whole_process_benchmark: %s %s %d\n", argv[0],
                 WIFEXITED(status) ? "exited with" : "was ended by signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the programs in turn, `rounds` times after `warmup` rounds not counted;
// times[p][r] is program p's run in round r.
std::vector<std::vector<Times>> Rounds(const std::vector<Program>& programs, int warmup,
                                       int rounds) {
  for (int r = 0; r < warmup; ++r) {
    for (const Program& program : programs) Run(program);
  }
  std::vector<std::vector<Times>> times(programs.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t p = 0; p < programs.size(); ++p) times[p].push_back(Run(programs[p]));
  }
  return times;
}

// Wall and CPU times of each program, one series a program.
struct Series {
  std::vector<std::vector<double>> wall, cpu;
};

Series SeriesOf(const std::vector<std::vector<Times>>& times) {
  Series series;
  for (const std::vector<Times>& runs : times) {
    series.wall.emplace_back();
    series.cpu.emplace_back();
    for (const Times& t : runs) {
      series.wall.back().push_back(t.wall_ms);
      series.cpu.back().push_back(t.cpu_ms);
    }
  }
  return series;
}

// Run by run: f of the programs' times in that round.
template <typename F>
std::vector<double> Each(const std::vector<std::vector<double>>& series, F f) {
  std::vector<double> out;
  for (std::size_t r = 0; r < series[0].size(); ++r) {
    std::vector<double> round;
    for (const auto& one : series) round.push_back(one[r]);
    out.push_back(f(round));
  }
  return out;
}

void PrintMedians(const std::vector<Program>& programs, const Series& series) {
  std::printf("  %-42s %8s %8s   (medians)\n", "", "wall ms", "cpu ms");
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::printf("  %-42s %8.3f %8.3f\n", programs[p].label, Median(series.wall[p]),
                Median(series.cpu[p]));
  }
}

// The median of f taken round by round.
template <typename F>
void PrintRoundByRound(const char* what, const Series& series, F f, const char* unit = "") {
  std::printf("  %-42s %8.3f %8.3f%s\n", what, Median(Each(series.wall, f)),
              Median(Each(series.cpu, f)), unit);
}

std::string Cli() {
  const char* other = std::getenv("MORVANE_CLI");
  return other != nullptr && *other != '\0' ? other : MORVANE_BENCH_CLI;
}

int Rewrite(const std::string& file, int runs) {
  const std::vector<Program> programs = {
      {"rewrite_floor", {MORVANE_BENCH_FLOOR, file}},
      {"morvane-cli", {Cli(), file}},
  };
  const int warmup = 2;
  const Series series = SeriesOf(Rounds(programs, warmup, runs));
  std::printf("rewrite of %s: %d runs of each in turn, after %d not counted\n", file.c_str(), runs,
              warmup);
  PrintMedians(programs, series);
  std::printf("  %-42s %8s %8s   (medians of the pairs' own)\n", "", "wall", "cpu");
  PrintRoundByRound(
      "morvane-cli / rewrite_floor", series,
      [](const std::vector<double>& v) { return v[1] / v[0]; }, "   (ratio)");
  return 0;
}

int StartUp(const std::string& file, int runs) {
  const std::vector<Program> programs = {
      {"empty_c", {MORVANE_BENCH_EMPTY_C}},
      {"empty_linked", {MORVANE_BENCH_EMPTY_LINKED}},
      {"rewrite_floor", {MORVANE_BENCH_FLOOR, file}},
      {"morvane-cli", {Cli(), file}},
  };
  const int warmup = 5;
  const Series series = SeriesOf(Rounds(programs, warmup, runs));
  std::printf("start-up on %s: %d rounds of the four in turn, after %d not counted\n", file.c_str(),
              runs, warmup);
  PrintMedians(programs, series);
  const auto libraries = [](const std::vector<double>& v) { return v[1] - v[0]; };
  const auto over_floor = [](const std::vector<double>& v) { return v[3] - v[2]; };
  std::printf("  %-42s %8s %8s   (medians of the rounds' own)\n", "", "wall ms", "cpu ms");
  PrintRoundByRound("the libraries: empty_linked - empty_c", series, libraries);
  PrintRoundByRound("morvane-cli - rewrite_floor", series, over_floor);
  PrintRoundByRound("morvane-cli's own, beyond the libraries", series,
                    [&](const std::vector<double>& v) { return over_floor(v) - libraries(v); });
  PrintRoundByRound(
      "morvane-cli / rewrite_floor", series,
      [](const std::vector<double>& v) { return v[3] / v[2]; }, "   (ratio)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc < 3 || argc > 4 || (what != "rewrite" && what != "start-up")) {
    std::fprintf(stderr,
                 "usage: whole_process_benchmark rewrite FILE [RUNS]     (7 runs)\n"
                 "       whole_process_benchmark start-up FILE [RUNS]    (21 rounds)\n");
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : (what == "rewrite" ? 7 : 21);
  if (runs < 1) {
    std::fprintf(stderr, "whole_process_benchmark: RUNS must be 1 or more\n");
    return 2;
  }
  return what == "rewrite" ? Rewrite(argv[2], runs) : StartUp(argv[2], runs);
}
