/*
 * Turns a stop request into an exception that carries how far the run had got.
 */
#include "run/run_progress.h"

namespace morvane {

void RunProgress::CheckStop() const {
  // An empty stop_ is tested first and never called.
  if (stop_ && stop_()) throw WalkInterrupted(*this);
}

WalkInterrupted::WalkInterrupted(const RunProgress& progress)
    : FileError(Kind::kInterrupted, progress.path(),
                std::to_string(progress.maps_written()) + " of " +
                    std::to_string(progress.maps_in_file()) + " maps rewritten"),
      maps_rewritten_(progress.maps_written()),
      maps_walked_(progress.maps_walked()),
      maps_in_file_(progress.maps_in_file()) {}

}  // namespace morvane
