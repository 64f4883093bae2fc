// The pattern compiler and matcher through the scan: a table of patterns,
// texts and the match each must give, forward and in reverse, each row also
// checked against the reference matcher; the compile errors; the skip
// tables; and the group texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/message.h"
#include "reference_matcher.h"
#include "search/pattern.h"
#include "search/scan.h"
#include "search/search_state.h"
#include "search_fixture.h"

namespace {

// Both marks lie at the top of the size_t range, far from any index in these short texts. END is
// only a mark because the real end depends on each row's text; the test works it out.
constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);
constexpr std::size_t END = static_cast<std::size_t>(-2);  // the point at the end of the text

// Indexes count the flat text, in which every line, the last too, is followed by one line end. In
// "xabc\nabc" the second line therefore starts at 5. The name becomes part of the test's name, so
// it must be unique and made of letters and digits only. Fields left out of a row take their
// defaults: forward, from the start, ignoring case.
struct MatchCase {
  const char* name;
  std::string pattern;
  std::string text;  // lines separated by "\n"
  std::size_t start;  // leftmost end of the match, or NOT_FOUND
  std::size_t length = 0;
  bool reverse = false;
  std::size_t point = 0;  // where the scan starts (END: the end of the buffer)
  bool exact = false;
  std::vector<std::string> groups{};  // groups 1.. after the match
};

