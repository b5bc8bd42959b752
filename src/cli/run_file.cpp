#include "cli/run_file.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "archive/zip_archive.h"
#include "platform/file_identity.h"
#include "platform/file_store.h"
#include "platform/safe_copy.h"
#include "platform/wad_file.h"
#include "wad/map_file_update.h"
#include "wad/wad_error.h"

namespace morvane::cli {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Ends a file's run on the user's request, saying how far it got.
struct Stopped {
  std::string how_far;
};

struct Context {
  const CommandLine& command;
  RandomSource& random;
  Report& report;
  const std::function<bool()>& stop;
};

// "N of M maps rewritten" where they stay; where the work was on a new file
// that is dropped, how far the walk got.
std::string MapsDone(const WalkInterrupted& stopped) {
  if (stopped.maps_in_file() == 0 && stopped.maps_walked() == 0) return "no map rewritten";
  const std::string of = " of " + std::to_string(stopped.maps_in_file()) + " maps ";
  if (stopped.maps_rewritten() == stopped.maps_walked()) {
    return std::to_string(stopped.maps_rewritten()) + of + "rewritten";
  }
  return std::to_string(stopped.maps_walked()) + of + "walked, none written";
}

// Walks `file`, a WAD or an archive, with new files going to `store`.
FileUpdateResult Walk(RandomAccessFile& file, FileStore& store, bool in_place,
                      const Context& context) {
  WalkOptions options = context.command.walk;
  options.stop = context.stop;
  WalkEvents events;
  events.map = [&](const MapResult& map) { context.report.Map(map); };
  events.note = [&](const std::string& entry, const std::string& note) {
    context.report.FileNote(entry, note);
  };
  FileUpdateContext update;
  update.store = &store;
  update.in_place = in_place;
  update.open_archive = OpenZipArchive;
  return UpdateMapFile(file, options, context.random, events, update);
}

void RewriteInPlace(const std::string& name, const Context& context) {
  const CommandLine& command = context.command;
  std::unique_ptr<WadFile> file =
      OpenWadFile(name, command.walk.dry_run ? OpenMode::kReadOnly : OpenMode::kReadWrite);
  if (command.backup) {
    // Taken under the file's lock, so it is exactly what the rewrite starts from.
    const std::string backup = FullPath(file->Path() + ".bak");
    if (IdentifyFile(backup) == file->Identity()) {
      throw WadError(WadError::Kind::kCopy, backup, "It is " + Quoted(file->Path()) + " itself");
    }
    try {
      CopyToNewFile(*file, backup, command.force, context.stop);
    } catch (const WadError& error) {
      if (error.kind() != WadError::Kind::kInterrupted) throw;
      context.report.StartFile(file->Path());
      throw Stopped{"no map rewritten; the backup " + Quoted(backup) + " was not made"};
    }
    context.report.Note("backed up " + file->Path() + " to " + backup);
  }
  const std::string path = file->Path();
  context.report.StartFile(path);
  // A rebuilt file takes the original's name, so it may replace it.
  const auto store = MakeFileStore(path, /*replace_existing=*/true);
  FileUpdateResult result;
  try {
    result = Walk(*file, *store, /*in_place=*/true, context);
  } catch (const WalkInterrupted& stopped) {
    const bool kept = stopped.maps_rewritten() == stopped.maps_walked();
    throw Stopped{MapsDone(stopped) + (kept ? "" : "; the file was left as it was")};
  }
  if (result.replacement) {
    if (context.stop()) {
      throw Stopped{std::to_string(result.summary.maps) + " of " +
                    std::to_string(result.maps_in_file) +
                    " maps walked, none written; the file was left as it was"};
    }
    std::unique_ptr<RandomAccessFile> held = std::move(file);
    result.replacement->Commit(held);
  }
  context.report.Total(result, command.walk.dry_run);
  if (result.replacement) context.report.Replaced(result);
}

// The new file is made beside OUT and takes OUT's name only when whole.
void RewriteIntoOutput(const std::string& name, const Context& context) {
  const CommandLine& command = context.command;
  auto input = OpenWadFile(name, OpenMode::kReadOnly);
  const std::string output = FullPath(command.output);
  if (IdentifyFile(output) == input->Identity()) {
    throw WadError(WadError::Kind::kCopy, output, "It is the input file itself");
  }
  const auto store = MakeFileStore(output, command.force);
  context.report.StartFile(input->Path() + " -> " + output);
  const std::string not_written = "; " + Quoted(output) + " was not written";
  FileUpdateResult result;
  try {
    result = Walk(*input, *store, /*in_place=*/false, context);
  } catch (const WalkInterrupted& stopped) {
    throw Stopped{MapsDone(stopped) + not_written};
  }
  if (context.stop()) {
    throw Stopped{std::to_string(result.summary.maps) + " of " +
                  std::to_string(result.maps_in_file) + " maps walked, none written" + not_written};
  }
  std::unique_ptr<RandomAccessFile> nothing_held;
  result.replacement->Commit(nothing_held);
  context.report.Total(result, false);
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
  return "";
}

Outcome RunFile(const std::string& name, const CommandLine& command, RandomSource& random,
                Report& report, const std::function<bool()>& stop) {
  const Context context{command, random, report, stop};
  try {
    if (command.output.empty()) {
      RewriteInPlace(name, context);
    } else {
      RewriteIntoOutput(name, context);
    }
    return Outcome::kDone;
  } catch (const Stopped& stopped) {
    report.Interrupted(stopped.how_far);
    return Outcome::kStopped;
  } catch (const WadError& error) {
    PrintError(error.what());
    if (error.kind() == WadError::Kind::kExists) PrintError("--force replaces it");
    return Outcome::kFailed;
  } catch (const std::exception& error) {
    PrintError(Quoted(name) + ": " + error.what());
    return Outcome::kFailed;
  }
}

}  // namespace morvane::cli
