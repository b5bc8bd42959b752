#include "mods/dehacked.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mods/include_follower.h"
#include "text/ascii_words.h"
#include "things/doom_info_tables.h"

namespace morvane {
namespace {

// The blocks, as dsda-doom's d_deh.c lists them (deh_blocks[]): a line that
// begins with one of these names, in any case, starts that block.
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

struct BlockName {
  std::string_view name;
  Block block;
};

constexpr BlockName kBlocks[] = {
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

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <std::size_t N>
bool IsOneOf(std::string_view key, const std::string_view (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [key](std::string_view name) { return SameWord(key, name); });
}

// A number as sscanf's %i reads it from the start of `s` (C's strtol with
// base 0: an optional sign, then 0x for hexadecimal, 0 for octal), with what
// follows it; nullopt without one. Values beyond 32 bits are refused.
struct Number {
  std::int64_t value;
  std::string_view rest;
};

std::optional<Number> ReadCNumber(std::string_view s, bool allow_prefixes = true) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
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

// The first word of a line (sscanf's %s), and what follows it.
std::string_view AfterFirstWord(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(end);
}

std::optional<std::int64_t> BlockNumber(std::string_view header) {
  const std::optional<Number> number = ReadCNumber(AfterFirstWord(header));
  if (!number) return std::nullopt;
  return number->value;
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

// The numbers a field's value gives, as the engines read it: chocolate-doom
// and GZDoom with atoi, dsda-doom with M_StrToInt (0x for hexadecimal, 0 for
// octal). Where they differ, both count.
std::vector<std::int64_t> ValueReadings(std::string_view value) {
  std::vector<std::int64_t> readings;
  const std::optional<Number> decimal = ReadCNumber(value, false);
  readings.push_back(decimal ? decimal->value : 0);
  const std::optional<Number> prefixed = ReadCNumber(value);
  if (prefixed && prefixed->value != readings.front()) readings.push_back(prefixed->value);
  return readings;
}

// The editor numbers an ID # value gives, each way it is read.
std::vector<ThingType> IdNumbers(std::string_view value) {
  std::vector<ThingType> numbers;
  for (std::int64_t reading : ValueReadings(value)) {
    if (reading < 0 || reading > 0xFFFF) continue;
    numbers.push_back(static_cast<ThingType>(reading));
  }
  return numbers;
}

// The lines of a text, LF or CRLF, and its characters for Text blocks. The
// reading is asked whether to stop every kStopStep bytes.
class Lines {
 public:
  Lines(std::string_view text, const PatchBudget& reading) : text_(text), reading_(reading) {}

  // The next line without its line break; nullopt at the end.
  std::optional<std::string_view> Next() {
    if (pos_ >= text_.size()) return std::nullopt;
    if (pos_ >= next_ask_) {
      next_ask_ = pos_ + kStopStep;
      reading_.CheckStop();
    }
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  // Passes over `count` characters, carriage returns not counted, as a Text
  // block's strings are read.
  void SkipCharacters(std::int64_t count) {
    while (count > 0 && pos_ < text_.size()) {
      if (text_[pos_++] != '\r') --count;
    }
  }

 private:
  std::string_view text_;
  const PatchBudget& reading_;
  std::size_t pos_ = 0;
  std::size_t next_ask_ = kStopStep;  // the caller asked before the text
};

class DehackedReader {
 public:
  DehackedReader(std::string_view root, PatchBudget& reading,
                 const IncludeResolver& resolve_include)
      : reading_(reading),
        redefined_(reading.redefined()),
        includes_(root, resolve_include, reading) {}

  void Read(std::string_view text, std::string_view source) {
    Lines lines(text, reading_);
    std::optional<Block> last_block;
    while (const std::optional<std::string_view> raw = lines.Next()) {
      const std::string_view line = Trim(*raw);
      if (line.empty() || line.front() == '#') continue;
      if (StartsWithWord(line, "INCLUDE")) {
        Include(source, Trim(line.substr(7)));
        continue;
      }
      const std::optional<Block> block = BlockOf(line);
      if (!block) {
        // dsda-doom hands a line it cannot place back to the last BEX
        // block, which then reads on from the next line.
        if (last_block == Block::kCodePointers) ReadCodePointers(source, lines);
        continue;
      }
      last_block = block;
      ReadBlock(*block, line, source, lines);
    }
  }

 private:
  static std::optional<Block> BlockOf(std::string_view line) {
    for (const BlockName& name : kBlocks) {
      if (StartsWithWord(line, name.name)) return name.block;
    }
    return std::nullopt;
  }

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
                       Read(text, name);
                     });
    no_text_ = outer_no_text;
  }

  // The lines of a block's body, up to the blank line that ends it, `#`
  // comments left out.
  template <typename Handle>
  static void ForEachBodyLine(Lines& lines, Handle&& handle) {
    while (const std::optional<std::string_view> raw = lines.Next()) {
      const std::string_view line = Trim(*raw);
      if (line.empty()) return;
      if (line.front() != '#') handle(line);
    }
  }

  void ReadBlock(Block block, std::string_view header, std::string_view source, Lines& lines) {
    switch (block) {
      case Block::kThing:
        return ReadThing(header, source, lines);
      case Block::kFrame:
        return ReadFrame(header, source, lines);
      case Block::kPointer:
        return ReadPointer(header, source, lines);
      case Block::kMisc:
        return ReadMisc(source, lines);
      case Block::kAmmo:
        return ReadAmmo(header, source, lines);
      case Block::kWeapon:
        return ReadWeapon(header, source, lines);
      case Block::kText:
        return SkipText(header, lines);
      case Block::kStrings:
        return SkipStrings(lines);
      case Block::kCodePointers:
        return ReadCodePointers(source, lines);
      default:
        return ForEachBodyLine(lines, [](std::string_view) {});
    }
  }

  void ReadThing(std::string_view header, std::string_view source, Lines& lines) {
    const std::optional<std::int64_t> number = BlockNumber(header);
    bool changed = false;
    std::vector<ThingType> ids;
    ForEachBodyLine(lines, [&](std::string_view line) {
      const std::optional<Assignment> field = ReadAssignment(line);
      if (!field || IsOneOf(field->key, kThingSoundFields)) return;
      changed = true;
      if (SameWord(field->key, kThingIdField)) {
        for (ThingType id : IdNumbers(field->value)) ids.push_back(id);
      }
    });
    if (!number || !changed || *number < 1) return;
    const std::string thing = "Thing " + std::to_string(*number);
    if (*number <= static_cast<std::int64_t>(kDoomThingCount)) {
      const DoomActorClass& actor = DoomActorClasses()[static_cast<std::size_t>(*number - 1)];
      if (actor.doomednum >= 0) {
        redefined_.Add(static_cast<ThingType>(actor.doomednum), source,
                       thing + ", " + std::string(actor.name));
      }
    }
    for (ThingType id : ids) redefined_.Add(id, source, thing + "'s ID #");
  }

  void ReadAmmo(std::string_view header, std::string_view source, Lines& lines) {
    const std::optional<std::int64_t> number = BlockNumber(header);
    ForEachBodyLine(lines, [&](std::string_view line) {
      const std::optional<Assignment> field = ReadAssignment(line);
      if (!number || !field) return;
      for (std::string_view name : kAmmoFields) {
        if (SameWord(field->key, name))
          AddAmmo(*number, source, "Ammo " + std::to_string(*number) + " " + std::string(name));
      }
    });
  }

  void ReadWeapon(std::string_view header, std::string_view source, Lines& lines) {
    const std::optional<std::int64_t> number = BlockNumber(header);
    ForEachBodyLine(lines, [&](std::string_view line) {
      const std::optional<Assignment> field = ReadAssignment(line);
      if (!number || !field || *number < 0 || *number >= std::ssize(kWeaponAmmo)) return;
      const int ammo = kWeaponAmmo[static_cast<std::size_t>(*number)];
      const std::string weapon = "Weapon " + std::to_string(*number) + " ";
      if (SameWord(field->key, kWeaponAmmoType)) {
        // The weapon leaves its own type for another: both are worth
        // something else now. Its own type again changes nothing.
        for (std::int64_t type : ValueReadings(field->value)) {
          if (type == ammo || (ammo < 0 && (type < 0 || type >= std::ssize(kAmmoThings)))) continue;
          AddAmmo(ammo, source, weapon + std::string(kWeaponAmmoType));
          AddAmmo(type, source, weapon + std::string(kWeaponAmmoType));
        }
      } else if (IsOneOf(field->key, kWeaponAmmoFields)) {
        AddAmmo(ammo, source, weapon + std::string(field->key));
      }
    });
  }

  // The ammo things of ammo type `type`, if it is one of the four.
  void AddAmmo(std::int64_t type, std::string_view source, const std::string& origin) {
    if (type < 0 || type >= std::ssize(kAmmoThings)) return;
    for (ThingType thing : kAmmoThings[static_cast<std::size_t>(type)])
      redefined_.Add(thing, source, origin);
  }

  void ReadFrame(std::string_view header, std::string_view source, Lines& lines) {
    const std::optional<std::int64_t> number = BlockNumber(header);
    bool changed = false;
    ForEachBodyLine(lines, [&](std::string_view line) {
      const std::optional<Assignment> field = ReadAssignment(line);
      if (field && IsOneOf(field->key, kFrameFields)) changed = true;
    });
    if (number && changed) AddFrame(*number, source, "Frame " + std::to_string(*number));
  }

  // "Pointer X (Frame N)": X is DeHackEd's own cross-reference, which engines
  // pass over; N is the frame.
  void ReadPointer(std::string_view header, std::string_view source, Lines& lines) {
    std::optional<std::int64_t> frame;
    if (const std::optional<Number> x = ReadCNumber(AfterFirstWord(header))) {
      const std::string_view rest = Trim(x->rest);
      if (!rest.empty() && rest.front() == '(') {
        if (const std::optional<Number> n = ReadCNumber(AfterFirstWord(Trim(rest.substr(1)))))
          frame = n->value;
      }
    }
    bool changed = false;
    ForEachBodyLine(lines, [&](std::string_view line) {
      const std::optional<Assignment> field = ReadAssignment(line);
      if (field && SameWord(field->key, kCodePointerField)) changed = true;
    });
    if (frame && changed)
      AddFrame(*frame, source, "Frame " + std::to_string(*frame) + "'s pointer");
  }

  // BEX code pointers: "FRAME N = MNEMONIC" lines.
  void ReadCodePointers(std::string_view source, Lines& lines) {
    ForEachBodyLine(lines, [&](std::string_view line) {
      if (!StartsWithWord(line, "FRAME")) return;
      const std::string_view after = line.substr(5);
      if (after.empty() || !IsBlank(after.front())) return;
      const std::optional<Number> frame = ReadCNumber(after);
      if (!frame) return;
      const std::string_view rest = Trim(frame->rest);
      if (rest.size() < 2 || rest.front() != '=' || Trim(rest.substr(1)).empty()) return;
      AddFrame(frame->value, source, "[CODEPTR] FRAME " + std::to_string(frame->value));
    });
  }

  void ReadMisc(std::string_view source, Lines& lines) {
    ForEachBodyLine(lines, [&](std::string_view line) {
      const std::optional<Assignment> field = ReadAssignment(line);
      if (!field) return;
      if (SameWord(field->key, kBfgCellsPerShot))
        AddAmmo(kBfgAmmo, source, "Misc " + std::string(kBfgCellsPerShot));
      for (const MiscField& misc : kMiscFields) {
        if (!SameWord(field->key, misc.name)) continue;
        for (std::size_t i = 0; i < misc.count; ++i) {
          redefined_.Add(misc.types[i], source, "Misc " + std::string(misc.name));
        }
      }
    });
  }

  // "Text FROM TO" is followed by FROM + TO characters of old and new text,
  // line breaks among them, which no line of the patch may be taken from.
  void SkipText(std::string_view header, Lines& lines) {
    const std::optional<Number> from = ReadCNumber(AfterFirstWord(header));
    const std::optional<Number> to = from ? ReadCNumber(from->rest) : std::nullopt;
    if (no_text_ || !to) {
      ForEachBodyLine(lines, [](std::string_view) {});
      return;
    }
    lines.SkipCharacters(std::max<std::int64_t>(0, from->value) +
                         std::max<std::int64_t>(0, to->value));
  }

  // [STRINGS]: "NAME = text" lines, a line ending in a backslash continued
  // on the next, even across a blank one.
  static void SkipStrings(Lines& lines) {
    bool continued = false;
    while (const std::optional<std::string_view> raw = lines.Next()) {
      if (!raw->empty() && raw->front() == '#') continue;
      const std::string_view line = Trim(*raw);
      if (line.empty()) {
        if (!continued) return;
        continued = false;
        continue;
      }
      if (!continued && line.find('=') == std::string_view::npos) continue;
      continued = line.back() == '\\';
    }
  }

  // The listed types whose state chains hold `frame`.
  void AddFrame(std::int64_t frame, std::string_view source, const std::string& origin) {
    if (frame < 0 || frame >= static_cast<std::int64_t>(kDoomStateCount)) return;
    const std::span<const DoomActorClass> classes = DoomActorClasses();
    for (std::size_t thing = 0; thing < kDoomThingCount; ++thing) {
      const std::int32_t type = classes[thing].doomednum;
      if (type < 0 || !IsListedType(static_cast<ThingType>(type))) continue;
      if (ChainHoldsState(thing, static_cast<std::size_t>(frame))) {
        redefined_.Add(static_cast<ThingType>(type), source, origin);
      }
    }
  }

  PatchBudget& reading_;
  RedefinedTypes& redefined_;
  IncludeFollower includes_;
  bool no_text_ = false;  // an INCLUDE NOTEXT file: Text blocks are passed over by lines
};

}  // namespace

void ReadDehacked(std::string_view text, std::string_view source, PatchBudget& reading,
                  const IncludeResolver& resolve_include) {
  if (!AcceptPatchText(text, source, reading.redefined())) return;
  const PatchBudget::OpenText open(reading, static_cast<std::int64_t>(text.size()));
  DehackedReader(source, reading, resolve_include).Read(text, source);
}

void ReadDehacked(std::string_view text, std::string_view source, RedefinedTypes& redefined,
                  const IncludeResolver& resolve_include) {
  PatchBudget reading(redefined, std::string(source));
  if (!reading.Take(std::nullopt, PatchWay::kDehacked, static_cast<std::int64_t>(text.size())))
    return;
  ReadDehacked(text, source, reading, resolve_include);
}

}  // namespace morvane