// The table is built on the first call and kept, so the references handed out stay valid, and the
// test and its name maker index the same rows.
const std::vector<MatchCase>& match_cases() {
  // The backslashes are doubled for C++: "\\**" is an escaped star followed by a closure. On
  // "x**y" it matches nothing at index 0, so the row expects length 0 there and not the stars
  // further on. "[^a]*" on "bb\nb" gives 5: three letters and two line ends, the one after the
  // last line included.
  static const std::vector<MatchCase> cases = {
      // Anchors only at the ends of the pattern; elsewhere themselves.
      {"CaretAnchorsAtLineStart", "^abc", "xabc\nabc", 5, 3},
      {"CaretInsideIsLiteral", "a^b", "xa^b", 1, 3},
      {"DollarAnchorsAtLineEnd", "abc$", "abcd\nzabc", 6, 3},
      {"DollarInsideIsLiteral", "a$b", "a$b", 0, 3},
      // Closure characters with nothing to repeat are themselves.
      {"LeadingStarIsLiteral", "*abc", "x*abc", 1, 4},
      {"SecondStarIsLiteral", "a**", "aaa*", 0, 4},
      {"ClosureOnLastCharacterOnly", "ab*", "abbbc", 0, 4},
      {"ClosureMayMatchNothing", "ab*", "xa", 1, 1},
      {"GroupThenLiteralStar", "\\(ab\\)*", "ab*", 0, 3, false, 0, false, {"ab"}},
      {"EscapedDotRepeated", "a\\.*", "a...b", 0, 4},
      {"EscapedStarRepeated", "\\**", "x**y", 0, 0},
      {"PlusNeedsOne", "a+", "baa", 1, 2},
      {"OptionalAbsent", "a?b", "b", 0, 1},
      {"OptionalPresent", "a?b", "ab", 0, 2},
      {"StarMatchesEmptyAtPoint", "x*", "abc", 0, 0},
      // Classes, ranges and their edge cases.
      {"Range", "[a-d]+", "xxbcaddz", 2, 5},
      {"LeadingDashIsMember", "[-a]+", "b-a-c", 1, 3},
      {"TrailingDashIsMember", "[a-]+", "b-a-c", 1, 3},
      {"DescendingRangeIsThreeMembers", "[c-a]+", "xc-ab", 1, 3},
      {"EscapedBracketInClass", "[\\]]", "a]", 1, 1},
      {"EscapedDashInClass", "[a\\-z]+", "b-za", 1, 3},
      {"RangeToByte255", "[\xf0-\xff]+", "a\xf5\xff", 1, 2},
      {"RangeToByte127", "[\x70-\x7f]", "\x7f", 0, 1},
      {"NotClassRunsThroughLineEnds", "[^a]*", "bb\nb", 0, 5},
      {"NotClassStopsAtTheEnd", "x[^a]*", "bxb", 1, 3},
      {"ClassIgnoresCase", "[A-D]", "xb", 1, 1},
      {"ClassExact", "[A-D]", "xb", NOT_FOUND, 0, false, 0, true},
      {"NotClassIgnoresCase", "x[^a]", "xAxb", 2, 2},
      {"DotIsNoLineEnd", ".", "\nx", 1, 1},
      {"DotStarStopsAtLineEnd", "a.*", "abc\ndef", 0, 3},
      // Line ends in patterns (typed as a newline at the prompt).
      {"LineEndAcrossLines", "b\rc", "ab\ncd", 1, 3},
      {"LineEndAtTheVeryEnd", "x\r", "ax", 1, 2},
      // Words.
      {"WordStart", "\\<foo", "afoo foo", 5, 3},
      {"WordEnd", "foo\\>", "foox foo", 5, 3},
      {"WordStartAlone", "\\<", "  ab", 2, 0},
      {"WordAtLineStart", "\\<b", "a\nb", 2, 1},
      // Escapes.
      {"EscapedLetter", "\\n", "ann", 1, 1},
      {"BackslashAtEnd", "a\\", "xa\\", 1, 2},
      {"CloseWithoutGroupIsLiteral", "\\)", "a)", 1, 1},
      // Letter case.
      {"CaseIgnored", "Foo", "fOO", 0, 3},
      {"CaseExact", "Foo", "fOO", NOT_FOUND, 0, false, 0, true},
      // Groups, forward and in reverse.
      {"TwoGroups", "\\(a\\)\\(b\\)", "xab", 1, 2, false, 0, false, {"a", "b"}},
      {"TwoGroupsReverse", "\\(a\\)\\(b\\)", "xab", 1, 2, true, END, false, {"a", "b"}},
      {"GroupOfClosure", "\\(a*\\)b", "aab", 0, 3, false, 0, false, {"aa"}},
      {"NestedGroups", "\\(a\\(b\\)c\\)", "abc", 0, 3, false, 0, false, {"abc", "b"}},
      // Reverse searches.
      {"ReverseFindsMatchBeforePoint", "abc", "abcabc", 0, 3, true, 4},
      {"ReverseEndingAtPoint", "abc", "abcabc", 3, 3, true, 6},
      {"ReverseCaret", "^ab", "ab\nab", 3, 2, true, END},
      {"ReverseClosureLongestFirst", "[0-9]+", "a12b34", 4, 2, true, END},
      {"ReverseEmptyAtPoint", "x*", "abc", 2, 0, true, 2},
      {"ReverseFromStartFindsNothing", "a", "abc", NOT_FOUND, 0, true, 0},
      // Searches from the buffer's edge find nothing.
      {"ForwardFromEndFindsNothing", "b", "ab", NOT_FOUND, 0, false, END},
      // The edge itself is tried: $ on the last line, ^ on the first.
      {"EmptyMatchAtEndOfLastLine", "x*", "ab", 2, 0, false, 2},
      {"DollarOnTheLastLine", "$", "ab", 2, 0},
      {"CaretOnTheFirstLineInReverse", "^", "ab", 0, 0, true, 1},
  };
  return cases;
}

