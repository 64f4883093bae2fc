// Keys as a user types them: the function keys a terminal sends, the escape
// key alone and as the meta prefix, rebinding keys with bind-to-key, and the
// commands that tell what a key does (describe-key, apropos).

#include "steps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>

namespace screen {
namespace {

// The editor on `term` with the file "lines" of 60 numbered lines shown.
Options lines_file(const std::string& term) { return with_file(term, numbered_lines(60), "lines"); }

bool start(Session& s) { return wait_for_editor(s) && s.wait_row_is(0, "line 1"); }

// ---- function keys ----------------------------------------------------------

// {name, keys typed first, the function key, then: the text of row 0, the
// text of the row holding the cursor, the cursor's column, and the text of
// the row above the cursor (nullptr: not checked)}.
struct FunctionKeyCase {
  const char* name;
  const char* before;
  const char* key;
  const char* row0;
  const char* at_cursor;
  int column;
  const char* above;
};

const std::vector<FunctionKeyCase>& function_key_cases() {
  static const std::vector<FunctionKeyCase> cases = {
      {"DownArrow", "", "FNN", "line 1", "line 2", 0, "line 1"},
      {"UpArrow", "^N^N", "FNP", "line 1", "line 2", 0, "line 1"},
      {"RightArrow", "", "FNF", "line 1", "line 1", 1, nullptr},
      {"LeftArrow", "^E", "FNB", "line 1", "line 1", 5, nullptr},
      {"Home", "^N^N^F", "FN<", "line 1", "line 1", 0, nullptr},
      // The end of the buffer is the empty row after the last line.
      {"End", "", "FN>", nullptr, "", 0, "line 60"},
      // A page of a 22-row window is 22 - $overlap (2) lines.
      {"PageDown", "", "FNV", "line 21", "line 21", 0, nullptr},
      {"PageUp", "^V^V", "FNZ", "line 21", "line 21", 0, nullptr},
      // Insert runs insert-space: a blank in front of the cursor.
      {"Insert", "", "FNC", " line 1", " line 1", 0, nullptr},
      {"Delete", "", "FND", "ine 1", "ine 1", 0, nullptr},
  };
  return cases;
}

// Every case on every terminal type whose description names its key (vt100
// has no Page Up, Insert or Delete key).
std::vector<TermCase> cases_with_their_keys() {
  std::vector<TermCase> params;
  for (const std::string& term : TERMS) {
    for (size_t i = 0; i < function_key_cases().size(); ++i) {
      try {
        key_bytes(function_key_cases()[i].key, term);
        params.emplace_back(term, i);
      } catch (const std::invalid_argument&) {
      }
    }
  }
  return params;
}

class FunctionKeys : public ::testing::TestWithParam<TermCase> {};

TEST_P(FunctionKeys, RunTheirCommands) {
  const auto& [term, index] = GetParam();
  const FunctionKeyCase& c = function_key_cases()[index];
  const std::string bytes = key_bytes(c.key, term);
  Session s(lines_file(term));
  ASSERT_TRUE(start(s)) << s.dump();
  s.keys(c.before);
  s.settle();
  s.raw(bytes);
  auto shown = [&] {
    Cursor at = s.cursor();
    if (c.row0 && s.row_trimmed(0) != c.row0) return false;
    if (at.col != c.column || cursor_row(s) != c.at_cursor) return false;
    return !c.above || s.row_trimmed(at.row - 1) == c.above;
  };
  EXPECT_TRUE(s.wait_for(shown)) << s.dump();
  // Nothing of the key's bytes was taken as text or as another command.
  s.settle();
  EXPECT_EQ(s.message(), "") << s.dump();
  EXPECT_TRUE(shown()) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, FunctionKeys, ::testing::ValuesIn(cases_with_their_keys()),
                         CaseName<function_key_cases>());

// ---- escape ---------------------------------------------------------------------

class Escape : public ::testing::TestWithParam<std::string> {};

// Escape and a key typed together form a META key: M-> goes to the end of
// the buffer and M-< back to the start.
TEST_P(Escape, FollowedByAKeyIsAMetaKey) {
  Session s(lines_file(GetParam()));
  ASSERT_TRUE(start(s)) << s.dump();
  s.keys("M->");
  ASSERT_TRUE(s.wait_for([&] { return s.cursor().row > 0 && s.row_trimmed(s.cursor().row - 1) == "line 60"; }))
      << s.dump();
  EXPECT_EQ(s.cursor().col, 0);
  s.keys("M-<");
  ASSERT_TRUE(s.wait_row_is(0, "line 1")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  EXPECT_EQ(s.message(), "");
}

// Escape typed alone reaches the editor once the half-second wait for the
// rest of a function key's string has passed; it is then the meta prefix,
// still waiting for its key. The test has to let that time pass: it waits
// until the editor has been quiet for a second.
TEST_P(Escape, AloneArrivesAfterTheWaitAsMetaPrefix) {
  Session s(lines_file(GetParam()));
  ASSERT_TRUE(start(s)) << s.dump();
  s.type("\x1b");
  s.settle(1000ms);
  s.type(">");
  EXPECT_TRUE(s.wait_for([&] { return s.cursor().row > 0 && s.row_trimmed(s.cursor().row - 1) == "line 60"; }))
      << s.dump();
  EXPECT_FALSE(s.wait_screen(">", 300ms)) << "the > was inserted as text\n" << s.dump();
}

// Escape, a pause, then the rest of the up-arrow string: the string is no
// longer a key; escape and "O" make M-O (unbound), and "A" is text.
TEST_P(Escape, PauseBreaksAFunctionKeyString) {
  std::string up = key_bytes("FNP", GetParam());
  ASSERT_EQ(up.substr(0, 1), "\x1b");
  Session s(lines_file(GetParam()));
  ASSERT_TRUE(start(s)) << s.dump();
  s.keys("^N");
  ASSERT_TRUE(s.wait_cursor({1, 0})) << s.dump();
  s.type("\x1b");
  s.settle(1000ms);
  s.type(up.substr(1));
  ASSERT_TRUE(s.wait_row_is(1, up.substr(2) + "line 2")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "line 1");
  EXPECT_EQ(s.cursor(), (Cursor{1, static_cast<int>(up.size()) - 2})) << s.dump();
}

// The same string typed without a pause is the up arrow.
TEST_P(Escape, StringTypedAtOnceIsTheFunctionKey) {
  Session s(lines_file(GetParam()));
  ASSERT_TRUE(start(s)) << s.dump();
  s.keys("^N");
  ASSERT_TRUE(s.wait_cursor({1, 0})) << s.dump();
  s.keys("FNP");
  ASSERT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(1), "line 2");
  EXPECT_EQ(s.message(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, Escape, ::testing::ValuesIn(TERMS), TermName());

// ---- bindings ---------------------------------------------------------------------

class Bindings : public EveryTerm {};

// Runs bind-to-key (M-K): types `typed`, which the prompt must complete to
// `command` at its blank, then `key`, which the prompt must echo.
::testing::AssertionResult bind_key(Session& s, const std::string& typed, const std::string& command,
                                    const std::string& key) {
  s.keys("M-K");
  if (!s.wait_message(": bind-to-key")) return ::testing::AssertionFailure() << "no prompt\n" << s.dump();
  s.type(typed);
  if (!s.wait_message(": bind-to-key " + command))
    return ::testing::AssertionFailure() << typed << " not completed to " << command << "\n" << s.dump();
  s.keys(key);
  if (!s.wait_message(": bind-to-key " + command + " " + key))
    return ::testing::AssertionFailure() << "key " << key << " not shown\n" << s.dump();
  return ::testing::AssertionSuccess();
}

// bind-to-key completes "end-of-l" at the blank and returns at once; the
// next key typed is the key bound. ^T (transpose-characters by default) is
// overwritten on purpose and then runs end-of-line.
TEST_P(Bindings, BindToKeyWithCompletion) {
  Session s(with_file(GetParam(), "abcdef\n"));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "abcdef")) << s.dump();
  ASSERT_TRUE(bind_key(s, "end-of-l ", "end-of-line", "^T"));
  s.keys("^T");
  ASSERT_TRUE(s.wait_cursor({0, 6})) << s.dump();
  // The text is unchanged: ^T no longer transposes.
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), "abcdef");
  s.keys("^X?^T");
  EXPECT_TRUE(s.wait_message(": describe-key ^T end-of-line")) << s.dump();
}

