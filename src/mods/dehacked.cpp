#include "mods/dehacked.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "mods/include_follower.h"
#include "text/ascii_words.h"
#include "things/doom_info_tables.h"

namespace morvane {
namespace {

// The blocks a patch may hold, in the order of dsda-doom's deh_blocks[]
// (d_deh.c): the BEX ones last.
enum class Block {
  kThing,
  kFrame,
  kPointer,
  kSound,
  kAmmo,
  kWeapon,
  kSprite,
  kCheat,
  kMisc,
  kText,
  kStrings,
  kPars,
  kCodePointers,
  kHelper,
  kBexSprites,
  kBexSounds,
  kBexMusic,
};

constexpr bool IsBex(Block block) { return block >= Block::kStrings; }

struct BlockName {
  std::string_view name;
  Block block;
};

// dsda-doom's and Woof's blocks (deh_blocks[] of d_deh.c): a line that begins
// with one of these, in any case, starts it ("Thingy 12" is Thing 12).
constexpr BlockName kBoomBlocks[] = {
    {"Thing", Block::kThing},
    {"Frame", Block::kFrame},
    {"Pointer", Block::kPointer},
    {"Sound", Block::kSound},
    {"Ammo", Block::kAmmo},
    {"Weapon", Block::kWeapon},
    {"Sprite", Block::kSprite},
    {"Cheat", Block::kCheat},
    {"Misc", Block::kMisc},
    {"Text", Block::kText},
    {"[STRINGS]", Block::kStrings},
    {"[PARS]", Block::kPars},
    {"[CODEPTR]", Block::kCodePointers},
    {"[HELPER]", Block::kHelper},
    {"[SPRITES]", Block::kBexSprites},
    {"[SOUNDS]", Block::kBexSounds},
    {"[MUSIC]", Block::kBexMusic},
};

// chocolate-doom's sections (deh_section_types[] of src/doom/deh_doom.c): a
// line whose first word is one of these, in any case, starts it. [STRINGS]
// is one only after a comment that holds *allow-extended-strings*.
constexpr BlockName kChocolateBlocks[] = {
    {"Ammo", Block::kAmmo}, {"Cheat", Block::kCheat},     {"Frame", Block::kFrame},
    {"Misc", Block::kMisc}, {"Pointer", Block::kPointer}, {"Sound", Block::kSound},
    {"Text", Block::kText}, {"Thing", Block::kThing},     {"Weapon", Block::kWeapon},
};
constexpr std::string_view kChocolateStrings = "[STRINGS]";
constexpr std::string_view kChocolateExtendedStrings = "*allow-extended-strings*";
constexpr std::string_view kChocolateSignatures[] = {"Patch File for DeHackEd v2.3",
                                                     "Patch File for DeHackEd v3.0"};

// GZDoom's modes (Modes[] of d_dehacked.cpp), by a line's first word in any
// case; its "include" is read apart.
constexpr BlockName kZdoomBlocks[] = {
    {"Thing", Block::kThing},
    {"Sound", Block::kSound},
    {"Frame", Block::kFrame},
    {"Sprite", Block::kSprite},
    {"Ammo", Block::kAmmo},
    {"Weapon", Block::kWeapon},
    {"Pointer", Block::kPointer},
    {"Cheat", Block::kCheat},
    {"Misc", Block::kMisc},
    {"Text", Block::kText},
    {"[STRINGS]", Block::kStrings},
    {"[PARS]", Block::kPars},
    {"[CODEPTR]", Block::kCodePointers},
    {"[MUSIC]", Block::kBexMusic},
};
constexpr std::string_view kZdoomSignature = "Patch File for DeHackEd v";

// The Thing fields known to change only what a thing sounds like. Any other
// field may change how it plays, whether Morvane knows its name or not: the
// engines add fields of their own (MBF21's Melee range, dsda-doom's Blood
// color, GZDoom's Translucency and Decal).
constexpr std::string_view kThingSoundFields[] = {
    "Alert sound", "Attack sound", "Pain sound", "Death sound", "Action sound", "Rip sound",
};
constexpr std::string_view kThingIdField = "ID #";

// The Frame fields engines set but the sprite's ("Sprite number", "Sprite
// subnumber"). "Codep Frame" in a Frame block is set by neither.
constexpr std::string_view kFrameFields[] = {
    "Duration", "Next frame", "Unknown 1", "Unknown 2", "Args1", "Args2",      "Args3",
    "Args4",    "Args5",      "Args6",     "Args7",     "Args8", "MBF21 Bits",
};
constexpr std::string_view kCodePointerField = "Codep Frame";

// What each Misc field changes, as P_TouchSpecialThing, P_GiveBody and
// P_GivePower apply them in chocolate-doom (src/doom/p_inter.c) and dsda-doom
// (prboom2/src/p_inter.c, with deh_applyCompatibility in d_deh.c).
struct MiscField {
  std::string_view name;
  std::array<ThingType, 4> types;
  std::size_t count;
};

constexpr MiscField kMiscFields[] = {
    // The health bonus's cap in both; Boom's stimpack, medikit and berserk
    // heal up to it (maxhealth), unless comp_maxhealth.
    {"Max Health", {2014, 2011, 2012, 2023}, 4},
    {"Max Armor", {2015}, 1},  // the armor bonus's cap
    // The green armor's class; Boom's armor bonus gives it to a player
    // without armor, outside demo compatibility.
    {"Green Armor Class", {2018, 2015}, 2},
    // The blue armor's class; Boom's megasphere gives it too.
    {"Blue Armor Class", {2019, 83}, 2},
    {"Max Soulsphere", {2013}, 1},
    {"Soulsphere Health", {2013}, 1},
    {"Megasphere Health", {83}, 1},
};

// The ammo things of each of Doom's four ammo types (am_clip, am_shell,
// am_cell, am_misl), and the backpack, which gives a clip of each and doubles
// their caps: what an Ammo block, or a weapon's ammo, changes the worth of.
constexpr std::size_t kAmmoTypes = 4;
constexpr std::array<std::array<ThingType, 3>, kAmmoTypes> kAmmoThings = {{
    {2007, 2048, 8},  // clip, box of bullets
    {2008, 2049, 8},  // shells, box of shells
    {2047, 17, 8},    // cell, cell pack
    {2010, 2046, 8},  // rocket, box of rockets
}};

// The Ammo fields, both of which change what an ammo thing gives: Per ammo
// is the clip (P_GiveAmmo gives clipammo[type], a box five of them), Max
// ammo the cap, past which a pickup gives less or stays where it lies.
constexpr std::string_view kAmmoFields[] = {"Max ammo", "Per ammo"};

// Doom's weapons' ammo types (weaponinfo[].ammo), by Weapon number; -1 for
// the fist and the chainsaw, which use none.
constexpr std::array<int, 9> kWeaponAmmo = {-1, 0, 1, 0, 3, 2, 2, -1, 1};

// The Weapon fields that change what a weapon makes of its ammo, and so what
// the ammo things are worth: MBF21's Ammo per shot, and GZDoom's Ammo use and
// Min ammo. Ammo type is read apart: it moves the weapon to another type.
constexpr std::string_view kWeaponAmmoFields[] = {"Ammo per shot", "Ammo use", "Min ammo"};
constexpr std::string_view kWeaponAmmoType = "Ammo type";
// Misc's BFG Cells/Shot is the BFG's ammo per shot (dsda-doom sets
// weaponinfo[wp_bfg].ammopershot from it).
constexpr std::string_view kBfgCellsPerShot = "BFG Cells/Shot";
constexpr int kBfgAmmo = 2;

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// GZDoom compares plain chars with ' ': a control character, and a byte past
// 127 (negative as a char), counts as a blank.
constexpr bool IsZdoomBlank(char c) { return static_cast<signed char>(c) <= ' '; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A line without the carriage returns before its line break (lfstrip).
std::string_view WithoutCarriageReturns(std::string_view s) {
  while (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

template <std::size_t N>
bool IsOneOf(std::string_view key, const std::string_view (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [key](std::string_view name) { return SameWord(key, name); });
}

// A number as sscanf's %i reads it from the start of `s` (C's strtol with
// base 0: an optional sign, then 0x for hexadecimal, 0 for octal), or as
// atoi does (`allow_prefixes` false), with what follows it; nullopt without
// one. Values beyond 32 bits are refused.
struct Number {
  std::int64_t value;
  std::string_view rest;
};

std::optional<Number> ReadCNumber(std::string_view s, bool allow_prefixes = true) {
  s = TrimLeft(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (allow_prefixes && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(s[2]))) {
    base = 16;
    s.remove_prefix(2);
  } else if (allow_prefixes && !s.empty() && s[0] == '0') {
    base = 8;
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; digits < s.size(); ++digits) {
    const char c = s[digits];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    if (digit >= base) break;
    value = value * base + digit;
    if (value > INT32_MAX + std::int64_t{1}) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return Number{negative ? -value : value, s.substr(digits)};
}

// A number read each way the engines read it: one or two values.
class Readings {
 public:
  void Add(std::int64_t value) {
    if (count_ == 0 || (count_ == 1 && values_[0] != value)) values_[count_++] = value;
  }
  const std::int64_t* begin() const { return values_.data(); }
  const std::int64_t* end() const { return values_.data() + count_; }
  bool empty() const { return count_ == 0; }

 private:
  std::array<std::int64_t, 2> values_{};
  std::size_t count_ = 0;
};

// The numbers a text gives, each way the engines read one: chocolate-doom
// and dsda-doom with sscanf's %i or M_StrToInt (0x for hexadecimal, 0 for
// octal), GZDoom with atoi (decimal, and 0 where there is no number). Where
// they differ, each counts.
Readings NumberReadings(std::string_view s) {
  Readings readings;
  const std::optional<Number> decimal = ReadCNumber(s, false);
  readings.Add(decimal ? decimal->value : 0);
  if (const std::optional<Number> prefixed = ReadCNumber(s)) readings.Add(prefixed->value);
  return readings;
}

// Whether `reading` is an editor number: maps give one in 16 bits.
constexpr bool IsEditorNumber(std::int64_t reading) { return reading >= 0 && reading <= 0xFFFF; }

// The first word of a line (sscanf's %s), and what follows it.
std::string_view FirstWord(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(0, end);
}

std::string_view AfterFirstWord(std::string_view line) {
  return line.substr(FirstWord(line).size());
}

// The field name and value of a "name = value" line.
struct Assignment {
  std::string_view key;
  std::string_view value;
};

std::optional<Assignment> ReadAssignment(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Assignment{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// The frame of "Pointer X (Frame N)": X is DeHackEd's own cross-reference,
// which chocolate-doom and dsda-doom pass over, and GZDoom too where it is 0.
Readings PointerFrames(std::string_view header) {
  const std::optional<Number> x = ReadCNumber(AfterFirstWord(TrimLeft(header)));
  if (!x) return {};
  const std::string_view rest = TrimLeft(x->rest);
  if (rest.empty() || rest.front() != '(') return {};
  const std::string_view frame = AfterFirstWord(TrimLeft(rest.substr(1)));
  if (!ReadCNumber(frame)) return {};
  return NumberReadings(frame);
}

// The frames of a BEX [CODEPTR] line "FRAME N = MNEMONIC": dsda-doom reads
// it with sscanf's "%s %i = %s", GZDoom as a key "Frame N" (atoi) and a
// value; any mnemonic, even one no engine knows, changes the frame.
Readings CodePointerFrames(std::string_view line) {
  const std::optional<Assignment> field = ReadAssignment(line);
  if (!field || field->value.empty() || !StartsWithWord(field->key, "FRAME")) return {};
  const std::string_view number = field->key.substr(5);
  if (number.empty() || !IsBlank(number.front()) || !ReadCNumber(number)) return {};
  return NumberReadings(number);
}

// What the lines of a patch's blocks change, whichever engine's reading found
// them: one block at a time.
class Changes {
 public:
  Changes(RedefinedTypes& redefined, std::string_view source)
      : redefined_(redefined), source_(source) {}

  void Begin(Block block, std::string_view header) {
    block_ = block;
    numbers_ = block == Block::kPointer ? PointerFrames(header)
                                        : NumberReadings(AfterFirstWord(TrimLeft(header)));
    changed_ = false;
  }

  // A "key = value" line of the block. A comment is no field.
  void Field(std::string_view key, std::string_view value) {
    if (key.empty() || key.front() == '#') return;
    switch (block_) {
      case Block::kThing:
        return ThingField(key, value);
      case Block::kFrame:
        if (IsOneOf(key, kFrameFields)) AddFrames("");
        return;
      case Block::kPointer:
        if (SameWord(key, kCodePointerField)) AddFrames("'s pointer");
        return;
      case Block::kAmmo:
        return AmmoField(key);
      case Block::kWeapon:
        return WeaponField(key, value);
      case Block::kMisc:
        return MiscKey(key);
      default:
        return;
    }
  }

  // A BEX [CODEPTR] line.
  void CodePointer(std::string_view line) {
    for (std::int64_t frame : CodePointerFrames(line))
      AddFrame(frame, "[CODEPTR] FRAME " + std::to_string(frame));
  }

 private:
  void ThingField(std::string_view key, std::string_view value) {
    if (IsOneOf(key, kThingSoundFields)) return;
    for (std::int64_t number : numbers_) {
      if (number < 1) continue;
      const std::string thing = "Thing " + std::to_string(number);
      if (!changed_ && number <= static_cast<std::int64_t>(kDoomThingCount)) {
        const DoomActorClass& actor = DoomActorClasses()[static_cast<std::size_t>(number - 1)];
        if (actor.doomednum >= 0) {
          redefined_.Add(static_cast<ThingType>(actor.doomednum), source_,
                         thing + ", " + std::string(actor.name));
        }
      }
      if (SameWord(key, kThingIdField)) {
        for (std::int64_t id : NumberReadings(value)) {
          if (IsEditorNumber(id))
            redefined_.Add(static_cast<ThingType>(id), source_, thing + "'s ID #");
        }
      }
    }
    changed_ = true;
  }

  void AmmoField(std::string_view key) {
    for (std::string_view name : kAmmoFields) {
      if (!SameWord(key, name)) continue;
      for (std::int64_t number : numbers_)
        AddAmmo(number, "Ammo " + std::to_string(number) + " " + std::string(name));
    }
  }

  void WeaponField(std::string_view key, std::string_view value) {
    const bool type = SameWord(key, kWeaponAmmoType);
    const auto* field = std::find_if(std::begin(kWeaponAmmoFields), std::end(kWeaponAmmoFields),
                                     [key](std::string_view name) { return SameWord(key, name); });
    if (!type && field == std::end(kWeaponAmmoFields)) return;
    const std::string_view name = type ? kWeaponAmmoType : *field;
    for (std::int64_t number : numbers_) {
      if (number < 0 || number >= std::ssize(kWeaponAmmo)) continue;
      const int ammo = kWeaponAmmo[static_cast<std::size_t>(number)];
      const std::string origin = "Weapon " + std::to_string(number) + " " + std::string(name);
      if (!type) {
        AddAmmo(ammo, origin);
        continue;
      }
      // The weapon leaves its own type for another: both are worth
      // something else now. Its own type again changes nothing.
      for (std::int64_t other : NumberReadings(value)) {
        if (other == ammo) continue;
        AddAmmo(ammo, origin);
        AddAmmo(other, origin);
      }
    }
  }

  void MiscKey(std::string_view key) {
    if (SameWord(key, kBfgCellsPerShot)) AddAmmo(kBfgAmmo, "Misc " + std::string(kBfgCellsPerShot));
    for (const MiscField& misc : kMiscFields) {
      if (!SameWord(key, misc.name)) continue;
      for (std::size_t i = 0; i < misc.count; ++i) {
        redefined_.Add(misc.types[i], source_, "Misc " + std::string(misc.name));
      }
    }
  }

  // The ammo things of ammo type `type`, if it is one of the four.
  void AddAmmo(std::int64_t type, const std::string& origin) {
    if (type < 0 || type >= std::ssize(kAmmoThings)) return;
    for (ThingType thing : kAmmoThings[static_cast<std::size_t>(type)])
      redefined_.Add(thing, source_, origin);
  }

  // The block's frames, once.
  void AddFrames(std::string_view what) {
    if (changed_) return;
    changed_ = true;
    for (std::int64_t frame : numbers_)
      AddFrame(frame, "Frame " + std::to_string(frame) + std::string(what));
  }

  // The listed types whose state chains hold `frame`.
  void AddFrame(std::int64_t frame, const std::string& origin) {
    if (frame < 0 || frame >= static_cast<std::int64_t>(kDoomStateCount)) return;
    const std::span<const DoomActorClass> classes = DoomActorClasses();
    for (std::size_t thing = 0; thing < kDoomThingCount; ++thing) {
      const std::int32_t type = classes[thing].doomednum;
      if (type < 0 || !IsListedType(static_cast<ThingType>(type))) continue;
      if (ChainHoldsState(thing, static_cast<std::size_t>(frame))) {
        redefined_.Add(static_cast<ThingType>(type), source_, origin);
      }
    }
  }

  RedefinedTypes& redefined_;
  std::string_view source_;
  Block block_ = Block::kThing;
  Readings numbers_;      // the block's number, each way it is read
  bool changed_ = false;  // the block's own types are added
};

// One line of a text, without its line break, and where it starts.
struct Line {
  std::string_view text;
  std::size_t start;
};

// The lines of a text, and its characters for Text blocks. The reading is
// asked whether to stop every kStopStep bytes.
class Lines {
 public:
  Lines(std::string_view text, const PatchBudget& reading) : text_(text), reading_(reading) {}

  // The next line, carriage returns and all; nullopt at the end.
  std::optional<Line> Next() {
    if (pos_ >= text_.size()) return std::nullopt;
    if (pos_ >= next_ask_) {
      next_ask_ = pos_ + kStopStep;
      reading_.CheckStop();
    }
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    const Line line{text_.substr(pos_, end - pos_), pos_};
    pos_ = end + 1;
    return line;
  }

  // Gives `line` back: the next Next() is it again.
  void Unread(const Line& line) { pos_ = line.start; }

  // Passes over `count` characters, carriage returns not counted, as a Text
  // block's strings are read.
  void SkipCharacters(std::int64_t count) {
    while (count > 0 && pos_ < text_.size()) {
      if (text_[pos_++] != '\r') --count;
    }
  }

  void SkipToEnd() { pos_ = text_.size(); }

 private:
  std::string_view text_;
  const PatchBudget& reading_;
  std::size_t pos_ = 0;
  std::size_t next_ask_ = kStopStep;  // the caller asked before the text
};

// The lines that a reading takes as INCLUDE lines, so that another reading
// follows none of them twice: dsda-doom's reading notes them, in order, and
// GZDoom's asks.
class IncludeLines {
 public:
  void Note(std::size_t start) {
    if (starts_.size() >= kMaxNoted) {
      full_ = true;
      return;
    }
    starts_.push_back(static_cast<std::uint32_t>(start));
  }

  // Asked for lines in order.
  bool Noted(std::size_t start) {
    if (full_) return true;  // past the bound, the first reading's alone
    while (next_ < starts_.size() && starts_[next_] < start) ++next_;
    return next_ < starts_.size() && starts_[next_] == start;
  }

 private:
  // As many as a file's patches may have pieces: past them it is unreadable.
  static constexpr std::size_t kMaxNoted = static_cast<std::size_t>(kMaxPatchPieces);
  std::vector<std::uint32_t> starts_;  // a patch's text is under 4 GiB
  std::size_t next_ = 0;
  bool full_ = false;
};

using IncludeLine = std::function<void(std::string_view rest)>;

template <std::size_t N>
std::optional<Block> WordBlock(std::string_view word, const BlockName (&names)[N]) {
  for (const BlockName& name : names) {
    if (SameWord(word, name.name)) return name.block;
  }
  return std::nullopt;
}

// The patch as dsda-doom 0.25.6 and Woof read it (ProcessDehFile and the
// deh_proc* functions of d_deh.c), with the older reading of a DEHACKED lump
// (dsda-doom's before it read a handed-back line again, DOOM Retro's) where
// it differs.
class BoomReading {
 public:
  // `include` is null for a lump, whose INCLUDE lines these engines pass
  // over.
  BoomReading(std::string_view text, const PatchBudget& reading, Changes& changes, bool no_text,
              IncludeLines& includes, const IncludeLine* include)
      : lines_(text, reading),
        changes_(changes),
        no_text_(no_text),
        includes_(includes),
        include_(include) {}

  void Read() {
    std::optional<Block> last;
    while (const std::optional<Line> line = lines_.Next()) {
      const std::string_view text = WithoutCarriageReturns(line->text);
      if (text.empty() || text.front() == '#') continue;
      if (text.front() == ' ') {
        // Passed over here, but read again as [CODEPTR] when a line after it
        // is handed back.
        if (last == Block::kCodePointers) changes_.CodePointer(text);
        continue;
      }
      if (StartsWithWord(text, "INCLUDE")) {
        if (include_) {
          includes_.Note(line->start);
          (*include_)(Trim(text.substr(7)));
        }
        continue;
      }
      if (const std::optional<Block> block = PrefixBlock(text)) {
        last = block;
        ReadBlock(*block, text);
      } else if (last && IsBex(*last)) {
        HandBack(*last, text);
      }
    }
  }

 private:
  static std::optional<Block> PrefixBlock(std::string_view line) {
    for (const BlockName& name : kBoomBlocks) {
      if (StartsWithWord(line, name.name)) return name.block;
    }
    return std::nullopt;
  }

  void ReadBlock(Block block, std::string_view header) {
    changes_.Begin(block, header);
    if (block == Block::kText) return SkipText(header);
    ReadBody(block);
  }

  // A line that fits no block goes back to the last BEX block. dsda-doom reads
  // it there again; the older reading goes on from the line after it.
  void HandBack(Block block, std::string_view line) {
    if (block == Block::kCodePointers) changes_.CodePointer(line);
    ReadBody(block);
  }

  // A block's lines, up to a blank line, or after a line that begins with a
  // space ([STRINGS] excepted). [CODEPTR] ends before a line it cannot read,
  // which the main loop reads.
  void ReadBody(Block block) {
    while (const std::optional<Line> line = lines_.Next()) {
      const std::string_view text = WithoutCarriageReturns(line->text);
      if (text.empty()) return;
      if (block == Block::kStrings) continue;  // a value continued or not: to a blank line
      if (block == Block::kCodePointers) {
        if (CodePointerFrames(text).empty()) return lines_.Unread(*line);
        changes_.CodePointer(text);
      } else if (const std::optional<Assignment> field = ReadAssignment(text)) {
        changes_.Field(field->key, field->value);
      }
      if (text.front() == ' ') return;
    }
  }

  // "Text FROM TO" is followed by FROM + TO characters of old and new text,
  // line breaks among them, which no line of the patch may be taken from. In
  // a file included with NOTEXT, dsda-doom passes lines over up to one that
  // begins with a space.
  void SkipText(std::string_view header) {
    if (no_text_) {
      while (const std::optional<Line> line = lines_.Next()) {
        if (!line->text.empty() && line->text.front() == ' ') return;
      }
      return;
    }
    const std::optional<Number> from = ReadCNumber(AfterFirstWord(header));
    const std::optional<Number> to = from ? ReadCNumber(from->rest) : std::nullopt;
    if (!to) return ReadBody(Block::kText);
    lines_.SkipCharacters(std::max<std::int64_t>(0, from->value) +
                          std::max<std::int64_t>(0, to->value));
  }

  Lines lines_;
  Changes& changes_;
  bool no_text_;
  IncludeLines& includes_;
  const IncludeLine* include_;
};

// The patch as chocolate-doom reads it (DEH_ParseContext of deh_main.c, the
// DEH_*Start functions of src/doom/deh_*.c): only after its signature line,
// each section to a blank line, and no BEX block but [STRINGS].
class ChocolateReading {
 public:
  ChocolateReading(std::string_view text, const PatchBudget& reading, Changes& changes)
      : lines_(text, reading), changes_(changes) {}

  void Read() {
    const std::optional<Line> first = lines_.Next();
    if (!first) return;
    const std::string_view signature = WithoutCarriageReturns(first->text);
    if (std::find(std::begin(kChocolateSignatures), std::end(kChocolateSignatures), signature) ==
        std::end(kChocolateSignatures))
      return;
    while (const std::optional<std::string_view> raw = NextLine()) {
      const std::string_view line = TrimLeft(*raw);
      if (!line.empty() && line.front() == '#') {
        if (line.find(kChocolateExtendedStrings) != std::string_view::npos) extended_ = true;
      } else if (line.empty()) {
        section_.reset();
      } else if (section_) {
        if (!fields_) continue;
        if (const std::optional<Assignment> field = ReadAssignment(line))
          changes_.Field(field->key, field->value);
      } else {
        Start(line);
      }
    }
  }

 private:
  // A line, or in [STRINGS] a value whose lines end in a backslash, joined
  // up to a line that is blank once its indentation is passed over.
  std::optional<std::string_view> NextLine() {
    const std::optional<Line> line = lines_.Next();
    if (!line) return std::nullopt;
    const std::string_view text = WithoutCarriageReturns(line->text);
    if (section_ == Block::kStrings) {
      std::string_view piece = text;
      while (!piece.empty() && piece.back() == '\\') {
        const std::optional<Line> next = lines_.Next();
        if (!next) break;
        piece = TrimLeft(WithoutCarriageReturns(next->text));
      }
    }
    return text;
  }

  // The name a header's sscanf spells: "Thing %i" reads no "THING 12".
  static std::string_view CanonicalName(Block block) {
    for (const BlockName& name : kChocolateBlocks) {
      if (name.block == block) return name.name;
    }
    return kChocolateStrings;
  }

  // The section a line starts, by its first word (19 letters at most): its
  // header is read with a case-sensitive sscanf ("Thing %i"), and a header
  // it cannot read leaves the section's lines unread.
  void Start(std::string_view line) {
    const std::string_view word = FirstWord(line).substr(0, 19);
    std::optional<Block> block = WordBlock(word, kChocolateBlocks);
    if (!block && extended_ && SameWord(word, kChocolateStrings)) block = Block::kStrings;
    if (!block) return;
    section_ = block;
    fields_ = false;
    const bool exact = FirstWord(line) == CanonicalName(*block);
    const std::optional<Number> number = ReadCNumber(AfterFirstWord(line));
    switch (*block) {
      case Block::kMisc:
        fields_ = true;  // read whatever the header says
        break;
      case Block::kThing:
      case Block::kFrame:
      case Block::kAmmo:
      case Block::kWeapon:
        fields_ = exact && number;
        break;
      case Block::kPointer:
        fields_ = exact && !PointerFrames(line).empty();
        break;
      case Block::kText:
        if (exact && number) {
          if (const std::optional<Number> to = ReadCNumber(number->rest)) {
            lines_.SkipCharacters(std::max<std::int64_t>(0, number->value) +
                                  std::max<std::int64_t>(0, to->value));
          }
        }
        break;
      default:
        break;
    }
    if (fields_) changes_.Begin(*block, line);
  }

  Lines lines_;
  Changes& changes_;
  bool extended_ = false;  // [STRINGS] is a section
  std::optional<Block> section_;
  bool fields_ = false;  // the section's header was read: its fields count
};

// The patch as GZDoom reads it (DoDehPatch, GetLine, HandleMode and the
// Patch* functions of d_dehacked.cpp): blank lines and "#" lines passed over,
// each block running to the next line without "=", and the whole read ending
// at a line with nothing before or after its "=".
class ZdoomReading {
 public:
  ZdoomReading(std::string_view text, const PatchBudget& reading, Changes& changes, bool included,
               IncludeLines& includes, const IncludeLine& include)
      : text_(text),
        lines_(text, reading),
        changes_(changes),
        included_(included),
        includes_(includes),
        include_(include) {}

  void Read() {
    std::optional<Got> got;
    if (text_.starts_with(kZdoomSignature)) {
      const auto at = [&](std::size_t i) { return i < text_.size() ? text_[i] : '\0'; };
      if (at(25) < '3' && (at(25) < '2' || at(27) < '3')) return;  // too old
      lines_.Next();
      bool version = false;
      bool format = false;
      for (got = GetLine(); got && got->assignment; got = GetLine()) {
        version = version || (SameWord(got->first, "Doom version") && Atoi(got->second) != -1);
        format = format || (SameWord(got->first, "Patch format") && Atoi(got->second) != -1);
      }
      if (!version || !format) return;  // no DeHackEd patch
    } else {
      do got = GetLine();
      while (got && got->assignment);
    }
    while (got && !got->assignment) got = HandleMode(*got);
  }

 private:
  // A line as GetLine gives it: "key = value", or a word and what follows.
  struct Got {
    bool assignment;
    std::string_view first;
    std::string_view second;
    Line line;
  };

  static std::int64_t Atoi(std::string_view s) {
    const std::optional<Number> number = ReadCNumber(s, false);
    return number ? number->value : 0;
  }

  static std::string_view SkipZdoomBlanks(std::string_view s) {
    while (!s.empty() && IsZdoomBlank(s.front())) s.remove_prefix(1);
    return s;
  }

  // nullopt at the end, and at a line that ends the reading.
  std::optional<Got> GetLine() {
    while (const std::optional<Line> line = lines_.Next()) {
      if (!line->text.empty() && line->text.front() == '#') continue;
      const std::string_view text = TrimLeft(line->text);
      if (text.empty()) continue;
      const std::size_t equals = text.find('=');
      if (equals != std::string_view::npos) {
        std::string_view key = text.substr(0, equals);
        while (!key.empty() && IsZdoomBlank(key.back())) key.remove_suffix(1);
        const std::string_view value = SkipZdoomBlanks(text.substr(equals + 1));
        if (key.empty() || value.empty()) return std::nullopt;
        return Got{true, key, value, *line};
      }
      std::size_t end = 1;
      while (end < text.size() && !IsZdoomBlank(text[end])) ++end;
      return Got{false, text.substr(0, end), SkipZdoomBlanks(text.substr(end)), *line};
    }
    return std::nullopt;
  }

  std::optional<Got> HandleMode(const Got& mode) {
    if (SameWord(mode.first, "include")) {
      // GZDoom includes from a patch, not from the file it includes.
      if (!included_ && !includes_.Noted(mode.line.start)) include_(Trim(mode.second));
      return GetLine();
    }
    const std::optional<Block> block = WordBlock(mode.first, kZdoomBlocks);
    if (block) changes_.Begin(*block, TrimLeft(mode.line.text));
    if (block == Block::kText) return Text(mode.second);
    if (block == Block::kStrings) return Strings();
    if (block == Block::kPars) return Pars();
    std::optional<Got> got = GetLine();
    for (; got && got->assignment; got = GetLine()) {
      if (block == Block::kCodePointers) {
        changes_.CodePointer(Trim(got->line.text));
      } else if (block) {
        changes_.Field(got->first, got->second);
      }
    }
    return got;
  }

  // "Text FROM TO": the characters, then the assignments after them passed
  // over. Without TO, or with a size below 0, GZDoom reads no further.
  std::optional<Got> Text(std::string_view sizes) {
    const std::int64_t from = Atoi(sizes);
    std::string_view rest = sizes;
    while (!rest.empty() && !IsZdoomBlank(rest.front())) rest.remove_prefix(1);
    rest = SkipZdoomBlanks(rest);
    const std::int64_t to = Atoi(rest);
    if (rest.empty() || from < 0 || to < 0) return std::nullopt;
    lines_.SkipCharacters(from);
    lines_.SkipCharacters(to);
    std::optional<Got> got = GetLine();
    while (got && got->assignment) got = GetLine();
    return got;
  }

  // [STRINGS]: a value whose end is a backslash goes on over the next line
  // as it is, up to an empty one.
  std::optional<Got> Strings() {
    std::optional<Got> got = GetLine();
    for (; got && got->assignment; got = GetLine()) {
      std::string_view value = Trim(got->second);
      while (!value.empty() && value.back() == '\\') {
        const std::optional<Line> next = lines_.Next();
        if (!next || next->text.empty()) break;
        value = Trim(next->text);
      }
    }
    return got;
  }

  // [PARS]: "par" lines, up to a line that begins with another word.
  std::optional<Got> Pars() {
    std::optional<Got> got = GetLine();
    while (got && (got->assignment || SameWord(got->first, "par"))) got = GetLine();
    return got;
  }

  std::string_view text_;
  Lines lines_;
  Changes& changes_;
  bool included_;
  IncludeLines& includes_;
  const IncludeLine& include_;
};

// GZDoom's D_LoadDehFile, for an INCLUDE in a lump: a lump of the full name,
// else one of the base name, the name without folders and extension, as a
// lump's short name.
IncludeResolver LumpFallback(const IncludeResolver& resolve) {
  if (!resolve) return nullptr;
  return [&resolve](std::string_view name) -> std::optional<IncludedPiece> {
    if (std::optional<IncludedPiece> found = resolve(name)) return found;
    std::string_view base = name.substr(name.find_last_of("/\\") + 1);
    base = base.substr(0, base.rfind('.')).substr(0, 8);
    if (base.empty() || base == name) return std::nullopt;
    return resolve(base);
  };
}

class DehackedReader {
 public:
  DehackedReader(std::string_view root, PatchBudget& reading,
                 const IncludeResolver& resolve_include, bool lump)
      : reading_(reading),
        redefined_(reading.redefined()),
        lump_(lump),
        resolve_(lump ? LumpFallback(resolve_include) : resolve_include),
        includes_(root, resolve_, reading) {
    // A lump's INCLUDE lines are many ways to find no lump: one note tells it.
    if (lump_) includes_.NoteMissingOnce();
  }

  // Each engine's reading of `text` in turn: what any of them changes
  // counts. chocolate-doom reads no included file.
  void Read(std::string_view text, std::string_view source, bool included = false) {
    IncludeLines include_lines;
    const IncludeLine include = [&](std::string_view rest) { Include(source, rest); };
    Changes boom(redefined_, source);
    BoomReading(text, reading_, boom, no_text_, include_lines, lump_ ? nullptr : &include).Read();
    Changes zdoom(redefined_, source);
    ZdoomReading(text, reading_, zdoom, included, include_lines, include).Read();
    if (included) return;
    Changes chocolate(redefined_, source);
    ChocolateReading(text, reading_, chocolate).Read();
  }

 private:
  void Include(std::string_view source, std::string_view rest) {
    bool no_text = false;
    if (StartsWithWord(rest, "NOTEXT")) {
      no_text = true;
      rest = Trim(rest.substr(6));
    }
    const bool outer_no_text = no_text_;
    includes_.Follow(source, rest, no_text ? PatchWay::kDehackedNoText : PatchWay::kDehacked,
                     [&](std::string_view text, std::string_view name) {
                       no_text_ = no_text;
                       Read(text, name, true);
                     });
    no_text_ = outer_no_text;
  }

  PatchBudget& reading_;
  RedefinedTypes& redefined_;
  bool lump_;  // a DEHACKED lump: only GZDoom follows its INCLUDE lines
  IncludeResolver resolve_;
  IncludeFollower includes_;
  bool no_text_ = false;  // an INCLUDE NOTEXT file: Text blocks are passed over by lines
};

}  // namespace

void ReadDehacked(std::string_view text, std::string_view source, PatchBudget& reading,
                  const IncludeResolver& resolve_include) {
  if (!AcceptPatchText(text, source, reading.redefined())) return;
  const PatchBudget::OpenText open(reading, static_cast<std::int64_t>(text.size()));
  DehackedReader(source, reading, resolve_include, false).Read(text, source);
}

void ReadDehackedLump(std::string_view text, std::string_view source, PatchBudget& reading,
                      const IncludeResolver& resolve_lump) {
  if (!AcceptPatchText(text, source, reading.redefined())) return;
  const PatchBudget::OpenText open(reading, static_cast<std::int64_t>(text.size()));
  DehackedReader(source, reading, resolve_lump, true).Read(text, source);
}

void ReadDehacked(std::string_view text, std::string_view source, RedefinedTypes& redefined,
                  const IncludeResolver& resolve_include) {
  PatchBudget reading(redefined, std::string(source));
  if (!reading.Take(std::nullopt, PatchWay::kDehacked, static_cast<std::int64_t>(text.size())))
    return;
  ReadDehacked(text, source, reading, resolve_include);
}

}  // namespace morvane