// The parameter is the row's index, not the row. SearchFixture is already a test class, so only
// the parameter interface is added to it.
class PatternMatch : public SearchFixture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PatternMatch, FindsTheMatch) {
  const MatchCase& c = match_cases()[GetParam()];
  std::size_t text_size = 0;
  // One more per line for its line end: "ab\ncd" gives 3 + 3 = 6, the index that END stands for.
  for (const std::string& l : split(c.text)) text_size += l.size() + 1;
  std::size_t start_point = c.point == END ? text_size : c.point;
  load_text(c.text, start_point);
  main_buffer->modes = MD_MAGIC | (c.exact ? MD_EXACT : 0u);
  ASSERT_EQ(set_search_pattern(c.pattern), TRUE);
  ASSERT_EQ(compile_pattern(), TRUE) << last_message;
  // One compile fills both lists, and the scan must be given the one that fits its direction.
  const ElementList& list = c.reverse ? reverse_compiled : forward_compiled;
  // The third argument asks for the point at the match's end. It is set for forward scans only,
  // which is why the point is checked at start + length forward and at start in reverse.
  int status = scan_for_match(list, c.reverse ? REVERSE : FORWARD, !c.reverse, 1);

  // The reference agrees with the table.
  std::string flat;
  // The reference reads line ends as CR, the same character the patterns use for them, as in
  // "b\rc".
  for (const std::string& l : split(c.text)) flat += l + '\r';
  reference::Found ref = reference::scan(reference::compile(c.pattern), flat, start_point, !c.reverse,
                                         !c.reverse, 1, c.exact);
  // A failed scan must leave the point where it was. The row's length and groups have no meaning
  // here, so the test ends early.
  if (c.start == NOT_FOUND) {
    EXPECT_EQ(status, FALSE);
    EXPECT_EQ(point(), start_point) << "the point moved";
    EXPECT_FALSE(ref.found);
    return;
  }
  // Stops the test when there is no match, as the match's start, length and text below describe
  // this scan only after a success.
  ASSERT_EQ(status, TRUE);
  EXPECT_EQ(index_of(match_start), c.start);
  EXPECT_EQ(match_length, static_cast<int64_t>(c.length));
  EXPECT_EQ(match_text(), flat.substr(c.start, c.length));
  // Forward the point is after the match, in reverse on its first character.
  EXPECT_EQ(point(), c.reverse ? c.start : c.start + c.length);
  // Entry 0 of the row is group 1, as group 0 is the whole match. A row that lists no groups
  // checks none.
  for (std::size_t g = 0; g < c.groups.size(); ++g)
    EXPECT_EQ(group_text(static_cast<int>(g + 1)), c.groups[g]) << "group " << g + 1;
  ASSERT_TRUE(ref.found);
  EXPECT_EQ(ref.start, c.start);
  EXPECT_EQ(ref.length, c.length);
}

// Range leaves out its upper end, so the indexes run from 0 to the last row and a new row is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Table, PatternMatch, ::testing::Range<std::size_t>(0, match_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(match_cases()[info.param].name);
                         });

using PatternTest = SearchFixture;

