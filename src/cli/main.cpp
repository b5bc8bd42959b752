// morvane-cli: the command line front end, for scripted and repeatable runs.

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "cli/json_report.h"
#include "cli/options.h"
#include "cli/patch_files.h"
#include "cli/report.h"
#include "cli/run_file.h"
#include "cli/spoiler_log.h"
#include "cli/stop_signals.h"
#include "io/file_error.h"
#include "platform/clock.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "random/random_source.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_text.h"
#endif

namespace {

// The spoiler log --log asks for, or null: onto standard output, or into a
// new file beside its name that `store` makes.
std::unique_ptr<morvane::cli::SpoilerLog> OpenLog(const morvane::cli::CommandLine& command,
                                                  std::unique_ptr<morvane::FileStore>& store) {
  using morvane::cli::SpoilerLog;
  if (command.log.empty()) return nullptr;
  if (command.log == "-") return std::make_unique<SpoilerLog>(stdout);
  store = morvane::MakeFileStore(morvane::FullPath(command.log), command.force);
  return std::make_unique<SpoilerLog>(store->CreateReplacement());
}

// Runs every FILE in turn, up to a stop; the exit status, but for the stop.
int RunFiles(const morvane::cli::CommandLine& command, const morvane::RedefinedTypes& redefined,
             morvane::RandomSource& random, morvane::cli::Report& report,
             morvane::cli::JsonReport* json, morvane::cli::SpoilerLog* log, bool& stopped) {
  using namespace morvane::cli;
  // A reader that has gone (`| head -1`), of the report or of a log on
  // standard output, stops the run as an interrupt does: what is left
  // undone is left as it was, and nothing goes on without a record of it.
  const auto stop = [&report, json, log] {
    return StopSignal() != 0 || report.OutputClosed() || (json && json->OutputClosed()) ||
           (log && log->OutputClosed());
  };
  const RunExtras extras{json, log};
  int status = 0;
  for (const std::string& name : command.files) {
    const Outcome outcome = RunFile(name, command, redefined, random, report, stop, extras);
    if (outcome == Outcome::kFailed) status = 1;
    if (outcome == Outcome::kStopped) {
      stopped = true;
      break;
    }
  }
  return status;
}

// False, with the error printed, where the log could not be finished.
bool FinishLog(morvane::cli::SpoilerLog& log) {
  try {
    log.Finish();
    return true;
  } catch (const morvane::FileError& error) {
    morvane::cli::PrintError("--log: " + std::string(error.what()));
    return false;
  }
}

// Runs every FILE with the log and the JSON report asked for, and ends the
// run: the exit status.
int RunAndFinish(const morvane::cli::CommandLine& command, const morvane::RedefinedTypes& redefined,
                 morvane::RandomSource& random, morvane::cli::Report& report) {
  using namespace morvane::cli;
  std::optional<JsonReport> json;
  if (command.json) {
    // Its head holds the seed: without it on record, write nothing.
    json.emplace(command, random.RandomState, stdout);
    if (json->OutputClosed()) return kOutputClosedStatus;
    if (!json->Good()) {
      PrintError("Cannot write to standard output. " + json->FailureReason());
      return 1;
    }
  }
  std::unique_ptr<morvane::FileStore> log_store;
  std::unique_ptr<SpoilerLog> log;
  try {
    log = OpenLog(command, log_store);
  } catch (const morvane::FileError& error) {
    PrintError("--log: " + std::string(error.what()));
    return 1;
  }
  // A log on standard output that no one reads: write nothing.
  if (log && log->OutputClosed()) return kOutputClosedStatus;

  bool stopped = false;
  int status =
      RunFiles(command, redefined, random, report, json ? &*json : nullptr, log.get(), stopped);
  // Whole however the run ended: a stopped run's files are in it too.
  if (json) json->End();
  // 128 and the signal's number, as a shell reports a command the signal
  // ended. A signal that came once every file was done left nothing undone.
  // A stopped run's log keeps no name: it would list changes never written.
  if (stopped && StopSignal() != 0) return 128 + StopSignal();
  // Nothing is said of a pipe whose reader has gone: it would not be read.
  if (!report.Flush() && report.OutputClosed()) return kOutputClosedStatus;
  if (json && json->OutputClosed()) return kOutputClosedStatus;
  // The log takes its name only once the run has succeeded: a failed run's
  // would list changes never written.
  if (log && status == 0 && !stopped && !FinishLog(*log)) status = 1;
  // Nor of a log on standard output whose reader has gone.
  if (log && log->OutputClosed()) return kOutputClosedStatus;
  log.reset();
  if (json && !json->Good()) {
    PrintError("Cannot write to standard output. " + json->FailureReason());
    status = 1;
  }
  if (!report.Flush()) {
    PrintError("Cannot write to standard output. " + report.FailureReason());
    status = 1;
  }
  return status;
}

}  // namespace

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
  // With --json the text report prints nothing; with --log - it gives
  // standard output to the log.
  Report report(command.json ? nullptr : command.log == "-" ? stderr : stdout, command.quiet);
  report.Seed(random.RandomState, command.walk.dry_run);
  // Without the seed on record the run cannot be repeated: write nothing.
  if (report.OutputClosed()) return kOutputClosedStatus;
  if (!report.Flush()) {
    PrintError("Cannot write to standard output. " + report.FailureReason());
    return 1;
  }
  return RunAndFinish(command, redefined, random, report);
}
