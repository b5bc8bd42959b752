#pragma once

// Files in memory that fail as a disk or the system would, for the tests of
// what a failure at any point leaves behind: one table of fault kinds, and a
// disk that counts every call its files take, shared by the files that fail
// together (a full disk fills for all of them).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "io/replacement_file.h"
#include "support/bytes.h"

namespace morvane::testing {

// What goes wrong, and where.
struct Fault {
  enum class Kind {
    kNone,
    kReadFails,          // the read throws "Input/output error"
    kShortRead,          // the read gives half of what was asked
    kWriteFails,         // the write throws "Input/output error", nothing written
    kWriteStopsPartWay,  // `landed` bytes land, then "No space left on device"
    kDiskFull,           // writes land until `room` bytes have landed on the disk;
                         // the one that passes it lands in part, then fails so
    kFlushFails,         // the flush throws "Input/output error"
    kCommitFails,        // the commit, the rename, throws "Input/output error (renaming)"
    kSizeDiffers,        // Size() says `size`, whatever the file holds
    kResized,            // another program cuts the file short or grows it to `size`
                         // bytes, once the `call`th write has landed or, with `call`
                         // 0, once the first read at `offset` or past it has returned
  };
  Kind kind = Kind::kNone;
  // The read, write, flush or commit it hits, counting each kind from 1 over
  // the disk; 0: every read or write that reaches `offset` or past it, every
  // flush, every commit.
  int call = 0;
  std::int64_t offset = 0;
  std::size_t landed = 0;  // kWriteStopsPartWay
  std::int64_t room = 0;   // kDiskFull
  std::int64_t size = 0;   // kSizeDiffers, kResized

  friend void PrintTo(const Fault& f, std::ostream* os) {
    *os << "kind " << static_cast<int>(f.kind) << " call " << f.call << " offset " << f.offset
        << " landed " << f.landed << " room " << f.room << " size " << f.size;
  }
};

// [offset, offset + length) of one WriteAt call.
struct WrittenRange {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  friend bool operator==(const WrittenRange&, const WrittenRange&) = default;
  friend std::ostream& operator<<(std::ostream& os, const WrittenRange& r) {
    return os << "[" << r.offset << ", " << r.offset + r.length << ")";
  }
};

// Where FailingFiles live: the fault they share, and what they were asked.
class FaultyDisk {
 public:
  explicit FaultyDisk(Fault fault = {}) : fault_(fault), room_(fault.room) {}

  const Fault& fault() const { return fault_; }
  int reads() const { return reads_; }
  int writes() const { return static_cast<int>(written_.size()); }
  int flushes() const { return flushes_; }
  int commits() const { return commits_; }  // asked for, whether or not they failed
  // Whether the fault was injected: a read or write failed or fell short, a
  // flush or commit failed, the file was resized.
  bool fired() const { return fired_; }
  // Every write asked for, in order, whether or not it landed.
  const std::vector<WrittenRange>& written() const { return written_; }
  std::vector<std::size_t> write_sizes() const {
    std::vector<std::size_t> sizes;
    for (const WrittenRange& w : written_) sizes.push_back(static_cast<std::size_t>(w.length));
    return sizes;
  }
  int live_files() const { return live_files_; }  // made and not yet destroyed
  // The bytes of the last file committed.
  const std::optional<Bytes>& committed() const { return committed_; }

 private:
  friend class FailingFile;
  bool Hits(Fault::Kind kind, int call, std::int64_t offset) const {
    return fault_.kind == kind &&
           (fault_.call == 0 ? offset >= fault_.offset : call == fault_.call);
  }

  Fault fault_;
  std::int64_t room_;
  int reads_ = 0;
  int flushes_ = 0;
  int commits_ = 0;
  bool fired_ = false;
  std::vector<WrittenRange> written_;
  int live_files_ = 0;
  bool resized_ = false;  // kResized has happened
  std::optional<Bytes> committed_;
};

// A file in memory on a FaultyDisk. It is a ReplacementFile, so it stands in
// for plain files, new files and scratch files alike; errors name Path().
class FailingFile : public ReplacementFile {
 public:
  using Growth = MemoryFile::Growth;

  // A file on `disk`, shared with the others on it.
  FailingFile(FaultyDisk& disk, Bytes bytes, std::string path, Growth growth = Growth::kFixed)
      : disk_(disk), data_(std::move(bytes), std::move(path), growth) {
    ++disk_.live_files_;
  }
  // A file on a disk of its own.
  FailingFile(Bytes bytes, std::string path = "memory.wad", Fault fault = {},
              Growth growth = Growth::kFixed)
      : own_disk_(std::in_place, fault),
        disk_(*own_disk_),
        data_(std::move(bytes), std::move(path), growth) {
    ++disk_.live_files_;
  }
  ~FailingFile() override { --disk_.live_files_; }
  FailingFile(const FailingFile&) = delete;
  FailingFile& operator=(const FailingFile&) = delete;

