// The edit loop's numeric arguments and prefixes, and the execution of
// typed keys, driven from a scripted keyboard.
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/message.h"
#include "fixture.h"
#include "script_keys.h"
#include "text/undo.h"

namespace {

constexpr int ESC = 27;

// The loop keeps its state outside the fixture, so each test starts with no prefix pending, no
// exit requested and the default key bindings in place.
class EditLoopTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    init_default_bindings();
    pending_prefix = 0;
    exit_requested = 0;
    exit_value = 0;
    // The tab cases count on stops every 8 columns: in "a\tb" the tab fills columns 1 to 7 and b
    // stands at column 8.
    hardtab = 8;
  }
  void TearDown() override {
    exit_requested = 0;
    exit_value = 0;
    EditorFixture::TearDown();
  }

  // Reads keys the way the edit loop does, running prefix commands, until a
  // key that is not a prefix arrives.
  static int command_key(int& f, int& n) {
    // A prefix command is run and the loop reads again, so the prefix shows up only in the next
    // key: Escape then f comes back as META | 'F'. Prefixes are recognised through their bindings,
    // which is why SetUp must install the defaults first.
    for (;;) {
      int key = read_argument_and_key(f, n);
      KeyBinding* b = find_binding(key);
      if (b && b->kind == BIND_COMMAND && (b->command == meta_prefix || b->command == ctlx_prefix)) {
        execute_key(key, f, n);
        continue;
      }
      return key;
    }
  }

  // Dot on a line of its own, so that typing adds to it.
  void on_an_empty_line() {
    // In an empty buffer header->next() is the header itself, so a line has to be added before dot
    // can be set on a real one.
    add_lines(current_buffer, {""});
    current_window->dot_line = current_buffer->header->next();
    current_window->dot_offset = 0;
  }

  static std::string dot_line_text() { return std::string(current_window->dot_line->view()); }
};

// The keys typed, then what command_key must hand back: f tells whether an argument was given, n
// is its value (1 when none was) and key is the command key that ended it.
struct ArgumentCase {
  const char* what;
  std::vector<int> keys;
  int f, n, key;
};

TEST_F(EditLoopTest, NumericArgumentsFormAsTyped) {
  const int U = ScriptedKeys::ctrl('U');
  const int N = ScriptedKeys::ctrl('N');
  const std::vector<ArgumentCase> cases = {
      {"plain key", {'x'}, FALSE, 1, 'x'},
      {"^U alone is 4", {U, 'x'}, TRUE, 4, 'x'},
      {"^U ^U is 16", {U, U, 'x'}, TRUE, 16, 'x'},
      {"^U - is -1", {U, '-', 'x'}, TRUE, -1, 'x'},
      {"^U - 5 is -5", {U, '-', '5', 'x'}, TRUE, -5, 'x'},
      // the minus after digits is the command key itself
      {"^U 5 - runs - five times", {U, '5', '-'}, TRUE, 5, '-'},
      // a second minus ends the argument, which is negative by then
      {"^U - 3 - runs - with -3", {U, '-', '3', '-'}, TRUE, -3, '-'},
      {"^U - - runs - with -1", {U, '-', '-'}, TRUE, -1, '-'},
      // ^U after a lone minus: 0 times 4 is no overflow, the digits follow
      {"^U - ^U 2 is -2", {U, '-', U, '2', 'x'}, TRUE, -2, 'x'},
      {"^U - ^U is -1", {U, '-', U, 'x'}, TRUE, -1, 'x'},
      {"^U 1 2", {U, '1', '2', 'x'}, TRUE, 12, 'x'},
      {"^U 0", {U, '0', 'x'}, TRUE, 0, 'x'},
      {"digits restart the count", {U, U, '3', 'x'}, TRUE, 3, 'x'},
      {"escape 1 2 with M-1 unbound", {ESC, '1', '2', N}, TRUE, 12, CTRL | 'N'},
      {"escape - alone is 0", {ESC, '-', N}, TRUE, 0, CTRL | 'N'},
      {"escape - 3", {ESC, '-', '3', N}, TRUE, -3, CTRL | 'N'},
      {"escape letter is a META key", {ESC, 'f'}, FALSE, 1, META | 'F'},
      // a digit typed with CTRL ends the argument
      {"^U 4 then ^N", {U, '4', N}, TRUE, 4, CTRL | 'N'},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedKeys keys;
    for (int k : c.keys) keys.add(k);
    // No case expects -1 in f, so an f that is never set fails the comparison.
    int f = -1, n = -1;
    int key = command_key(f, n);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(f, c.f);
    EXPECT_EQ(n, c.n);
    // The whole script must be used up, the command key being the last one read.
    EXPECT_EQ(keys.unread(), 0u);
  }
}

