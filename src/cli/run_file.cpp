#include "cli/run_file.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_store.h"
#include "platform/safe_copy.h"
#include "platform/wad_file.h"
#include "wad/wad_error.h"
#include "wad/wad_map_update.h"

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

std::string MapsDone(const WalkInterrupted& stopped) {
  return std::to_string(stopped.maps_done()) + " of " + std::to_string(stopped.maps_total()) +
         " maps rewritten";
}

WalkSummary Walk(RandomAccessFile& file, const Context& context) {
  WalkOptions options = context.command.walk;
  options.stop = context.stop;
  return UpdateWadMaps(file, options, context.random,
                       [&](const MapResult& map) { context.report.Map(map); });
}

void RewriteInPlace(const std::string& name, const Context& context) {
  const CommandLine& command = context.command;
  auto file = OpenWadFile(name, command.walk.dry_run ? OpenMode::kReadOnly : OpenMode::kReadWrite);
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
  context.report.StartFile(file->Path());
  try {
    context.report.Total(Walk(*file, context));
  } catch (const WalkInterrupted& stopped) {
    throw Stopped{MapsDone(stopped)};
  }
}

// The copy is rewritten beside OUT and takes OUT's name only when whole.
void RewriteIntoOutput(const std::string& name, const Context& context) {
  const CommandLine& command = context.command;
  auto input = OpenWadFile(name, OpenMode::kReadOnly);
  const std::string output = FullPath(command.output);
  if (IdentifyFile(output) == input->Identity()) {
    throw WadError(WadError::Kind::kCopy, output, "It is the input file itself");
  }
  const auto store = MakeFileStore(output, command.force);
  const auto copy = store->CreateReplacement();
  context.report.StartFile(input->Path() + " -> " + output);
  const std::string not_written = "; " + Quoted(output) + " was not written";
  try {
    CopyFileData(*input, *copy, context.stop);
  } catch (const WadError& error) {
    if (error.kind() != WadError::Kind::kInterrupted) throw;
    throw Stopped{"no map rewritten" + not_written};
  }
  WalkSummary total;
  try {
    total = Walk(*copy, context);
  } catch (const WalkInterrupted& stopped) {
    throw Stopped{MapsDone(stopped) + not_written};
  } catch (const WadError& error) {
    // What the walk finds wrong with the copy's bytes is wrong with FILE's.
    const bool in_the_bytes =
        error.kind() == WadError::Kind::kDamaged || error.kind() == WadError::Kind::kOpen;
    if (in_the_bytes && error.path() == copy->Path()) {
      throw WadError(error.kind(), input->Path(), error.reason());
    }
    throw;
  }
  if (context.stop()) {
    const std::string maps = std::to_string(total.maps);
    throw Stopped{maps + " of " + maps + " maps rewritten" + not_written};
  }
  std::unique_ptr<RandomAccessFile> nothing_held;
  copy->Commit(nothing_held);
  context.report.Total(total);
}

}  // namespace

std::string CheckFilesBeforeWriting(const CommandLine& command) {
  std::vector<std::optional<FileIdentity>> files;
  for (const std::string& name : command.files) files.push_back(IdentifyFile(name));
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (files[i] && files[i] == files[j]) {
        return Quoted(command.files[j]) + " and " + Quoted(command.files[i]) +
               " name the same file";
      }
    }
  }
  if (command.backup) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!files[i]) continue;
      const auto backup = IdentifyFile(FullPath(command.files[i]) + ".bak");
      for (std::size_t j = 0; j < files.size(); ++j) {
        if (j != i && backup && files[j] == backup) {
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