  FaultyDisk& disk() { return disk_; }
  const Bytes& bytes() const { return data_.bytes(); }

  const std::string& Path() const override { return data_.Path(); }
  std::int64_t Size() const override {
    return disk_.fault_.kind == Fault::Kind::kSizeDiffers ? disk_.fault_.size : data_.Size();
  }

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    const int call = ++disk_.reads_;
    if (disk_.Hits(Fault::Kind::kReadFails, call, offset)) {
      disk_.fired_ = true;
      throw FileError(FileError::Kind::kRead, Path(), "Input/output error");
    }
    if (disk_.Hits(Fault::Kind::kShortRead, call, offset)) {
      disk_.fired_ = true;
      return data_.ReadAt(offset, out.first(out.size() / 2));
    }
    const std::size_t got = data_.ReadAt(offset, out);
    if (disk_.fault_.call == 0 && disk_.Hits(Fault::Kind::kResized, call, offset)) Resize();
    return got;
  }

  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    disk_.written_.push_back({offset, static_cast<std::int64_t>(data.size())});
    const int call = disk_.writes();
    if (disk_.Hits(Fault::Kind::kWriteFails, call, offset)) {
      disk_.fired_ = true;
      throw FileError(FileError::Kind::kWrite, Path(), "Input/output error");
    }
    if (disk_.Hits(Fault::Kind::kWriteStopsPartWay, call, offset))
      StopPartWay(offset, data, disk_.fault_.landed);
    if (disk_.fault_.kind == Fault::Kind::kDiskFull) {
      if (static_cast<std::int64_t>(data.size()) > disk_.room_) {
        const auto landed = static_cast<std::size_t>(disk_.room_);
        disk_.room_ = 0;
        StopPartWay(offset, data, landed);
      }
      disk_.room_ -= static_cast<std::int64_t>(data.size());
    }
    data_.WriteAt(offset, data);
    if (disk_.fault_.call != 0 && disk_.Hits(Fault::Kind::kResized, call, offset)) Resize();
  }

  void Flush() override {
    if (disk_.Hits(Fault::Kind::kFlushFails, ++disk_.flushes_, 0)) {
      disk_.fired_ = true;
      throw FileError(FileError::Kind::kWrite, Path(), "Input/output error");
    }
  }

  void Commit(std::unique_ptr<RandomAccessFile>&) override {
    if (disk_.Hits(Fault::Kind::kCommitFails, ++disk_.commits_, 0)) {
      disk_.fired_ = true;
      throw FileError(FileError::Kind::kWrite, Path(), "Input/output error (renaming)");
    }
    disk_.committed_ = data_.bytes();
  }

 private:
  // Once only: the other program is done with the file.
  void Resize() {
    if (disk_.resized_) return;
    disk_.resized_ = disk_.fired_ = true;
    data_.Resize(static_cast<std::size_t>(disk_.fault_.size));
  }

  [[noreturn]] void StopPartWay(std::int64_t offset, std::span<const std::byte> data,
                                std::size_t landed) {
    disk_.fired_ = true;
    if (landed > 0) data_.WriteAt(offset, data.first(landed));
    throw FileError(FileError::Kind::kWrite, Path(), "No space left on device", landed);
  }

  std::optional<FaultyDisk> own_disk_;
  FaultyDisk& disk_;
  MemoryFile data_;
};

// A store whose new files and scratch files lie on FaultyDisks of their
// own, so that each may fail alone. A new file is committed, under
// `target`, only when its Commit succeeds; errors name `target`.
class FaultyStore : public FileStore {
 public:
  FaultyStore(std::string target, FaultyDisk& new_files, FaultyDisk& scratch)
      : target_(std::move(target)), new_files_(new_files), scratch_(scratch) {}

  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    return std::make_unique<FailingFile>(new_files_, Bytes{}, target_, kGrows);
  }
  std::unique_ptr<RandomAccessFile> CreateScratch() override {
    return std::make_unique<FailingFile>(scratch_, Bytes{}, target_, kGrows);
  }

 private:
  static constexpr FailingFile::Growth kGrows = FailingFile::Growth::kGrows;
  std::string target_;
  FaultyDisk& new_files_;
  FaultyDisk& scratch_;
};

}  // namespace morvane::testing
