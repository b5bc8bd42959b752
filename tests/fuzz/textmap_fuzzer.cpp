// Parses arbitrary bytes as a TEXTMAP. When they parse: every typed thing's
// span lies in the text, in order, and holds the number read (checked with
// strtoll); rewriting every typed thing changes no byte outside the spans; and
// the rewritten text parses to the same things with the new types at the new
// spans.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "udmf/textmap.h"
#include "udmf/udmf_error.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  morvane::Textmap map;
  try {
    map = morvane::ParseTextmap(text);
  } catch (const morvane::UdmfError& error) {
    Check(error.line() >= 1 && error.line() <= size + 1);
    Check(error.column() >= 1 && error.column() <= size + 1);
    return 0;
  }

  std::vector<morvane::TypeEdit> edits;
  std::size_t done = 0;
  for (std::size_t i = 0; i < map.things.size(); ++i) {
    const morvane::TextmapThing& thing = map.things[i];
    if (!thing.has_type) continue;
    Check(thing.value_offset >= done && thing.value_length > 0);
    Check(thing.value_length <= size - thing.value_offset);
    const std::string number(text.substr(thing.value_offset, thing.value_length));
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(number.c_str(), &end, 0);
    Check(errno == 0 && end == number.c_str() + number.size() && value == thing.type);
    done = thing.value_offset + thing.value_length;
    edits.push_back(
        {thing.value_offset, thing.value_length, static_cast<std::uint16_t>(i * 40503 + size)});
  }
  const std::string rewritten = morvane::RewriteTextmap(text, edits);

  std::size_t in = 0, out = 0;
  std::vector<std::size_t> new_offsets;
  for (const morvane::TypeEdit& edit : edits) {
    const std::size_t gap = edit.value_offset - in;
    Check(rewritten.compare(out, gap, text.substr(in, gap)) == 0);
    out += gap;
    new_offsets.push_back(out);
    const std::string digits = std::to_string(edit.type);
    Check(rewritten.compare(out, digits.size(), digits) == 0);
    out += digits.size();
    in = edit.value_offset + edit.value_length;
  }
  Check(rewritten.compare(out, std::string::npos, text.substr(in)) == 0);

  const morvane::Textmap again = morvane::ParseTextmap(rewritten);  // throws: a finding
  Check(again.name_space == map.name_space && again.things.size() == map.things.size());
  std::size_t e = 0;
  for (std::size_t i = 0; i < again.things.size(); ++i) {
    Check(again.things[i].has_type == map.things[i].has_type);
    if (!again.things[i].has_type) continue;
    Check(again.things[i].type == edits[e].type);
    Check(again.things[i].value_offset == new_offsets[e]);
    Check(again.things[i].value_length == std::to_string(edits[e].type).size());
    ++e;
  }
  return 0;
}
