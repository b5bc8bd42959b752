#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "io/replacement_file.h"
#include "mods/redefined_types.h"
#include "random/random_source.h"
#include "run/map_result.h"
#include "run/run_progress.h"
#include "run/thing_log.h"
#include "run/walk_options.h"

namespace morvane {

// Where a run's result goes.
enum class Destination : std::uint8_t {
  // The file itself: rewritten where it lies, or rebuilt beside it and
  // renamed over it.
  kInPlace,
  // A new file: the file is only read, and the result always goes to a new
  // file, even where nothing changed.
  kNewFile,
  // A new PWAD of the maps that changed, and of them only (--pwad): the
  // file is only read, and nothing is made where no map changed.
  kPwad,
};

// One run of the command on one file, which every layer under it is handed:
// what the user asked, where the result goes, the one random stream of the
// command, how far the run has got (and the stop it asks), where new and
// scratch files go, the types the patches redefine, and what it tells as it
// goes.
class Run {
 public:
  struct Setup {
    WalkOptions options;
    Destination destination = Destination::kInPlace;
    // Types that patches given beside the file redefine (the command line's
    // --dehacked): copied in, and the file's own patches are read on top.
    // May be null.
    const RedefinedTypes* given = nullptr;
    WalkEvents events;
    // Asked between maps and between blocks; when it answers true the run
    // stops. Empty: it never does.
    std::function<bool()> stop;
    // Told every thing drawn, where the user asked for a log; may be null.
    // It must outlive the run.
    ThingLog* log = nullptr;
  };

  // `path` names the file the run was given; `random` is the command's
  // stream, which must outlive the run.
  Run(std::string path, RandomSource& random, Setup setup);

  const std::string& path() const { return progress_.path(); }
  const WalkOptions& options() const { return options_; }
  Destination destination() const { return destination_; }
  RandomSource& random() { return random_; }
  RunProgress& progress() { return progress_; }
  const RunProgress& progress() const { return progress_; }
  // Throws WalkInterrupted when the stop says so.
  void CheckStop() const { progress_.CheckStop(); }

  // Where new and scratch files go: needed for archives, for WADs with a
  // changed TEXTMAP, and for a new file; null until given.
  FileStore* store() const { return store_; }
  void UseStore(FileStore& store) { store_ = &store; }

  // The text of the lump MORVANE that records a --pwad run.
  const std::string& pwad_record() const { return pwad_record_; }
  void UsePwadRecord(std::string text) { pwad_record_ = std::move(text); }

  // Where each thing drawn is told, or null.
  ThingLog* log() const { return log_; }

  // The given types and, once the file's inputs are read, its own.
  RedefinedTypes& redefined() { return redefined_; }

  // A map walked; the first one that could not be read is kept.
  void TellMap(const MapResult& map);
  // A remark on the file, or on one entry of an archive.
  void TellNote(const std::string& entry, const std::string& note) const {
    if (events_.note) events_.note(entry, note);
  }
  // "maps/MAP01.wad, MAP03: its TEXTMAP does not parse: ...", or "".
  const std::string& first_damaged_map() const { return first_damaged_map_; }

 private:
  WalkOptions options_;
  Destination destination_;
  WalkEvents events_;
  RandomSource& random_;
  RunProgress progress_;
  FileStore* store_ = nullptr;
  ThingLog* log_;
  RedefinedTypes redefined_;
  std::string first_damaged_map_;
  std::string pwad_record_;
};

}  // namespace morvane
