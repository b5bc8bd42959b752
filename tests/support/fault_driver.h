#pragma once

// One loop for every test of what a failure leaves behind: a body runs once
// on a disk that never fails, then once for each read, write, flush or
// commit of a shape's kind, N = 1, 2, ..., with the Nth of them failing,
// until a run in which no Nth call came. Every run is handed to a check, the
// clean one beside it. A disk that fills at the Nth write takes its room
// from the clean run's writes: what they wrote before the Nth, and half the
// Nth with `halfway`.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/failing_file.h"

namespace morvane::testing {

// For kWriteStopsPartWay: the Nth write lands all its bytes but the last.
inline constexpr std::size_t kLandAllButOne = std::numeric_limits<std::size_t>::max();

struct FaultShape {
  // kReadFails, kShortRead, kWriteFails, kWriteStopsPartWay, kFlushFails,
  // kCommitFails or kDiskFull.
  Fault::Kind kind = Fault::Kind::kNone;
  std::size_t landed = 0;  // kWriteStopsPartWay: the bytes of the Nth write that land
  bool halfway = false;    // kDiskFull: the disk fills halfway through the Nth write
};

inline std::string Describe(const FaultShape& shape) {
  static const char* const kNames[] = {
      "no fault",  "read fails",  "short read",   "write fails",  "write stops part way",
      "disk full", "flush fails", "commit fails", "size differs", "resized"};
  std::ostringstream out;
  out << kNames[static_cast<int>(shape.kind)];
  if (shape.kind == Fault::Kind::kWriteStopsPartWay) {
    if (shape.landed == kLandAllButOne) {
      out << ", all but one byte landed";
    } else {
      out << ", " << shape.landed << " bytes landed";
    }
  }
  if (shape.halfway) out << ", halfway through the write";
  return out.str();
}

struct FaultTrial {
  FaultShape shape;
  int call = 0;  // N; 0 for the clean run
  Fault fault;
  bool fired = false;  // the fault was injected
};

template <typename Outcome>
struct FaultRuns {
  FaultyDisk clean_disk;            // the clean run's, with what it was asked
  Outcome clean;                    // the run on it
  int trials = 0;                   // runs with a fault set, the clean one not counted
  int fired = 0;                    // of those, the runs in which it was injected
  std::vector<int> fired_by_shape;  // the same, shape by shape
};

namespace fault_detail {

inline int CallsOfKind(const FaultyDisk& disk, Fault::Kind kind) {
  switch (kind) {
    case Fault::Kind::kReadFails:
    case Fault::Kind::kShortRead:
      return disk.reads();
    case Fault::Kind::kFlushFails:
      return disk.flushes();
    case Fault::Kind::kCommitFails:
      return disk.commits();
    default:
      return disk.writes();
  }
}

// The failures the running test has had so far.
inline int Failures() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result->total_part_count(); ++i) {
    failures += result->GetTestPartResult(i).failed();
  }
  return failures;
}

}  // namespace fault_detail

// Runs `body` clean, then for every shape with its Nth call failing, and
// hands every run to `check` (the clean run too, with call 0). `body` puts
// the files under test on the disk it is given. A write too short to stop
// part way where the shape says is passed over, as is a disk that would fill
// halfway through a write of one byte or none. Each shape but the disk that
// fills halfway ends with a run in which no fault fired: no Nth call came,
// or the disk held all the clean run wrote.
template <typename Outcome>
FaultRuns<Outcome> RunEveryFault(
    std::span<const FaultShape> shapes, const std::function<Outcome(FaultyDisk& disk)>& body,
    const std::function<void(const FaultTrial& trial, const Outcome& now, const Outcome& clean)>&
        check) {
  const int failures_before = fault_detail::Failures();
  FaultRuns<Outcome> runs;
  runs.clean = body(runs.clean_disk);
  {
    SCOPED_TRACE("the clean run");
    check(FaultTrial{}, runs.clean, runs.clean);
  }
  const std::vector<std::size_t> sizes = runs.clean_disk.write_sizes();
  for (const FaultShape& shape : shapes) {
    int& fired = runs.fired_by_shape.emplace_back(0);
    for (int call = 1;; ++call) {
      Fault fault{.kind = shape.kind, .call = call};
      const bool clean_write = static_cast<std::size_t>(call) <= sizes.size();
      const std::size_t size = clean_write ? sizes[call - 1] : 0;
      if (shape.kind == Fault::Kind::kWriteStopsPartWay && clean_write) {
        fault.landed = shape.landed == kLandAllButOne ? size - 1 : shape.landed;
        if (size == 0 || fault.landed >= size) continue;
      }
      if (shape.kind == Fault::Kind::kDiskFull) {
        if (shape.halfway && !clean_write) break;
        if (shape.halfway && size <= 1) continue;
        for (int before = 0; before < call - 1; ++before) {
          fault.room += static_cast<std::int64_t>(sizes[before]);
        }
        if (shape.halfway) fault.room += static_cast<std::int64_t>(size / 2);
      }
      FaultyDisk disk(fault);
      const Outcome now = body(disk);
      const FaultTrial trial{shape, call, fault, disk.fired()};
      ++runs.trials;
      runs.fired += trial.fired;
      fired += trial.fired;
      {
        SCOPED_TRACE(::testing::Message()
                     << "trial " << runs.trials << ": " << Describe(shape) << " at call " << call
                     << (trial.fired ? "" : ", which did not fire"));
        check(trial, now, runs.clean);
      }
      if (!trial.fired && fault_detail::CallsOfKind(disk, shape.kind) < call) break;
    }
  }
  if (fault_detail::Failures() > failures_before) {
    ADD_FAILURE() << "the fault driver ran " << runs.trials << " trials, " << runs.fired
                  << " of which fired";
  }
  return runs;
}

}  // namespace morvane::testing
