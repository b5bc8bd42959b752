#include "wad/wad_map_update.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "io/file_copy.h"
#include "io/file_error.h"
#include "things/thing_changer.h"
#include "udmf/textmap.h"
#include "udmf/udmf_error.h"

namespace morvane {
namespace {

constexpr std::string_view kThingsName = "THINGS";
constexpr std::string_view kTextmapName = "TEXTMAP";
constexpr std::string_view kUmapinfoName = "UMAPINFO";

// A THINGS lump up to this size is read once, both to judge whose map it is
// and to rewrite it; a larger one is read twice, so memory stays flat.
constexpr std::int64_t kWholeLumpLimit = std::int64_t{1} << 20;
// Memory grows with the largest TEXTMAP, which is read whole; this bounds it.
constexpr std::int64_t kMaxTextmapSize = std::int64_t{256} << 20;
// The rewritten TEXTMAPs the planning pass keeps for the pass that writes
// them, so that each is read and parsed once; past this, they are made again.
constexpr std::int64_t kMaxKeptText = std::int64_t{64} << 20;
// A file with a TEXTMAP keeps a note on each of its maps; no real file has
// anywhere near this many.
constexpr std::size_t kMaxListedMaps = std::size_t{1} << 16;

// The lumps that follow a map's THINGS lump in a binary map.
constexpr std::string_view kMapLumpNames[] = {
    "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS", "NODES",
    "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS",
};

bool IsMapLumpName(std::string_view name) {
  return std::find(std::begin(kMapLumpNames), std::end(kMapLumpNames), name) !=
         std::end(kMapLumpNames);
}

std::size_t DecimalLength(std::uint16_t value) {
  std::size_t length = 1;
  while (value >= 10) value /= 10, ++length;
  return length;
}

// [begin, end) of a lump clipped to the file; empty when it has no byte in it.
struct Range {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool empty() const { return end <= begin; }
  bool Overlaps(const Range& other) const {
    return !empty() && !other.empty() && begin < other.end && other.begin < end;
  }
};

Range LumpRange(std::int64_t offset, std::int64_t size, std::int64_t file_size) {
  if (offset < 0 || size <= 0 || offset >= file_size) return {};
  return {offset, std::min(file_size, offset + size)};
}

}  // namespace

WalkInterrupted::WalkInterrupted(const std::string& path, std::int64_t maps_rewritten,
                                 std::int64_t maps_walked, std::int64_t maps_in_file)
    : FileError(Kind::kInterrupted, path,
                std::to_string(maps_rewritten) + " of " + std::to_string(maps_in_file) +
                    " maps rewritten"),
      maps_rewritten_(maps_rewritten),
      maps_walked_(maps_walked),
      maps_in_file_(maps_in_file) {}

// The changed TEXTMAPs of a file being rebuilt, and where everything moves.
struct WadMapUpdate::Plan {
  struct Splice {
    std::int32_t index;  // of the TEXTMAP's directory entry
    std::int64_t offset;
    std::int64_t size;
    std::int64_t new_size;
    std::int64_t new_offset = 0;
  };
  std::vector<Splice> splices;  // by offset, once Finish has run
  std::int64_t new_file_size = 0;

  // What the planning pass drew for a TEXTMAP: the writing pass, drawing
  // from the same state, takes it as it is rather than parse the map again.
  struct Kept {
    std::int32_t index;  // of the TEXTMAP's directory entry
    std::uint32_t state_before;
    std::uint32_t state_after;
    MapResult result;
    std::optional<std::string> text;  // the rewritten TEXTMAP, when it changed
  };
  std::vector<Kept> kept;  // in walk order
  std::size_t next_kept = 0;
  std::int64_t kept_text = 0;  // bytes of the texts kept

  // The kept draws of the TEXTMAP at `index` walked from `state`, or null.
  Kept* TakeKept(std::int32_t index, std::uint32_t state) {
    if (next_kept == kept.size() || kept[next_kept].index != index ||
        kept[next_kept].state_before != state) {
      return nullptr;
    }
    return &kept[next_kept++];
  }

