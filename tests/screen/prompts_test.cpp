// Questions on the message line: aborting them, quoting and erasing
// control characters in a reply, defaults in brackets and completion.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace screen {
namespace {

// The mode line of the window, with the given modes, for buffer main.
std::string main_mode_line(const std::string& modes, bool changed = false) {
  ModeLine m;
  m.modes = modes;
  m.changed = changed;
  return mode_line(m, 80);
}

// {keys that open a prompt, the prompt shown, text typed before the abort,
// the message left at the end}.
struct AbortCase {
  const char* name;
  const char* open;
  const char* prompt;
  const char* typed;
  const char* message = "[Aborted]";
};

const std::vector<AbortCase>& abort_cases() {
  static const std::vector<AbortCase> cases = {
      {"GotoLine", "M-G", "Line to GOTO:", ""},
      {"GotoLineWithText", "M-G", "Line to GOTO: 12", "12"},
      {"AddMode", "^XM", "Mode to add: cm", "cm"},
      {"SelectBuffer", "^XB", "Use buffer[main]: ma", "ma"},
      // bind-to-key reports the missing name over the abort's message.
      {"BindToKey", "M-K", ": bind-to-key end", "end", "[No such function]"},
      {"Apropos", "M-A", "Apropos string: win", "win"},
  };
  return cases;
}

class AbortPrompt : public ::testing::TestWithParam<TermCase> {};

// The abort key ends any prompt with "[Aborted]"; nothing was done and the
// editor takes keys as before.
TEST_P(AbortPrompt, ShowsAborted) {
  const auto& [term, index] = GetParam();
  const AbortCase& c = abort_cases()[index];
  Session s(on_term(term));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys(c.open);
  s.type(c.typed);
  ASSERT_TRUE(s.wait_message(c.prompt)) << s.dump();
  s.keys("^G");
  ASSERT_TRUE(s.wait_message(c.message)) << s.dump();
  EXPECT_EQ(s.row(22), main_mode_line("")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "");
  s.type("ok");
  EXPECT_TRUE(s.wait_row_is(0, "ok")) << s.dump();
  EXPECT_TRUE(s.wait_message("")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Prompts, AbortPrompt, every_term_and_case(abort_cases().size()),
                         CaseName<abort_cases>());

// {keys typed at "Mode to add: ", the message line then, the cursor's
// column}. Control characters show as a caret and a letter, a carriage
// return as <NL>; backspace takes off all the cells of the last character.
struct ReplyCase {
  const char* name;
  const char* keys;
  const char* shown;
  int column;
};

const std::vector<ReplyCase>& reply_cases() {
  static const std::vector<ReplyCase> cases = {
      {"Plain", "cm", "Mode to add: cm", 15},
      {"ControlCharacter", "c^A", "Mode to add: c^A", 16},
      {"BackspaceOverControl", "c^A^H", "Mode to add: c", 14},
      {"DeleteOverControl", "c^A^?", "Mode to add: c", 14},
      {"QuotedAbortKey", "c^Q^G", "Mode to add: c^G", 16},
      {"QuotedBackspace", "c^Q^H", "Mode to add: c^H", 16},
      {"QuotedReturn", "c^Q^M", "Mode to add: c<NL>", 18},
      {"BackspaceOverReturn", "c^Q^Md^H^H", "Mode to add: c", 14},
      {"QuotedQuoteKey", "c^Q^Q", "Mode to add: c^Q", 16},
      {"EraseAll", "abc^Ad^U", "Mode to add:", 13},
  };
  return cases;
}

class Reply : public ::testing::TestWithParam<TermCase> {};

TEST_P(Reply, EchoesAndErases) {
  const auto& [term, index] = GetParam();
  const ReplyCase& c = reply_cases()[index];
  Session s(on_term(term));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.keys(c.keys);
  EXPECT_TRUE(s.wait_message(c.shown)) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, c.column})) << s.dump();
  // Still at the prompt: the quoted keys did not end or abort it.
  s.keys("^G");
  EXPECT_TRUE(s.wait_message("[Aborted]")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Prompts, Reply, every_term_and_case(reply_cases().size()), CaseName<reply_cases>());

class Prompt : public ::testing::TestWithParam<std::string> {};

// What reaches the command is what the screen shows: a quoted control
// character stays in the reply, one erased by backspace does not.
TEST_P(Prompt, ReplyHoldsWhatIsShown) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("cmode");
  s.keys("^Q^A^M");
  EXPECT_TRUE(s.wait_message("No such mode!")) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("cmode");
  s.keys("^Q^A^H^M");
  EXPECT_TRUE(s.wait_row_is(22, main_mode_line("CMODE"))) << s.dump();
  EXPECT_TRUE(s.wait_message("")) << s.dump();
}

// ^U at a prompt takes back the whole reply, and typing goes on from there.
TEST_P(Prompt, EraseWholeReplyThenRetype) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("wrong");
  s.keys("^U");
  s.type("wrap");
  s.keys("^M");
  EXPECT_TRUE(s.wait_row_is(22, main_mode_line("WRAP"))) << s.dump();
}

Options two_files(const std::string& term) {
  Options o = on_term(term);
  o.files = {{"one.txt", "first file\n"}, {"two.txt", "second file\n"}};
  o.args = {"one.txt", "two.txt"};
  return o;
}

ModeLine file_mode(const std::string& name) {
  ModeLine m;
  m.buffer = name;
  m.file = name;
  return m;
}

// select-buffer offers the next buffer in brackets; a bare carriage return
// takes it.
TEST_P(Prompt, DefaultTakenByCarriageReturn) {
  Session s(two_files(GetParam()));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "first file")) << s.dump();
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[two.txt]:")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 21})) << s.dump();
  s.keys("^M");
  EXPECT_TRUE(s.wait_row_is(0, "second file")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(22, mode_line(file_mode("two.txt"), 80))) << s.dump();
  // From two.txt the default is one.txt again.
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[one.txt]:")) << s.dump();
  s.keys("^M");
  EXPECT_TRUE(s.wait_row_is(0, "first file")) << s.dump();
}

// A typed name wins over the default; a blank completes a buffer name.
TEST_P(Prompt, BufferNameCompletes) {
  Session s(two_files(GetParam()));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "first file")) << s.dump();
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[two.txt]:")) << s.dump();
  s.type("tw ");
  EXPECT_TRUE(s.wait_row_is(0, "second file")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(22, mode_line(file_mode("two.txt"), 80))) << s.dump();
}

// A name that is no buffer yet makes a new, empty one.
TEST_P(Prompt, TypedNameOverridesDefault) {
  Session s(two_files(GetParam()));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "first file")) << s.dump();
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[two.txt]:")) << s.dump();
  s.type("scratch");
  s.keys("^M");
  ModeLine m;
  m.buffer = "scratch";
  EXPECT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "")) << s.dump();
}

// A command-name prefix shared by several commands completes nothing and
// shows the list of candidates.
TEST_P(Prompt, AmbiguousCommandShowsCandidates) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-K");
  ASSERT_TRUE(s.wait_message(": bind-to-key")) << s.dump();
  s.type("delete-b ");
  ASSERT_TRUE(s.wait_row_is(0, "delete-blank-lines")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "delete-buffer")) << s.dump();
  s.keys("^G");
  EXPECT_TRUE(s.wait_message("[No such function]")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Prompts, Prompt, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
