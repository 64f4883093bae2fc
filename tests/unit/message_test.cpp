// The message-line writer: its directives, $discmd, $lastmesg and the
// bookkeeping of the terminal column.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/editor.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "fixture.h"
#include "script_keys.h"

namespace {

class MessageTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    saved_discmd_ = discmd;
    saved_can_erase_eol_ = can_erase_eol;
    discmd = TRUE;
    can_erase_eol = 1;
    last_message.clear();
    term_row = term.last_row;
    term_col = 0;
  }
  void TearDown() override {
    discmd = saved_discmd_;
    can_erase_eol = saved_can_erase_eol_;
    last_message.clear();
    message_present = 0;
    EditorFixture::TearDown();
  }
  ScriptedKeys keys_;

 private:
  int saved_discmd_ = TRUE;
  int saved_can_erase_eol_ = 1;
};

struct DirectiveCase {
  const char* what;
  std::function<void()> write;
  std::string shown;
};

TEST_F(MessageTest, DirectivesWriteTheirArguments) {
  const std::vector<DirectiveCase> cases = {
      {"%% and %s", [] { message("%%No such variable as '%s'", "foo"); }, "%No such variable as 'foo'"},
      {"negative %d", [] { message("Arg: %d", -12); }, "Arg: -12"},
      {"%D takes a long", [] { message("%D/%d", 123456789012L, 5); }, "123456789012/5"},
      {"smallest int", [] { message("%d", INT_MIN); }, "-2147483648"},
      {"zero", [] { message("%d", 0); }, "0"},
      {"%x upper case", [] { message("%x", 255); }, "FF"},
      {"negative %x", [] { message("%x", -255); }, "-FF"},
      {"%o", [] { message("%o", 8); }, "10"},
      {"%f", [] { message("%f", 250); }, "2.50"},
      {"%f both digits", [] { message("%f", 1234); }, "12.34"},
      {"%f below one", [] { message("%f", 5); }, "0.05"},
      // An unknown directive is written as it stands and takes no argument.
      {"unknown directive", [] { message("%q%d", 7); }, "q7"},
      {"% at the end", [] { message("100%"); }, "100%"},
      {"null text", [] { message("[%s]", static_cast<const char*>(nullptr)); }, "[]"},
      {"directive in the text", [] { message("%s", "50%d off"); }, "50%d off"},
      // The message line is one row: a line break never reaches the
      // terminal, and other control characters are shown, not sent.
      {"line break left out", [] { message("\n--- Press any key ---"); }, "--- Press any key ---"},
      {"escape shown as ^[", [] { message("[%s]", "a\x1b[2Jb"); }, "[a^[[2Jb]"},
      {"delete shown as ^?", [] { message("%s", "\x7f"); }, "^?"},
  };
  for (const auto& c : cases) {
    ScriptedKeys::output().clear();
    c.write();
    EXPECT_EQ(ScriptedKeys::output(), c.shown) << c.what;
    EXPECT_EQ(last_message, c.shown) << c.what;
    EXPECT_EQ(term_col, static_cast<int>(c.shown.size())) << c.what;
    EXPECT_EQ(message_present, TRUE) << c.what;
  }
}

TEST_F(MessageTest, DiscmdOffWritesNothingButForcedMessagesAppear) {
  message("first");
  discmd = FALSE;
  ScriptedKeys::output().clear();
  message("second %d", 2);
  EXPECT_EQ(ScriptedKeys::output(), "");
  EXPECT_EQ(last_message, "first");
  message_forced("third % %d");
  EXPECT_EQ(ScriptedKeys::output(), "third % %d");
  EXPECT_EQ(last_message, "third % %d");
  EXPECT_EQ(discmd, FALSE);
}

TEST_F(MessageTest, LongMessageIsCutOnScreenButKeptUpTo255) {
  std::string text(300, 'x');
  text[0] = 'a';
  message("%s", text.c_str());
  // Nothing goes into the last column (column cols - 1).
  EXPECT_EQ(ScriptedKeys::output().size(), static_cast<std::size_t>(term.cols - 1));
  EXPECT_EQ(last_message.size(), MESSAGE_MAX);
  EXPECT_EQ(last_message, text.substr(0, MESSAGE_MAX));
}

// The last message itself as an argument: shown again whole, not emptied
// (or freed) by the new message that replaces it.
TEST_F(MessageTest, LastMessageShownAgainAsAnArgument) {
  const std::string text = "[Read 3 lines] of a file under a long name";
  message("%s", text.c_str());
  ScriptedKeys::output().clear();
  message("%s (again)", last_message.c_str());
  EXPECT_EQ(last_message, text + " (again)");
  EXPECT_EQ(ScriptedKeys::output(), text + " (again)");
}

TEST_F(MessageTest, WithoutEraseToEndOfLineTheLineIsBlankedFirst) {
  can_erase_eol = 0;
  message("hi");
  EXPECT_EQ(ScriptedKeys::output(), std::string(term.cols - 1, ' ') + "hi");
}

TEST_F(MessageTest, EchoedBackspaceRemovesFromLastMessage) {
  message("abc");
  echo_input_text("d\b\b");
  EXPECT_EQ(last_message, "ab");
  EXPECT_EQ(term_col, 2);
  echo_input_text("\b\b\b");  // never below the start
  EXPECT_EQ(last_message, "");
  int saved = disinp;
  disinp = FALSE;
  echo_input_text("zz");
  EXPECT_EQ(last_message, "");
  disinp = saved;
}

TEST_F(MessageTest, EraseClearsThePresentFlag) {
  message("x");
  ASSERT_EQ(message_present, TRUE);
  erase_message();
  EXPECT_EQ(message_present, FALSE);
  message("y");
  discmd = FALSE;
  erase_message();  // only moves the cursor
  EXPECT_EQ(message_present, TRUE);
  erase_message_forced();
  EXPECT_EQ(message_present, FALSE);
}

}  // namespace

namespace {

// Long path names in messages keep their end: what tells files apart.
TEST_F(MessageTest, LongNamesLoseTheirFrontToFitTheLine) {
  struct Case {
    std::string name;
    int other;  // columns of the rest of the message
    std::string expected;
  };
  const std::string path = "/home/ann/Shared Projects/Quarterly report 2024/drafts/chapter one notes.txt";
  const std::vector<Case> cases = {
      {"notes.txt", 40, "notes.txt"},
      {path, 79 - static_cast<int>(path.size()), path},  // exactly fits
      {path, 80 - static_cast<int>(path.size()), "...e/ann/Shared Projects/Quarterly report 2024/drafts/chapter one notes.txt"},
      {path, 50, "...afts/chapter one notes.txt"},
      // A control character takes two columns.
      {"/tmp/a\tb", 73, "...\tb"},
      {"/tmp/a\tb", 74, "...b"},
      // Never half of a UTF-8 character: the two bytes of "é" go together.
      {"/tmp/caf\xc3\xa9s", 73, "...\xc3\xa9s"},
      {"/tmp/caf\xc3\xa9s", 74, "...s"},
      {path, 79, "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " beside " + std::to_string(c.other));
    EXPECT_EQ(fit_to_message_line(c.name, c.other), c.expected);
  }
}

}  // namespace