  void Finish(std::int64_t file_size) {
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.offset < b.offset; });
    std::int64_t delta = 0;
    for (Splice& splice : splices) {
      splice.new_offset = splice.offset + delta;
      delta += splice.new_size - splice.size;
    }
    new_file_size = file_size + delta;
  }

  // Where a byte at `position` of the original lands in the rebuilt file.
  std::int64_t Shift(std::int64_t position) const {
    std::int64_t delta = 0;
    for (const Splice& splice : splices) {
      if (position < splice.offset) break;
      if (position < splice.offset + splice.size) return splice.new_offset;
      delta += splice.new_size - splice.size;
    }
    return position + delta;
  }

  const Splice* Find(std::int32_t index) const {
    for (const Splice& splice : splices) {
      if (splice.index == index) return &splice;
    }
    return nullptr;
  }
};

// The rules one map draws under: the plain lists, or the playable rules of
// its name.
class WadMapUpdate::MapRules {
 public:
  MapRules(const WalkOptions& options, RandomSource& random, const std::string& map,
           const Umapinfo* umapinfo, RuleCounts& counts)
      : options_(options),
        random_(random),
        counts_(counts),
        rules_(PlayableMapRules::ForMap(map, umapinfo)),
        changer_(MakeChanger(options, rules_)) {
    if (!options_.exact) counts_.umapinfo = rules_.from_umapinfo;
  }

  bool judging() const { return !options_.exact && options_.judge_games; }

  ThingType Change(ThingType type) { return changer_.Change(type, random_); }

  // Changes the type fields of `count` records `stride` bytes apart, adding
  // each type to `judge` if given; returns how many changed.
  std::int64_t ChangeFields(std::byte* type_field, std::int64_t count, std::size_t stride,
                            GameJudge* judge = nullptr) {
    return changer_.ChangeFields(type_field, static_cast<std::size_t>(count), stride, random_,
                                 judge);
  }

  // Puts what the rules did into the map's counts.
  void Tally() {
    counts_.kept_bosses = changer_.Count(PlayableOutcome::kKeptBoss);
    counts_.narrowed = changer_.Count(PlayableOutcome::kNarrowed);
    counts_.kept_no_choice = changer_.Count(PlayableOutcome::kKeptNoDoom1Choice);
  }

 private:
  static ThingChanger MakeChanger(const WalkOptions& options, const PlayableMapRules& rules) {
    if (options.exact) return ThingChanger(options.switches);
    return ThingChanger(options.switches, rules);
  }

  const WalkOptions& options_;
  RandomSource& random_;
  RuleCounts& counts_;
  PlayableMapRules rules_;
  ThingChanger changer_;
};

WadMapUpdate::WadMapUpdate(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                           WalkEvents events, WalkContext context)
    : WadStream(file),
      options_(options),
      random_(random),
      events_(std::move(events)),
      context_(std::move(context)),
      directory_(file),
      lump_block_(BufferedReader::kBlockSize) {}

void WadMapUpdate::ReadStr(int count, std::string& text) {
  for (int i = 0; i < count; ++i) {
    std::byte b;
    directory_.Read(std::span(&b, 1));
    text.push_back(static_cast<char>(b));
  }
}

void WadMapUpdate::Note(const std::string& note) {
  if (events_.note) events_.note(context_.entry, note);
}

void WadMapUpdate::CheckStop() {
  if (options_.stop && options_.stop()) {
    throw WalkInterrupted(WadStream.Path(), writing_in_place_ ? maps_done_ : 0, maps_done_,
                          maps_in_file_);
  }
}

