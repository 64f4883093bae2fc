// Bracketed paste: on a terminal that brackets pasted text (xterm), a
// paste goes into the buffer exactly as it came, whatever the keys it holds
// are bound to and whatever the modes would do to typed text, and one undo
// takes it back. A terminal without it (vt100) gets the paste as typed keys.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

// Indented C with a nested block and preprocessor lines: typed in CMODE,
// each line end indents the next line, "}" re-indents its line and "#"
// goes to the first column.
const std::string C_TEXT =
    "int f(void)\n"
    "{\n"
    "    if (x) {\n"
    "        y();\n"
    "    }\n"
    "#ifdef Z\n"
    "    z();\n"
    "#endif\n"
    "}\n";

// The same text typed key by key into CMODE: after "{" a line end adds a
// tab to the indentation of the line above, other line ends copy it, and
// the typed blanks come on top.
const std::string C_TEXT_TYPED =
    "int f(void)\n"
    "{\n"
    "\t    if (x) {\n"
    "\t    \t        y();\n"
    "\t    }\n"
    "#ifdef Z\n"
    "    z();\n"
    "#endif\n"
    "}\n";

// What a terminal sends for a paste: line ends as carriage returns.
std::string as_sent(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

// The editor on a file of one empty line, dot on it, in CMODE.
void start_in_cmode(Session& s) {
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add: ")) << s.dump();
  s.type("cmode\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(CMODE)")) << s.dump();
}

TEST(Paste, KeepsIndentationByteForByteAndUndoesInOneStep) {
  Session s(with_file("xterm", "\n"));
  start_in_cmode(s);
  s.paste(as_sent(C_TEXT));
  ASSERT_TRUE(s.wait_row_is(8, "}")) << s.dump();
  EXPECT_EQ(s.row_trimmed(2), "    if (x) {");
  EXPECT_EQ(s.row_trimmed(5), "#ifdef Z");
  // The paste ends with a line end: the cursor is at the start of the line
  // that was there before.
  EXPECT_TRUE(s.wait_cursor({9, 0})) << s.dump();
  ASSERT_TRUE(saved_as(s, C_TEXT + "\n"));

  // One undo takes the whole paste back.
  s.keys("^_");
  ASSERT_TRUE(s.wait_row_is(0, "")) << s.dump();
  EXPECT_EQ(s.row_trimmed(1), "");
  ASSERT_TRUE(saved_as(s, "\n"));
}

// Typed key by key the same text is indented as CMODE indents typing.
TEST(Paste, TheSameTextTypedIsIndented) {
  Session s(with_file("xterm", "\n"));
  start_in_cmode(s);
  s.type(as_sent(C_TEXT));
  ASSERT_TRUE(s.wait_row_is(8, "}")) << s.dump();
  ASSERT_TRUE(saved_as(s, C_TEXT_TYPED + "\n"));
}

// Without bracketed paste the terminal's paste is typing.
TEST(Paste, WithoutBracketsAPasteIsTyped) {
  Session s(with_file("vt100", "\n"));
  start_in_cmode(s);
  s.paste(as_sent(C_TEXT));
  ASSERT_TRUE(s.wait_row_is(8, "}")) << s.dump();
  ASSERT_TRUE(saved_as(s, C_TEXT_TYPED + "\n"));
}

// Bound keys in a paste are text: ^X^C, escape and tabs go in as bytes,
// line feeds and CR LF end lines, and nothing runs.
TEST(Paste, BoundKeysAreText) {
  Session s(with_file("xterm", ""));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.paste("a\x18\x03" "b\tc\x1b" "x\r\nd\ne");
  ASSERT_TRUE(s.wait_row_is(2, "e")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "a^X^Cb  c^[x");
  EXPECT_EQ(s.row_trimmed(1), "d");
  EXPECT_TRUE(s.running());
  ASSERT_TRUE(saved_as(s, "a\x18\x03" "b\tc\x1b" "x\nd\ne\n"));
}

