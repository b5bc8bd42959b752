#include "wad/wad_map_update.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "things/change_thing.h"
#include "things/safe_rules.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

constexpr std::string_view kThingsName = "THINGS";

// The lumps that follow a map's THINGS lump in a binary map.
constexpr std::string_view kMapLumpNames[] = {
    "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS", "NODES",
    "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS",
};

std::string_view UpToNul(std::string_view name) { return name.substr(0, name.find('\0')); }

bool IsMapLumpName(std::string_view name) {
  return std::find(std::begin(kMapLumpNames), std::end(kMapLumpNames), name) !=
         std::end(kMapLumpNames);
}

std::string Printable(std::string_view name) {
  std::string text(UpToNul(name));
  for (char& c : text) {
    if (c < '!' || c > '~') c = '?';
  }
  return text;
}

}  // namespace

WadMapUpdate::WadMapUpdate(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                           MapObserver observer)
    : WadStream(file),
      options_(options),
      random_(random),
      observer_(std::move(observer)),
      directory_(file),
      lump_block_(BufferedReader::kBlockSize) {}

void WadMapUpdate::ReadStr(int count, std::string& text) {
  for (int i = 0; i < count; ++i) {
    std::byte b;
    directory_.Read(std::span(&b, 1));
    text.push_back(static_cast<char>(b));
  }
}

WalkSummary WadMapUpdate::Run() {
  const std::string& path = WadStream.Path();
  file_size_ = WadStream.Size();
  if (file_size_ > kMaxWadSize) {
    throw WadError(WadError::Kind::kOpen, path,
                   "The file is larger than 2 GiB, more than a WAD file can address");
  }
  if (file_size_ < static_cast<std::int64_t>(sizeof(RawWadHeader))) {
    throw WadError(
        WadError::Kind::kDamaged, path,
        "it is " + std::to_string(file_size_) + " bytes long, shorter than the 12-byte WAD header");
  }

  WalkSummary summary;
  directory_.Seek(0);
  directory_.Skip(4);  // identification, never examined
  LumpCount = directory_.ReadInt32();
  DirectoryOffset = directory_.ReadInt32();
  if (LumpCount <= 0) return summary;

  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const std::int64_t directory_end =
      std::int64_t{DirectoryOffset} + std::int64_t{LumpCount} * entry_size;
  if (DirectoryOffset < 0 || directory_end > file_size_) {
    throw WadError(WadError::Kind::kDamaged, path,
                   "its directory of " + std::to_string(LumpCount) + " entries at offset " +
                       std::to_string(DirectoryOffset) + " lies outside the file (" +
                       std::to_string(file_size_) + " bytes)");
  }

  directory_.Seek(DirectoryOffset);
  std::string previous_name;
  for (std::int32_t i = 0; i < LumpCount; ++i) {
    const std::int32_t lump_offset = directory_.ReadInt32();
    const std::int32_t lump_size = directory_.ReadInt32();
    std::string name;
    ReadStr(6, name);
    std::string name_tail;  // only for the report and the format check
    ReadStr(2, name_tail);

    if (name == kThingsName) {
      entry_ = i;
      maps_done_ = summary.maps;
      if (StopAsked()) Interrupt();
      ResumePosition = directory_.Position();
      MapResult result;
      result.marker = Printable(previous_name);
      result.format = DetectFormat(i);
      Replace(lump_offset, lump_size, result);
      directory_.Seek(ResumePosition);

      ++summary.maps;
      summary.things += result.things;
      summary.changed += result.changed;
      summary.clipped_maps += result.clipped();
      if (observer_) observer_(result);
    }
    previous_name = name + name_tail;
  }
  if (!options_.dry_run && summary.things > 0) WadStream.Flush();
  return summary;
}

void WadMapUpdate::Interrupt() {
  std::int64_t total = maps_done_;
  for (std::int64_t j = entry_; j < LumpCount; ++j) {
    std::array<char, kLumpNameSize> raw;
    directory_.Seek(DirectoryOffset + j * static_cast<std::int64_t>(sizeof(RawDirectoryEntry)) +
                    offsetof(RawDirectoryEntry, name));
    directory_.Read(std::as_writable_bytes(std::span(raw)));
    total += std::string_view(raw.data(), kThingsName.size()) == kThingsName;
  }
  throw WalkInterrupted(WadStream.Path(), maps_done_, total);
}

