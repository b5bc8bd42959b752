/*
 * Parses UMAPINFO text and keeps, for each map, what its bossaction keys say about boss thing
 * types. The Lexer cuts the text into tokens with their line numbers, and the Parser walks them
 * one at a time, filling an Umapinfo. Other known keys are only checked for the shape of their
 * values, and unknown keys are read past. A syntax error throws UmapinfoError and loses the whole
 * result, while a bossaction with an unknown class or a refused tag only adds a warning.
 * ParseUmapinfoOrNote turns both into notes for a caller that can go on without the text.
 */
#include "mods/umapinfo.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "text/ascii_words.h"
#include "things/doom_info_tables.h"

namespace morvane {
namespace {

// The line specials that may carry tag 0 in a bossaction: the exits.
constexpr int kExitSpecials[] = {11, 51, 52, 124};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }

enum class TokenKind { kIdentifier, kString, kNumber, kPunctuation, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // a string's text with its escapes resolved
  std::size_t line = 0;
};

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kEnd:
      return "the end of the text";
    case TokenKind::kString: {
      constexpr std::size_t kShown = 24;
      std::string shown = token.text.substr(0, kShown);
      std::replace(shown.begin(), shown.end(), '\n', ' ');
      return "the string \"" + shown + (token.text.size() > kShown ? "...\"" : "\"");
    }
    default:
      return "\"" + token.text + "\"";
  }
}

// Hands out one token per call to Next; after the last it gives kEnd for as long as it is asked.
// It holds a view, so the text must outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipBlanksAndComments();
    Token token;
    // Taken before the token is read, so a string that spans lines is reported at its opening
    // quote.
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    if (c == '"') {
      token.kind = TokenKind::kString;
      token.text = ReadString();
    } else if (IsIdentifierStart(c)) {
      token.kind = TokenKind::kIdentifier;
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) ++pos_;
      token.text = text_.substr(start, pos_ - start);
    } else if (IsDigit(c) || ((c == '-' || c == '+' || c == '.') && StartsNumber(pos_ + 1))) {
      // A sign or a dot begins a number only when digits follow, as in -5, +.5 or .5; a lone minus
      // falls through to the error below.
      token.kind = TokenKind::kNumber;
      token.text = ReadNumber();
    } else if (c == '{' || c == '}' || c == '=' || c == ',') {
      token.kind = TokenKind::kPunctuation;
      token.text = std::string(1, c);
      ++pos_;
    } else {
      throw UmapinfoError(line_, "unexpected character " + ShowChar(c));
    }
    return token;
  }

 private:
  static std::string ShowChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7E) return std::string("'") + c + "'";
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
  }

  bool StartsNumber(std::size_t at) const {
    if (at >= text_.size()) return false;
    if (IsDigit(text_[at])) return true;
    return text_[at] == '.' && at + 1 < text_.size() && IsDigit(text_[at + 1]);
  }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        const std::size_t start_line = line_;
        const std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos)
          throw UmapinfoError(start_line, "a /* comment is never closed");
        // The jump to the end bypasses the newline case above, so the lines inside the comment are
        // counted here to keep later error lines right.
        line_ += static_cast<std::size_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                       text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  // Called with pos_ on the opening quote; leaves it behind the closing one. A raw newline is
  // allowed inside and counted. A backslash as the very last character has nothing to escape, so
  // it is kept as it is and the loop then ends in the error below.
  std::string ReadString() {
    const std::size_t start_line = line_;
    std::string out;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\n') ++line_;
      if (c == '\\' && pos_ + 1 < text_.size()) {
        const char escaped = text_[++pos_];
        switch (escaped) {
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case '"':
          case '\\':
            c = escaped;
            break;
          default:  // not an escape: the backslash stays
            out.push_back('\\');
            c = escaped;
            // The escaped character was stepped over without the newline test above, so it is
            // counted here.
            if (c == '\n') ++line_;
        }
      }
      out.push_back(c);
    }
    throw UmapinfoError(start_line, "a quoted string is never closed");
  }

  // Accepts a sign, then 0x with hex digits or a decimal with optional fraction and exponent. It
  // finds only the extent of the number; WholeNumber decides later whether the value will do, so
  // 1.5 is a token but no whole number.
  std::string ReadNumber() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    if (text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0) {
      pos_ += 2;
      while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    } else {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      }
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        std::size_t at = pos_ + 1;
        if (at < text_.size() && (text_[at] == '-' || text_[at] == '+')) ++at;
        if (at < text_.size() && IsDigit(text_[at])) {
          pos_ = at;
          while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
        }
      }
    }
    // A number must not run into a word: 12abc is refused with "12a" in the message, not split
    // into two tokens.
    if (pos_ < text_.size() && IsIdentifierChar(text_[pos_]))
      throw UmapinfoError(
          line_, "\"" + std::string(text_.substr(start, pos_ + 1 - start)) + "\" is not a number");
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

