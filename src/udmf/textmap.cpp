#include "udmf/textmap.h"

#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "udmf/udmf_error.h"

namespace morvane {
namespace {

// One table lookup per byte keeps the scan fast on texts of tens of MB.
enum : std::uint8_t { kBlank = 1, kNameStart = 2, kNameChar = 4, kValueChar = 8 };

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c : {' ', '\t', '\n', '\r', '\v', '\f'}) classes[c] = kBlank;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kNameStart | kNameChar;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kNameChar;
  classes['_'] = kNameStart | kNameChar;
  // A bare value is any run of printable bytes but these; bytes of 0x80 and
  // up are taken too, as the grammar excludes only the listed ones. Control
  // bytes are junk outside strings and comments.
  for (int c = 0x21; c < 256; ++c) {
    if (c == 0x7F ||
        std::string_view("{}();\"'").find(static_cast<char>(c)) != std::string_view::npos)
      continue;
    classes[c] |= kValueChar;
  }
  return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, std::uint8_t kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }

// Names hold only letters, digits and '_', so setting bit 5 lowers letters
// and maps nothing else onto one.
bool NameIs(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) | 0x20) != static_cast<unsigned char>(lower[i]))
      return false;
  }
  return true;
}

struct Value {
  const char* begin;
  const char* end;
  bool quoted;
};

unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  const unsigned lower = static_cast<unsigned char>(c) | 0x20u;
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return 99;
}

// Decimal, 0x hex or leading-0 octal, each with an optional sign. False for
// anything else, such as "08", "0x", "1.0", or a value beyond 64 bits.
bool ParseInteger(const char* p, const char* end, std::int64_t& out) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return false;
  unsigned base = 10;
  if (*p == '0' && end - p > 1) {
    if ((static_cast<unsigned char>(p[1]) | 0x20u) == 'x') {
      base = 16;
      p += 2;
      if (p == end) return false;
    } else {
      base = 8;
      ++p;
    }
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    const unsigned digit = DigitValue(*p);
    if (digit >= base || value > (limit - digit) / base) return false;
    value = value * base + digit;
  }
  out = static_cast<std::int64_t>(negative ? 0 - value : value);
  return true;
}

