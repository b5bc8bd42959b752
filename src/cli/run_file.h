#pragma once

#include <functional>
#include <string>

#include "cli/json_report.h"
#include "cli/options.h"
#include "cli/report.h"
#include "mods/redefined_types.h"
#include "random/random_source.h"
#include "run/thing_log.h"

namespace morvane::cli {

// What the files named allow, looked at before anything is written: the
// same file named twice (by any names), a FILE that is also another's backup,
// an --output that is a folder. Returns a usage error, or "".
std::string CheckFilesBeforeWriting(const CommandLine& command);

enum class Outcome {
  kDone,
  kFailed,   // the error is printed; the file is as it was, or as far as the walk got
  kStopped,  // `stop` said so; what was done is in the report
};

// Rewrites one FILE as the command says, in place or into --output, with
// --backup taken first under the file's lock, keeping the types that
// `redefined` (the --dehacked patches) and the file's own patches redefine.
// New files are built beside their names and take them only when whole;
// whatever fails or stops, nothing half-made is left behind. `stop` is asked
// between blocks.
// Where else the run tells what it did, beside the text report.
struct RunExtras {
  JsonReport* json = nullptr;  // --json: the file's part of the document
  ThingLog* log = nullptr;     // --log: every thing drawn
};

Outcome RunFile(const std::string& name, const CommandLine& command,
                const RedefinedTypes& redefined, RandomSource& random, Report& report,
                const std::function<bool()>& stop, const RunExtras& extras = {});

}  // namespace morvane::cli