// Binding a free key adds it; the old keys of the command keep working.
TEST_P(Bindings, BindToAFreeKey) {
  Session s(with_file(GetParam(), "abcdef\n"));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "abcdef")) << s.dump();
  s.keys("^E");
  ASSERT_TRUE(s.wait_cursor({0, 6})) << s.dump();
  ASSERT_TRUE(bind_key(s, "beginning-of-l ", "beginning-of-line", "^]"));
  s.keys("^]");
  ASSERT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.keys("^E");
  ASSERT_TRUE(s.wait_cursor({0, 6})) << s.dump();
  s.keys("^A");
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.settle();
  EXPECT_EQ(s.message(), "") << s.dump();
}

// universal-argument has one key only: binding it to ^Z moves it there.
TEST_P(Bindings, UniversalArgumentMovesToItsNewKey) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(bind_key(s, "universal-a ", "universal-argument", "^Z"));
  s.keys("^Z3x");
  ASSERT_TRUE(s.wait_row_is(0, "xxx")) << s.dump();
  s.keys("^U");
  EXPECT_TRUE(s.wait_message("[Key not bound]")) << s.dump();
  s.type("y");
  EXPECT_TRUE(s.wait_row_is(0, "xxxy")) << s.dump();
  s.keys("^X?^U");
  EXPECT_TRUE(s.wait_message(": describe-key ^U Not Bound")) << s.dump();
}

// An unknown command name is refused and nothing is bound.
TEST_P(Bindings, BindToKeyRefusesAnUnknownCommand) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-K");
  ASSERT_TRUE(s.wait_message(": bind-to-key")) << s.dump();
  s.type("no-such-thing");
  s.keys("^M");
  EXPECT_TRUE(s.wait_message("[No such function]")) << s.dump();
}

