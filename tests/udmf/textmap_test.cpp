#include "udmf/textmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "udmf/udmf_error.h"

namespace morvane {
namespace {

using namespace std::string_literals;

// A TEXTMAP written with each typed thing's value between « and », so a case
// states where its spans lie as well as what they hold.
struct Marked {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset, length
};

Marked Unmark(std::string_view marked) {
  static constexpr std::string_view kOpen = "«", kClose = "»";
  Marked out;
  std::size_t open = 0;
  while (!marked.empty()) {
    if (marked.starts_with(kOpen)) {
      open = out.text.size();
      marked.remove_prefix(kOpen.size());
    } else if (marked.starts_with(kClose)) {
      out.spans.emplace_back(open, out.text.size() - open);
      marked.remove_prefix(kClose.size());
    } else {
      out.text.push_back(marked.front());
      marked.remove_prefix(1);
    }
  }
  return out;
}

struct GrammarCase {
  const char* name;
  std::string marked;
  std::string name_space;
  std::vector<std::optional<std::int64_t>> types;  // per thing; none: left alone
};

class Grammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(Grammar, FindsEachThingsTypeAndItsSpan) {
  const GrammarCase& c = GetParam();
  const Marked input = Unmark(c.marked);
  const Textmap map = ParseTextmap(input.text);
  EXPECT_EQ(map.name_space, c.name_space);
  ASSERT_EQ(map.things.size(), c.types.size());
  std::size_t span = 0;
  for (std::size_t i = 0; i < c.types.size(); ++i) {
    SCOPED_TRACE("thing " + std::to_string(i));
    const TextmapThing& thing = map.things[i];
    ASSERT_EQ(thing.has_type, c.types[i].has_value());
    if (!thing.has_type) continue;
    EXPECT_EQ(thing.type, *c.types[i]);
    ASSERT_LT(span, input.spans.size()) << "the case marks too few spans";
    EXPECT_EQ(thing.value_offset, input.spans[span].first);
    EXPECT_EQ(thing.value_length, input.spans[span].second);
    ++span;
  }
  EXPECT_EQ(span, input.spans.size()) << "the case marks spans no thing has";
}

const GrammarCase kGrammarCases[] = {
    {"PlainMap",
     "namespace = \"doom\";\n"
     "vertex { x = 0.0; y = 64.0; }\n"
     "thing\n{\nx = 32.0;\ny = -32.0;\nangle = 90;\ntype = «3004»;\nskill1 = true;\n}\n"
     "thing { type = «1»; }\n",
     "doom",
     {3004, 1}},
    {"EmptyText", "", "", {}},
    {"OnlyBlanksAndComments", " \t\r\n// one\n/* two\n lines */ \f\v", "", {}},
    {"NamespaceInLowerCaseWhateverItsCase", "NameSpace = \"ZDoom\";", "zdoom", {}},
    {"NamespaceWithEscapes", "namespace = \"Z\\\"Do\\\\om\";", "z\"do\\om", {}},
    {"NamespaceAsKeyword", "namespace = Eternity;", "eternity", {}},
    {"FirstNamespaceCounts", "namespace = \"doom\"; namespace = \"hexen\";", "doom", {}},
    {"NamespaceInsideABlockIsNoNamespace", "thing { namespace = \"hexen\"; }", "", {std::nullopt}},
    {"NamesInAnyCase", "THING { TYPE = «9»; } Thing { tYpE = «65»; }", "", {9, 65}},
    {"NoBlanksAtAll", "thing{type=«1»;}thing{type=«2»;}", "", {1, 2}},
    {"CarriageReturnsAndTabs", "thing\r\n{\r\n\ttype\t=\t«5»\t;\r\n}\r\n", "", {5}},
    {"BlockCommentsBetweenEveryToken",
     "/*a*/thing/*b*/{/*c*/type/*d*/=/*e*/«3001»/*f*/;/*g*/}/*h*/",
     "",
     {3001}},
    {"LineCommentsBetweenEveryToken",
     "// a\nthing// b\n{// c\ntype// d\n=// e\n«3002»// f\n;// g\n}// h",
     "",
     {3002}},
    {"CommentsHidingBlocks",
     "// thing { type = 1; }\n/* thing { type = 2; } \" { */\nthing { type = «3»; }\n"
     "/* thing { type = 4; } */",
     "",
     {3}},
    {"StarsInsideABlockComment",
     "/** thing { type = 1; } **/ thing { type = «2»; } /***/",
     "",
     {2}},
    {"StringHoldingBracesSemicolonsAndType",
     "thing { comment = \"a } b { ; type = 7; \\\" still\"; type = «3002»; }",
     "",
     {3002}},
    {"StringHoldingCommentMarks",
     "thing { comment = \"// not /* a comment\"; type = «1»; }",
     "",
     {1}},
    {"StringEndingInAnEscapedBackslash", "thing { comment = \"ends \\\\\"; type = «2»; }", "", {2}},
    {"StringSpanningLines", "thing { comment = \"one\ntwo\"; type = «3»; }", "", {3}},
    {"StringHoldingAThingBlock",
     "thing { comment = \"thing { type = 1; }\"; type = «2»; }",
     "",
     {2}},
    {"HighBytesInStringsAndKeywords",
     "thing { comment = \"Привет\"; user_k = é; type = «1»; }",
     "",
     {1}},
    {"KeywordValues",
     "thing { skill1 = true; ambush = FALSE; user_x = a/b=c-d.e; type = «5»; }",
     "",
     {5}},
    {"ValueEndedByComments",
     "thing { type = «5»/* c */; } thing { type = «6»// c\n; }",
     "",
     {5, 6}},
    {"TopLevelAssignments",
     "namespace = \"doom\"; foo = 1; bar = \"x;}\"; baz = true; type = 5;\n"
     "thing { type = «7»; } quux = 1.5;",
     "doom",
     {7}},
    {"OtherBlocksTypesAreNotThings",
     "linedef { type = 5; } things { type = 6; } sector { type = 1; } thing { type = «7»; }",
     "",
     {7}},
    {"ThingWithoutType", "thing { x = 1.0; y = 2.0; angle = 0; }", "", {std::nullopt}},
    {"EmptyThing", "thing {}", "", {std::nullopt}},
    {"KeysThatOnlyLookLikeType",
     "thing { types = 1; user_type = 2; _type = 3; type1 = 4; }",
     "",
     {std::nullopt}},
    {"LastTypeCounts", "thing { type = 1; type = «2»; }", "", {2}},
    {"ByteOrderMarkFirst",
     "\xEF\xBB\xBFnamespace = \"doom\"; thing { type = «3001»; }",
     "doom",
     {3001}},
    {"LastTypeNotANumberLeavesTheThingAlone",
     "thing { type = 3004; type = 1.5; }",
     "",
     {std::nullopt}},
    {"TypeOfEachKindInOneMap",
     "thing { type = «+3004»; } thing { type = «0x0BBC»; } thing { type = «-1»; }\n"
     "thing { type = «010»; } thing { type = \"3004\"; } thing { type = true; }",
     "",
     {3004, 3004, -1, 8, std::nullopt, std::nullopt}},
};

INSTANTIATE_TEST_SUITE_P(Textmap, Grammar, ::testing::ValuesIn(kGrammarCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypeValue {
  const char* text;
  std::optional<std::int64_t> value;  // none: not an integer, the thing is left alone
};

TEST(TextmapTypeValue, ReadsEveryIntegerFormAndNothingElse) {
  const TypeValue kValues[] = {
      {"3004", 3004},
      {"+3004", 3004},
      {"-1", -1},
      {"0", 0},
      {"-0", 0},
      {"0x0BBC", 3004},
      {"0X0bbc", 3004},
      {"+0x10", 16},
      {"-0x10", -16},
      {"010", 8},
      {"-010", -8},
      {"00", 0},
      {"65536", 65536},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"0x7fffffffffffffff", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"1.5", std::nullopt},
      {"1.", std::nullopt},
      {"3004.0", std::nullopt},
      {"1e3", std::nullopt},
      {"\"3004\"", std::nullopt},
      {"true", std::nullopt},
      {"0x", std::nullopt},
      {"0xG", std::nullopt},
      {"08", std::nullopt},
      {"019", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"12abc", std::nullopt},
      {"3004/2", std::nullopt},
  };
  for (const TypeValue& v : kValues) {
    SCOPED_TRACE(v.text);
    const std::string text = "thing { type = "s + v.text + "; }";
    const Textmap map = ParseTextmap(text);
    ASSERT_EQ(map.things.size(), 1u);
    const TextmapThing& thing = map.things[0];
    ASSERT_EQ(thing.has_type, v.value.has_value());
    if (!v.value) continue;
    EXPECT_EQ(thing.type, *v.value);
    EXPECT_EQ(text.substr(thing.value_offset, thing.value_length), v.text);
  }
}

struct DamagedCase {
  const char* name;
  std::string text;
  std::size_t line, column;
  const char* reason;
};

class Damaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(Damaged, ThrowsWithWhereAndWhy) {
  const DamagedCase& c = GetParam();
  try {
    ParseTextmap(c.text);
    FAIL() << "parsed";
  } catch (const UdmfError& error) {
    EXPECT_EQ(error.reason(), c.reason);
    EXPECT_EQ(error.line(), c.line);
    EXPECT_EQ(error.column(), c.column);
    EXPECT_EQ(std::string(error.what()), "line " + std::to_string(c.line) + ", column " +
                                             std::to_string(c.column) + ": " + c.reason);
  }
}

const DamagedCase kDamagedCases[] = {
    {"BlockNeverClosed", "thing { type = 1;", 1, 7, "'{' is never closed"},
    {"MissingSemicolonBeforeBrace", "thing { type = 1 }", 1, 18, "expected ';' after value"},
    {"MissingSemicolonAtEnd", "namespace = \"doom\"", 1, 19, "expected ';' after value"},
    {"MissingSemicolonOnALaterLine", "namespace = \"doom\";\n\nthing\n{\n  type = 1\n}\n", 6, 1,
     "expected ';' after value"},
    {"MissingEquals", "thing { type 1; }", 1, 14, "expected '=' after key"},
    {"MissingValue", "thing { type = ; }", 1, 16, "expected a value"},
    {"ValueCutShort", "thing { type =", 1, 15, "expected a value"},
    {"SingleQuotedValue", "thing { type = 'a'; }", 1, 16, "expected a value"},
    {"StringNeverClosed", "thing { type = \"abc; }", 1, 16, "string is never closed"},
    {"StringEndingInABackslash", "x = \"abc\\", 1, 5, "string is never closed"},
    {"StringEndingInAnEscapedQuote", "x = \"abc\\\"", 1, 5, "string is never closed"},
    {"TwoStrings", "thing { type = \"a\" \"b\"; }", 1, 20, "expected ';' after value"},
    {"CommentNeverClosed", "thing { }\n  /* abc */ /* def *", 2, 13, "comment is never closed"},
    {"CommentCloserSharingItsOpenersStar", "/*/ thing { }", 1, 1, "comment is never closed"},
    {"UnbalancedClosingBrace", "thing { type = 1; } }", 1, 21, "'}' without a block to close"},
    {"BlocksNested", "thing { thing { } }", 1, 15, "blocks do not nest"},
    {"BlockWithoutBrace", "thing type = 1;", 1, 7, "expected '=' or '{' after a name"},
    {"BlockInParentheses", "thing ( type = 1; )", 1, 7, "expected '=' or '{' after a name"},
    {"NameCutShort", "thing { } thing", 1, 16, "expected '=' or '{' after a name"},
    {"AssignmentWithoutKey", "= 5;", 1, 1, "expected a key or a block name"},
    {"NameStartingWithADigit", "1thing { }", 1, 1, "expected a key or a block name"},
    {"LoneSlash", "thing { } /", 1, 11, "expected a key or a block name"},
    {"StraySemicolonAtTop", "x = 1;;", 1, 7, "expected a key or a block name"},
    {"StraySemicolonInBlock", "thing { type = 1;; }", 1, 18, "expected a key or '}'"},
    {"KeyStartingWithADigit", "thing { 1type = 1; }", 1, 9, "expected a key or '}'"},
    {"JunkCharacter", "thing { type = 1; } $", 1, 21, "expected a key or a block name"},
    {"NulByte", "thing { type = 1; }\0"s, 1, 20, "expected a key or a block name"},
    {"NulByteInValue", "thing { type = 1\0; }"s, 1, 17, "expected ';' after value"},
    {"ControlByteAsValue", "x = \x01;", 1, 5, "expected a value"},
    {"HighByteAsName", "\xff = 1;", 1, 1, "expected a key or a block name"},
    {"ByteOrderMarkNotFirst", "x = 1;\n\xEF\xBB\xBFthing { }", 2, 1,
     "expected a key or a block name"},
    {"TwoByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBFx = 1;", 1, 4, "expected a key or a block name"},
    {"ValueRunIntoTheNextKey", "thing { type = 1 x = 2; }", 1, 18, "expected ';' after value"},
};

INSTANTIATE_TEST_SUITE_P(Textmap, Damaged, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every feature at once, for the cut and rewrite checks.
const char kRichTextmap[] =
    "// written by hand\n"
    "namespace = \"ZDoom\";\n"
    "version = 1.5; user_flag = true;\n"
    "vertex // 0\n{\n  x = -64.000;\n  y = 0x40;\n}\n"
    "THING /* the first */ {\n  x = 32.0; Type = +3004;\n  comment = \"} type = 1; {\\\"\";\n}\n"
    "thing{type=0x0BBC;angle=010;}\n"
    "thing { x = 1.0; }\n"
    "thing { type = 1.5; }\n"
    "thing\r\n{\r\n  type = -1 ; type = 010/* last */;\r\n}\r\n"
    "sector { type = 9; texturefloor = \"FLAT\"; }\n"
    "thing { type = 65; }";

TEST(TextmapRich, ParsesAsExpected) {
  const Textmap map = ParseTextmap(kRichTextmap);
  EXPECT_EQ(map.name_space, "zdoom");
  ASSERT_EQ(map.things.size(), 6u);
  const std::string_view text = kRichTextmap;
  const std::pair<const char*, std::int64_t> typed[] = {
      {"+3004", 3004}, {"0x0BBC", 3004}, {nullptr, 0}, {nullptr, 0}, {"010", 8}, {"65", 65}};
  for (std::size_t i = 0; i < map.things.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(map.things[i].has_type, typed[i].first != nullptr);
    if (!typed[i].first) continue;
    EXPECT_EQ(map.things[i].type, typed[i].second);
    EXPECT_EQ(text.substr(map.things[i].value_offset, map.things[i].value_length), typed[i].first);
  }
  // The last of the two types of the fifth thing, not the first.
  EXPECT_GT(map.things[4].value_offset, text.find("-1 ;"));
}

bool SameThing(const TextmapThing& a, const TextmapThing& b) {
  return a.has_type == b.has_type && a.type == b.type && a.value_offset == b.value_offset &&
         a.value_length == b.value_length;
}

// A cut file parses or throws UdmfError; what parses is the whole file's
// leading things. Each prefix sits in a buffer of its own size, so the
// sanitizer build catches a read past its end.
TEST(TextmapCut, EveryLengthParsesOrThrows) {
  const std::string_view full = kRichTextmap;
  const Textmap whole = ParseTextmap(full);
  std::size_t parsed = 0;
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    const auto buffer = std::make_unique<char[]>(n);
    if (n) std::memcpy(buffer.get(), full.data(), n);
    try {
      const Textmap map = ParseTextmap({buffer.get(), n});
      ++parsed;
      ASSERT_LE(map.things.size(), whole.things.size());
      for (std::size_t i = 0; i < map.things.size(); ++i) {
        EXPECT_TRUE(SameThing(map.things[i], whole.things[i])) << "thing " << i;
      }
    } catch (const UdmfError& error) {
      EXPECT_GE(error.line(), 1u);
      EXPECT_GE(error.column(), 1u);
    }
  }
  EXPECT_GT(parsed, 10u);  // the cuts between statements parse
}

TEST(TextmapRewrite, ReplacesEachValueInPlainDecimal) {
  const std::string text =
      "thing{type=+3004;}\nthing { TYPE = 0x0BBC /* imp */ ; }\nthing { type = -1; }\n"
      "thing { type = 010; x = 1.0; }\nthing { type = 1.5; }\n";
  const Textmap map = ParseTextmap(text);
  ASSERT_EQ(map.things.size(), 5u);
  const std::uint16_t types[] = {1, 65535, 0, 3001};
  std::vector<TypeEdit> edits;
  for (std::size_t i = 0; i < 4; ++i) {
    edits.push_back({map.things[i].value_offset, map.things[i].value_length, types[i]});
  }
  EXPECT_EQ(RewriteTextmap(text, edits),
            "thing{type=1;}\nthing { TYPE = 65535 /* imp */ ; }\nthing { type = 0; }\n"
            "thing { type = 3001; x = 1.0; }\nthing { type = 1.5; }\n");
}

TEST(TextmapRewrite, ChangesOnlyTheSpansAndParsesToTheNewTypes) {
  const std::string_view text = kRichTextmap;
  const Textmap before = ParseTextmap(text);
  const std::uint16_t kNewTypes[] = {7, 65535, 0, 3001};
  std::vector<TypeEdit> edits;
  for (const TextmapThing& thing : before.things) {
    if (!thing.has_type) continue;
    ASSERT_LT(edits.size(), std::size(kNewTypes));
    edits.push_back({thing.value_offset, thing.value_length, kNewTypes[edits.size()]});
  }
  ASSERT_EQ(edits.size(), 4u);
  const std::string rewritten = RewriteTextmap(text, edits);

  // Walk both texts: each gap between spans is the same bytes.
  std::size_t in = 0, out = 0;
  std::vector<std::size_t> new_offsets;
  for (const TypeEdit& edit : edits) {
    const std::size_t gap = edit.value_offset - in;
    ASSERT_EQ(rewritten.substr(out, gap), text.substr(in, gap));
    out += gap;
    new_offsets.push_back(out);
    const std::string digits = std::to_string(edit.type);
    ASSERT_EQ(rewritten.substr(out, digits.size()), digits);
    out += digits.size();
    in = edit.value_offset + edit.value_length;
  }
  EXPECT_EQ(rewritten.substr(out), text.substr(in));

  const Textmap after = ParseTextmap(rewritten);
  EXPECT_EQ(after.name_space, before.name_space);
  ASSERT_EQ(after.things.size(), before.things.size());
  std::size_t e = 0;
  for (std::size_t i = 0; i < after.things.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(after.things[i].has_type, before.things[i].has_type);
    if (!after.things[i].has_type) continue;
    EXPECT_EQ(after.things[i].type, edits[e].type);
    EXPECT_EQ(after.things[i].value_offset, new_offsets[e]);
    EXPECT_EQ(after.things[i].value_length, std::to_string(edits[e].type).size());
    ++e;
  }
}

TEST(TextmapRewrite, EditsAtTheEdgesOfTheText) {
  const std::vector<TypeEdit> edits = {{0, 1, 65535}, {2, 1, 0}};
  EXPECT_EQ(RewriteTextmap("abc", edits), "65535b0");
  EXPECT_EQ(RewriteTextmap("", {}), "");
  EXPECT_EQ(RewriteTextmap(kRichTextmap, {}), kRichTextmap);
}

TEST(TextmapRewrite, RefusesEditsOutOfOrderOverlappingOrPastTheText) {
  const std::vector<std::vector<TypeEdit>> bad = {
      {{4, 2, 1}, {0, 2, 1}},                  // out of order
      {{0, 3, 1}, {2, 2, 1}},                  // overlapping
      {{9, 1, 1}},                             // starts past the end
      {{6, 3, 1}},                             // reaches past the end
      {{1, static_cast<std::size_t>(-1), 1}},  // a length that wraps
      {{static_cast<std::size_t>(-1), 2, 1}},  // an offset that wraps
  };
  for (const auto& edits : bad) {
    EXPECT_THROW(RewriteTextmap("abcdefgh", edits), std::invalid_argument);
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The place of each thing, as the spoiler log gives it: the block's last
// unquoted `x` and `y` values as written, whatever comes between.
TEST(TextmapPlace, IsTheLastXAndYAsWritten) {
  struct Case {
    const char* text;
    const char* x;
    const char* y;
    bool has_type;
  };
  const std::vector<Case> cases = {
      {"thing { x = 1.5; y = -2; type = 1; }", "1.5", "-2", true},
      {"thing { type = 1; x = 1.0; x = 7.25; y = 0.0; y = +3.0; }", "7.25", "+3.0", true},
      {"thing { X = 5.0; Y = 6.0; type = 1; }", "5.0", "6.0", true},
      {"thing { x = 3.0; type = 1; y = 4.0; type = \"a\"; }", "3.0", "4.0", false},
      {"thing { x = \"3.0\"; xx = 9.0; yy = 9.0; type = 1; }", "", "", true},
      {"thing { type = 1; }", "", "", true},
      {"vertex { x = 8.0; y = 8.0; } thing { type = 1; y = 2.0; }", "", "2.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    const Textmap map = ParseTextmap(text);
    ASSERT_EQ(map.things.size(), 1u);
    const TextmapThing& thing = map.things[0];
    EXPECT_EQ(text.substr(thing.x_offset, thing.x_length), c.x);
    EXPECT_EQ(text.substr(thing.y_offset, thing.y_length), c.y);
    EXPECT_EQ(thing.has_type, c.has_type);
  }
}

}  // namespace
}  // namespace morvane
