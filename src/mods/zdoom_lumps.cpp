#include "mods/zdoom_lumps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "mods/include_follower.h"
#include "text/ascii_words.h"
#include "things/doom_info_tables.h"

namespace morvane {
namespace {

enum class TokenKind { kWord, kNumber, kString, kPunctuation, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string_view text;  // a string's text between its quotes, escapes as written

  bool Is(char punctuation) const {
    return kind == TokenKind::kPunctuation && text.size() == 1 && text[0] == punctuation;
  }
  bool IsWord(std::string_view word) const {
    return kind == TokenKind::kWord && SameWord(text, word);
  }
  // A class name, bare or quoted. Outside C mode GZDoom's scanner takes any
  // token as a name, one that begins with a digit too (actor 2Imp).
  bool IsName() const { return kind != TokenKind::kPunctuation && kind != TokenKind::kEnd; }
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A word may begin with "$", as DoomEdNums' special map spots do
// ($Player1Start).
constexpr bool IsWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}
constexpr bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c) || c == '.'; }
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The tokens of a ZDoom text lump, comments and blanks passed over. A damaged
// text (a comment or a string never closed) ends where the damage starts,
// with a note. The reading is asked whether to stop every kStopStep bytes.
class Scanner {
 public:
  Scanner(ZdoomLump kind, std::string_view text, std::string_view source, PatchBudget& reading)
      : kind_(kind), text_(text), source_(source), reading_(reading) {}

  Token Next() {
    if (peeked_) {
      peeked_ = false;
      return peek_;
    }
    return Scan();
  }

  const Token& Peek() {
    if (!peeked_) {
      peek_ = Scan();
      peeked_ = true;
    }
    return peek_;
  }

  // MAPINFO's include names a lump bare (a path) or quoted.
  std::string_view NextPath() {
    SkipBlanksAndComments();
    if (pos_ < text_.size() && text_[pos_] == '"') return Scan().text;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '{' && text_[pos_] != '}')
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  Token Scan() {
    AskAtStep();
    SkipBlanksAndComments();
    Token token;
    if (pos_ >= text_.size()) return token;
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (c == '"' || (c == '\'' && kind_ == ZdoomLump::kZscript)) {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != c) pos_ += text_[pos_] == '\\' ? 2 : 1;
      if (pos_ >= text_.size()) return Damaged("a string is never closed");
      token.kind = TokenKind::kString;
      token.text = text_.substr(start + 1, pos_ - start - 1);
      ++pos_;
    } else if (IsWordStart(c)) {
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
      token.kind = TokenKind::kWord;
      token.text = text_.substr(start, pos_ - start);
    } else if (IsDigit(c)) {
      while (pos_ < text_.size() && (IsWordChar(text_[pos_]))) ++pos_;
      token.kind = TokenKind::kNumber;
      token.text = text_.substr(start, pos_ - start);
    } else {
      ++pos_;
      token.kind = TokenKind::kPunctuation;
      token.text = text_.substr(start, 1);
      // GZDoom's MAPINFO parser turns C mode on at a block's brace, and on
      // it stays for the rest of the lump.
      if (c == '{') c_mode_ = true;
    }
    return token;
  }

  Token Damaged(std::string_view what) {
    reading_.redefined().Note(what,
                              NameInLine(source_) + ": " + std::string(what) + "; read up to it");
    pos_ = text_.size();
    return Token{};
  }

  // Asks the reading whether to stop once the text has gone kStopStep bytes
  // on, before each token and after each comment: so at each step, but
  // inside one token, comment or run of blanks, each a scan of one patch at
  // the most.
  void AskAtStep() {
    if (pos_ >= next_ask_) [[unlikely]]
      Ask();
  }
  [[gnu::noinline]] void Ask() {
    next_ask_ = pos_ + kStopStep;
    reading_.CheckStop();
  }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (IsBlank(c)) {
        ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0 ||
                 (c == ';' && kind_ == ZdoomLump::kMapinfo && !c_mode_)) {
        const std::size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        AskAtStep();
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        const std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
          Damaged("a /* comment is never closed");
          return;
        }
        pos_ = end + 2;
        AskAtStep();
      } else {
        return;
      }
    }
  }

  ZdoomLump kind_;
  std::string_view text_;
  std::string_view source_;
  PatchBudget& reading_;
  std::size_t pos_ = 0;
  std::size_t next_ask_ = kStopStep;  // the caller asked before the text
  Token peek_;
  bool peeked_ = false;
  // Past a MAPINFO's first brace, where a semicolon is a token, not a
  // comment (C mode).
  bool c_mode_ = false;
};

