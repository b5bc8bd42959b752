#include "ui/logic/application_title.h"

#include <cstdint>

namespace morvane {
namespace {

// Decodes one UTF-8 sequence at `at`; a broken one counts as one byte.
char32_t Decode(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
  if (length <= 1 || at + length > text.size()) {
    ++at;
    return lead < 0x80 ? lead : U'\uFFFD';
  }
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  at += length;
  return cp;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Lower case for the Latin and Cyrillic letters that file names use.
char32_t ToLower(char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;  // Latin-1, not the sign ×
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;              // А to Я
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;              // Ѐ to Џ, Ё among them
  return cp;
}

}  // namespace

std::string ApplicationTitle(std::string_view executable_path) {
  const std::size_t folder_end = executable_path.find_last_of("/\\");
  std::string_view name = folder_end == std::string_view::npos
                              ? executable_path
                              : executable_path.substr(folder_end + 1);
  name = name.substr(0, name.find('.'));

  std::string title;
  std::size_t at = 0;
  bool first = true;
  while (at < name.size()) {
    const char32_t cp = Decode(name, at);
    Encode(first ? cp : ToLower(cp), title);
    first = false;
  }
  return title;
}

}  // namespace morvane
