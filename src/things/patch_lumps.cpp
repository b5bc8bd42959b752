#include "things/patch_lumps.h"

#include <vector>

#include "text/ascii_words.h"
#include "things/dehacked.h"
#include "things/zdoom_lumps.h"

namespace morvane {

std::optional<PatchLump> PatchLumpOfName(std::string_view name) {
  if (SameWord(name, "DEHACKED")) return PatchLump::kDehacked;
  const std::optional<ZdoomLump> zdoom = ZdoomLumpOfName(name);
  if (!zdoom) return std::nullopt;
  if (*zdoom == ZdoomLump::kMapinfo) return PatchLump::kMapinfo;
  return *zdoom == ZdoomLump::kDecorate ? PatchLump::kDecorate : PatchLump::kZscript;
}

PatchWay WayOf(PatchLump kind) {
  switch (kind) {
    case PatchLump::kDehacked:
      return PatchWay::kDehacked;
    case PatchLump::kMapinfo:
      return PatchWay::kMapinfo;
    case PatchLump::kDecorate:
      return PatchWay::kDecorate;
    case PatchLump::kZscript:
      return PatchWay::kZscript;
  }
  return PatchWay::kDehacked;
}

void ReadPatchLump(PatchLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, PatchReading& reading) {
  switch (kind) {
    case PatchLump::kDehacked:
      return ReadDehacked(text, source, reading);
    case PatchLump::kMapinfo:
      return ReadZdoomLump(ZdoomLump::kMapinfo, text, source, resolve_include, reading);
    case PatchLump::kDecorate:
      return ReadZdoomLump(ZdoomLump::kDecorate, text, source, resolve_include, reading);
    case PatchLump::kZscript:
      return ReadZdoomLump(ZdoomLump::kZscript, text, source, resolve_include, reading);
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

void ReadDehackedFile(RandomAccessFile& file, std::string_view source,
                      const IncludeResolver& resolve_include, PatchReading& reading) {
  const std::int64_t size = file.Size();
  if (size > kMaxPatchSize) return MarkPatchTooLarge(source, size, reading.redefined());
  if (!reading.Take(std::nullopt, PatchWay::kDehacked, size)) return;
  if (const std::optional<std::string> text =
          ReadPatchBytes(file, 0, size, source, reading.redefined())) {
    ReadDehacked(*text, source, reading, resolve_include);
  }
}

void TellRedefinitions(const RedefinedTypes& redefined,
                       const std::function<void(const std::string&)>& tell) {
  for (const std::string& line : RedefinedBySource(redefined)) {
    tell("redefined by " + line + "; kept, and drawn by nothing");
  }
  for (const CountedLines::Line& reason : redefined.unreadable_lines().lines()) {
    tell(reason.text + "; every listed type counts as redefined, so nothing is shuffled");
    if (reason.more > 0) tell(MoreLikeIt(reason.more));
  }
  for (const std::string& note : redefined.notes()) tell(note);
}

}  // namespace morvane