// {key typed after describe-key, the message shown}.
struct DescribeCase {
  const char* name;
  const char* key;
  const char* message;
};

const std::vector<DescribeCase>& describe_cases() {
  static const std::vector<DescribeCase> cases = {
      {"ControlKey", "^F", ": describe-key ^F forward-character"},
      {"CtlxKey", "^X^X", ": describe-key ^X^X exchange-point-and-mark"},
      // The key is read with its prefix folded in and a letter upper-cased.
      {"MetaKey", "M-g", ": describe-key M-G goto-line"},
      {"MetaControlKey", "M-^F", ": describe-key M-^F goto-matching-fence"},
      {"FunctionKey", "FNN", ": describe-key FNN next-line"},
      {"FreeControlKey", "^]", ": describe-key ^] Not Bound"},
      // The terminal's NUL byte arrives as CTRL-space; no default binding.
      {"NulKey", "^@", ": describe-key ^@ Not Bound"},
      {"FreeCtlxKey", "^X^Y", ": describe-key ^X^Y Not Bound"},
  };
  return cases;
}

class DescribeKey : public ::testing::TestWithParam<TermCase> {};

TEST_P(DescribeKey, NamesTheCommand) {
  const auto& [term, index] = GetParam();
  const DescribeCase& c = describe_cases()[index];
  Session s(on_term(term));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X?");
  ASSERT_TRUE(s.wait_message(": describe-key")) << s.dump();
  s.keys(c.key);
  EXPECT_TRUE(s.wait_message(c.message)) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, DescribeKey, every_term_and_case(describe_cases().size()),
                         CaseName<describe_cases>());

// The row of a pop-up listing that starts with `name` followed by a blank,
// or -1.
int listing_row(const Session& s, const std::string& name) {
  for (int r = 0; r < s.rows() - 1; ++r)
    if (s.row(r).compare(0, name.size() + 1, name + " ") == 0) return r;
  return -1;
}

// apropos "e" lists more names than a 24-row terminal holds: the pop-up
// stops at "--- more ---" after each page; a space shows the next page.
// Key names start in column 26 (index 25).
TEST_P(Bindings, AproposPagesItsListing) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-A");
  ASSERT_TRUE(s.wait_message("Apropos string:")) << s.dump();
  s.type("e");
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("--- more ---")) << s.dump();
  // The first page is the start of the list in command-table order:
  // add-global-mode (M-M) comes before add-mode (^XM).
  int global = listing_row(s, "add-global-mode");
  int mode = listing_row(s, "add-mode");
  ASSERT_GE(global, 0) << s.dump();
  ASSERT_GT(mode, global) << s.dump();
  EXPECT_EQ(s.row_trimmed(global), std::string("add-global-mode") + std::string(10, ' ') + "M-M");
  EXPECT_EQ(s.row(mode).substr(25, 4), "^XM ") << s.dump();
  // Names without an "e" are not listed.
  EXPECT_EQ(listing_row(s, "abort-command"), -1) << s.dump();
  // A command with two keys gets a second line holding only the key.
  int eof = listing_row(s, "end-of-file");
  if (eof >= 0 && eof + 1 < 22) {
    EXPECT_EQ(s.row(eof + 1).substr(0, 25), std::string(25, ' ')) << s.dump();
  }
  std::string first_page = s.row_trimmed(0);
  s.type(" ");
  ASSERT_TRUE(s.wait_for([&] { return s.row_trimmed(0) != first_page; })) << s.dump();
  // Page after page until the closing line of dashes shows.
  for (int page = 0; page < 10 && !s.wait_screen(std::string(42, '-'), 1000ms); ++page) {
    ASSERT_TRUE(s.wait_message("--- more ---")) << s.dump();
    std::string top = s.row_trimmed(0);
    s.type(" ");
    ASSERT_TRUE(s.wait_for([&] { return s.row_trimmed(0) != top; })) << s.dump();
  }
  ASSERT_TRUE(s.wait_screen(std::string(42, '-'))) << s.dump();
  // The key that ends the pop-up runs as a command: here "x" is typed text.
  s.type("x");
  ModeLine m;
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "x")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "")) << s.dump();
}

// A key other than space at "--- more ---" ends the listing and runs.
TEST_P(Bindings, AproposEndsAtAnotherKey) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-A");
  ASSERT_TRUE(s.wait_message("Apropos string:")) << s.dump();
  s.type("e");
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("--- more ---")) << s.dump();
  s.type("q");
  ASSERT_TRUE(s.wait_row_is(0, "q")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 1})) << s.dump();
}

// apropos "window" fits on one page and lists the window commands with
// their keys.
TEST_P(Bindings, AproposShortListing) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-A");
  ASSERT_TRUE(s.wait_message("Apropos string:")) << s.dump();
  s.type("split");
  s.keys("^M");
  ASSERT_TRUE(s.wait_row_is(0, std::string("split-current-window") + std::string(5, ' ') + "^X2")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, std::string(42, '-'))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "")) << s.dump();
  s.type(" ");
  ModeLine m;
  EXPECT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, Bindings, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
