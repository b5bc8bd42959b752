#include "inputs/umapinfo_input.h"

#include "io/file_error.h"

namespace morvane {

std::optional<Umapinfo> LoadUmapinfo(EntryContainer& container, const NoteSink& note) {
  // A WAD's is found by its name exactly, as the walk always found it.
  const NameCase name_case =
      container.Format() == FileFormat::kWad ? NameCase::kExact : NameCase::kAny;
  const std::optional<std::size_t> entry =
      FindLast(container, "UMAPINFO", NameKind::kLump, name_case);
  if (!entry) return std::nullopt;
  const EntryNote about = container.NoteAbout(*entry);
  const auto tell = [&](const std::string& text) { note(about.entry, about.subject + text); };
  const std::int64_t size = container.Size(*entry);
  if (size > kMaxUmapinfoSize) {
    tell("is larger than 4 MiB and was not read; the default boss rules apply");
    return std::nullopt;
  }
  if (size > 0 && container.Fit(*entry) != ExtentFit::kInside) {
    tell("lies outside the file and was not read; the default boss rules apply");
    return std::nullopt;
  }
  std::string text;
  try {
    text = container.ReadText(*entry, {});
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    tell(error.EntryAndReason() + "; the default boss rules apply");
    return std::nullopt;
  }
  return ParseUmapinfoOrNote(text, tell);
}

}  // namespace morvane