WalkResult WadMapUpdate::Run() {
  if (!context_.in_place && !options_.dry_run) return RunCopy();

  WalkResult result;
  CheckHeader();
  if (LumpCount > 0) {
    ScanDirectory();
    LoadUmapinfo();
    if (!has_textmap_) {
      WalkInPlace();
    } else {
      CheckMapLumps();
      Plan plan;
      if (options_.dry_run) {
        WalkMaps(Pass::kPlan, plan, nullptr);
      } else {
        const std::uint32_t start = random_.RandomState;
        WalkMaps(Pass::kPlan, plan, nullptr);
        random_.RandomState = start;
        if (plan.splices.empty()) {
          WalkMaps(Pass::kInPlace, plan, &WadStream);
        } else {
          if (context_.store == nullptr) {
            throw FileError(FileError::Kind::kWrite, WadStream.Path(),
                            "A changed TEXTMAP needs the file rebuilt, and no place was given "
                            "for the new file");
          }
          plan.Finish(file_size_);
          if (plan.new_file_size > kMaxWadSize) {
            throw FileError(FileError::Kind::kWrite, WadStream.Path(),
                            "The rewritten file would be larger than 2 GiB");
          }
          std::unique_ptr<ReplacementFile> rebuilt = context_.store->CreateReplacement();
          BuildSplicedCopy(plan, *rebuilt);
          WalkMaps(Pass::kRebuild, plan, rebuilt.get());
          rebuilt->Flush();
          result.replacement = std::move(rebuilt);
        }
      }
    }
  }
  result.summary = summary_;
  result.maps_in_file = maps_in_file_;
  return result;
}

WalkResult WadMapUpdate::RunCopy() {
  if (context_.store == nullptr) {
    throw FileError(FileError::Kind::kWrite, WadStream.Path(), "No place was given for the copy");
  }
  std::unique_ptr<ReplacementFile> copy = context_.store->CreateReplacement();
  CopyRange(WadStream, 0, WadStream.Size(), *copy, 0, [this] { CheckStop(); });
  WalkContext inner = context_;
  inner.in_place = true;
  WalkResult result;
  try {
    result = WadMapUpdate(*copy, options_, random_, events_, inner).Run();
  } catch (const WalkInterrupted& stopped) {
    // The copy is dropped: nothing of it reaches the destination.
    throw WalkInterrupted(WadStream.Path(), 0, stopped.maps_walked(), stopped.maps_in_file());
  } catch (const FileError& error) {
    // What is wrong with the copy's bytes is wrong with the original's.
    if (error.kind() != FileError::Kind::kDamaged && error.kind() != FileError::Kind::kOpen) throw;
    throw error.Naming(WadStream.Path());
  }
  if (!result.replacement) {
    copy->Flush();
    result.replacement = std::move(copy);
  }
  return result;
}

void WadMapUpdate::CheckHeader() {
  const std::string& path = WadStream.Path();
  file_size_ = WadStream.Size();
  if (file_size_ > kMaxWadSize) {
    throw FileError(FileError::Kind::kOpen, path,
                    "The file is larger than 2 GiB, more than a WAD file can address");
  }
  if (file_size_ < static_cast<std::int64_t>(sizeof(RawWadHeader))) {
    throw FileError::Damaged(
        FileFormat::kWad, path,
        "it is " + std::to_string(file_size_) + " bytes long, shorter than the 12-byte WAD header");
  }
  // Read on its own: a buffered block here would read 64 KiB for 12 bytes.
  RawWadHeader header;  // its identification is never examined
  ReadExactly(WadStream, 0, std::as_writable_bytes(std::span(&header, 1)));
  LumpCount = header.lump_count.get();
  DirectoryOffset = header.directory_offset.get();
  if (LumpCount <= 0) return;

  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const std::int64_t directory_end =
      std::int64_t{DirectoryOffset} + std::int64_t{LumpCount} * entry_size;
  if (DirectoryOffset < 0 || directory_end > file_size_) {
    throw FileError::Damaged(FileFormat::kWad, path,
                             "its directory of " + std::to_string(LumpCount) +
                                 " entries at offset " + std::to_string(DirectoryOffset) +
                                 " lies outside the file (" + std::to_string(file_size_) +
                                 " bytes)");
  }
}

