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
  // Whether the block's last `type` holds an integer. A block with no `type`,
  // or whose last `type` is a float, a string, a keyword or an integer too
  // large for 64 bits, has none: engines would not take it as a number.
  bool has_type = false;
  std::int64_t type = 0;         // its value, which may lie outside 0..65535
  std::size_t value_offset = 0;  // where that value's text starts in the TEXTMAP
  std::size_t value_length = 0;  // its length, sign and prefix included
  // The block's last `x` and `y` values, as written (length 0: none, or a
  // quoted one).
  std::size_t x_offset = 0;
  std::size_t x_length = 0;
  std::size_t y_offset = 0;
  std::size_t y_length = 0;
};

struct Textmap {
  // The first top-level `namespace` value, in lower case; empty if none.
  std::string name_space;
  std::vector<TextmapThing> things;  // in the order they appear
};

// Parses a TEXTMAP by the UDMF grammar. Throws UdmfError when it does not
// parse. Reads nothing outside `text`.
Textmap ParseTextmap(std::string_view text);

struct TypeEdit {
  std::size_t value_offset;
  std::size_t value_length;
  std::uint16_t type;  // written in plain decimal
};

// `text` with each edit's value replaced; `edits` are in text order and do
// not overlap (std::invalid_argument otherwise, or when one reaches past the
// text). Every other byte stays as it was.
std::string RewriteTextmap(std::string_view text, std::span<const TypeEdit> edits);

// The length RewriteTextmap's text will have, without making it.
std::size_t RewrittenSize(std::string_view text, std::span<const TypeEdit> edits);

}  // namespace morvane