// Fifteen ^U give 4^15 = 1073741824; four times that is 4294967296, above INT_MAX (2147483647), so
// the count falls back to 1.
TEST_F(EditLoopTest, RepeatedUniversalArgumentNeverOverflows) {
  ScriptedKeys keys;
  // 4^15 still fits an int; the sixteenth ^U would overflow and starts at 1.
  for (int i = 0; i < 16; ++i) keys.add(ScriptedKeys::ctrl('U'));
  keys.add('x');
  int f, n;
  EXPECT_EQ(command_key(f, n), 'x');
  EXPECT_EQ(n, 1);
}

// Digits do not restart the count as a run of ^U does: fourteen nines are far above 2147483647,
// and n stays at that limit.
TEST_F(EditLoopTest, LongDigitArgumentsStopAtTheLargestCount) {
  ScriptedKeys keys;
  keys.add(ScriptedKeys::ctrl('U'));
  keys.add("99999999999999");
  keys.add('x');
  int f, n;
  EXPECT_EQ(command_key(f, n), 'x');
  EXPECT_EQ(n, INT_MAX);
}

TEST_F(EditLoopTest, ArgumentIsShownWhileTyped) {
  const int U = ScriptedKeys::ctrl('U');
  const std::vector<std::pair<std::vector<int>, std::string>> cases = {
      {{U, '-', '7', 'x'}, "Arg: -7"},
      {{U, '-', U, '2', 'x'}, "Arg: -2"},
      {{U, '-', U, 'x'}, "Arg: -1"},
  };
  for (const auto& [typed, shown] : cases) {
    ScriptedKeys keys;
    for (int k : typed) keys.add(k);
    int f, n;
    command_key(f, n);
    // The message is checked after the command key has been read, so it holds the argument in its
    // final form.
    EXPECT_EQ(last_message, shown);
  }
}

// The minus that ends "^U - 3" runs with -3: a negative count inserts
// nothing.
TEST_F(EditLoopTest, MinusAfterANegativeArgumentInsertsNothing) {
  on_an_empty_line();
  ScriptedKeys keys({ScriptedKeys::ctrl('U'), '-', '3', '-'});
  int f, n;
  int key = command_key(f, n);
  EXPECT_EQ(execute_key(key, f, n), FALSE);
  EXPECT_EQ(dot_line_text(), "");
}

TEST_F(EditLoopTest, PrintableKeyCounts) {
  ScriptedKeys keys;
  EXPECT_EQ(execute_key('x', TRUE, 3), TRUE);
  EXPECT_EQ(dot_line_text(), "xxx");
  // A count of zero succeeds and a negative one fails, yet neither inserts anything, so the line
  // is still "xxx".
  EXPECT_EQ(execute_key('y', TRUE, 0), TRUE);
  EXPECT_EQ(execute_key('y', TRUE, -2), FALSE);
  EXPECT_EQ(dot_line_text(), "xxx");
}

