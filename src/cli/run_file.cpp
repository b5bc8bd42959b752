#include "cli/run_file.h"

#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "archive/libzip/zip_archive.h"
#include "cli/pwad_record.h"
#include "io/file_error.h"
#include "pipeline/shuffle_file.h"
#include "platform/file_identity.h"
#include "platform/file_store.h"
#include "platform/safe_copy.h"
#include "platform/sha256.h"
#include "platform/wad_file.h"
#include "run/run.h"

namespace morvane::cli {
namespace {

struct Context {
  const CommandLine& command;
  Report& report;
  // The run of the one file, which every layer under it counts into and
  // raises the stop from.
  Run& run;
  bool in_backup = false;            // the backup is being made
  std::string backup;                // the backup's full path
  std::optional<FileTotals> totals;  // once the walk got to its total
};

// How far a stopped or failed run got, and what it left undone: "N of M
// maps rewritten" where they stay; where the work was on a new file that is
// dropped, how far the walk got.
std::string HowFar(const Context& context) {
  const RunProgress& progress = context.run.progress();
  const std::int64_t walked = progress.maps_walked();
  const bool finished = progress.committing();
  const bool kept = !finished && progress.maps_written() == walked;
  const std::string of = " of " + std::to_string(progress.maps_in_file()) + " maps ";
  std::string text =
      !finished && progress.maps_in_file() == 0 && walked == 0
          ? "no map rewritten"
          : std::to_string(walked) + of + (kept ? "rewritten" : "walked, none written");
  if (context.in_backup) {
    return text + "; the backup " + Quoted(context.backup) + " was not made";
  }
  if (!context.command.output.empty()) {
    return text + "; " + Quoted(FullPath(context.command.output)) + " was not written";
  }
  if (!context.command.pwad.empty()) {
    return text + "; " + Quoted(FullPath(context.command.pwad)) + " was not written";
  }
  return kept ? text : text + "; the file was left as it was";
}

// Copies `file` to its backup, under the file's lock, so it is exactly what
// the rewrite starts from.
void MakeBackup(WadFile& file, Context& context) {
  const std::string& path = file.Path();
  const std::string backup = FullPath(path + ".bak");
  if (IdentifyFile(backup) == file.Identity()) {
    // Named as it was looked for: resolved, a link's name is the file's.
    const std::string name = path + ".bak";
    std::error_code ignored;
    throw FileError(FileError::Kind::kCopy, name,
                    std::filesystem::is_symlink(name, ignored)
                        ? "It is a link to " + Quoted(path) + " itself"
                        : "It is another name for " + Quoted(path) + " (a hard link)");
  }
  context.in_backup = true;
  context.backup = backup;
  // The stop is raised from the run's progress, through the copy.
  CopyToNewFile(file, backup, context.command.force, [&context] {
    context.run.CheckStop();
    return false;
  });
  context.in_backup = false;
  context.report.Note("backed up " + path + " to " + backup);
}

void RewriteInPlace(const std::string& name, Context& context) {
  const CommandLine& command = context.command;
  std::unique_ptr<WadFile> file =
      OpenWadFile(name, command.walk.dry_run ? OpenMode::kReadOnly : OpenMode::kReadWrite);
  const std::string path = file->Path();
  // Its lines come after the backup's.
  context.report.StartFile(path);
  if (command.backup) MakeBackup(*file, context);
  // A rebuilt file takes the original's name, so it may replace it. A dry
  // run makes none, nor any file beside the original.
  const auto store =
      command.walk.dry_run ? MakeDryRunStore(path) : MakeFileStore(path, /*replace_existing=*/true);
  context.run.UseStore(*store);
  std::unique_ptr<RandomAccessFile> held = std::move(file);
  const FileTotals totals = ShuffleFile(held, context.run, OpenZipArchive);
  context.totals = totals;
  context.report.Total(totals, command.walk.dry_run);
  if (totals.rebuilt) context.report.Replaced(totals);
}

// The new file is made beside OUT and takes OUT's name only when whole.
void RewriteIntoOutput(const std::string& name, Context& context) {
  const CommandLine& command = context.command;
  auto input = OpenWadFile(name, OpenMode::kReadOnly);
  const std::string output = FullPath(command.output);
  if (IdentifyFile(output) == input->Identity()) {
    throw FileError(FileError::Kind::kCopy, output, "It is the input file itself");
  }
  const auto store = MakeFileStore(output, command.force);
  context.run.UseStore(*store);
  context.report.StartFile(input->Path() + " -> " + output);
  std::unique_ptr<RandomAccessFile> held = std::move(input);
  context.totals = ShuffleFile(held, context.run, OpenZipArchive);
  context.report.Total(*context.totals, false);
}

// FILE is only read; the maps that changed go into a new PWAD made beside
// OUT, which takes OUT's name only when whole, and only where a map changed.
void RewriteIntoPwad(const std::string& name, Context& context, std::uint32_t seed) {
  const CommandLine& command = context.command;
  auto input = OpenWadFile(name, OpenMode::kReadOnly);
  const std::string pwad = FullPath(command.pwad);
  if (IdentifyFile(pwad) == input->Identity()) {
    throw FileError(FileError::Kind::kCopy, pwad, "It is the input file itself");
  }
  // Refused before the walk, not after it; the rename checks again.
  std::error_code ignored;
  if (!command.force && std::filesystem::exists(std::filesystem::symlink_status(pwad, ignored))) {
    throw FileError(FileError::Kind::kExists, pwad, "");
  }
  const auto store = MakeFileStore(pwad, command.force);
  context.run.UseStore(*store);
  context.report.StartFile(input->Path() + " -> " + pwad);
  const std::string sum = Sha256Hex(*input, [&context] { context.run.CheckStop(); });
  context.run.UsePwadRecord(PwadRecord(command, seed, input->Path(), sum));
  std::unique_ptr<RandomAccessFile> held = std::move(input);
  context.totals = ShuffleFile(held, context.run, OpenZipArchive);
  context.report.Total(*context.totals, false);
  context.report.Pwad(context.totals->rebuilt, context.totals->summary.changed > 0, pwad);
}

// The name `path` has, or will have once made: its folders resolved as the
// system resolves them.
std::string NameOnDisk(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return FullPath(path);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? FullPath(path) : resolved.string();
}

// The log must not take the name of a file the run reads or writes, nor of
// one that exists unless --force says so.
std::string CheckLogBeforeWriting(const CommandLine& command) {
  if (command.log.empty() || command.log == "-") return "";
  std::error_code ignored;
  if (std::filesystem::is_directory(command.log, ignored)) {
    return "--log: " + Quoted(command.log) + " is a folder; name the file to write";
  }
  const std::optional<FileIdentity> log = IdentifyFile(command.log);
  const std::string log_name = NameOnDisk(command.log);
  std::vector<std::string> others = command.files;
  if (!command.output.empty()) others.push_back(command.output);
  if (!command.pwad.empty()) others.push_back(command.pwad);
  others.insert(others.end(), command.dehacked.begin(), command.dehacked.end());
  if (command.backup) {
    for (const std::string& file : command.files) others.push_back(FullPath(file) + ".bak");
  }
  for (const std::string& other : others) {
    if (NameOnDisk(other) == log_name || (log && IdentifyFile(other) == log)) {
      return "--log: " + Quoted(command.log) + " names " + Quoted(other) +
             ", which the run reads or writes";
    }
  }
  if (log && !command.force) {
    return "--log: " + Quoted(command.log) + " exists; use --force to replace it";
  }
  return "";
}

Outcome RunCaught(const std::string& name, Context& context, FileEnd& end) {
  const CommandLine& command = context.command;
  Report& report = context.report;
  // The error as printed, for the JSON report too.
  const auto error_line = [&end](const std::string& message) {
    PrintError(message);
    if (end.error.empty()) end.error = message;
  };
  end.outcome = "failed";
  try {
    if (!command.pwad.empty()) {
      RewriteIntoPwad(name, context, context.run.random().RandomState);
    } else if (command.output.empty()) {
      RewriteInPlace(name, context);
    } else {
      RewriteIntoOutput(name, context);
    }
    const bool changed = context.totals && context.totals->summary.changed > 0;
    end.outcome = changed ? "shuffled" : "unchanged";
    return Outcome::kDone;
  } catch (const NothingCouldBeRead& error) {
    // Nothing asked for was done: the total says so, and OUT is not made a
    // copy of FILE.
    const std::string& out = command.pwad.empty() ? command.output : command.pwad;
    const std::string unwritten = out.empty() ? "" : Quoted(FullPath(out));
    report.Total(error.totals(), command.walk.dry_run, unwritten);
    context.totals = error.totals();
    end.outcome = "unreadable";
    error_line(error.what());
    return Outcome::kFailed;
  } catch (const WalkInterrupted&) {
    report.Interrupted(HowFar(context));
    end.outcome = "interrupted";
    return Outcome::kStopped;
  } catch (const FileError& error) {
    report.Failed(HowFar(context));
    error_line(error.what());
    if (error.kind() == FileError::Kind::kExists) PrintError("use --force to replace it");
    if (error.kind() == FileError::Kind::kOpen && error.reason() == kReadOnlyFile &&
        command.output.empty()) {
      PrintError("use --output OUT to write the shuffled file elsewhere");
    }
    return Outcome::kFailed;
  } catch (const std::bad_alloc&) {
    // Where the core knows what it was reading (a patch), its FileError says.
    report.Failed(HowFar(context));
    error_line(FileError(FileError::Kind::kOutOfMemory, FullPath(name), "").what());
    return Outcome::kFailed;
  } catch (const std::exception& error) {
    report.Failed(HowFar(context));
    error_line(Quoted(name) + ": " + error.what());
    return Outcome::kFailed;
  }
}

}  // namespace

std::string CheckFilesBeforeWriting(const CommandLine& command) {
  // It takes two FILEs for one to be the other, or the other's backup.
  std::vector<std::optional<FileIdentity>> files;
  if (command.files.size() > 1) {
    for (const std::string& name : command.files) files.push_back(IdentifyFile(name));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (files[i] && files[i] == files[j]) {
        return Quoted(command.files[j]) + " and " + Quoted(command.files[i]) +
               " name the same file";
      }
    }
  }
  if (command.backup && !files.empty()) {
    // By name, as the backup need not exist yet: the run of one FILE would
    // make it, and the run of the other would shuffle it. By identity too,
    // for a backup that exists under another name.
    std::vector<std::string> names;
    for (const std::string& name : command.files) names.push_back(NameOnDisk(name));
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string backup_name = NameOnDisk(FullPath(command.files[i]) + ".bak");
      const auto backup = IdentifyFile(backup_name);
      for (std::size_t j = 0; j < files.size(); ++j) {
        if (j != i && (names[j] == backup_name || (backup && files[j] == backup))) {
          return Quoted(command.files[j]) + " is to be rewritten, and it is also the backup of " +
                 Quoted(command.files[i]);
        }
      }
    }
  }
  std::error_code ignored;
  if (!command.output.empty() && std::filesystem::is_directory(command.output, ignored)) {
    return "--output: " + Quoted(command.output) + " is a folder; name the file to write";
  }
  if (!command.pwad.empty()) {
    if (std::filesystem::is_directory(command.pwad, ignored)) {
      return "--pwad: " + Quoted(command.pwad) + " is a folder; name the file to write";
    }
    const auto pwad = IdentifyFile(command.pwad);
    if (NameOnDisk(command.pwad) == NameOnDisk(command.files.front()) ||
        (pwad && pwad == IdentifyFile(command.files.front()))) {
      return "--pwad: " + Quoted(command.pwad) + " is FILE itself; name a new file";
    }
  }
  return CheckLogBeforeWriting(command);
}