void WadMapUpdate::ScanDirectory() {
  directory_.Seek(DirectoryOffset);
  std::string previous_name;
  bool listing = true;
  for (std::int32_t i = 0; i < LumpCount; ++i) {
    const std::int32_t offset = directory_.ReadInt32();
    const std::int32_t size = directory_.ReadInt32();
    std::array<char, kLumpNameSize> raw;
    directory_.Read(std::as_writable_bytes(std::span(raw)));
    const std::string_view full(raw.data(), raw.size());
    const std::string_view name = LumpNameUpToNul(full);

    const bool things = full.substr(0, kThingsName.size()) == kThingsName;
    const bool textmap = name == kTextmapName;
    if (things || textmap) {
      ++maps_in_file_;
      has_textmap_ |= textmap;
      if (listing && map_lumps_.size() == kMaxListedMaps) {
        listing = false;
        map_lumps_.clear();
        map_lumps_.shrink_to_fit();
      }
      if (listing) {
        MapLump lump;
        lump.index = i;
        lump.offset = offset;
        lump.size = size;
        lump.marker = PrintableLumpName(previous_name);
        lump.textmap = textmap;
        if (things) {
          const std::int64_t resume = directory_.Position();
          lump.format = DetectFormat(i);
          directory_.Seek(resume);
        }
        map_lumps_.push_back(std::move(lump));
      }
    } else if (name == kUmapinfoName) {
      umapinfo_lump_ = {offset, size};  // the last one counts, as engines look lumps up
    }
    previous_name.assign(full);
  }
  if (has_textmap_ && !listing) {
    throw FileError::Damaged(FileFormat::kWad, WadStream.Path(),
                             "it holds " + std::to_string(maps_in_file_) + " maps, more than " +
                                 std::to_string(kMaxListedMaps) + " can be rebuilt");
  }
  if (!has_textmap_) {
    map_lumps_.clear();
    map_lumps_.shrink_to_fit();
  }
}

void WadMapUpdate::LoadUmapinfo() {
  if (umapinfo_lump_) {
    const auto [offset, size] = *umapinfo_lump_;
    const Range range = LumpRange(offset, size, file_size_);
    if (size > kMaxUmapinfoSize) {
      Note("UMAPINFO is larger than 4 MiB and was not read; the default boss rules apply");
    } else if (size > 0 && (range.empty() || range.end - range.begin != size)) {
      Note("UMAPINFO lies outside the file and was not read; the default boss rules apply");
    } else {
      std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
      ReadExactly(WadStream, offset, std::as_writable_bytes(std::span(text)));
      umapinfo_ =
          ParseUmapinfoOrNote(text, [this](const std::string& note) { Note("UMAPINFO " + note); });
    }
  }
  if (!umapinfo_ && context_.umapinfo) umapinfo_ = *context_.umapinfo;
}

MapResult WadMapUpdate::StartMap(std::string marker, MapFormat format) {
  MapResult result;
  result.entry = context_.entry;
  result.marker = std::move(marker);
  if (!first_map_named_ && !context_.first_map_name.empty()) {
    result.marker = context_.first_map_name;
  }
  first_map_named_ = true;
  result.format = format;
  return result;
}

void WadMapUpdate::FinishMap(MapResult& result) {
  summary_.Add(result);
  ++maps_done_;
  if (events_.map) events_.map(result);
}

void WadMapUpdate::WalkInPlace() {
  writing_in_place_ = !options_.dry_run;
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
      CheckStop();
      ResumePosition = directory_.Position();
      MapResult result = StartMap(PrintableLumpName(previous_name), DetectFormat(i));
      Replace(lump_offset, lump_size, result);
      directory_.Seek(ResumePosition);
      FinishMap(result);
    }
    previous_name = name + name_tail;
  }
  if (!options_.dry_run && summary_.things > 0) WadStream.Flush();
}

std::string WadMapUpdate::Describe(const MapLump& lump) {
  const std::string entry = "entry " + std::to_string(lump.index);
  return lump.marker.empty() ? entry : lump.marker + " (" + entry + ")";
}

