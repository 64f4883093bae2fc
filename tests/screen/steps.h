// Helpers the editor screen tests share on top of the harness: how a test
// starts the editor (on a terminal type, with a file "text"), typed steps
// with what each must leave on the screen, saving and comparing the file on
// disk, and the parameter lists and test names of tables of cases.
//
// Every wait here is a harness wait with a time-out; a helper that checks
// something returns an AssertionResult whose failure text holds the screen,
// so a test writes ASSERT_TRUE(helper(...)) or EXPECT_TRUE(helper(...)).
#pragma once

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace screen {

// The mode line of the one window on a 24-row terminal.
inline constexpr int MODE_ROW = 22;

// A cursor no step checks.
inline constexpr Cursor ANY_CURSOR{-1, -1};

// ---- starting the editor --------------------------------------------------------------

// The editor on `term` with no file and no arguments.
Options on_term(const std::string& term);

// The editor on `term` given one file: `name` holds `content` and is its
// only argument.
Options with_file(const std::string& term, const std::string& content, const std::string& name = "text");

// Waits for the first screen of an editor started by with_file on "text":
// false when the mode line does not show " text " within `wait`.
bool shows_text_file(Session& s, Millis wait = WAIT);

// Where a test's file lives: `relative` to the test's directory, named (on
// the command line and at prompts) as it stands or, when `absolute`, by the
// test's directory, "/" and it. Short names in the current directory hide
// faults that real names show: use realistic_path.
struct FilePath {
  std::string relative;
  bool absolute = false;
  // The name on the command line (DIR_TOKEN standing for the directory).
  std::string argument() const;
  // The name as the editor is given it in session s.
  std::string name_in(const Session& s) const;
  // Bytes of that name, known before start.
  std::size_t length() const;
  // Its last component: the buffer name the editor makes of it.
  std::string last_component() const;
};

// A realistic file name of exactly `length` bytes as given (the test's
// directory included when absolute): nested directories, blanks and UTF-8
// in the names where there is room (every component short of the system's
// limit), down to a single letter for length 1. Throws std::invalid_argument
// for an absolute length shorter than the test's directory allows.
FilePath realistic_path(std::size_t length, bool absolute);

// The editor on `term` given one file by a realistic path: its directories
// are made, it holds `content` and it is the only argument.
Options with_file(const std::string& term, const std::string& content, const FilePath& path);

// The keys that type name at a prompt: every blank quoted (CTRL-Q), since a
// bare blank completes a file name; the line prompts take a quoted blank as
// a blank too.
std::string typed_name(const std::string& name);

// A fixture for tests run once on every terminal type in TERMS; options()
// starts the editor on that type with no file.
class EveryTerm : public ::testing::TestWithParam<std::string> {
 protected:
  Options options() const { return on_term(GetParam()); }
};

// ---- contents and rows ----------------------------------------------------------------

// "line 1\n" to "line N\n", one per line (empty for 0).
std::string numbered_lines(int count);

// The text of the row the cursor is on, right blanks removed.
std::string cursor_row(const Session& s);

// Writes `content` to `path` byte for byte, replacing the file.
void write_file(const std::string& path, const std::string& content);

// "" when the two byte strings are equal, else their sizes and where they
// part (with both whole when they are short), for failure texts.
std::string difference(const std::string& got, const std::string& want);

// ---- steps ----------------------------------------------------------------------------

// One step of a case: keys typed, then what must show. A row of -1, a
// cursor of ANY_CURSOR and an empty message are not checked.
struct Step {
  std::string keys;
  int row = -1;
  std::string text{};
  Cursor cursor = ANY_CURSOR;
  std::string message{};
};

// Types the step's keys, then waits (each up to `wait`) for the row to
// equal its text, for the cursor and for the message, in that order.
// Fails at the first that does not come, naming the keys.
::testing::AssertionResult run_step(Session& s, const Step& step, Millis wait = WAIT);

// Runs the steps in order with run_step; fails at the first that fails.
::testing::AssertionResult run_steps(Session& s, const std::vector<Step>& steps, Millis wait = WAIT);

// A step that checks only the cursor: keys, then where the cursor is.
struct CursorStep {
  const char* keys;
  Cursor cursor;
};

// Types each step's keys and waits for its cursor; fails at the first
// cursor that does not come.
::testing::AssertionResult run_cursor_steps(Session& s, const std::vector<CursorStep>& steps);

// Saves with ^X^S, waits (up to `wait`) for a message starting "[Wrote "
// and compares the file "text" with `want` byte for byte. A buffer that
// has not changed is not written and gives no such message: this fails.
::testing::AssertionResult saved_as(Session& s, const std::string& want, Millis wait = WAIT);
// The same for the file at `path`.
::testing::AssertionResult saved_as(Session& s, const FilePath& path, const std::string& want, Millis wait = WAIT);

// ---- tables of cases ------------------------------------------------------------------

// {terminal type, case index}: every case on every type in TERMS.
using TermCase = std::tuple<std::string, size_t>;
inline auto every_term_and_case(size_t count) {
  return ::testing::Combine(::testing::ValuesIn(TERMS), ::testing::Range<size_t>(0, count));
}

// {terminal type, case index}: every case on the first type in TERMS, and
// the cases whose `both` is true on every type as well.
using TermCasePair = std::pair<std::string, size_t>;
template <class Case>
std::vector<TermCasePair> first_term_or_both(const std::vector<Case>& cases) {
  std::vector<TermCasePair> params;
  for (size_t i = 0; i < cases.size(); ++i)
    for (const std::string& term : TERMS)
      if (term == TERMS.front() || cases[i].both) params.emplace_back(term, i);
  return params;
}

// The test name of a {terminal type, case index} parameter: the type, "_"
// and the `name` of that case in the table `cases()` returns.
template <auto cases>
struct CaseName {
  std::string operator()(const ::testing::TestParamInfo<TermCase>& info) const {
    return std::get<0>(info.param) + "_" + cases()[std::get<1>(info.param)].name;
  }
  std::string operator()(const ::testing::TestParamInfo<TermCasePair>& info) const {
    return info.param.first + "_" + cases()[info.param.second].name;
  }
};

// Runs a command by name through M-X (execute-named-command), the name typed
// in full: waits for the ":" prompt on message_row (the terminal's last row
// when negative), then types the name and a carriage return.
::testing::AssertionResult run_named(Session& s, const std::string& name, int message_row = -1);

// The test name of a terminal-type parameter: the type itself.
struct TermName {
  std::string operator()(const ::testing::TestParamInfo<std::string>& info) const { return info.param; }
};

}  // namespace screen

namespace screen {

// What a program run without a terminal left behind.
struct Captured {
  int status = -1;  // exit status; -1 when it died by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv (argv[0] is the program's path) with standard input from
// /dev/null and standard output and error read through pipes, in the
// environment of the tests less TERM, and waits for it to end.
Captured run_captured(const std::vector<std::string>& argv);

}  // namespace screen

namespace screen {

// A copy of the editor in a scratch directory laid out as an installation:
// ROOT/bin/tavik, and the files given under ROOT/share/tavik/. The editor
// looks for its help file beside itself and in that share/tavik/, so a
// copy without files has none. Removed with the object.
class InstalledCopy {
 public:
  explicit InstalledCopy(const std::vector<std::pair<std::string, std::string>>& share_files = {});
  ~InstalledCopy();
  InstalledCopy(const InstalledCopy&) = delete;
  InstalledCopy& operator=(const InstalledCopy&) = delete;
  const std::string& program() const { return program_; }

 private:
  std::string root_;
  std::string program_;
};

}  // namespace screen