std::string Lowered(const Value& value) {
  std::string out;
  const char* p = value.begin;
  const char* end = value.end;
  if (value.quoted) ++p, --end;
  for (; p != end; ++p) {
    if (value.quoted && *p == '\\') ++p;  // the parser saw a byte after every backslash
    const char c = *p;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c);
  }
  return out;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Parser {
 public:
  // A UTF-8 byte-order mark before the text is passed over, as engines do;
  // offsets still count from the text's first byte.
  explicit Parser(std::string_view text)
      : begin_(text.data()),
        p_(text.data() + (text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0)),
        end_(text.data() + text.size()) {}

  Textmap Parse() {
    Textmap result;
    bool namespace_seen = false;
    for (;;) {
      SkipBlanks();
      if (p_ == end_) return result;
      const char* at = p_;
      const std::string_view name = Name();
      if (name.empty()) {
        Fail(at, *at == '}' ? "'}' without a block to close" : "expected a key or a block name");
      }
      SkipBlanks();
      if (p_ != end_ && *p_ == '=') {
        ++p_;
        const Value value = ReadValue();
        ExpectSemicolon();
        if (!namespace_seen && NameIs(name, "namespace")) {
          namespace_seen = true;
          result.name_space = Lowered(value);
        }
      } else if (p_ != end_ && *p_ == '{') {
        ReadBlock(NameIs(name, "thing"), result.things);
      } else {
        Fail(p_, "expected '=' or '{' after a name");
      }
    }
  }

 private:
  // `p_` is at the block's '{'.
  void ReadBlock(bool is_thing, std::vector<TextmapThing>& things) {
    const char* open = p_++;
    TextmapThing thing;
    for (;;) {
      SkipBlanks();
      if (p_ == end_) Fail(open, "'{' is never closed");
      if (*p_ == '}') break;
      const char* at = p_;
      const std::string_view key = Name();
      if (key.empty()) Fail(at, "expected a key or '}'");
      SkipBlanks();
      if (p_ == end_ || *p_ != '=') {
        Fail(p_, p_ != end_ && *p_ == '{' ? "blocks do not nest" : "expected '=' after key");
      }
      ++p_;
      const Value value = ReadValue();
      ExpectSemicolon();
      if (!is_thing) continue;
      const auto offset = static_cast<std::size_t>(value.begin - begin_);
      const auto length = value.quoted ? 0 : static_cast<std::size_t>(value.end - value.begin);
      if (NameIs(key, "type")) {
        // The last `type` counts, as in engines, even when it is no number.
        thing.has_type = false;
        thing.type = 0;
        thing.value_offset = thing.value_length = 0;
        if (!value.quoted && ParseInteger(value.begin, value.end, thing.type)) {
          thing.has_type = true;
          thing.value_offset = offset;
          thing.value_length = length;
        }
      } else if (NameIs(key, "x")) {
        thing.x_offset = offset;
        thing.x_length = length;
      } else if (NameIs(key, "y")) {
        thing.y_offset = offset;
        thing.y_length = length;
      }
    }
    ++p_;
    if (is_thing) things.push_back(thing);
  }

  // Blanks and comments, which may stand between any two tokens.
  void SkipBlanks() {
    while (p_ != end_) {
      if (Is(*p_, kBlank)) {
        ++p_;
      } else if (*p_ != '/' || end_ - p_ < 2) {
        return;
      } else if (p_[1] == '/') {
        const void* line_end = std::memchr(p_ + 2, '\n', static_cast<std::size_t>(end_ - p_ - 2));
        p_ = line_end ? static_cast<const char*>(line_end) + 1 : end_;
      } else if (p_[1] == '*') {
        const char* q = p_ + 2;
        for (;;) {
          const void* star = std::memchr(q, '*', static_cast<std::size_t>(end_ - q));
          if (!star) Fail(p_, "comment is never closed");
          q = static_cast<const char*>(star) + 1;
          if (q != end_ && *q == '/') break;
        }
        p_ = q + 1;
      } else {
        return;
      }
    }
  }

  std::string_view Name() {
    if (p_ == end_ || !Is(*p_, kNameStart)) return {};
    const char* start = p_++;
    while (p_ != end_ && Is(*p_, kNameChar)) ++p_;
    return {start, static_cast<std::size_t>(p_ - start)};
  }

  Value ReadValue() {
    SkipBlanks();
    const char* start = p_;
    if (p_ != end_ && *p_ == '"') {
      for (++p_;; p_ += 2) {
        while (p_ != end_ && *p_ != '"' && *p_ != '\\') ++p_;
        if (p_ == end_ || (*p_ == '\\' && end_ - p_ < 2)) Fail(start, "string is never closed");
        if (*p_ == '"') return {start, ++p_, true};
      }
    }
    if (p_ == end_ || !Is(*p_, kValueChar)) Fail(p_, "expected a value");
    // A comment ends a bare value; a lone '/' belongs to it.
    while (p_ != end_ && Is(*p_, kValueChar)) {
      if (*p_ == '/' && end_ - p_ > 1 && (p_[1] == '/' || p_[1] == '*')) break;
      ++p_;
    }
    return {start, p_, false};
  }

  void ExpectSemicolon() {
    SkipBlanks();
    if (p_ == end_ || *p_ != ';') Fail(p_, "expected ';' after value");
    ++p_;
  }

  [[noreturn]] void Fail(const char* at, const char* reason) const {
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q != at;) {
      const void* newline = std::memchr(q, '\n', static_cast<std::size_t>(at - q));
      if (!newline) break;
      ++line;
      q = line_start = static_cast<const char*>(newline) + 1;
    }
    throw UdmfError(line, static_cast<std::size_t>(at - line_start) + 1, reason);
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

std::size_t DecimalLength(std::uint16_t value) {
  return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
}

}  // namespace

Textmap ParseTextmap(std::string_view text) { return Parser(text).Parse(); }

std::size_t RewrittenSize(std::string_view text, std::span<const TypeEdit> edits) {
  std::size_t size = text.size();
  std::size_t done = 0;
  for (const TypeEdit& edit : edits) {
    if (edit.value_offset < done || edit.value_offset > text.size() ||
        edit.value_length > text.size() - edit.value_offset) {
      throw std::invalid_argument("TEXTMAP edits out of order, overlapping or past the text");
    }
    done = edit.value_offset + edit.value_length;
    size = size - edit.value_length + DecimalLength(edit.type);
  }
  return size;
}

std::string RewriteTextmap(std::string_view text, std::span<const TypeEdit> edits) {
  const std::size_t size = RewrittenSize(text, edits);
  std::string out;
  out.reserve(size);
  std::size_t done = 0;
  for (const TypeEdit& edit : edits) {
    out.append(text.substr(done, edit.value_offset - done));
    char digits[5];
    const auto written = std::to_chars(digits, digits + sizeof digits, edit.type);
    out.append(digits, written.ptr);
    done = edit.value_offset + edit.value_length;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace morvane