// The value of a whole-number token, or nullopt.
std::optional<std::int32_t> WholeNumber(const Token& token) {
  if (token.kind != TokenKind::kNumber) return std::nullopt;
  std::string_view digits = token.text;
  bool negative = false;
  // The sign is taken off first because from_chars knows neither a plus nor a 0x prefix; -0x10
  // becomes 10 in base 16, then -16.
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // Read as 64 bits so that -2147483648 passes: its digits alone exceed the 32-bit maximum before
  // the sign is put back.
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Characters left over mean no whole number: 1.5 stops at the dot, and a bare 0x stops at the x.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Keywords are identifiers only, so a quoted "clear" is an ordinary string and not the word clear.
bool IsWord(const Token& token, std::string_view word) {
  return token.kind == TokenKind::kIdentifier && SameWord(token.text, word);
}

// What the known keys take.
enum class Shape {
  kString,          // one quoted string
  kStringOrClear,   // one quoted string, or clear
  kStringsOrClear,  // quoted strings, or clear
  kEpisode,         // one to three quoted strings, or clear
  kBoolean,         // true or false
  kWholeNumber,     // one whole number
  kMovement,        // disallow, allow or require
  kBossAction,      // clear, or a class, a line special and a tag
};

// Pairs a key with the form its values must have. A new Shape needs a case in both Fits and Wants;
// without one, Fits refuses whatever values the key is given.
struct KnownKey {
  std::string_view name;
  Shape shape;
};

constexpr KnownKey kKnownKeys[] = {
    {"levelname", Shape::kString},
    {"label", Shape::kStringOrClear},
    {"author", Shape::kString},
    {"levelpic", Shape::kString},
    {"next", Shape::kString},
    {"nextsecret", Shape::kString},
    {"skytexture", Shape::kString},
    {"music", Shape::kString},
    {"exitpic", Shape::kString},
    {"enterpic", Shape::kString},
    {"partime", Shape::kWholeNumber},
    {"endgame", Shape::kBoolean},
    {"endpic", Shape::kString},
    {"endbunny", Shape::kBoolean},
    {"enddemon", Shape::kBoolean},
    {"endpalette", Shape::kString},
    {"endcast", Shape::kBoolean},
    {"nointermission", Shape::kBoolean},
    {"intertext", Shape::kStringsOrClear},
    {"intertextsecret", Shape::kStringsOrClear},
    {"interbackdrop", Shape::kString},
    {"intermusic", Shape::kString},
    {"episode", Shape::kEpisode},
    {"bossaction", Shape::kBossAction},
    {"jumping", Shape::kMovement},
    {"crouching", Shape::kMovement},
    {"freeaim", Shape::kMovement},
};

const KnownKey* FindKey(std::string_view name) {
  for (const KnownKey& key : kKnownKeys) {
    if (SameWord(key.name, name)) return &key;
  }
  return nullptr;
}

// token_ holds the next token not yet consumed, and each parsing step leaves it on the first token
// behind what it read. The constructor loads the first one, so a bad first token throws before
// Parse is called.
class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  Umapinfo Parse() {
    while (token_.kind != TokenKind::kEnd) ParseEntry();
    return std::move(result_);
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  [[noreturn]] void Fail(const Token& at, const std::string& reason) {
    throw UmapinfoError(at.line, reason);
  }

  void Expect(std::string_view punctuation, std::string_view after) {
    if (token_.kind != TokenKind::kPunctuation || token_.text != punctuation)
      Fail(token_, std::string("expected \"").append(punctuation) + "\" " + std::string(after) +
                       ", found " + Describe(token_));
    Advance();
  }

  void ParseEntry() {
    if (!IsWord(token_, "map")) Fail(token_, "expected MAP, found " + Describe(token_));
    Advance();
    if (token_.kind != TokenKind::kIdentifier && token_.kind != TokenKind::kString)
      Fail(token_, "expected a map name after MAP, found " + Describe(token_));
    std::string name = token_.text;
    if (name.empty()) Fail(token_, "the map name is empty");
    // Maps are keyed in upper case, so map01 and MAP01 are the same entry.
    std::transform(name.begin(), name.end(), name.begin(), Upper);
    // Kept so that an entry never closed is reported at its map name, not at the end of the text.
    const Token name_token = token_;
    Advance();
    Expect("{", "after MAP " + name);

    // Each entry starts fresh, so a second entry for a map does not inherit bosses from the first.
    UmapinfoMap map;
    while (!(token_.kind == TokenKind::kPunctuation && token_.text == "}")) {
      if (token_.kind == TokenKind::kEnd)
        Fail(name_token, "the entry of MAP " + name + " is never closed with \"}\"");
      ParseProperty(map);
    }
    Advance();
    result_.maps[name] = std::move(map);  // a later entry replaces an earlier one
  }

  void ParseProperty(UmapinfoMap& map) {
    if (token_.kind != TokenKind::kIdentifier)
      Fail(token_, "expected a key, found " + Describe(token_));
    const Token key = token_;
    Advance();
    Expect("=", "after " + key.text);

    // At least one value is needed and each comma must be followed by another, so a trailing comma
    // fails. The list is thus never empty below.
    std::vector<Token> values;
    for (;;) {
      if (token_.kind != TokenKind::kIdentifier && token_.kind != TokenKind::kString &&
          token_.kind != TokenKind::kNumber)
        Fail(token_, "expected a value for " + key.text + ", found " + Describe(token_));
      values.push_back(token_);
      Advance();
      if (token_.kind != TokenKind::kPunctuation || token_.text != ",") break;
      Advance();
    }

    // Looked up only after the values are consumed: an unknown key must still be well formed, and
    // its values must be read past to reach the next key.
    const KnownKey* known = FindKey(key.text);
    if (known == nullptr) return;  // another port's key, or a newer one
    if (!Fits(known->shape, values)) Fail(key, key.text + " takes " + Wants(known->shape));
    if (known->shape == Shape::kBossAction) ApplyBossAction(key, values, map);
  }

  static bool AllStrings(const std::vector<Token>& values) {
    return std::all_of(values.begin(), values.end(),
                       [](const Token& t) { return t.kind == TokenKind::kString; });
  }

  static bool Fits(Shape shape, const std::vector<Token>& values) {
    const bool one = values.size() == 1;
    const bool clear = one && IsWord(values[0], "clear");
    switch (shape) {
      case Shape::kString:
        return one && AllStrings(values);
      case Shape::kStringOrClear:
        return one && (clear || AllStrings(values));
      case Shape::kStringsOrClear:
        return clear || AllStrings(values);
      case Shape::kEpisode:
        return clear || (values.size() <= 3 && AllStrings(values));
      case Shape::kBoolean:
        return one && (IsWord(values[0], "true") || IsWord(values[0], "false"));
      case Shape::kWholeNumber:
        return one && WholeNumber(values[0]).has_value();
      case Shape::kMovement:
        return one && (IsWord(values[0], "disallow") || IsWord(values[0], "allow") ||
                       IsWord(values[0], "require"));
      case Shape::kBossAction:
        // Both numbers are proven whole here, which lets ApplyBossAction dereference them
        // untested.
        return clear || (values.size() == 3 && values[0].kind == TokenKind::kIdentifier &&
                         WholeNumber(values[1]) && WholeNumber(values[2]));
    }
    return false;
  }

  static std::string Wants(Shape shape) {
    switch (shape) {
      case Shape::kString:
        return "one quoted string";
      case Shape::kStringOrClear:
        return "one quoted string or clear";
      case Shape::kStringsOrClear:
        return "quoted strings or clear";
      case Shape::kEpisode:
        return "one to three quoted strings or clear";
      case Shape::kBoolean:
        return "true or false";
      case Shape::kWholeNumber:
        return "one whole number";
      case Shape::kMovement:
        return "disallow, allow or require";
      case Shape::kBossAction:
        return "clear, or a class, a line special and a tag";
    }
    return {};
  }

  // boss_types has three states: unset while no bossaction has taken effect, empty after clear,
  // and a list of types. Entries work in order, so one class, then clear, then another class
  // leaves only the last one.
  void ApplyBossAction(const Token& key, const std::vector<Token>& values, UmapinfoMap& map) {
    if (values.size() == 1) {  // clear: no boss at all, defaults dropped
      map.boss_types.emplace();
      map.bosses_cleared = true;
      return;
    }
    const std::string& name = values[0].text;
    // A skipped entry returns before boss_types is touched, so a map whose bossactions are all
    // skipped keeps it unset.
    const std::optional<std::int32_t> doomednum = FindDoomActorClass(name);
    if (!doomednum) {
      Warn(key, "unknown class \"" + name + "\" in bossaction; entry skipped");
      return;
    }
    const std::int32_t special = *WholeNumber(values[1]);
    const std::int32_t tag = *WholeNumber(values[2]);
    // Tag 0 passes with special 11, which is in kExitSpecials, but special 23 with tag 0 is warned
    // about and skipped.
    if (tag == 0 && std::find(std::begin(kExitSpecials), std::end(kExitSpecials), special) ==
                        std::end(kExitSpecials)) {
      Warn(key, "bossaction " + name + " with line special " + std::to_string(special) +
                    " and tag 0, which only an exit may have; entry skipped");
      return;
    }
    std::vector<ThingType>& types = map.boss_types ? *map.boss_types : map.boss_types.emplace();
    map.bosses_cleared = false;
    // Coming after the list is made, this return can leave an empty list with bosses_cleared
    // false, which sets it apart from a clear.
    if (*doomednum < 0) return;  // a class no map places: nothing to keep
    const auto type = static_cast<ThingType>(*doomednum);
    // A type is kept once, however many specials are given for its class.
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  }

  void Warn(const Token& at, const std::string& reason) {
    result_.warnings.push_back("line " + std::to_string(at.line) + ": " + reason);
  }

  Lexer lexer_;
  Token token_;
  Umapinfo result_;
};

}  // namespace

UmapinfoError::UmapinfoError(std::size_t line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason),
      line_(line),
      reason_(reason) {}

Umapinfo ParseUmapinfo(std::string_view text) { return Parser(text).Parse(); }

// Warnings are passed on only after the whole text has parsed; on an error the ones gathered so
// far are lost and a single note tells the error. Exceptions other than UmapinfoError go through
// to the caller.
std::optional<Umapinfo> ParseUmapinfoOrNote(std::string_view text,
                                            const std::function<void(const std::string&)>& note) {
  try {
    Umapinfo umapinfo = ParseUmapinfo(text);
    for (const std::string& warning : umapinfo.warnings) note(warning);
    return umapinfo;
  } catch (const UmapinfoError& error) {
    note(std::string("does not parse (") + error.what() + "); the default boss rules apply");
    return std::nullopt;
  }
}

}  // namespace morvane