// Setting such a pattern succeeds; only compiling it fails. In "[]a]" the bracket right after the
// opening one ends the class, which is then empty, so a bracket as a member has to be escaped.
TEST_F(PatternTest, CompileErrorsAreReportedAndLeaveNoCompiledPattern) {
  // Every group here is closed, so the tenth one is the only error and its message is the last one
  // given.
  const std::string ten_groups = [] {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "\\(a\\)";
    return s;
  }();
  struct Case {
    std::string pattern;
    const char* message;
  } cases[] = {
      {"[]a]", "%No characters in character class"},
      {"[^]a]", "%No characters in character class"},
      {"[abc", "%Character class not ended"},
      {"[a\\", "%Character class not ended"},
      {"\\(a", "Group not ended"},
      {"\\(a\\(b\\)", "Group not ended"},
      {ten_groups, "Too many groups"},
      // Nine groups open when the tenth is refused: both are said, the
      // second last.
      {"\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(", "Group not ended"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, as neighbouring rows expect the same message and an old one would pass
    // for a new one.
    last_message.clear();
    ASSERT_EQ(set_search_pattern(c.pattern), TRUE);
    EXPECT_EQ(compile_pattern(), FALSE) << c.pattern;
    EXPECT_EQ(last_message, c.message) << c.pattern;
    // Nothing of a partial compile may stay behind, even where nine groups were complete before
    // the error, as in ten_groups.
    EXPECT_TRUE(list_is_empty(forward_compiled)) << c.pattern;
    EXPECT_TRUE(list_is_empty(reverse_compiled)) << c.pattern;
    EXPECT_EQ(group_count, 0);
  }
}

// A metacharacter counts only where it acts as one: "^" in "a^b" and the star in "*ab" stand for
// themselves. An escape makes the pattern magic even when it yields a plain character, as in
// "a\\.b".
TEST_F(PatternTest, MetacharactersMakeThePatternMagicFallbacksDoNot) {
  struct Case {
    const char* pattern;
    bool magic;
  } cases[] = {
      {"abc", false}, {"a^b", false}, {"a$b", false}, {"*ab", false}, {"^ab", true},
      {"ab$", true},  {"a.b", true},  {"a*", true},   {"[a]", true}, {"a\\.b", true},
      {"\\(a\\)", true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set_search_pattern(c.pattern), TRUE);
    ASSERT_EQ(compile_pattern(), TRUE) << c.pattern;
    EXPECT_EQ(pattern_is_magic, c.magic) << c.pattern;
  }
}

// A list that opens with literal characters gets them as one table. Read backwards, "x.yzw" opens
// with w, z, y up to the dot, and the table keeps them in that order.
TEST_F(PatternTest, LiteralTextFirstIsFoundWithASkipTable) {
  ASSERT_EQ(set_search_pattern("abc.*x\\(yz\\)"), TRUE);
  ASSERT_EQ(compile_pattern(), TRUE);
  // The type is asserted before the table is looked at, since the next line relies on this element
  // having one.
  ASSERT_EQ(forward_compiled.front().type(), PE_SKIP_TABLE);
  EXPECT_EQ(forward_compiled.front().table->text, "abc");
  // The reverse list begins with the group's close; no table there.
  EXPECT_EQ(reverse_compiled.front().type(), PE_GROUP_CLOSE);
  ASSERT_EQ(set_search_pattern("x.yzw"), TRUE);
  ASSERT_EQ(compile_pattern(), TRUE);
  ASSERT_EQ(reverse_compiled.front().type(), PE_SKIP_TABLE);
  EXPECT_EQ(reverse_compiled.front().table->text, "wzy");
}

// An entry is the distance from a character's last place to the pattern's end. In "abcab" the last
// index is 4: a is last at 3, giving 1, c at 2, giving 2, and a character not in the pattern gives
// the full length 5.
TEST_F(PatternTest, SkipTablesOfThePatternAndItsReverse) {
  SkipTable t;
  build_skip_table("abcab", t);
  EXPECT_EQ(t.last_index, 4);
  EXPECT_EQ(t.skip['a'], 1);
  EXPECT_EQ(t.skip['A'], 1);  // both cases alike
  EXPECT_EQ(t.skip['b'], 0);  // the last character
  EXPECT_EQ(t.skip['B'], 0);
  EXPECT_EQ(t.skip['c'], 2);
  EXPECT_EQ(t.skip['z'], 5);
  EXPECT_EQ(t.skip[0xFF], 5);
  // (L - 1) plus the distance of the last character before it was zeroed.
  EXPECT_EQ(t.restart_shift, 4 + 3);
  // The same table is filled again. With no earlier x the distance before zeroing is the whole
  // length 1, so the shift is 0 + 1.
  build_skip_table("x", t);
  EXPECT_EQ(t.last_index, 0);
  EXPECT_EQ(t.skip['x'], 0);
  EXPECT_EQ(t.restart_shift, 1);

  // No compile is needed here: setting the pattern alone builds both literal tables.
  ASSERT_EQ(set_search_pattern("abc"), TRUE);
  EXPECT_EQ(reversed_pattern(), "cba");
  EXPECT_EQ(forward_skip_table.text, "abc");
  EXPECT_EQ(reverse_skip_table.text, "cba");
}

// The match and the groups belong to the pattern that made them, so setting a new one empties them
// before any scan. Group 0 is the whole match, and a number past the nine groups gives an empty
// text.
TEST_F(PatternTest, DiscardingThePatternEmptiesMatchAndGroups) {
  load_text("xab");
  main_buffer->modes = MD_MAGIC;
  ASSERT_EQ(set_search_pattern("\\(a\\)b"), TRUE);
  ASSERT_EQ(compile_pattern(), TRUE);
  ASSERT_EQ(scan_for_match(forward_compiled, FORWARD, true, 1), TRUE);
  EXPECT_EQ(match_text(), "ab");
  EXPECT_EQ(group_text(1), "a");
  EXPECT_EQ(group_text(0), "ab");
  EXPECT_EQ(group_text(10), "");
  ASSERT_EQ(set_search_pattern("q"), TRUE);
  EXPECT_EQ(match_text(), "");
  EXPECT_EQ(group_text(1), "");
}

// A replacement without special characters yields no pieces, not even RP_END. An escaped character
// loses its backslash and ends its piece, so "a\\nb" becomes "an" and "b". Groups count from 1, so
// "\\0" is the text "0", and a backslash at the very end is kept.
TEST_F(PatternTest, ReplacementPieces) {
  struct Case {
    const char* replacement;
    bool magic;
    std::vector<std::pair<PieceKind, std::string>> pieces;
  } cases[] = {
      {"plain", false, {}},
      {"x&y", true, {{RP_TEXT, "x"}, {RP_MATCH, ""}, {RP_TEXT, "y"}, {RP_END, ""}}},
      {"\\2\\1", true, {{RP_GROUP, "2"}, {RP_GROUP, "1"}, {RP_END, ""}}},
      {"a\\nb", true, {{RP_TEXT, "an"}, {RP_TEXT, "b"}, {RP_END, ""}}},
      {"\\0", true, {{RP_TEXT, "0"}, {RP_END, ""}}},
      {"a\\", true, {{RP_TEXT, "a\\"}, {RP_END, ""}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set_replacement_pattern(c.replacement), TRUE);
    EXPECT_EQ(replace_is_magic, c.magic) << c.replacement;
    // The sizes must agree before the loop, which indexes both lists by the row's count.
    ASSERT_EQ(replace_pieces.size(), c.pieces.size()) << c.replacement;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(replace_pieces[i].kind, c.pieces[i].first) << c.replacement << " piece " << i;
      // For a group the row holds its number as a digit, turned into an int here: "2" gives 2.
      if (c.pieces[i].first == RP_GROUP)
        EXPECT_EQ(replace_pieces[i].group, c.pieces[i].second[0] - '0');
      else
        EXPECT_EQ(replace_pieces[i].text, c.pieces[i].second) << c.replacement << " piece " << i;
    }
  }
}

// Tests both sides of the limit: 128 is refused and "keep" stays in place, 127 is taken. The
// refused replacement likewise leaves the empty one that was there.
TEST_F(PatternTest, PatternsLongerThan127CharactersAreRefused) {
  ASSERT_EQ(set_search_pattern("keep"), TRUE);
  EXPECT_EQ(set_search_pattern(std::string(128, 'a')), FALSE);
  EXPECT_EQ(last_message, "Search string too long");
  EXPECT_EQ(search_pattern(), "keep");
  EXPECT_EQ(set_search_pattern(std::string(127, 'a')), TRUE);
  EXPECT_EQ(set_replacement_pattern(std::string(128, 'b')), FALSE);
  EXPECT_EQ(last_message, "Replacement string too long");
  EXPECT_EQ(replacement_pattern(), "");
}

}  // namespace
