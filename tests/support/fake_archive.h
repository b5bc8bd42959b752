#pragma once

// An archive held in memory as a list of named entries, and a walk of one
// through WalkFile, for the tests of the archive walk and of its patches.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/shuffle_file.h"
#include "support/bytes.h"

namespace morvane::testing {

inline Bytes ReadAll(RandomAccessFile& file) {
  Bytes bytes(static_cast<std::size_t>(file.Size()));
  file.ReadAt(0, bytes);
  return bytes;
}

// An archive as a list of named entries. Writing it puts "PK\5\6" and the
// entries' names and data one after another, enough to read it back here.
struct FakeArchive : Archive {
  struct Item {
    ArchiveEntry entry;
    Bytes data;
    bool damaged = false;
  };
  std::vector<Item> items;
  std::vector<ArchiveEntry> entries;
  std::map<std::size_t, Bytes> replaced;
  int* writes = nullptr;
  std::map<std::size_t, Bytes>* replaced_out = nullptr;  // outlives the archive
  std::map<std::size_t, int>* extracts = nullptr;        // by entry, outlives the archive
  std::function<void(std::size_t)> on_extract;           // before each entry is taken out

  std::span<const ArchiveEntry> Entries() const override { return entries; }
  void Extract(std::size_t index, RandomAccessFile& out) override {
    if (extracts) ++(*extracts)[index];
    if (on_extract) on_extract(index);
    if (items[index].damaged) {
      throw FileError::Damaged(FileFormat::kArchive, "test.pk3",
                               "its data does not match its checksum (CRC)",
                               items[index].entry.name);
    }
    // In blocks, as an archive inflates an entry.
    const Bytes& data = items[index].data;
    constexpr std::size_t kBlock = 64 << 10;
    for (std::size_t at = 0; at < data.size(); at += kBlock) {
      out.WriteAt(static_cast<std::int64_t>(at),
                  std::span(data).subspan(at, std::min(kBlock, data.size() - at)));
    }
  }
  void Replace(std::size_t index, RandomAccessFile& data) override {
    replaced[index] = ReadAll(data);
    if (replaced_out) (*replaced_out)[index] = replaced[index];
  }
  void WriteTo(RandomAccessFile& out, const std::function<bool()>&) override {
    if (writes) ++*writes;
    Bytes bytes = BytesOf("PK\5\6");
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Bytes& data = replaced.count(i) ? replaced[i] : items[i].data;
      const Bytes name = BytesOf(items[i].entry.name + "\n");
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.insert(bytes.end(), data.begin(), data.end());
    }
    out.WriteAt(0, bytes);
  }
};

struct ArchiveFixture {
  std::vector<FakeArchive::Item> items;
  // `data_offset`: where the entry's local header would lie; entries given
  // one share their stored data. -1: not known.
  void Add(std::string name, Bytes data, bool damaged = false, std::int64_t data_offset = -1) {
    ArchiveEntry entry;
    entry.name = std::move(name);
    entry.size = static_cast<std::int64_t>(data.size());
    entry.is_directory = !entry.name.empty() && entry.name.back() == '/';
    entry.data_offset = data_offset;
    items.push_back({entry, std::move(data), damaged});
  }
};

struct ArchiveRun {
  // Declared first, so it outlives the replacement it made.
  std::unique_ptr<MemoryFileStore> store = std::make_unique<MemoryFileStore>("test.pk3");
  FileUpdateResult result;
  std::vector<MapResult> maps;
  std::vector<std::pair<std::string, std::string>> notes;
  std::map<std::size_t, Bytes> replaced;
  std::map<std::size_t, int> extracts;
  std::vector<std::string> told;  // "note" and "map", in the order told
  int writes = 0;
  Bytes written;
};

// Walks the archive of `fixture` with `stop` (see RunProgress), telling
// `on_extract` of each entry before it is taken out, and counting the
// archive's writes into `writes` as well, where they are given: a run that
// throws leaves those.
inline ArchiveRun WalkArchive(const ArchiveFixture& fixture, WalkOptions options = {},
                              bool in_place = true, std::uint32_t seed = 5,
                              std::function<bool()> stop = {},
                              std::function<void(std::size_t)> on_extract = {},
                              int* writes = nullptr) {
  MemoryFile file(BytesOf("PK\3\4 an archive"), "test.pk3");
  ArchiveRun run;
  const ArchiveOpener open_archive = [&](RandomAccessFile&) {
    auto archive = std::make_unique<FakeArchive>();
    archive->items = fixture.items;
    for (const auto& item : fixture.items) archive->entries.push_back(item.entry);
    archive->writes = writes ? writes : &run.writes;
    archive->replaced_out = &run.replaced;
    archive->extracts = &run.extracts;
    archive->on_extract = on_extract;
    return archive;
  };
  RandomSource random;
  random.RandomState = seed;
  Run::Setup setup;
  setup.options = options;
  setup.destination = in_place ? Destination::kInPlace : Destination::kNewFile;
  setup.events.map = [&](const MapResult& m) {
    run.maps.push_back(m);
    run.told.push_back("map");
  };
  setup.events.note = [&](const std::string& entry, const std::string& note) {
    run.notes.push_back({entry, note});
    run.told.push_back("note");
  };
  setup.stop = std::move(stop);
  Run walk(file.Path(), random, std::move(setup));
  walk.UseStore(*run.store);
  run.result = WalkFile(file, walk, open_archive);
  if (run.result.replacement) run.written = ReadAll(*run.result.replacement);
  if (writes) run.writes = *writes;
  return run;
}

}  // namespace morvane::testing
