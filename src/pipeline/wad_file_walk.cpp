/*
 * Walks the maps of one WAD, either in the file it is given or in a copy of it. WalkWadFile
 * chooses between the two, and WalkCopy ends up in WalkInPlace as well, so both gather the same
 * inputs before a WadWalk does the work. WalkWadEntry serves a WAD that is already opened and
 * starts from facts its caller gathered. WadFacts carries bare pointers to a UMAPINFO and to the
 * run's redefined set, so whatever they point to must live until Walk() returns.
 */
#include "pipeline/wad_file_walk.h"

#include <optional>
#include <string>

#include "inputs/patch_reading.h"
#include "inputs/umapinfo_input.h"
#include "io/file_copy.h"
#include "io/file_error.h"
#include "mods/patch_lumps.h"
#include "pipeline/entry_spool.h"
#include "wad/opened_wad.h"
#include "wad/pwad_builder.h"

namespace morvane {
namespace {

// The sink keeps a reference to `run`, so it must not be used after the run is gone.
NoteSink NotesOf(const Run& run) {
  return [&run](const std::string& entry, const std::string& note) { run.TellNote(entry, note); };
}

WalkResult WalkInPlace(RandomAccessFile& file, Run& run, bool in_copy, FileStore* rebuilds) {
  OpenedWad wad(file);
  if (wad.directory.entry_count() == 0) return {};
  const NoteSink note = NotesOf(run);
  const std::optional<Umapinfo> umapinfo = LoadUmapinfo(wad.directory, note);
  WadFacts facts;
  // Points into the local optional above, which stays alive until the walk below has returned.
  facts.umapinfo = umapinfo ? &*umapinfo : nullptr;
  // The plain lists take no notice of patches.
  if (!run.options().exact) {
    // Named as the run names the file: a walk of a copy reads the copy.
    PatchReading reading(run.redefined(), run.path(), [&run] { run.CheckStop(); });
    // The patches have to be read before the set is told and before the walk, since both use what
    // the set holds by then.
    reading.ReadPatchLumps(wad.directory);
    TellRedefinitions(run.redefined(), [&note](const std::string& text) { note("", text); });
    facts.redefined = &run.redefined();
  }
  return WadWalk(wad, run, facts, {in_copy, rebuilds}).Walk();
}

WalkResult WalkCopy(RandomAccessFile& file, Run& run) {
  FileStore* store = run.store();
  if (store == nullptr) {
    throw FileError(FileError::Kind::kWrite, file.Path(), "No place was given for the copy");
  }
  // A PWAD's maps are taken from a copy that never takes a name, rebuilt
  // where a TEXTMAP changes into another that never does either.
  const bool pwad = run.destination() == Destination::kPwad;
  // Declared ahead of the copy and the result, so that it is destroyed after the files made
  // through it.
  EntryStore scratch(*store);
  FileStore& copies = pwad ? scratch : *store;
  const auto check_stop = [&run] { run.CheckStop(); };
  std::unique_ptr<ReplacementFile> copy = copies.CreateReplacement();
  CopyRange(file, 0, file.Size(), *copy, 0, check_stop);
  WalkResult result;
  try {
    // Rebuilds come from the same store as the copy: scratch files for a PWAD, the run's own store
    // otherwise.
    result = WalkInPlace(*copy, run, /*in_copy=*/true, &copies);
  } catch (const FileError& error) {
    // What is wrong with the copy's bytes is wrong with the original's.
    if (error.kind() != FileError::Kind::kDamaged && error.kind() != FileError::Kind::kOpen) throw;
    // Only the path changes here; write errors and other kinds have already been passed on as they
    // were.
    throw error.Naming(file.Path());
  }
  if (pwad) {
    PwadBuilder builder(*store, check_stop, NotesOf(run));
    // A rebuilt file, where there is one, holds the changed maps, so it is read in place of the
    // copy. Both stay open until Finish has returned, and only then does its result displace the
    // rebuilt one.
    builder.Add(result.replacement ? *result.replacement : *copy, "", result.maps);
    result.replacement = builder.Finish(run.pwad_record());
    return result;
  }
  // With no rebuilt file, the copy itself is the result, and it is flushed here because the caller
  // expects a replacement ready to commit.
  if (!result.replacement) {
    copy->Flush();
    result.replacement = std::move(copy);
  }
  return result;
}

}  // namespace

WalkResult WalkWadFile(RandomAccessFile& file, Run& run) {
  // A dry run is walked in place whatever its destination, so with kNewFile or kPwad it makes no
  // copy and needs no store for one.
  if (run.destination() != Destination::kInPlace && !run.options().dry_run) {
    return WalkCopy(file, run);
  }
  return WalkInPlace(file, run, /*in_copy=*/false, run.store());
}

WalkResult WalkWadEntry(OpenedWad& wad, Run& run, const WadFacts& facts, FileStore& rebuilds) {
  if (wad.directory.entry_count() == 0) return {};
  const std::optional<Umapinfo> own = LoadUmapinfo(wad.directory, NotesOf(run));
  WadFacts these = facts;
  // The entry's own UMAPINFO displaces the caller's in this local copy of the facts, which leaves
  // `facts` as it was for the next entry.
  if (own) these.umapinfo = &*own;
  these.redefined = run.options().exact ? nullptr : &run.redefined();
  return WadWalk(wad, run, these, {/*in_copy=*/true, &rebuilds}).Walk();
}

WalkSummary UpdateWadMaps(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                          std::function<void(const MapResult&)> observer) {
  Run::Setup setup;
  setup.options = options;
  setup.events.map = std::move(observer);
  Run run(file.Path(), random, std::move(setup));
  return WalkWadFile(file, run).summary;
}

}  // namespace morvane
