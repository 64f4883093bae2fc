// The macro language's values: numbers, truth values, the number test,
// case changes, the string index, the random generator, the sorted-table
// lookup and the kinds of tokens.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "macro/evaluate.h"
#include "macro/values.h"
#include "text/buffer.h"

namespace {

// Blanks are skipped first, then minus, then plus, then the digits, and reading stops at the first
// character that fits no step. So "-+5" gives -5, but in "+-5" the plus ends the sign part, no
// digit follows, and the result is 0.
TEST(StringToInt, ReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    int32_t value;
  };
  // 4294967297 is 2^32 + 1, so only 1 is left after the wrap. The lowest value is spelled
  // -2147483647 - 1 because 2147483648 does not fit a 32-bit int, so a plain minus would act on a
  // wider type.
  const std::vector<Case> cases = {
      {"42", 42},
      {"  42abc", 42},
      {"\t7", 7},
      {"-+5", -5},
      {"+-5", 0},  // the minus must come first
      {"-12", -12},
      {"", 0},
      {"TRUE", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},  // wraps like 32-bit arithmetic
      {"4294967297", 1},
      {"-2147483648", -2147483647 - 1},
      {"99999999999999999999", 1661992959},  // wraps at every step, never overflows
      {"3.9", 3},
      {"- 5", 0},
  };
  // The quotes around the text make blanks and the empty case visible when a row fails.
  for (const Case& c : cases) EXPECT_EQ(string_to_int(c.text), c.value) << '"' << c.text << '"';
}