ThingFormat WadMapUpdate::DetectFormat(std::int64_t things_index) {
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const std::int64_t last =
      std::min<std::int64_t>(LumpCount, things_index + 1 + std::size(kMapLumpNames));
  for (std::int64_t j = things_index + 1; j < last; ++j) {
    std::array<char, kLumpNameSize> raw;
    directory_.Seek(DirectoryOffset + j * entry_size + offsetof(RawDirectoryEntry, name));
    directory_.Read(std::as_writable_bytes(std::span(raw)));
    const std::string_view name = UpToNul(std::string_view(raw.data(), raw.size()));
    if (!IsMapLumpName(name)) break;
    if (name == "BEHAVIOR") return ThingFormat::kHexen;
  }
  return ThingFormat::kDoom;
}

ThingType WadMapUpdate::ChangeSafely(ThingType type, const SafeMapRules& rules,
                                     SafeCounts& counts) {
  SafeOutcome outcome;
  const ThingType replacement = ChangeThingSafely(type, options_.switches, random_, rules, outcome);
  counts.kept_bosses += outcome == SafeOutcome::kKeptBoss;
  counts.narrowed += outcome == SafeOutcome::kNarrowed;
  counts.kept_no_choice += outcome == SafeOutcome::kKeptNoDoom1Choice;
  return replacement;
}

void WadMapUpdate::WriteTypeFields(std::int64_t offset, std::span<const std::byte> fields,
                                   std::size_t record_size) {
  try {
    WadStream.WriteAt(offset, fields);
  } catch (const WadError& error) {
    // A write that stopped between the two bytes of a type field would leave
    // that thing half-written: finish the field, then report the failure.
    const std::size_t landed = error.bytes_written();
    if (landed < fields.size() && landed % record_size == 1) {
      try {
        WadStream.WriteAt(offset + static_cast<std::int64_t>(landed), fields.subspan(landed, 1));
      } catch (const WadError&) {
        // The original failure is the one to report.
      }
    }
    throw;
  }
}

void WadMapUpdate::Replace(std::int32_t lumpOffset, std::int32_t lumpSize, MapResult& result) {
  const ThingLayout layout = LayoutOf(result.format);
  const auto record_size = static_cast<std::int64_t>(layout.record_size);
  result.records = lumpSize / record_size;  // truncates toward zero
  if (result.records <= 0) {
    result.records = 0;
    return;
  }
  if (lumpOffset < 0 || lumpOffset >= file_size_) return;
  result.things = std::min(result.records, (file_size_ - lumpOffset) / record_size);

  const SafeMapRules rules = SafeMapRules::ForMap(result.marker);
  const std::int64_t block_records = static_cast<std::int64_t>(lump_block_.size()) / record_size;
  for (std::int64_t done = 0; done < result.things;) {
    if (done > 0 && StopAsked()) Interrupt();
    const std::int64_t count = std::min(block_records, result.things - done);
    const std::int64_t offset = lumpOffset + done * record_size;
    const auto bytes = static_cast<std::size_t>(count * record_size);
    const std::size_t got = WadStream.ReadAt(offset, std::span(lump_block_.data(), bytes));
    if (got != bytes) {
      throw WadError(WadError::Kind::kRead, WadStream.Path(),
                     "The file ended early, at offset " +
                         std::to_string(offset + static_cast<std::int64_t>(got)) +
                         ": it is shorter than when it was opened");
    }
    // The choice of rules is made once per block, not once per thing.
    auto rewrite_block = [&](auto change) {
      std::byte* type_field = lump_block_.data() + layout.type_offset;
      for (std::int64_t r = 0; r < count; ++r, type_field += layout.record_size) {
        Le16 field = LoadRaw<Le16>(type_field);
        const ThingType type = field.get();
        const ThingType replacement = change(type);
        result.changed += replacement != type;
        field.set(replacement);
        std::memcpy(type_field, &field, sizeof field);
      }
    };
    if (options_.safe) {
      rewrite_block([&](ThingType type) { return ChangeSafely(type, rules, result.safe); });
    } else {
      rewrite_block([&](ThingType type) { return ChangeThing(type, options_.switches, random_); });
    }
    if (!options_.dry_run) {
      // From the first type field to the last: the bytes between are written
      // back as they were read.
      const std::size_t span_length = bytes - layout.record_size + sizeof(Le16);
      WriteTypeFields(offset + static_cast<std::int64_t>(layout.type_offset),
                      std::span(lump_block_.data() + layout.type_offset, span_length),
                      layout.record_size);
      directory_.Invalidate(offset, offset + static_cast<std::int64_t>(bytes));
    }
    done += count;
  }
}

}  // namespace morvane