void WadMapUpdate::CheckMapLumps() {
  const std::string& path = WadStream.Path();
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const Range header{0, static_cast<std::int64_t>(sizeof(RawWadHeader))};
  const Range directory{DirectoryOffset, DirectoryOffset + std::int64_t{LumpCount} * entry_size};

  // Two maps' lumps that share bytes, or one that covers the header or the
  // directory, would make a rebuilt file read differently from the one the
  // walk planned on.
  std::vector<std::pair<Range, const MapLump*>> ranges;
  for (MapLump& lump : map_lumps_) {
    const Range range = LumpRange(lump.offset, lump.size, file_size_);
    if (lump.textmap && lump.size > 0 &&
        (range.empty() || range.end - range.begin != std::int64_t{lump.size})) {
      lump.damaged = "its TEXTMAP reaches past the end of the file";
    }
    if (range.Overlaps(header) || range.Overlaps(directory)) {
      throw FileError::Damaged(
          FileFormat::kWad, path,
          "the map lump of " + Describe(lump) + " overlaps the header or the directory");
    }
    if (!range.empty()) ranges.push_back({range, &lump});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i - 1].first.Overlaps(ranges[i].first)) {
      throw FileError::Damaged(FileFormat::kWad, path,
                               "the map lumps of " + Describe(*ranges[i - 1].second) + " and " +
                                   Describe(*ranges[i].second) + " share bytes");
    }
  }

  // A TEXTMAP that shares its bytes with any other lump cannot change length
  // without changing that lump too.
  std::vector<std::pair<Range, MapLump*>> textmaps;
  for (MapLump& lump : map_lumps_) {
    if (!lump.textmap || !lump.damaged.empty()) continue;
    const Range range = LumpRange(lump.offset, lump.size, file_size_);
    if (!range.empty()) textmaps.push_back({range, &lump});
  }
  if (textmaps.empty()) return;
  std::sort(textmaps.begin(), textmaps.end(),
            [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
  std::size_t next_map = 0;
  directory_.Seek(DirectoryOffset);
  for (std::int32_t i = 0; i < LumpCount; ++i) {
    const std::int32_t offset = directory_.ReadInt32();
    const std::int32_t size = directory_.ReadInt32();
    std::array<char, kLumpNameSize> raw;
    directory_.Read(std::as_writable_bytes(std::span(raw)));
    if (next_map < map_lumps_.size() && map_lumps_[next_map].index == i) {
      ++next_map;
      continue;
    }
    const Range range = LumpRange(offset, size, file_size_);
    if (range.empty()) continue;
    auto it = std::lower_bound(textmaps.begin(), textmaps.end(), range.end,
                               [](const auto& t, std::int64_t end) { return t.first.begin < end; });
    while (it != textmaps.begin()) {
      --it;
      if (it->first.end <= range.begin) break;
      if (it->second->damaged.empty()) {
        it->second->damaged = "its TEXTMAP shares bytes with the lump " +
                              PrintableLumpName(std::string_view(raw.data(), raw.size()));
      }
    }
  }
}

void WadMapUpdate::WalkMaps(Pass pass, Plan& plan, RandomAccessFile* out) {
  const bool report = pass != Pass::kPlan || options_.dry_run;
  const bool rebuilding = pass == Pass::kRebuild;
  // A file being rebuilt has nothing of it in place until the end.
  writing_in_place_ = pass == Pass::kInPlace;
  summary_ = {};
  maps_done_ = 0;
  first_map_named_ = false;
  for (const MapLump& lump : map_lumps_) {
    CheckStop();
    MapResult result = StartMap(lump.marker, lump.textmap ? MapFormat::kUdmf : lump.format);
    if (!lump.textmap) {
      RandomAccessFile* target = pass == Pass::kPlan ? nullptr : out;
      const std::int64_t target_offset = rebuilding ? plan.Shift(lump.offset) : lump.offset;
      RewriteThings(WadStream, lump.offset, lump.size, target, target_offset, result);
    } else if (pass == Pass::kPlan) {
      const std::uint32_t state_before = random_.RandomState;
      // A run that writes keeps what it drew, and the new text within
      // bounds, for the writing pass.
      const bool keep_text = !options_.dry_run && plan.kept_text + lump.size <= kMaxKeptText;
      std::int64_t new_size = 0;
      std::optional<std::string> text = ShuffleTextmap(lump, result, &new_size, keep_text);
      if (result.changed > 0) {
        plan.splices.push_back({lump.index, lump.offset, lump.size, new_size});
      }
      if (!options_.dry_run && (result.changed == 0 || text)) {
        plan.kept_text += text ? static_cast<std::int64_t>(text->size()) : 0;
        plan.kept.push_back(
            {lump.index, state_before, random_.RandomState, result, std::move(text)});
      }
    } else {
      std::int64_t new_size = 0;
      std::optional<std::string> text;
      if (Plan::Kept* kept = plan.TakeKept(lump.index, random_.RandomState)) {
        result = std::move(kept->result);
        random_.RandomState = kept->state_after;
        text = std::move(kept->text);
      } else {
        text = ShuffleTextmap(lump, result, &new_size, rebuilding);
      }
      const Plan::Splice* splice = plan.Find(lump.index);
      if ((result.changed > 0) != (splice != nullptr) ||
          (splice && (!text || static_cast<std::int64_t>(text->size()) != splice->new_size))) {
        throw std::logic_error("the walk drew differently from its plan");
      }
      if (splice) out->WriteAt(splice->new_offset, std::as_bytes(std::span(*text)));
    }
    if (report) {
      FinishMap(result);
    } else {
      summary_.Add(result);
    }
  }
  if (pass == Pass::kInPlace && summary_.things > 0) WadStream.Flush();
}

void WadMapUpdate::BuildSplicedCopy(const Plan& plan, RandomAccessFile& out) {
  writing_in_place_ = false;
  const auto stop = [this] { CheckStop(); };
  std::int64_t position = 0;
  for (const Plan::Splice& splice : plan.splices) {
    CopyRange(WadStream, position, splice.offset - position, out, plan.Shift(position), stop);
    position = splice.offset + splice.size;
  }
  CopyRange(WadStream, position, file_size_ - position, out, plan.Shift(position), stop);

  // The directory, with every offset moved and the new TEXTMAP sizes.
  const std::int64_t new_directory = plan.Shift(DirectoryOffset);
  std::vector<std::byte> entries;
  entries.reserve(lump_block_.size());
  std::int64_t write_at = new_directory;
  directory_.Seek(DirectoryOffset);
  for (std::int32_t i = 0; i < LumpCount; ++i) {
    RawDirectoryEntry entry;
    directory_.Read(std::as_writable_bytes(std::span(&entry, 1)));
    std::int64_t offset = entry.lump_offset.get();
    std::int64_t size = entry.lump_size.get();
    if (const Plan::Splice* splice = plan.Find(i)) {
      offset = splice->new_offset;
      size = splice->new_size;
    } else if (offset >= 0 && offset <= file_size_) {
      offset = plan.Shift(offset);
    }
    entry.lump_offset.set(static_cast<std::int32_t>(offset));
    entry.lump_size.set(static_cast<std::int32_t>(size));
    const auto* bytes = reinterpret_cast<const std::byte*>(&entry);
    entries.insert(entries.end(), bytes, bytes + sizeof entry);
    if (entries.size() + sizeof entry > lump_block_.size() || i + 1 == LumpCount) {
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

MapFormat WadMapUpdate::DetectFormat(std::int64_t things_index) {
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const std::int64_t last =
      std::min<std::int64_t>(LumpCount, things_index + 1 + std::size(kMapLumpNames));
  for (std::int64_t j = things_index + 1; j < last; ++j) {
    std::array<char, kLumpNameSize> raw;
    directory_.Seek(DirectoryOffset + j * entry_size + offsetof(RawDirectoryEntry, name));
    directory_.Read(std::as_writable_bytes(std::span(raw)));
    const std::string_view name = LumpNameUpToNul(std::string_view(raw.data(), raw.size()));
    if (!IsMapLumpName(name)) break;
    if (name == "BEHAVIOR") return MapFormat::kHexen;
  }
  return MapFormat::kDoom;
}

void WadMapUpdate::WriteTypeFields(RandomAccessFile& out, std::int64_t offset,
                                   std::span<const std::byte> fields, std::size_t record_size) {
  try {
    out.WriteAt(offset, fields);
  } catch (const FileError& error) {
    // A write that stopped between the two bytes of a type field would leave
    // that thing half-written: finish the field, then report the failure.
    const std::size_t landed = error.bytes_written();
    if (landed < fields.size() && landed % record_size == 1) {
      try {
        out.WriteAt(offset + static_cast<std::int64_t>(landed), fields.subspan(landed, 1));
      } catch (const FileError&) {
        // The original failure is the one to report.
      }
    }
    throw;
  }
}

void WadMapUpdate::Replace(std::int32_t lumpOffset, std::int32_t lumpSize, MapResult& result) {
  RewriteThings(WadStream, lumpOffset, lumpSize, options_.dry_run ? nullptr : &WadStream,
                lumpOffset, result);
}

void WadMapUpdate::RewriteThings(RandomAccessFile& in, std::int64_t lump_offset,
                                 std::int64_t lump_size, RandomAccessFile* out,
                                 std::int64_t out_offset, MapResult& result) {
  const ThingLayout layout = LayoutOf(result.format);
  const auto record_size = static_cast<std::int64_t>(layout.record_size);
  result.records = lump_size / record_size;  // truncates toward zero
  if (result.records <= 0) {
    result.records = 0;
    return;
  }
  if (lump_offset < 0 || lump_offset >= file_size_) return;
  result.things = std::min(result.records, (file_size_ - lump_offset) / record_size);

  MapRules rules(options_, random_, result.marker, umapinfo_ ? &*umapinfo_ : nullptr, result.rules);
  auto read_block = [&](std::int64_t offset, std::size_t bytes) {
    ReadExactly(in, offset, std::span(lump_block_.data(), bytes));
  };

  const std::int64_t lump_bytes = result.things * record_size;
  const bool whole = lump_bytes <= kWholeLumpLimit;
  if (whole) lump_block_.Reserve(static_cast<std::size_t>(lump_bytes));
  const std::int64_t block_records =
      static_cast<std::int64_t>(BufferedReader::kBlockSize) / record_size;
  if (whole) read_block(lump_offset, static_cast<std::size_t>(lump_bytes));

  // A lump read whole is judged and changed in one pass; when it turns out
  // another game's, the draws are taken back and nothing is written.
  const bool judged_in_pass = whole && rules.judging();
  if (rules.judging()) {
    GameJudge judge;
    const std::uint32_t state_before = random_.RandomState;
    if (judged_in_pass) {
      result.changed = rules.ChangeFields(lump_block_.data() + layout.type_offset, result.things,
                                          layout.record_size, &judge);
    } else {
      for (std::int64_t done = 0; done < result.things;) {
        const std::int64_t count = std::min(block_records, result.things - done);
        read_block(lump_offset + done * record_size, static_cast<std::size_t>(count * record_size));
        const std::byte* type_field = lump_block_.data() + layout.type_offset;
        for (std::int64_t r = 0; r < count; ++r, type_field += layout.record_size) {
          judge.Add(LoadRaw<Le16>(type_field).get());
        }
        done += count;
      }
    }
    const Game game = judge.Judge(result.format);
    if (game != Game::kDoom) {
      random_.RandomState = state_before;
      result.changed = 0;
      result.other_game = game;
      return;
    }
  }

  for (std::int64_t done = 0; done < result.things;) {
    const std::int64_t count = std::min(block_records, result.things - done);
    const std::int64_t offset = lump_offset + done * record_size;
    const auto bytes = static_cast<std::size_t>(count * record_size);
    std::byte* base = lump_block_.data();
    if (whole) {
      base += done * record_size;
    } else {
      read_block(offset, bytes);
    }
    if (!judged_in_pass) {
      result.changed += rules.ChangeFields(base + layout.type_offset, count, layout.record_size);
    }
    if (out != nullptr) {
      // From the first type field to the last: the bytes between are written
      // back as they were read.
      const std::size_t span_length = bytes - layout.record_size + sizeof(Le16);
      const std::int64_t target = out_offset + done * record_size;
      WriteTypeFields(*out, target + static_cast<std::int64_t>(layout.type_offset),
                      std::span(base + layout.type_offset, span_length), layout.record_size);
      if (out == &WadStream)
        directory_.Invalidate(target, target + static_cast<std::int64_t>(bytes));
    }
    done += count;
    if (done < result.things) CheckStop();
  }
  rules.Tally();
}

std::optional<std::string> WadMapUpdate::ShuffleTextmap(const MapLump& lump, MapResult& result,
                                                        std::int64_t* new_size, bool build_text) {
  *new_size = lump.size;
  if (!lump.damaged.empty()) {
    result.damaged = lump.damaged;
    return std::nullopt;
  }
  if (lump.size > kMaxTextmapSize) {
    result.damaged = "its TEXTMAP is larger than 256 MiB";
    return std::nullopt;
  }
  // Unset bytes, filled by the read: a zeroed string would touch them first.
  ByteBlock bytes(static_cast<std::size_t>(std::max(lump.size, 0)));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ReadExactly(WadStream, lump.offset, bytes.span());
  Textmap textmap;
  try {
    textmap = ParseTextmap(text);
  } catch (const UdmfError& error) {
    result.damaged = std::string("its TEXTMAP does not parse: ") + error.what();
    return std::nullopt;
  }
  result.records = result.things = static_cast<std::int64_t>(textmap.things.size());

  auto thing_type = [](const TextmapThing& thing) -> std::optional<ThingType> {
    if (!thing.has_type || thing.type < 0 || thing.type > 0xFFFF) return std::nullopt;
    return static_cast<ThingType>(thing.type);
  };
  MapRules rules(options_, random_, result.marker, umapinfo_ ? &*umapinfo_ : nullptr, result.rules);
  // The namespace names the game outright; only the evidence test is the
  // user's to switch off.
  const std::string& name_space = textmap.name_space;
  const bool declared_other = GameOfNamespace(name_space).has_value();
  if (rules.judging() || declared_other) {
    GameJudge judge;
    for (const TextmapThing& thing : textmap.things) {
      if (const auto type = thing_type(thing)) judge.Add(*type);
    }
    const Game game = judge.Judge(MapFormat::kUdmf, name_space);
    if (game != Game::kDoom) {
      result.other_game = game;
      return std::nullopt;
    }
  }

  std::vector<TypeEdit> edits;
  for (const TextmapThing& thing : textmap.things) {
    const auto type = thing_type(thing);
    if (!type) continue;
    const ThingType replacement = rules.Change(*type);
    if (replacement == *type) continue;
    edits.push_back({thing.value_offset, thing.value_length, replacement});
    *new_size += static_cast<std::int64_t>(DecimalLength(replacement)) -
                 static_cast<std::int64_t>(thing.value_length);
  }
  rules.Tally();
  result.changed = static_cast<std::int64_t>(edits.size());
  if (!build_text || edits.empty()) return std::nullopt;
  return morvane::RewriteTextmap(text, edits);
}

WalkSummary UpdateWadMaps(RandomAccessFile& file, const WalkOptions& options, RandomSource& random,
                          std::function<void(const MapResult&)> observer) {
  WalkEvents events;
  events.map = std::move(observer);
  return WadMapUpdate(file, options, random, std::move(events)).Run().summary;
}

}  // namespace morvane
