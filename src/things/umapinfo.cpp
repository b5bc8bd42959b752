#include "things/umapinfo.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace morvane {
namespace {

// Doom's actor classes as UMAPINFO names them, in the order of the engines'
// thing table, each with its thing number (doomednum) from that table, or -1
// for a class no map can place (projectiles, effects). The numbers are those
// of chocolate-doom's src/doom/info.c, then of PrBoom+'s prboom2/src/info.c
// for the eight classes Boom, MBF and PrBoom+ added.
struct ActorClass {
  std::string_view name;
  std::int32_t doomednum;
};

constexpr ActorClass kActorClasses[] = {
    {"DoomPlayer", -1},               // MT_PLAYER
    {"ZombieMan", 3004},              // MT_POSSESSED
    {"ShotgunGuy", 9},                // MT_SHOTGUY
    {"Archvile", 64},                 // MT_VILE
    {"ArchvileFire", -1},             // MT_FIRE
    {"Revenant", 66},                 // MT_UNDEAD
    {"RevenantTracer", -1},           // MT_TRACER
    {"RevenantTracerSmoke", -1},      // MT_SMOKE
    {"Fatso", 67},                    // MT_FATSO
    {"FatShot", -1},                  // MT_FATSHOT
    {"ChaingunGuy", 65},              // MT_CHAINGUY
    {"DoomImp", 3001},                // MT_TROOP
    {"Demon", 3002},                  // MT_SERGEANT
    {"Spectre", 58},                  // MT_SHADOWS
    {"Cacodemon", 3005},              // MT_HEAD
    {"BaronOfHell", 3003},            // MT_BRUISER
    {"BaronBall", -1},                // MT_BRUISERSHOT
    {"HellKnight", 69},               // MT_KNIGHT
    {"LostSoul", 3006},               // MT_SKULL
    {"SpiderMastermind", 7},          // MT_SPIDER
    {"Arachnotron", 68},              // MT_BABY
    {"Cyberdemon", 16},               // MT_CYBORG
    {"PainElemental", 71},            // MT_PAIN
    {"WolfensteinSS", 84},            // MT_WOLFSS
    {"CommanderKeen", 72},            // MT_KEEN
    {"BossBrain", 88},                // MT_BOSSBRAIN
    {"BossEye", 89},                  // MT_BOSSSPIT
    {"BossTarget", 87},               // MT_BOSSTARGET
    {"SpawnShot", -1},                // MT_SPAWNSHOT
    {"SpawnFire", -1},                // MT_SPAWNFIRE
    {"ExplosiveBarrel", 2035},        // MT_BARREL
    {"DoomImpBall", -1},              // MT_TROOPSHOT
    {"CacodemonBall", -1},            // MT_HEADSHOT
    {"Rocket", -1},                   // MT_ROCKET
    {"PlasmaBall", -1},               // MT_PLASMA
    {"BFGBall", -1},                  // MT_BFG
    {"ArachnotronPlasma", -1},        // MT_ARACHPLAZ
    {"BulletPuff", -1},               // MT_PUFF
    {"Blood", -1},                    // MT_BLOOD
    {"TeleportFog", -1},              // MT_TFOG
    {"ItemFog", -1},                  // MT_IFOG
    {"TeleportDest", 14},             // MT_TELEPORTMAN
    {"BFGExtra", -1},                 // MT_EXTRABFG
    {"GreenArmor", 2018},             // MT_MISC0
    {"BlueArmor", 2019},              // MT_MISC1
    {"HealthBonus", 2014},            // MT_MISC2
    {"ArmorBonus", 2015},             // MT_MISC3
    {"BlueCard", 5},                  // MT_MISC4
    {"RedCard", 13},                  // MT_MISC5
    {"YellowCard", 6},                // MT_MISC6
    {"YellowSkull", 39},              // MT_MISC7
    {"RedSkull", 38},                 // MT_MISC8
    {"BlueSkull", 40},                // MT_MISC9
    {"Stimpack", 2011},               // MT_MISC10
    {"Medikit", 2012},                // MT_MISC11
    {"Soulsphere", 2013},             // MT_MISC12
    {"InvulnerabilitySphere", 2022},  // MT_INV
    {"Berserk", 2023},                // MT_MISC13
    {"BlurSphere", 2024},             // MT_INS
    {"RadSuit", 2025},                // MT_MISC14
    {"Allmap", 2026},                 // MT_MISC15
    {"Infrared", 2045},               // MT_MISC16
    {"Megasphere", 83},               // MT_MEGA
    {"Clip", 2007},                   // MT_CLIP
    {"ClipBox", 2048},                // MT_MISC17
    {"RocketAmmo", 2010},             // MT_MISC18
    {"RocketBox", 2046},              // MT_MISC19
    {"Cell", 2047},                   // MT_MISC20
    {"CellPack", 17},                 // MT_MISC21
    {"Shell", 2008},                  // MT_MISC22
    {"ShellBox", 2049},               // MT_MISC23
    {"Backpack", 8},                  // MT_MISC24
    {"BFG9000", 2006},                // MT_MISC25
    {"Chaingun", 2002},               // MT_CHAINGUN
    {"Chainsaw", 2005},               // MT_MISC26
    {"RocketLauncher", 2003},         // MT_MISC27
    {"PlasmaRifle", 2004},            // MT_MISC28
    {"Shotgun", 2001},                // MT_SHOTGUN
    {"SuperShotgun", 82},             // MT_SUPERSHOTGUN
    {"TechLamp", 85},                 // MT_MISC29
    {"TechLamp2", 86},                // MT_MISC30
    {"Column", 2028},                 // MT_MISC31
    {"TallGreenColumn", 30},          // MT_MISC32
    {"ShortGreenColumn", 31},         // MT_MISC33
    {"TallRedColumn", 32},            // MT_MISC34
    {"ShortRedColumn", 33},           // MT_MISC35
    {"SkullColumn", 37},              // MT_MISC36
    {"HeartColumn", 36},              // MT_MISC37
    {"EvilEye", 41},                  // MT_MISC38
    {"FloatingSkull", 42},            // MT_MISC39
    {"TorchTree", 43},                // MT_MISC40
    {"BlueTorch", 44},                // MT_MISC41
    {"GreenTorch", 45},               // MT_MISC42
    {"RedTorch", 46},                 // MT_MISC43
    {"ShortBlueTorch", 55},           // MT_MISC44
    {"ShortGreenTorch", 56},          // MT_MISC45
    {"ShortRedTorch", 57},            // MT_MISC46
    {"Stalagtite", 47},               // MT_MISC47
    {"TechPillar", 48},               // MT_MISC48
    {"CandleStick", 34},              // MT_MISC49
    {"Candelabra", 35},               // MT_MISC50
    {"BloodyTwitch", 49},             // MT_MISC51
    {"Meat2", 50},                    // MT_MISC52
    {"Meat3", 51},                    // MT_MISC53
    {"Meat4", 52},                    // MT_MISC54
    {"Meat5", 53},                    // MT_MISC55
    {"NonsolidMeat2", 59},            // MT_MISC56
    {"NonsolidMeat4", 60},            // MT_MISC57
    {"NonsolidMeat3", 61},            // MT_MISC58
    {"NonsolidMeat5", 62},            // MT_MISC59
    {"NonsolidTwitch", 63},           // MT_MISC60
    {"DeadCacodemon", 22},            // MT_MISC61
    {"DeadMarine", 15},               // MT_MISC62
    {"DeadZombieMan", 18},            // MT_MISC63
    {"DeadDemon", 21},                // MT_MISC64
    {"DeadLostSoul", 23},             // MT_MISC65
    {"DeadDoomImp", 20},              // MT_MISC66
    {"DeadShotgunGuy", 19},           // MT_MISC67
    {"GibbedMarine", 10},             // MT_MISC68
    {"GibbedMarineExtra", 12},        // MT_MISC69
    {"HeadsOnAStick", 28},            // MT_MISC70
    {"Gibs", 24},                     // MT_MISC71
    {"HeadOnAStick", 27},             // MT_MISC72
    {"HeadCandles", 29},              // MT_MISC73
    {"DeadStick", 25},                // MT_MISC74
    {"LiveStick", 26},                // MT_MISC75
    {"BigTree", 54},                  // MT_MISC76
    {"BurningBarrel", 70},            // MT_MISC77
    {"HangNoGuts", 73},               // MT_MISC78
    {"HangBNoBrain", 74},             // MT_MISC79
    {"HangTLookingDown", 75},         // MT_MISC80
    {"HangTSkull", 76},               // MT_MISC81
    {"HangTLookingUp", 77},           // MT_MISC82
    {"HangTNoBrain", 78},             // MT_MISC83
    {"ColonGibs", 79},                // MT_MISC84
    {"SmallBloodPool", 80},           // MT_MISC85
    {"BrainStem", 81},                // MT_MISC86
    {"PointPusher", 5001},            // MT_PUSH
    {"PointPuller", 5002},            // MT_PULL
    {"MBFHelperDog", 888},            // MT_DOGS
    {"PlasmaBall1", -1},              // MT_PLASMA1
    {"PlasmaBall2", -1},              // MT_PLASMA2
    {"EvilSceptre", 2016},            // MT_SCEPTRE
    {"UnholyBible", 2017},            // MT_BIBLE
    {"MusicChanger", 14164},          // MT_MUSICSOURCE
};

// Numbered classes of the DEHACKED extension, Deh_Actor_145 to Deh_Actor_249:
// without a DEHACKED lump they have no thing number.
constexpr std::string_view kDehActorPrefix = "Deh_Actor_";
constexpr int kFirstDehActor = 145;
constexpr int kLastDehActor = 249;

// PrBoom+ spells MT_MISC47 "Slalagtite"; files written for it still load.
constexpr ActorClass kOldSpelling = {"Slalagtite", 47};

// The line specials that may carry tag 0 in a bossaction: the exits.
constexpr int kExitSpecials[] = {11, 51, 52, 124};

constexpr bool ClassTableIsSound() {
  // The original 137 classes, then the eight added.
  if (std::size(kActorClasses) != 145) return false;
  for (const ActorClass& actor : kActorClasses) {
    if (actor.doomednum < -1 || actor.doomednum > 0xFFFF) return false;
  }
  return kActorClasses[8].doomednum == 67 && kActorClasses[20].doomednum == 68 &&
         kActorClasses[15].doomednum == 3003 && kActorClasses[19].doomednum == 7 &&
         kActorClasses[21].doomednum == 16 && kActorClasses[24].doomednum == 72;
}
static_assert(ClassTableIsSound());

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }

