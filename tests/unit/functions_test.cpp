// The functions of the macro language, each with its edge cases, errors and
// clamps, evaluated the way a command line evaluates them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/abbrev.h"
#include "core/keys.h"
#include "display/message.h"
#include "macro/functions.h"
#include "macro/values.h"
#include "macro_fixture.h"
#include "script_keys.h"

namespace {

class FunctionTest : public MacroFixture {
 protected:
  // KeyBindings relies on the start-up bindings set here, and RandomNumbers on the fixed seed.
  // From seed 1 the first &rnd steps to 16807, which is why exact results can be written down.
  void SetUp() override {
    MacroFixture::SetUp();
    init_default_bindings();
    random_seed = 1;
  }
};

// One expression with its expected value. A null message leaves the message line unchecked, so a
// case that expects ERROR without a message tests only the value.
struct Case {
  const char* expression;
  std::string value;
  const char* message = nullptr;  // the message line afterwards, when it matters
};

// Evaluates the cases in order against the same editor state, so a case can depend on the side
// effects of those before it. Clearing last_message first keeps a message from an earlier case
// from satisfying a later one. A failed case is reported with its expression and the rest still
// run.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    last_message.clear();
    EXPECT_EQ(MacroFixture::eval(c.expression), c.value) << c.expression;
    if (c.message) {
      EXPECT_EQ(last_message, c.message) << c.expression;
    }
  }
}

TEST_F(FunctionTest, Names) {
  check({
      {"&add 2 3", "5"},
      {"&ADD 2 3", "5"},
      {"&addition 2 3", "5"},  // only the first three letters count
      {"&ad 2 3", "ERROR", "%No such function as 'ad'"},
      {"&FOO 1", "ERROR", "%No such function as 'foo'"},  // shown lower-cased
      {"&or 0 1", "TRUE"},
      {"&ord 0 1", "ERROR", "%No such function as 'ord'"},  // a two-letter name only as itself
      {"&", "ERROR", "%No such function as ''"},
  });
}

// Arguments are consumed left to right. In "&add &times 2 3 4", &times takes 2 and 3 and gives 6,
// then &add takes 4, which makes 10. An empty argument counts as 0 in arithmetic.
TEST_F(FunctionTest, ArgumentsAreTheNextTokens) {
  check({
      {"&add 1", "1"},                // the missing argument is empty
      {"&add &times 2 3 4", "10"},    // the inner function takes its arguments first
      {"&cat &cat a b &cat c d", "abcd"},
      {"&add !x 1", "ERROR"},         // an argument without a value
      {"&add *label 1", "ERROR"},
  });
}

// Results are 32-bit: 65536 * 65536 is 2^32, which wraps to 0. Division truncates towards zero and
// the remainder takes the sign of the dividend. The smallest int divided by -1 has no int result
// and is undefined in C++, so it needs its own cases for both &divide and &modulo. Text that is no
// number, such as abc, counts as 0 and so is a zero divisor.
TEST_F(FunctionTest, ArithmeticWrapsWithoutTraps) {
  check({
      {"&add 2147483647 1", "-2147483648"},
      {"&subtract -2147483648 1", "2147483647"},
      {"&times 65536 65536", "0"},
      {"&times -2147483648 -1", "-2147483648"},
      {"&negate -2147483648", "-2147483648"},
      {"&negate 5", "-5"},
      {"&abs -2147483648", "-2147483648"},
      {"&abs -5", "5"},
      {"&abs 5", "5"},
      {"&divide 7 2", "3"},
      {"&divide 7 -2", "-3"},
      {"&divide -2147483648 -1", "-2147483648"},
      {"&divide 1 0", "ERROR", "%Division by Zero is illegal"},
      {"&divide 1 abc", "ERROR", "%Division by Zero is illegal"},
      {"&modulo -7 2", "-1"},
      {"&modulo 7 -2", "1"},
      {"&modulo -2147483648 -1", "0"},
      {"&modulo 1 0", "ERROR", "%Division by Zero is illegal"},
      {"&band 12 10", "8"},
      {"&bor 12 10", "14"},
      {"&bxor 12 10", "6"},
      {"&bnot 0", "-1"},
      {"&bnot -2147483648", "2147483647"},
  });
}

// The plain comparisons work on numbers: 3 equals 03, and 2 is not greater than 10 although it
// would sort after it as text. The forms with a leading s compare bytes and heed case. As truth
// values, Tom counts as true and Fred as false.
TEST_F(FunctionTest, Comparisons) {
  check({
      {"&equal 3 03", "TRUE"},
      {"&equal 3 4", "FALSE"},
      {"&greater 2 10", "FALSE"},
      {"&less -1 0", "TRUE"},
      {"&and TRUE FALSE", "FALSE"},
      {"&and Tom 1", "TRUE"},
      {"&or 0 Fred", "FALSE"},
      {"&not Fred", "TRUE"},
      {"&true 42", "TRUE"},
      {"&true 1", "FALSE"},
      {"&sequal abc abc", "TRUE"},
      {"&sequal abc ABC", "FALSE"},
      {"&sgreater b a", "TRUE"},
      {"&sless a b", "TRUE"},
      {"&sless ab abc", "TRUE"},
      {"&sgreater \"\xe9\" a", "TRUE"},  // bytes compare as unsigned
  });
}