// A paste is text like any other: refused in VIEW mode, and inserted, not
// typed over the text, in OVER mode.
TEST(Paste, RefusedInViewModeAndInsertedInOverMode) {
  Options o = with_file("xterm", "kept\n");
  o.args = {"-v", "text"};
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.paste("new");
  ASSERT_TRUE(s.wait_message("[Key illegal in VIEW mode]")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "kept");
  s.keys("^X^M");
  ASSERT_TRUE(s.wait_message("Mode to delete: ")) << s.dump();
  s.type("view\r");
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add: ")) << s.dump();
  s.type("over\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(OVER)")) << s.dump();
  s.paste("new");
  ASSERT_TRUE(s.wait_row_is(0, "newkept")) << s.dump();
}

// WRAP does not wrap a paste, and ABBREV does not expand the abbreviations
// in it, nor one typed just before it; typed after it, they do.
TEST(Paste, NeitherWrappedNorExpanded) {
  Options o = with_file("xterm", "\n");
  o.files.emplace_back(".tavikrc", "set $fillcol 10\nadd-global-mode wrap\nadd-global-mode abbrev\nadd-abbrev teh the\n");
  Session s(o);
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(WRAP ABBREV)")) << s.dump();
  // The word typed before a paste is not one any more once the paste
  // follows it: the full stop typed after the paste expands nothing.
  s.type("teh");
  ASSERT_TRUE(s.wait_row_is(0, "teh")) << s.dump();
  s.paste("x");
  s.type(".");
  ASSERT_TRUE(s.wait_row_is(0, "tehx.")) << s.dump();
  s.paste(" teh teh teh teh teh x");
  ASSERT_TRUE(s.wait_row_is(0, "tehx. teh teh teh teh teh x")) << s.dump();
  s.keys("^N");
  s.type("teh ");
  ASSERT_TRUE(s.wait_row_is(1, "the")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "tehx. teh teh teh teh teh x");
}

// A keyboard macro keeps a paste as text: replayed it inserts the same
// bytes, indentation and all, again.
TEST(Paste, KeyboardMacroReplaysThePaste) {
  Session s(with_file("xterm", "\n"));
  start_in_cmode(s);
  s.keys("^X(");
  ASSERT_TRUE(s.wait_message("[Start macro]")) << s.dump();
  s.paste("{\r    x;\r");
  ASSERT_TRUE(s.wait_row_is(1, "    x;")) << s.dump();
  s.keys("^X)");
  ASSERT_TRUE(s.wait_message("[End macro]")) << s.dump();
  s.keys("^XE");
  ASSERT_TRUE(s.wait_row_is(3, "    x;")) << s.dump();
  ASSERT_TRUE(saved_as(s, "{\n    x;\n{\n    x;\n\n"));
}

// A prompt takes the first line of a paste, blanks included.
TEST(Paste, PromptTakesTheFirstLine) {
  Session s(with_file("xterm", "words\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X^W");
  ASSERT_TRUE(s.wait_message("Write file[text]:")) << s.dump();
  s.paste("new name.txt\rsecond line\r");
  ASSERT_TRUE(s.wait_message("Write file[text]: new name.txt")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_EQ(s.read_file("new name.txt"), "words\n");
}

// Bracketed paste is on while the editor runs, off while a shell command
// has the terminal and once the editor has left, so that a paste there is
// plain typing again.
TEST(Paste, OffWhileAShellCommandRunsAndAfterExit) {
  Session s(with_file("xterm", ""));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_TRUE(s.bracketed_paste());
  s.keys("^X!");
  ASSERT_TRUE(s.wait_message("!")) << s.dump();
  // What the shell prints differs from the command line typed.
  s.type("echo ready$((1 + 1)); read line\r");
  ASSERT_TRUE(s.wait_screen("ready2")) << s.dump();
  EXPECT_FALSE(s.bracketed_paste());
  s.type("\r");
  ASSERT_TRUE(s.wait_screen("[End]")) << s.dump();
  s.type(" ");
  ASSERT_TRUE(s.wait_row(MODE_ROW, " text ")) << s.dump();
  EXPECT_TRUE(s.bracketed_paste());
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_FALSE(s.bracketed_paste());
}

}  // namespace
}  // namespace screen