// The same reading, but a number beyond 32 bits is no number at all.
TEST(StringToIntExact, RefusesWhatWouldWrap) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  // The limit is on the value with its sign, not on the number of digits: the long run of zeros
  // still reads as 2147483647, and 2147483648 is accepted only behind a minus. Text without digits
  // is still 0, not nullopt.
  const std::vector<Case> cases = {
      {"42", 42},
      {"  42abc", 42},
      {"-+5", -5},
      {"+-5", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"000000000000000000000000000002147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"4294967297", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"  -99999999999999999999x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(string_to_int_exact(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntToString, PlainDigits) {
  EXPECT_EQ(int_to_string(0), "0");
  EXPECT_EQ(int_to_string(-17), "-17");
  EXPECT_EQ(int_to_string(INT_MIN), "-2147483648");
  EXPECT_EQ(int_to_string(INT_MAX), "2147483647");
  // The round trip includes INT_MIN, whose positive counterpart does not exist in 32 bits.
  for (int32_t v : {0, 1, -1, 42, INT_MIN, INT_MAX}) EXPECT_EQ(string_to_int(int_to_string(v)), v);
}

// A capital F or T settles the answer; anything else is read as a number and is true when that is
// not 0. That is why "true" in small letters is false: it has no digits and reads as 0, as does
// "ERROR".
TEST(StringToLogical, FirstLetterThenNumber) {
  struct Case {
    std::string text;
    bool value;
  };
  const std::vector<Case> cases = {
      {"Fred", false}, {"Tom", true}, {"true", false}, {"1", true}, {"", false},
      {"FALSE", false}, {"TRUE", true}, {"0", false}, {"-3", true}, {" 2", true},
      {"ERROR", false},
  };
  for (const Case& c : cases) EXPECT_EQ(string_to_logical(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(logical_to_string(true), "TRUE");
  EXPECT_EQ(logical_to_string(false), "FALSE");
}

// No digit is required, so "", "+" and "." all pass. One sign at most may stand in front, and
// blanks may surround the number but not split it.
TEST(IsNumber, SignDigitsOnePointBlanks) {
  for (const char* yes : {"12", " -3.5 ", ".", "+", "", "\t7\t", "-.5", "5."})
    EXPECT_TRUE(is_number(yes)) << '"' << yes << '"';
  for (const char* no : {"1.2.3", "1 2", "abc", "--1", "+-1", "1e5", "0x1"})
    EXPECT_FALSE(is_number(no)) << '"' << no << '"';
}

// string_index takes its case rule from current_buffer->modes, so these tests need the editor's
// state and not just plain values.
class CaseTest : public EditorFixture {};

TEST_F(CaseTest, MakeUpperAndLowerFollowTheCaseTables) {
  std::string s = "Hello, World 9";
  EXPECT_EQ(make_upper(s), "HELLO, WORLD 9");
  EXPECT_EQ(make_lower(s), "hello, world 9");
  std::string empty;
  EXPECT_EQ(make_upper(empty), "");
}

// Positions count from 1, and 0 means not found. An empty pattern is found at 1 in any text that
// has characters, but at 0 in an empty one.
TEST_F(CaseTest, StringIndexHonoursExactMode) {
  struct Case {
    std::string text, pattern;
    int inexact, exact;
  };
  const std::vector<Case> cases = {
      {"Hello", "LL", 3, 0},
      {"Hello", "ll", 3, 3},
      {"Hello", "", 1, 1},
      {"", "", 0, 0},
      {"", "a", 0, 0},
      {"abc", "abcd", 0, 0},  // a pattern longer than the rest never reads past the end
      {"abab", "ab", 1, 1},
      {"xxab", "AB", 3, 0},
  };
  for (const Case& c : cases) {
    // The modes are set again in each round because the round before leaves MD_EXACT on.
    current_buffer->modes = 0;
    EXPECT_EQ(string_index(c.text, c.pattern), c.inexact) << c.text << " / " << c.pattern;
    current_buffer->modes = MD_EXACT;
    EXPECT_EQ(string_index(c.text, c.pattern), c.exact) << c.text << " / " << c.pattern << " (EXACT)";
  }
}

// Each step multiplies the state by 16807 modulo 2^31 - 1, and the result is both returned and
// kept as the new state. 16807 squared is 282475249, still below the modulus; the third value is
// the first to be reduced.
TEST(NextRandom, MinimalStandardSequence) {
  // The seed is global, so it is saved here and put back at the end for the tests that follow.
  int saved = random_seed;
  random_seed = 1;
  EXPECT_EQ(next_random(), 16807);
  EXPECT_EQ(random_seed, 16807);
  EXPECT_EQ(next_random(), 282475249);
  EXPECT_EQ(next_random(), 1622650073);
  // A state of 0 would stick; it is taken as 1.
  random_seed = 0;
  EXPECT_EQ(next_random(), 16807);
  // INT_MAX is the modulus itself, so a plain multiplication would give 0. The result must still
  // lie strictly between 0 and INT_MAX.
  random_seed = INT_MAX;
  int32_t v = next_random();
  EXPECT_GT(v, 0);
  EXPECT_LT(v, INT_MAX);
  random_seed = saved;
}

TEST(LookupSorted, ComparesAtMostTheGivenLength) {
  constexpr std::array<std::string_view, 5> names = {"abs", "add", "and", "or", "upper"};
  // lookup_sorted gets the name of an entry through this function, so the table may hold any type;
  // here an entry is its own name.
  auto name = [](std::string_view n) { return n; };
  struct Case {
    std::string key;
    int index;
  };
  // With a length of 3, "addition" is compared as "add" and "uppercase" matches "upper" on "upp"
  // alone.
  const std::vector<Case> cases = {
      {"abs", 0}, {"addition", 1}, {"and", 2}, {"or", 3}, {"uppercase", 4},
      {"ad", -1},   // shorter than a name: not that name
      {"ord", -1},  // a two-letter name matches only itself
      {"zzz", -1}, {"", -1}, {"aaa", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_sorted(c.key, names, name, 3), c.index) << c.key;
  const std::array<std::string_view, 0> none{};
  EXPECT_EQ(lookup_sorted("x", none, name, 3), -1);
}

TEST(TokenKind, FirstCharacterDecides) {
  struct Case {
    std::string token;
    TokenKind kind;
  };
  // A sign is not a digit, so "-5" and "+5" count as commands, while "9x" is a number on the
  // strength of its 9.
  const std::vector<Case> cases = {
      {"", TOKEN_NULL},          {"@x", TOKEN_ARGUMENT},   {"#main", TOKEN_BUFFER_LINE},
      {"%x", TOKEN_USER},        {"$fillcol", TOKEN_ENVIRONMENT}, {"&add", TOKEN_FUNCTION},
      {"!if", TOKEN_DIRECTIVE},  {"*label", TOKEN_LABEL},  {"0", TOKEN_NUMBER},
      {"9x", TOKEN_NUMBER},      {"\"text", TOKEN_STRING}, {"-5", TOKEN_COMMAND},
      {"next-line", TOKEN_COMMAND}, {"+5", TOKEN_COMMAND},
  };
  for (const Case& c : cases) EXPECT_EQ(token_kind(c.token), c.kind) << c.token;
}

}  // namespace
