/*
 * Sets up a run from its Setup and passes each walked map on to the listener, if there is one.
 */
#include "run/run.h"

#include <utility>

namespace morvane {

Run::Run(std::string path, RandomSource& random, Setup setup)
    : options_(setup.options),
      destination_(setup.destination),
      events_(std::move(setup.events)),
      random_(random),
      progress_(std::move(path), std::move(setup.stop)),
      log_(setup.log) {
  if (setup.given) redefined_ = *setup.given;
}

void Run::TellMap(const MapResult& map) {
  // Empty text means no damaged map so far, so later ones leave the first standing.
  if (!map.damaged.empty() && first_damaged_map_.empty()) {
    first_damaged_map_ =
        (map.entry.empty() ? "" : map.entry + ", ") + map.marker + ": " + map.damaged;
  }
  if (events_.map) events_.map(map);
}

}  // namespace morvane
