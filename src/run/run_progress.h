#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "io/file_error.h"

namespace morvane {

// How far the run on one file has got. The walk of a WAD, the walk of an
// archive around it and the front end that runs them count into this one
// object as they go, and a stop is raised from it once, where it is asked
// for, carrying the counts of that moment: no layer catches it to add its own.
class RunProgress {
 public:
  // `path` names the file the run was given. `stop` is asked between maps and
  // between blocks; when it answers true the run stops. Empty: it never does.
  explicit RunProgress(std::string path, std::function<bool()> stop = {})
      : path_(std::move(path)), stop_(std::move(stop)) {}

  const std::string& path() const { return path_; }
  std::int64_t maps_walked() const { return maps_walked_; }
  // Of the maps walked, those whose new things are in the file as it stands.
  std::int64_t maps_written() const { return maps_written_; }
  // The maps of the file, as far as the run has read it.
  std::int64_t maps_in_file() const { return maps_in_file_; }

  void AddMapsInFile(std::int64_t maps) { maps_in_file_ += maps; }
  // A map was walked; `written`: what was drawn for it is in the file now.
  void MapWalked(bool written) {
    ++maps_walked_;
    maps_written_ += written ? 1 : 0;
  }

  // The walk is done; its new file is to take its name.
  void StartCommit() { committing_ = true; }
  bool committing() const { return committing_; }

  // Throws WalkInterrupted when the stop says so.
  void CheckStop() const;

 private:
  std::string path_;
  std::function<bool()> stop_;
  std::int64_t maps_walked_ = 0;
  std::int64_t maps_written_ = 0;
  std::int64_t maps_in_file_ = 0;
  bool committing_ = false;
};

// A run stopped on request, with its progress as it stood. What was written
// stays; a file that was being built beside the original is dropped, so its
// maps were walked but none of them was written.
class WalkInterrupted : public FileError {
 public:
  explicit WalkInterrupted(const RunProgress& progress);

  std::int64_t maps_rewritten() const { return maps_rewritten_; }  // as they stay in the file
  std::int64_t maps_walked() const { return maps_walked_; }
  std::int64_t maps_in_file() const { return maps_in_file_; }  // as far as it is known

 private:
  std::int64_t maps_rewritten_;
  std::int64_t maps_walked_;
  std::int64_t maps_in_file_;
};

}  // namespace morvane