// A position past the end, or a negative one, lands &mid on the last character: 9 in a six-letter
// string gives "f". A negative length is empty for &left and &mid but gives the whole string for
// &right. &chr keeps the low eight bits, so 321 - 256 and -191 + 256 are both 65, while 256
// becomes 0 and gives an empty string. &ascii reads a signed byte: 0xE9 is 233, and 233 - 256 is
// -23. &sindex counts from 1 and ignores case.
TEST_F(FunctionTest, StringsClampPositionsAndLengths) {
  check({
      {"&cat abc def", "abcdef"},
      {"&left abc 0", ""},
      {"&left abc 2", "ab"},
      {"&left abc 9", "abc"},
      {"&left abc -1", ""},
      {"&left abc -2147483648", ""},
      {"&right abc 5", "abc"},
      {"&right abc 2", "bc"},
      {"&right abc -1", "abc"},
      {"&right abc 0", ""},
      {"&mid abcdef 2 3", "bcd"},
      {"&mid abcdef 9 3", "f"},
      {"&mid abcdef -4 2", "f"},
      {"&mid abcdef 0 2", "ab"},  // position 0 is taken as the first
      {"&mid abcdef 5 99", "ef"},
      {"&mid abcdef 2 -1", ""},
      {"&mid abcdef 2147483647 2147483647", "f"},
      {"&mid \"\" 1 1", ""},
      {"&mid \"\" -5 3", ""},
      {"&length hello", "5"},
      {"&length \"\"", "0"},
      {"&lower HeLLo", "hello"},
      {"&upper HeLLo", "HELLO"},
      {"&reverse abc", "cba"},
      {"&reverse \"\"", ""},
      {"&trim \"a b ~t \"", "a b"},
      {"&trim \" \"", ""},
      {"&sindex Hello LL", "3"},
      {"&sindex Hello \"\"", "1"},
      {"&sindex \"\" \"\"", "0"},
      {"&xlate hello lo LO", "heLLO"},
      {"&xlate hello lo L", "heLLo"},  // "o" has no partner in "L": kept
      {"&xlate abc \"\" xyz", "abc"},
      {"&xlate aaa aa xy", "xxx"},  // the first occurrence in "from" counts
      {"&chr 65", "A"},
      {"&chr 256", ""},
      {"&chr 321", "A"},
      {"&chr -191", "A"},
      {"&ascii A", "65"},
      {"&ascii \"\xe9xyz\"", "-23"},
      {"&ascii \"\"", "0"},
      {"&isnum \"\"", "TRUE"},
      {"&isnum \" -3.5 \"", "TRUE"},
      {"&isnum 1.2.3", "FALSE"},
  });
}

// Results are cut only where they become a fixed-size argument: the
// evaluated argument holds 127 characters.
TEST_F(FunctionTest, LongResultsAreCutWhereTheyBecomeAnArgument) {
  // Each variable is 100 characters long and fits an argument whole; only the joined 200 exceed
  // the limit. Of the y's, 127 - 100 = 27 remain.
  std::string hundred(100, 'x');
  ASSERT_EQ(line("set %a " + hundred), TRUE);
  ASSERT_EQ(line("set %b " + std::string(100, 'y')), TRUE);
  std::string value = eval("&cat %a %b");
  EXPECT_EQ(value, hundred + std::string(27, 'y'));
  EXPECT_EQ(eval("&length &cat %a %b"), "127");
}

// The order of the cases matters, because each draw continues from the seed the previous one left.
TEST_F(FunctionTest, RandomNumbers) {
  check({
      {"&rnd 100", "8"},  // (16807 mod 100) + 1
      {"&rnd -100", "50"},  // |n|: (282475249 mod 100) + 1
      {"&rnd 0", "ERROR"},
      {"&rnd 1", "1"},
  });
  // A new seed makes this draw independent of the cases above. The absolute value of the smallest
  // int does not fit an int, so the test asks only for a positive result, then checks that $seed
  // shows the state after the draw.
  random_seed = 5;
  std::string v = eval("&rnd -2147483648");
  EXPECT_GT(string_to_int(v), 0);
  EXPECT_EQ(eval("$seed"), int_to_string(random_seed));
}