Outcome RunFile(const std::string& name, const CommandLine& command,
                const RedefinedTypes& redefined, RandomSource& random, Report& report,
                const std::function<bool()>& stop, const RunExtras& extras) {
  JsonReport* json = extras.json;
  Run::Setup setup;
  setup.options = command.walk;
  setup.destination = !command.pwad.empty()    ? Destination::kPwad
                      : command.output.empty() ? Destination::kInPlace
                                               : Destination::kNewFile;
  setup.given = &redefined;
  setup.events.map = [&report, json](const MapResult& map) {
    report.Map(map);
    if (json) json->Map(map);
  };
  setup.events.note = [&report, json](const std::string& entry, const std::string& note) {
    report.FileNote(entry, note);
    if (json) json->FileNote(entry, note);
  };
  setup.stop = stop;
  setup.log = extras.log;
  Run run(FullPath(name), random, std::move(setup));
  Context context{command, report, run};
  const std::string& out = command.pwad.empty() ? command.output : command.pwad;
  if (json) json->StartFile(run.path(), out.empty() ? "" : FullPath(out));
  FileEnd end;
  const Outcome outcome = RunCaught(name, context, end);
  if (json) {
    if (context.totals) end.totals = &*context.totals;
    // A PWAD is made only where a map engines play changed.
    end.no_output = !command.pwad.empty() && !(context.totals && context.totals->rebuilt);
    json->EndFile(end);
  }
  return outcome;
}

}  // namespace morvane::cli
