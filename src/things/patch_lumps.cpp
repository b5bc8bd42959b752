#include "things/patch_lumps.h"

#include <vector>

#include "things/dehacked.h"
#include "things/text_words.h"
#include "things/zdoom_lumps.h"

namespace morvane {

std::optional<PatchLump> PatchLumpOfName(std::string_view name) {
  if (SameWord(name, "DEHACKED")) return PatchLump::kDehacked;
  const std::optional<ZdoomLump> zdoom = ZdoomLumpOfName(name);
  if (!zdoom) return std::nullopt;
  if (*zdoom == ZdoomLump::kMapinfo) return PatchLump::kMapinfo;
  return *zdoom == ZdoomLump::kDecorate ? PatchLump::kDecorate : PatchLump::kZscript;
}

void ReadPatchLump(PatchLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, RedefinedTypes& redefined) {
  switch (kind) {
    case PatchLump::kDehacked:
      return ReadDehacked(text, source, redefined);
    case PatchLump::kMapinfo:
      return ReadZdoomLump(ZdoomLump::kMapinfo, text, source, resolve_include, redefined);
    case PatchLump::kDecorate:
      return ReadZdoomLump(ZdoomLump::kDecorate, text, source, resolve_include, redefined);
    case PatchLump::kZscript:
      return ReadZdoomLump(ZdoomLump::kZscript, text, source, resolve_include, redefined);
  }
}

std::optional<std::string> ReadPatchBytes(RandomAccessFile& file, std::int64_t offset,
                                          std::int64_t size, std::string_view source,
                                          RedefinedTypes& redefined) {
  if (size > kMaxPatchSize) {
    MarkPatchTooLarge(source, size, redefined);
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  ReadExactly(file, offset, std::as_writable_bytes(std::span(text)));
  return text;
}

bool IncludeBudget::Take(std::int64_t size, std::string_view file, RedefinedTypes& redefined) {
  if (!spent_ && taken_ + size <= kMaxIncludedSize) {
    taken_ += size;
    return true;
  }
  if (!spent_) {
    redefined.MarkUnreadable(std::string(file) +
                             ": unreadable (its patches' includes come to over " +
                             std::to_string(kMaxIncludedSize >> 20) + " MiB in all)");
  }
  spent_ = true;
  return false;
}

void ReadDehackedFile(RandomAccessFile& file, std::string_view source,
                      const IncludeResolver& resolve_include, RedefinedTypes& redefined) {
  if (const std::optional<std::string> text =
          ReadPatchBytes(file, 0, file.Size(), source, redefined)) {
    ReadDehacked(*text, source, redefined, resolve_include);
  }
}

void TellRedefinitions(const RedefinedTypes& redefined,
                       const std::function<void(const std::string&)>& tell) {
  const std::vector<std::string> lines = DescribeRedefinitions(redefined);
  // The unreadable patches' lines come last, one for each.
  const std::size_t listed = lines.size() - redefined.unreadable_reasons().size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    tell(i < listed ? "redefined by " + lines[i] + "; kept, and drawn by nothing"
                    : lines[i] + ", so nothing is shuffled");
  }
  for (const std::string& note : redefined.notes()) tell(note);
}

}  // namespace morvane
