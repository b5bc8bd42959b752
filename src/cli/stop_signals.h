#pragma once

namespace morvane::cli {

// From now on SIGINT and SIGTERM (on Windows also Ctrl+Break, as SIGTERM)
// only ask the run to stop: the work asks StopSignal() between blocks and
// ends cleanly. A closed pipe on standard output no longer ends the process
// either; the write fails and is reported.
void CatchStopSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();

}  // namespace morvane::cli