// The class named `name`: nullopt when no class has that name; else its
// thing number, or -1 when it has none.
std::optional<std::int32_t> FindActorClass(std::string_view name) {
  for (const ActorClass& actor : kActorClasses) {
    if (SameWord(actor.name, name)) return actor.doomednum;
  }
  if (SameWord(kOldSpelling.name, name)) return kOldSpelling.doomednum;
  if (name.size() > kDehActorPrefix.size() &&
      SameWord(name.substr(0, kDehActorPrefix.size()), kDehActorPrefix)) {
    const std::string_view digits = name.substr(kDehActorPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size() && digits[0] != '0' &&
        number >= kFirstDehActor && number <= kLastDehActor)
      return -1;
  }
  return std::nullopt;
}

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

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipBlanksAndComments();
    Token token;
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
        line_ += static_cast<std::size_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                       text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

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
            if (c == '\n') ++line_;
        }
      }
      out.push_back(c);
    }
    throw UmapinfoError(start_line, "a quoted string is never closed");
  }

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
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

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
      Fail(token_, "expected \"" + std::string(punctuation) + "\" " + std::string(after) +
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
    std::transform(name.begin(), name.end(), name.begin(), Upper);
    const Token name_token = token_;
    Advance();
    Expect("{", "after MAP " + name);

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

  void ApplyBossAction(const Token& key, const std::vector<Token>& values, UmapinfoMap& map) {
    if (values.size() == 1) {  // clear: no boss at all, defaults dropped
      map.boss_types.emplace();
      return;
    }
    const std::string& name = values[0].text;
    const std::optional<std::int32_t> doomednum = FindActorClass(name);
    if (!doomednum) {
      Warn(key, "unknown class \"" + name + "\" in bossaction; entry skipped");
      return;
    }
    const std::int32_t special = *WholeNumber(values[1]);
    const std::int32_t tag = *WholeNumber(values[2]);
    if (tag == 0 && std::find(std::begin(kExitSpecials), std::end(kExitSpecials), special) ==
                        std::end(kExitSpecials)) {
      Warn(key, "bossaction " + name + " with line special " + std::to_string(special) +
                    " and tag 0, which only an exit may have; entry skipped");
      return;
    }
    std::vector<ThingType>& types = map.boss_types ? *map.boss_types : map.boss_types.emplace();
    if (*doomednum < 0) return;  // a class no map places: nothing to keep
    const auto type = static_cast<ThingType>(*doomednum);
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