// An editor number as GZDoom's FScanner::CheckNumber reads a token: with
// base 0 (0x for hexadecimal, 0 for octal), the whole token, or no number.
std::optional<ThingType> EditorNumber(const Token& token) {
  if (token.kind != TokenKind::kNumber) return std::nullopt;
  std::string_view digits = token.text;
  std::uint32_t base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
  }
  std::uint32_t value = 0;
  for (char c : digits) {
    std::uint32_t digit = 16;
    if (IsDigit(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    }
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<ThingType>(value);
}

// The editor number of a stock Doom class named `name`, if it has one.
std::optional<ThingType> StockNumber(std::string_view name) {
  const std::optional<std::int32_t> number = FindDoomActorClass(name);
  if (!number || *number < 0) return std::nullopt;
  return static_cast<ThingType>(*number);
}

bool IsStockClassOf(ThingType number, std::string_view name) {
  for (const DoomActorClass& actor : DoomActorClasses()) {
    if (actor.doomednum == number) return SameWord(actor.name, name);
  }
  return false;
}

// A ZSCRIPT include that starts "./" or "../" names a file from the folder
// of the text that includes it, as ResolveIncludePath of GZDoom's
// zcc_parser.cpp reads it; one that climbs above the root stays as it is.
std::string RelativeInclude(std::string_view path, std::string_view including) {
  if (!path.starts_with("./") && !path.starts_with("../")) return std::string(path);
  const std::size_t slash = including.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? "" : including.substr(0, slash);
  std::string_view rest = path.starts_with("./") ? path.substr(2) : path;
  while (rest.starts_with("../")) {
    rest.remove_prefix(3);
    if (folder.empty()) return std::string(path);
    const std::size_t up = folder.rfind('/');
    folder = up == std::string_view::npos ? "" : folder.substr(0, up);
  }
  return folder.empty() ? std::string(rest) : std::string(folder) + "/" + std::string(rest);
}

class ZdoomReader {
 public:
  ZdoomReader(ZdoomLump kind, std::string_view root, const IncludeResolver& resolve_include,
              PatchBudget& reading)
      : kind_(kind),
        reading_(reading),
        redefined_(reading.redefined()),
        includes_(root, resolve_include, reading) {}

  void Read(std::string_view text, std::string_view source) {
    Scanner scanner(kind_, text, source, reading_);
    int depth = 0;
    ClassBody body;
    Token previous;
    for (Token token = scanner.Next(); token.kind != TokenKind::kEnd;
         previous = token, token = scanner.Next()) {
      if (token.Is('{')) {
        if (depth == 0 && !body.whole_file) body.owner = std::exchange(body.pending, {});
        ++depth;
      } else if (token.Is('}')) {
        depth = depth > 0 ? depth - 1 : 0;
        if (depth == 0 && !body.whole_file) body.owner.clear();
      } else if (kind_ == ZdoomLump::kMapinfo && IsHandlerKey(token) && scanner.Peek().Is('=')) {
        scanner.Next();
        ReadHandlers(scanner, source);
      } else if (kind_ == ZdoomLump::kZscript && (depth > 0 || body.whole_file)) {
        ReadClassBody(token, scanner, depth + (body.whole_file ? 1 : 0), body.owner, source);
      } else if (depth == 0) {
        ReadTopLevel(token, previous, scanner, body, source);
      }
    }
  }

 private:
  // ZSCRIPT: the class whose body is being read, for what its body defines.
  struct ClassBody {
    std::string owner;        // empty outside a class's body (in a struct's too)
    std::string pending;      // the class whose header was read, before its brace
    bool whole_file = false;  // after "class NAME ...;": the rest is its body
  };

  void ReadTopLevel(const Token& token, const Token& previous, Scanner& scanner, ClassBody& body,
                    std::string_view source) {
    if (kind_ == ZdoomLump::kMapinfo) {
      if (token.IsWord("DoomEdNums") && scanner.Peek().Is('{')) {
        scanner.Next();
        ReadDoomEdNums(scanner, source);
      } else if (token.IsWord("include")) {
        Include(source, scanner.NextPath());
      }
    } else if (token.Is('#') && scanner.Peek().IsWord("include")) {
      scanner.Next();
      const Token name = scanner.Next();
      if (name.kind == TokenKind::kString) Include(source, name.text);
    } else if (kind_ == ZdoomLump::kDecorate && token.IsWord("actor")) {
      ReadActorHeader(scanner, source);
    } else if (kind_ == ZdoomLump::kZscript && token.IsWord("class")) {
      if (previous.IsWord("extend") || previous.IsWord("mixin")) {
        // What its body defines is the class's, or the mixin's.
        if (scanner.Peek().kind == TokenKind::kWord) body.pending = NameInLine(scanner.Next().text);
        return;
      }
      body.pending = ReadClassHeader(scanner, source, body.whole_file);
      if (body.whole_file) body.owner = body.pending;
    }
  }

  // The GameInfo keys and the map option that register event handlers
  // (gi.cpp, g_mapinfo.cpp), and StaticEventHandlers.
  static bool IsHandlerKey(const Token& token) {
    return token.IsWord("AddEventHandlers") || token.IsWord("EventHandlers") ||
           token.IsWord("StaticEventHandlers");
  }

  // "= NAME, NAME ...", after the key.
  void ReadHandlers(Scanner& scanner, std::string_view source) {
    while (scanner.Peek().IsName()) {
      redefined_.AddRegisteredHandler(scanner.Next().text, source);
      if (!scanner.Peek().Is(',')) return;
      scanner.Next();
    }
  }

  // A token of `owner`'s body, `depth` braces into it: a CheckReplacement
  // it defines (any function of that name: only an event handler's can be
  // one an engine calls), and the mixins it takes.
  void ReadClassBody(const Token& token, Scanner& scanner, int depth, const std::string& owner,
                     std::string_view source) {
    if (owner.empty()) return;
    if (token.IsWord("CheckReplacement") && scanner.Peek().Is('(')) {
      redefined_.AddReplacementOverride(owner, source);
    } else if (depth == 1 && token.IsWord("mixin") && scanner.Peek().kind == TokenKind::kWord) {
      redefined_.AddClassBase(owner, scanner.Next().text);
    }
  }

  void Include(std::string_view source, std::string_view name) {
    const std::string path =
        kind_ == ZdoomLump::kZscript ? RelativeInclude(name, source) : std::string(name);
    includes_.Follow(
        source, path, WayOf(kind_),
        [this](std::string_view text, std::string_view included) { Read(text, included); });
  }

  // The entries of a DoomEdNums block, up to its closing brace.
  void ReadDoomEdNums(Scanner& scanner, std::string_view source) {
    for (Token token = scanner.Next(); token.kind != TokenKind::kEnd && !token.Is('}');
         token = scanner.Next()) {
      const std::optional<ThingType> number = EditorNumber(token);
      if (!number || !scanner.Peek().Is('=')) continue;
      scanner.Next();
      if (!scanner.Peek().IsName()) continue;
      const Token name = scanner.Next();
      // A special, arguments or noskillflags, if any: with any of them even
      // a stock class is no longer the thing the number was.
      const bool more = scanner.Peek().Is(',');
      while (scanner.Peek().Is(',')) {
        scanner.Next();
        if (!scanner.Peek().Is('}')) scanner.Next();
      }
      if (!IsStockClassOf(*number, name.text)) {
        redefined_.Add(*number, source, "DoomEdNums: " + NameInLine(name.text));
      } else if (more) {
        redefined_.Add(*number, source, "DoomEdNums: " + NameInLine(name.text) + ", ...");
      }
    }
  }

  // "actor NAME [: PARENT] [replaces OTHER] [N] [native]", read up to the
  // brace that opens the body, which is left for the caller.
  void ReadActorHeader(Scanner& scanner, std::string_view source) {
    if (!scanner.Peek().IsName()) return;
    const std::string name = NameInLine(scanner.Next().text);
    bool negative = false;
    for (int tokens = 0; tokens < kHeaderTokens && !scanner.Peek().Is('{'); ++tokens) {
      const Token token = scanner.Next();
      if (token.kind == TokenKind::kEnd || token.Is('}')) return;
      if (token.IsWord("replaces") && scanner.Peek().IsName()) {
        AddReplaced(scanner.Next().text, source, "actor " + name);
      } else if (const std::optional<ThingType> number = EditorNumber(token)) {
        if (!negative)
          redefined_.Add(*number, source, "actor " + name + " " + std::to_string(*number));
      }
      negative = token.Is('-');
    }
  }

  // "class NAME [: PARENT] [flags, replaces OTHER among them]", up to the
  // brace that opens the body; its NAME (empty for class<Actor>, a type).
  // `whole_file` is set when a semicolon ends it instead.
  std::string ReadClassHeader(Scanner& scanner, std::string_view source, bool& whole_file) {
    if (scanner.Peek().kind != TokenKind::kWord) return {};
    const std::string name = NameInLine(scanner.Next().text);
    if (scanner.Peek().Is(':')) {
      scanner.Next();
      if (scanner.Peek().kind == TokenKind::kWord)
        redefined_.AddClassBase(name, scanner.Next().text);
    }
    for (int tokens = 0; tokens < kHeaderTokens && !scanner.Peek().Is('{'); ++tokens) {
      const Token token = scanner.Next();
      if (token.kind == TokenKind::kEnd || token.Is('}')) return name;
      if (token.Is(';')) {
        whole_file = true;
        return name;
      }
      if (token.IsWord("replaces") && scanner.Peek().IsName()) {
        AddReplaced(scanner.Next().text, source, "class " + name);
      }
    }
    return name;
  }

  void AddReplaced(std::string_view other, std::string_view source, const std::string& what) {
    if (const std::optional<ThingType> number = StockNumber(other)) {
      redefined_.Add(*number, source, what + " replaces " + std::string(other));
    }
  }

  // How many tokens a header may have before its body: more is no header.
  static constexpr int kHeaderTokens = 24;

  ZdoomLump kind_;
  PatchBudget& reading_;
  RedefinedTypes& redefined_;
  IncludeFollower includes_;
};

}  // namespace

