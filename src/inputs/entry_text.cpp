#include "inputs/entry_text.h"

#include "mods/dehacked.h"

namespace morvane {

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
                      const IncludeResolver& resolve_include, PatchBudget& reading) {
  const std::int64_t size = file.Size();
  if (size > kMaxPatchSize) return MarkPatchTooLarge(source, size, reading.redefined());
  if (!reading.Take(std::nullopt, PatchWay::kDehacked, size)) return;
  if (const std::optional<std::string> text =
          ReadPatchBytes(file, 0, size, source, reading.redefined())) {
    ReadDehacked(*text, source, reading, resolve_include);
  }
}

}  // namespace morvane