// This relies on the default bindings leaving the key free; binding it there makes the test fail.
TEST_F(EditLoopTest, UnboundControlKeyBeepsAndFails) {
  ScriptedKeys keys;
  EXPECT_EQ(execute_key(CTLX | CTRL | 'Y', FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[Key not bound]");
}

struct OverwriteCase {
  const char* what;
  unsigned mode;
  int typed;
  const char* expected;
};

// In OVER mode six x's fill columns 1 to 6 and leave the tab one column wide; the seventh takes
// its place, and b stays at column 8 throughout. In REP mode b moves to column 2 with the first
// key.
TEST_F(EditLoopTest, TypingOverATab) {
  const std::vector<OverwriteCase> cases = {
      // OVER keeps the tab until the cursor reaches column 7, the last
      // column before the tab stop, and replaces it there
      {"over, one key", MD_OVER, 1, "ax\tb"},
      {"over, six keys", MD_OVER, 6, "axxxxxx\tb"},
      {"over, seven keys", MD_OVER, 7, "axxxxxxxb"},
      {"rep replaces the tab at once", MD_REP, 1, "axb"},
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedKeys keys;
    // Keys typed in the case before changed the buffer, so the flag is dropped before clearing.
    current_buffer->buffer_flags &= ~BF_CHANGED;
    ASSERT_EQ(clear_buffer(current_buffer), TRUE);
    add_lines(current_buffer, {"a\tb"});
    // Clearing removed the old lines, so dot must be set again on the new one.
    current_window->dot_line = current_buffer->header->next();
    current_window->dot_offset = 1;
    current_buffer->modes = c.mode;
    for (int i = 0; i < c.typed; ++i) execute_key('x', FALSE, 1);
    EXPECT_EQ(dot_line_text(), c.expected);
    current_buffer->modes = 0;
  }
}

TEST_F(EditLoopTest, TypedCommandsStartUndoSteps) {
  ScriptedKeys keys;
  undoflag = TRUE;
  on_an_empty_line();
  execute_key('a', FALSE, 1);
  execute_key('b', FALSE, 1);
  // a bound command records a marker before it runs
  execute_key(CTRL | 'B', FALSE, 1);
  // The list runs from newest to oldest through chain: the marker is at its head, and behind it
  // both typed letters share one record with a count of 2.
  ASSERT_NE(current_buffer->undo_list, nullptr);
  EXPECT_EQ(current_buffer->undo_list->kind, UNDO_CMND);
  ASSERT_NE(current_buffer->undo_list->chain, nullptr);
  EXPECT_EQ(current_buffer->undo_list->chain->kind, UNDO_INSC);
  EXPECT_EQ(current_buffer->undo_list->chain->count, 2);
}

// run_binding is called directly here, not through execute_key, and leaves no marker. The letters
// typed before and after it therefore join in a single record.
TEST_F(EditLoopTest, HooksDoNotSplitUndoSteps) {
  ScriptedKeys keys;
  undoflag = TRUE;
  on_an_empty_line();
  KeyBinding hook{0, BIND_COMMAND, nop_command, nullptr};
  execute_key('a', FALSE, 1);
  run_binding(hook, FALSE, 1);
  execute_key('b', FALSE, 1);
  ASSERT_NE(current_buffer->undo_list, nullptr);
  EXPECT_EQ(current_buffer->undo_list->kind, UNDO_INSC);
  EXPECT_EQ(current_buffer->undo_list->count, 2);
  EXPECT_EQ(current_buffer->undo_list->chain, nullptr);
}

// Since 'e' arrives as CTLX | 'E', bindings for prefixed letters have to be stored in upper case
// to be found.
TEST_F(EditLoopTest, PrefixUpperCasesTheFollowingLetter) {
  ScriptedKeys keys({ScriptedKeys::ctrl('X'), 'e'});
  int f, n;
  EXPECT_EQ(command_key(f, n), CTLX | 'E');
}

TEST_F(EditLoopTest, ExitWithArgumentDoesNotAsk) {
  // The script is empty, so there is no key to answer a question with.
  ScriptedKeys keys;
  execute_key('x', FALSE, 1);  // the buffer is changed
  EXPECT_EQ(exit_tavik(TRUE, 5), TRUE);
  EXPECT_EQ(exit_requested, 1);
  EXPECT_EQ(exit_value, 5);
}

// Each answer has its own script in its own scope. After 'n' the editor must still be running, so
// that the second call can ask again.
TEST_F(EditLoopTest, ExitOnChangedBufferAsks) {
  execute_key('x', FALSE, 1);
  {
    ScriptedKeys keys({'n'});
    EXPECT_EQ(exit_tavik(FALSE, 1), FALSE);
    EXPECT_EQ(exit_requested, 0);
  }
  {
    ScriptedKeys keys({'y'});
    EXPECT_EQ(exit_tavik(FALSE, 1), TRUE);
    EXPECT_EQ(exit_requested, 1);
    // Without an argument the status is 0, although n is passed as 1.
    EXPECT_EQ(exit_value, 0);
  }
}

// The order matters: the refused begin_macro and execute_macro calls must leave the recording
// active, or the end_macro after them would fail. That last call also stops recording, so nothing
// carries over into later tests.
TEST_F(EditLoopTest, KeyboardMacroMisuse) {
  ScriptedKeys keys;
  EXPECT_EQ(end_macro(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "%Macro not active");
  EXPECT_EQ(begin_macro(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, "[Start macro]");
  EXPECT_EQ(begin_macro(FALSE, 1), FALSE);
  EXPECT_EQ(execute_macro(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "%Macro already active");
  EXPECT_EQ(end_macro(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, "[End macro]");
  EXPECT_EQ(macro_mode, MACRO_STOP);
}

}  // namespace
