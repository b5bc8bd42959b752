#pragma once

// What the tests that run a Doom engine share: a demo to play, and an
// environment the engine can run in without a screen or a sound card.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace morvane::testing {

// A vanilla demo of map `map` of episode `episode` (0 or any for a Doom II
// map): the 13-byte header, 35 tics of a player standing still, and the end
// mark. Its name is no map's: an engine adds a demo as a lump named after
// its file, and a map's name would hide the map.
inline std::string WriteStandingDemo(const TempDir& dir, int episode, int map) {
  const std::string path =
      dir.File("demo" + std::to_string(episode) + std::to_string(map) + ".lmp");
  std::ofstream out(path, std::ios::binary);
  // Version 1.9, skill 3, the map, no game options, player 1 alone.
  const auto e = static_cast<unsigned char>(episode), m = static_cast<unsigned char>(map);
  const unsigned char header[13] = {109, 2, e, m, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  for (int tic = 0; tic < 35; ++tic) out.write("\0\0\0\0", 4);
  out.put(static_cast<char>(0x80));
  return path;
}

// The engine writes its settings under `home`, and SDL opens no window and
// no sound device.
inline void SetEngineEnvironment(const TempDir& home) {
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// One engine's run: what it was asked to play, and what it did.
struct Played {
  std::string what;
  ProgramResult result;
};

// Runs `count` engines, eight at a time, as each spends most of its second
// starting up: `command(i)` gives the i-th one's program and arguments,
// `name(i)` what it plays. Their output goes to files of `scratch`.
inline std::vector<Played> RunEngines(
    std::size_t count, const TempDir& scratch,
    const std::function<std::vector<std::string>(std::size_t)>& command,
    const std::function<std::string(std::size_t)>& name) {
  std::vector<Played> played;
  constexpr std::size_t kAtOnce = 8;
  for (std::size_t first = 0; first < count; first += kAtOnce) {
    std::vector<std::unique_ptr<RunningProgram>> running;
    for (std::size_t i = first; i < std::min(count, first + kAtOnce); ++i) {
      std::vector<std::string> args = command(i);
      const std::string program = args.front();
      args.erase(args.begin());
      running.push_back(
          std::make_unique<RunningProgram>(program, args, scratch, std::to_string(i)));
    }
    for (std::size_t i = first; i < first + running.size(); ++i) {
      played.push_back({name(i), running[i - first]->Wait()});
    }
  }
  return played;
}

}  // namespace morvane::testing
