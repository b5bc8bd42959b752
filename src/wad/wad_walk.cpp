#include "wad/wad_walk.h"

#include <algorithm>

#include "io/file_error.h"
#include "wad/rebuild_plan.h"
#include "wad/textmap_rewrite.h"
#include "wad/things_rewrite.h"

namespace morvane {
namespace {

// The rewritten TEXTMAPs the planning pass keeps for the pass that writes
// them, so that each is read and parsed once; past this, they are made again.
constexpr std::int64_t kMaxKeptText = std::int64_t{64} << 20;

}  // namespace

WadWalk::WadWalk(OpenedWad& wad, Run& run, WadFacts facts, WadPlace place)
    : wad_(wad),
      file_(wad.directory.file()),
      run_(run),
      options_(run.options()),
      random_(run.random()),
      facts_(std::move(facts)),
      place_(place) {}

WadWalk::~WadWalk() = default;

WalkResult WadWalk::Walk() {
  WalkResult result;
  if (wad_.maps.has_textmap()) wad_.maps.CheckForRebuild(options_.exact);
  run_.progress().AddMapsInFile(wad_.maps.maps_in_file());
  things_ = std::make_unique<ThingsRewrite>(file_, wad_, options_, run_.progress());
  textmaps_ = std::make_unique<TextmapRewrite>(file_, wad_, options_);
  things_->set_umapinfo(facts_.umapinfo);
  textmaps_->set_umapinfo(facts_.umapinfo);
  things_->set_redefined(facts_.redefined);
  textmaps_->set_redefined(facts_.redefined);
  plan_ = std::make_unique<RebuildPlan>();

  // A dry run, and a file with no TEXTMAP, are walked once.
  if (options_.dry_run) {
    WalkMaps(Pass::kPlan, nullptr);
  } else if (!wad_.maps.has_textmap()) {
    WalkMaps(Pass::kInPlace, &file_);
  } else {
    Plan();
    if (plan_->splices.empty()) {
      WalkMaps(Pass::kInPlace, &file_);
    } else {
      result.replacement = Rebuild();
    }
  }
  result.summary = summary_;
  if (!options_.dry_run) result.maps = std::move(walked_);
  return result;
}

std::unique_ptr<ReplacementFile> WadWalk::Rebuild() {
  if (place_.rebuilds == nullptr) {
    throw FileError(FileError::Kind::kWrite, file_.Path(),
                    "A changed TEXTMAP needs the file rebuilt, and no place was given "
                    "for the new file");
  }
  plan_->Finish(wad_.directory.file_size());
  if (plan_->new_file_size > kMaxWadSize) {
    throw FileError(FileError::Kind::kWrite, file_.Path(),
                    "The rewritten file would be larger than 2 GiB");
  }
  std::unique_ptr<ReplacementFile> rebuilt = place_.rebuilds->CreateReplacement();
  BuildSplicedCopy(file_, wad_.directory, *plan_, *rebuilt, run_.progress());
  WalkMaps(Pass::kRebuild, rebuilt.get());
  rebuilt->Flush();
  return rebuilt;
}

std::string WadWalk::MarkerOf(std::size_t n) const {
  if (n == 0 && !facts_.first_map_name.empty()) return facts_.first_map_name;
  return wad_.maps.MarkerOf(*wad_.maps.Map(n));
}

MapResult WadWalk::StartMap(std::size_t n, MapFormat format) {
  MapResult result;
  result.entry = facts_.entry;
  result.marker = MarkerOf(n);
  result.format = format;
  return result;
}

void WadWalk::Plan() {
  const RandomSource::Mark start = random_.Here();
  WalkMaps(Pass::kPlan, nullptr);
  plan_->end = random_.Here();
  random_.GoTo(start);
}

void WadWalk::WalkMaps(Pass pass, RandomAccessFile* out) {
  // A planning pass that a writing pass follows keeps quiet, and marks where
  // each map began for it.
  const bool report = pass != Pass::kPlan || options_.dry_run;
  const bool marking = !report;
  const bool follows_plan = pass != Pass::kPlan && wad_.maps.has_textmap();
  // Maps written into the file as it stands; a rebuilt file has none of them
  // there until it takes the original's name.
  const bool written = pass == Pass::kInPlace && !place_.in_copy;
  summary_ = {};
  shared_lumps_.clear();
  walked_.clear();
  // Only the pass whose draws stand tells them.
  things_->set_log(report ? run_.log() : nullptr);
  textmaps_->set_log(report ? run_.log() : nullptr);
  for (std::size_t n = 0; const WadMap* map = wad_.maps.Map(n); ++n) {
    run_.CheckStop();
    if (marking) plan_->starts.push_back(random_.Here());
    if (follows_plan) random_.GoTo(plan_->starts[n]);
    MapResult result = StartMap(n, map->format);
    const RandomSource::Mark before = random_.Here();
    if (map->format != MapFormat::kUdmf) {
      WalkThings(n, pass, out, result);
    } else if (pass == Pass::kPlan) {
      PlanTextmap(n, result);
    } else {
      WriteTextmap(n, pass, result, out);
    }
    // A map left alone as another game's draws nothing, whatever its judging
    // drew on the way.
    if (result.other_game) random_.GoTo(before);
    summary_.Add(result);
    // A map whose THINGS lump an earlier one shares changed with it.
    const bool changed = result.lump_walked_at.empty()
                             ? result.changed > 0
                             : walked_[static_cast<std::size_t>(map->first_sharer)].changed;
    walked_.push_back({result.marker, changed});
    if (report) {
      run_.progress().MapWalked(written);
      run_.TellMap(result);
    }
  }
  if (follows_plan) random_.GoTo(plan_->end);
  if (pass == Pass::kInPlace && summary_.things > 0) file_.Flush();
}

void WadWalk::WalkThings(std::size_t n, Pass pass, RandomAccessFile* out, MapResult& result) {
  const WadMap& map = *wad_.maps.Map(n);
  std::vector<std::string> rule_maps{result.marker};
  // Under the playable rules a lump that maps share is shuffled once, at the
  // first of them, for all: shuffled at each, it would lose the things that
  // only another's rules keep.
  if (!options_.exact && !map.damaged()) {
    const auto first = static_cast<std::size_t>(map.first_sharer);
    if (first != n) {
      result.lump_walked_at = MarkerOf(first);
      result.other_game = shared_lumps_.at(first);
      return;
    }
    for (std::int32_t next = map.next_sharer; next >= 0;
         next = wad_.maps.Map(static_cast<std::size_t>(next))->next_sharer) {
      result.lump_shared_with.push_back(MarkerOf(static_cast<std::size_t>(next)));
    }
    rule_maps.insert(rule_maps.end(), result.lump_shared_with.begin(),
                     result.lump_shared_with.end());
  }
  const std::int64_t offset = wad_.directory.LumpOffset(map.entry);
  things_->Replace(n, pass == Pass::kPlan ? nullptr : out,
                   pass == Pass::kRebuild ? plan_->Shift(offset) : offset, random_, rule_maps,
                   result);
  if (!result.lump_shared_with.empty()) shared_lumps_[n] = result.other_game;
}

void WadWalk::PlanTextmap(std::size_t n, MapResult& result) {
  const WadMap& map = *wad_.maps.Map(n);
  // A run that writes keeps what it drew, and the new text within bounds,
  // for the writing pass.
  const std::int64_t size = wad_.directory.LumpSize(map.entry);
  // With a log, the pass that writes draws every TEXTMAP again, and tells
  // its draws then.
  const bool keeping = !options_.dry_run && run_.log() == nullptr;
  const bool keep_text = keeping && plan_->kept_text + size <= kMaxKeptText;
  TextmapDraws draws = textmaps_->Shuffle(n, random_, result, keep_text);
  if (result.changed > 0) {
    plan_->splices.push_back(
        {map.entry, wad_.directory.LumpOffset(map.entry), size, draws.new_size});
  }
  if (keeping && (result.changed == 0 || draws.text)) {
    plan_->kept_text += draws.text ? static_cast<std::int64_t>(draws.text->size()) : 0;
    plan_->kept.push_back({map.entry, result, std::move(draws.text)});
  }
}

void WadWalk::WriteTextmap(std::size_t n, Pass pass, MapResult& result, RandomAccessFile* out) {
  const WadMap& map = *wad_.maps.Map(n);
  std::optional<std::string> text;
  // A kept map's draws are taken as the plan made them; the next map begins
  // at its own mark.
  if (RebuildPlan::Kept* kept = plan_->TakeKept(map.entry)) {
    result = std::move(kept->result);
    text = std::move(kept->text);
  } else {
    text = textmaps_->Shuffle(n, random_, result, pass == Pass::kRebuild).text;
  }
  // Drawn from the plan's own mark, a TEXTMAP comes out as planned unless
  // the file changed between the passes.
  const RebuildPlan::Splice* splice = plan_->Find(map.entry);
  if ((result.changed > 0) != (splice != nullptr) ||
      (splice && (!text || static_cast<std::int64_t>(text->size()) != splice->new_size))) {
    throw FileError(FileError::Kind::kRead, file_.Path(),
                    "The file changed while it was being rewritten");
  }
  if (splice) out->WriteAt(splice->new_offset, std::as_bytes(std::span(*text)));
}

}  // namespace morvane