std::optional<ZdoomLump> ZdoomLumpOfName(std::string_view name) {
  if (SameWord(name, "MAPINFO") || SameWord(name, "ZMAPINFO")) return ZdoomLump::kMapinfo;
  if (SameWord(name, "DECORATE")) return ZdoomLump::kDecorate;
  if (SameWord(name, "ZSCRIPT")) return ZdoomLump::kZscript;
  return std::nullopt;
}

PatchWay WayOf(ZdoomLump kind) {
  switch (kind) {
    case ZdoomLump::kMapinfo:
      return PatchWay::kMapinfo;
    case ZdoomLump::kDecorate:
      return PatchWay::kDecorate;
    case ZdoomLump::kZscript:
      return PatchWay::kZscript;
  }
  return PatchWay::kZscript;
}

void ReadZdoomLump(ZdoomLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, PatchBudget& reading) {
  if (!AcceptPatchText(text, source, reading.redefined())) return;
  const PatchBudget::OpenText open(reading, static_cast<std::int64_t>(text.size()));
  ZdoomReader(kind, source, resolve_include, reading).Read(text, source);
}

void ReadZdoomLump(ZdoomLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, RedefinedTypes& redefined) {
  PatchBudget reading(redefined, std::string(source));
  if (!reading.Take(std::nullopt, WayOf(kind), static_cast<std::int64_t>(text.size()))) return;
  ReadZdoomLump(kind, text, source, resolve_include, reading);
}

}  // namespace morvane
