#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One `thing` block of a TEXTMAP.
struct TextmapThing {
  bool has_type = false;
  std::int64_t type = 0;         // the value of its `type`, when it has one
  std::size_t value_offset = 0;  // where that value's text starts in the TEXTMAP
  std::size_t value_length = 0;  // its length, sign and prefix included
};

struct Textmap {
  std::string name_space;            // the `namespace` value, in lower case; empty if none
  std::vector<TextmapThing> things;  // in the order they appear
};

// Parses a TEXTMAP by the UDMF grammar. Throws UdmfError when it does not
// parse.
Textmap ParseTextmap(std::string_view text);

struct TypeEdit {
  std::size_t value_offset;
  std::size_t value_length;
  std::uint16_t type;  // written in plain decimal
};

// `text` with each edit's value replaced; `edits` are in text order and do
// not overlap. Every other byte stays as it was.
std::string RewriteTextmap(std::string_view text, std::span<const TypeEdit> edits);

}  // namespace morvane