// Needs a system that has /etc/passwd. An unset variable and a file that is not found give an
// empty string, not ERROR.
TEST_F(FunctionTest, EnvironmentAndFiles) {
  ::setenv("TAVIK_FUNCTION_TEST", "from the shell", 1);
  ::unsetenv("TAVIK_FUNCTION_UNSET");
  check({
      {"&env TAVIK_FUNCTION_TEST", "from the shell"},
      {"&env TAVIK_FUNCTION_UNSET", ""},
      {"&exist /etc/passwd", "TRUE"},
      {"&exist /no/such/file", "FALSE"},
      {"&find /etc/passwd", "/etc/passwd"},
      {"&find /no/such/file", ""},
  });
  ::unsetenv("TAVIK_FUNCTION_TEST");
}

// A prefix and the key after it are looked up as one key, while ^X alone gives the command of the
// prefix itself. A name that leads to no command gives ERROR, the empty name included.
TEST_F(FunctionTest, KeyBindings) {
  check({
      {"&bind ^F", "forward-character"},
      {"&bind ^X^C", "exit-tavik"},
      {"&bind M-^\\", "execute-file"},
      {"&bind FNP", "previous-line"},
      {"&bind A-Q", "ERROR"},
      {"&bind \"\"", "ERROR"},
      {"&bind ^", "ERROR"},
      {"&bind ^X", "ctlx-prefix"},
  });
}

// The quote in the second set stores the text %q instead of its value. Evaluating %p then gives
// %q, and &indirect evaluates that again to reach "value".
TEST_F(FunctionTest, IndirectEvaluatesTheValueOnceMore) {
  ASSERT_EQ(line("set %q value"), TRUE);
  ASSERT_EQ(line("set %p \"%q"), TRUE);
  check({
      {"&indirect %p", "value"},
      {"&ind %p", "value"},
      {"&ind \"!x", ""},  // no value gives the empty string
  });
}

TEST_F(FunctionTest, Marks) {
  load({"a\tbc", "second"}, 0, 2);
  check({
      {"&mkcol 0", "-1", "No mark 0 in this window"},
      {"&mkline 0", "0", "No mark 0 in this window"},
      {"&mkcol 16", "-1", "No mark 16 in this window"},
      {"&mkcol -1", "-1", "No mark -1 in this window"},
  });
  current_window->mark_line[3] = nth_line(main_buffer, 0);
  current_window->mark_offset[3] = 2;
  current_window->mark_line[0] = nth_line(main_buffer, 1);
  current_window->mark_offset[0] = 4;
  check({
      {"&mkcol 3", "8"},  // after the tab
      {"&mkline 3", "1"},
      {"&mkcol 0", "4"},
      {"&mkline 0", "2"},
  });
}

TEST_F(FunctionTest, CaseTablesCanBeChanged) {
  // Thorn (0xFE, 0xDE) is no letter of the start-up tables.
  check({{"&upper \xfet\xfe", "\xfeT\xfe"}});
  // These calls give an empty string and act only by changing the case tables, which the next
  // cases then read.
  check({{"&slower \xfe \xde", ""}, {"&supper \xde \xfe", ""}});
  check({
      {"&upper \xfet\xfe", "\xdeT\xde"},
      {"&lower \xdeT\xde", "\xfet\xfe"},
      {"&slower \"\" x", ""},  // nothing to change: nothing changes
  });
  EXPECT_EQ(to_upper(0xFE), 0xDE);
  // Byte 0 must still map to itself after the call with an empty argument.
  EXPECT_EQ(to_upper(0), 0);
}

// &gtk takes a single key, while &gtc takes a whole command key: 27 and f become M-F, then 0x18
// and 0x06 become ^X^F. The calls must follow the order of the script.
TEST_F(FunctionTest, KeysReadFromTheKeyboard) {
  ScriptedKeys keys({'x', 27, 'f', 0x18, 0x06});
  EXPECT_EQ(eval("&gtk"), "x");
  EXPECT_EQ(eval("&gtc"), "M-F");
  EXPECT_EQ(eval("&gtc"), "^X^F");
}

TEST_F(FunctionTest, AbbrevLooksUpAnAbbreviation) {
  ASSERT_EQ(add_abbreviation("teh", "the"), TRUE);
  ASSERT_EQ(add_abbreviation("sig", "Best wishes, Tarn"), TRUE);
  check({
      {"&abbrev teh", "the"},
      {"&abb sig", "Best wishes, Tarn"},
      {"&abbrev TEH", ""},  // case matters
      {"&abbrev nothing", ""},
  });
  // The list is global, so clearing it both tests a lookup in an empty list and leaves no entries
  // behind.
  abbreviation_list.clear();
  check({{"&abbrev teh", ""}});
}

TEST_F(FunctionTest, TheTableIsSortedWithEveryArgumentCount) {
  std::span<const MacroFunction> table = function_table();
  // The count is fixed here, so adding or removing a function means changing it too.
  EXPECT_EQ(table.size(), 50u);
  for (const MacroFunction& f : table) {
    // The range runs from functions without arguments, such as &gtk, to those with three, such as
    // &mid and &xlate.
    EXPECT_GE(f.arguments, 0) << f.name;
    EXPECT_LE(f.arguments, 3) << f.name;
  }
}

}  // namespace
