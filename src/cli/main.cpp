// morvane-cli: the command line front end, for scripted and repeatable runs.

#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "cli/patch_files.h"
#include "cli/report.h"
#include "cli/run_file.h"
#include "cli/stop_signals.h"
#include "io/file_error.h"
#include "platform/clock.h"
#include "random/random_source.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_text.h"
#endif

int main(int argc, char** argv) {
  using namespace morvane::cli;
  CatchStopSignals();
  std::vector<std::string> arguments(argv, argv + argc);
#ifdef _WIN32
  // argv comes in the ANSI code page, which cannot hold every file name; the
  // wide command line can, and names are UTF-8 inside.
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    arguments.assign(count, {});
    for (int i = 0; i < count; ++i) arguments[i] = morvane::Narrow(wide[i]);
    ::LocalFree(wide);
  }
  ::SetConsoleOutputCP(CP_UTF8);
#endif
  std::vector<const char*> args;
  for (const std::string& argument : arguments) args.push_back(argument.c_str());
  auto parsed = ParseCommandLine(static_cast<int>(args.size()), args.data());
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const CommandLine& command = std::get<CommandLine>(parsed);
  if (const std::string problem = CheckFilesBeforeWriting(command); !problem.empty()) {
    PrintUsageError(problem);
    return 2;
  }
  std::variant<morvane::RedefinedTypes, std::string> patches;
  try {
    patches = ReadPatchFiles(command);
  } catch (const morvane::FileError& error) {
    PrintError("--dehacked: " + std::string(error.what()));
    return 1;
  }
  if (const std::string* problem = std::get_if<std::string>(&patches)) {
    PrintUsageError(*problem);
    return 2;
  }
  const morvane::RedefinedTypes& redefined = std::get<morvane::RedefinedTypes>(patches);

  morvane::RandomSource random(morvane::HighResolutionCounter);
  if (command.seed) {
    random.SeedFromCounter(*command.seed);
  } else {
    random.SeedRandom();
  }
  Report report(stdout, command.quiet);
  report.Seed(random.RandomState, command.walk.dry_run);
  // Without the seed on record the run cannot be repeated: write nothing.
  if (report.OutputClosed()) return kOutputClosedStatus;
  if (!report.Flush()) {
    PrintError("Cannot write to standard output. " + report.FailureReason());
    return 1;
  }

  // A reader that has gone (`| head -1`) stops the run as an interrupt
  // does: what is left undone is left as it was, and nothing goes on
  // without a record of it.
  const auto stop = [&report] { return StopSignal() != 0 || report.OutputClosed(); };
  int status = 0;
  bool stopped = false;
  for (const std::string& name : command.files) {
    const Outcome outcome = RunFile(name, command, redefined, random, report, stop);
    if (outcome == Outcome::kFailed) status = 1;
    if (outcome == Outcome::kStopped) {
      stopped = true;
      break;
    }
  }
  // 128 and the signal's number, as a shell reports a command the signal
  // ended. A signal that came once every file was done left nothing undone.
  if (stopped && StopSignal() != 0) return 128 + StopSignal();
  // Nothing is said of a pipe whose reader has gone: it would not be read.
  if (!report.Flush() && report.OutputClosed()) return kOutputClosedStatus;
  if (!report.Flush()) {
    PrintError("Cannot write to standard output. " + report.FailureReason());
    status = 1;
  }
  return status;
}
