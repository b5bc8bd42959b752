#include "wad/rebuild_plan.h"

#include <algorithm>
#include <cstddef>

#include "io/byte_block.h"
#include "io/file_copy.h"

namespace morvane {

RebuildPlan::Kept* RebuildPlan::TakeKept(std::int32_t entry) {
  if (next_kept == kept.size() || kept[next_kept].entry != entry) return nullptr;
  return &kept[next_kept++];
}

void RebuildPlan::Finish(std::int64_t file_size) {
  std::sort(splices.begin(), splices.end(),
            [](const Splice& a, const Splice& b) { return a.offset < b.offset; });
  std::int64_t delta = 0;
  for (Splice& splice : splices) {
    splice.new_offset = splice.offset + delta;
    delta += splice.new_size - splice.size;
  }
  new_file_size = file_size + delta;
}

std::int64_t RebuildPlan::Shift(std::int64_t position) const {
  std::int64_t delta = 0;
  for (const Splice& splice : splices) {
    if (position < splice.offset) break;
    if (position < splice.offset + splice.size) return splice.new_offset;
    delta += splice.new_size - splice.size;
  }
  return position + delta;
}

const RebuildPlan::Splice* RebuildPlan::Find(std::int32_t entry) const {
  for (const Splice& splice : splices) {
    if (splice.entry == entry) return &splice;
  }
  return nullptr;
}

void BuildSplicedCopy(RandomAccessFile& in, const WadDirectory& directory, const RebuildPlan& plan,
                      RandomAccessFile& out, const RunProgress& progress) {
  const auto stop = [&progress] { progress.CheckStop(); };
  std::int64_t position = 0;
  for (const RebuildPlan::Splice& splice : plan.splices) {
    CopyRange(in, position, splice.offset - position, out, plan.Shift(position), stop);
    position = splice.offset + splice.size;
  }
  const std::int64_t file_size = directory.file_size();
  CopyRange(in, position, file_size - position, out, plan.Shift(position), stop);

  // The directory, in blocks.
  const std::int64_t new_directory = plan.Shift(directory.offset());
  std::vector<std::byte> entries;
  entries.reserve(kBlockSize);
  std::int64_t write_at = new_directory;
  for (std::int32_t i = 0; i < directory.entry_count(); ++i) {
    RawDirectoryEntry entry = directory.Raw(i);
    std::int64_t offset = entry.lump_offset.get();
    std::int64_t size = entry.lump_size.get();
    if (const RebuildPlan::Splice* splice = plan.Find(i)) {
      offset = splice->new_offset;
      size = splice->new_size;
    } else if (offset >= 0 && offset <= file_size) {
      offset = plan.Shift(offset);
    }
    entry.lump_offset.set(static_cast<std::int32_t>(offset));
    entry.lump_size.set(static_cast<std::int32_t>(size));
    const auto* bytes = reinterpret_cast<const std::byte*>(&entry);
    entries.insert(entries.end(), bytes, bytes + sizeof entry);
    if (entries.size() + sizeof entry > kBlockSize || i + 1 == directory.entry_count()) {
      out.WriteAt(write_at, entries);
      write_at += static_cast<std::int64_t>(entries.size());
      entries.clear();
    }
  }
  Le32 directory_offset;
  directory_offset.set(static_cast<std::int32_t>(new_directory));
  out.WriteAt(offsetof(RawWadHeader, directory_offset),
              std::as_bytes(std::span(directory_offset.bytes)));
}

}  // namespace morvane
