// Tag lookup as a user sees it: tag-word on a name in a small C project
// whose tags file ctags writes at test time (in each of its address
// forms), the way back with back-from-tag-word (from another file and
// within the same one), re-tag-word over two definitions of one name; and,
// with tags files written by hand, the blank-separated form, an unsorted
// file, a stale or malformed entry, a missing file or tags file, a name not
// found, and a pattern full of shell text that is only ever compared.

#include "steps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

bool have_ctags() { return std::system("command -v ctags >/dev/null 2>&1") == 0; }

// ---- a C project indexed by ctags ----------------------------------------------------

// The project lives two levels down, blanks and UTF-8 in its directory and
// file names; the editor is given main.c by its absolute name.
const std::string PROJECT = "Übungen 2024/proj x";
const std::string LIB_FILE = "my café.c";
// How the mode line starts its buffer name (it shows the bytes of "é" as
// two characters of their own).
const std::string LIB_BUFFER = "my caf";

const std::string MAIN_C =
    "#include \"lib/util.h\"\n"           // 0
    "#define LIMIT 10\n"                  // 1
    "static int counter;\n"               // 2
    "static void init(void) { counter = 0; }\n"  // 3
    "int main(void)\n"                    // 4
    "{\n"                                 // 5
    "  init();\n"                         // 6
    "  return helper(LIMIT) + counter;\n"  // 7
    "}\n";                                // 8
const std::string LIB_C =
    "static void init(void) { }\n"  // 0
    "int helper(int x)\n"           // 1
    "{\n"
    "  return x * 2;\n"
    "}\n";

struct CtagsCase {
  const char* name;
  const char* options;  // how ctags writes the addresses
};
const std::vector<CtagsCase>& ctags_cases() {
  static const std::vector<CtagsCase> cases = {
      {"Patterns", ""},
      {"LineNumbers", "--excmd=number"},
      {"NumbersAndPatterns", "--excmd=combine"},
  };
  return cases;
}

Options project_editor(const std::string& term) {
  Options o = on_term(term);
  o.files = {{PROJECT + "/main.c", MAIN_C}, {PROJECT + "/lib/" + LIB_FILE, LIB_C}};
  o.args = {std::string(DIR_TOKEN) + "/" + PROJECT + "/main.c"};
  return o;
}

// Runs ctags over the project, as a user does in its directory.
::testing::AssertionResult make_tags(const Session& s, const std::string& options) {
  const std::string dir = s.dir() + "/" + PROJECT;
  const std::string command = "cd '" + dir + "' && ctags " + options + " -R . >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << "ctags failed: " << command;
  if (!fs::exists(dir + "/tags")) return ::testing::AssertionFailure() << "ctags wrote no tags file";
  return ::testing::AssertionSuccess();
}

// Runs a tag command by name; the step then checks the screen.
struct TagStep {
  std::string command;  // run through M-X; empty: none
  std::string keys;     // typed after it (a reply, a motion)
  std::string mode;     // the mode line shows this buffer name (or its start)
  Cursor cursor;
  std::string message{};
};

::testing::AssertionResult run_tag_steps(Session& s, const std::vector<TagStep>& steps) {
  for (const TagStep& step : steps) {
    const std::string what = step.command + " " + step.keys;
    if (!step.command.empty()) {
      ::testing::AssertionResult named = run_named(s, step.command);
      if (!named) return named << " (" << what << ")";
    }
    if (!step.keys.empty()) s.keys(step.keys);
    if (!s.wait_row(MODE_ROW, " " + step.mode))
      return ::testing::AssertionFailure() << what << ": mode line does not show " << step.mode << "\n" << s.dump();
    if (!s.wait_cursor(step.cursor))
      return ::testing::AssertionFailure() << what << ": cursor not at " << step.cursor.row << ","
                                           << step.cursor.col << "\n" << s.dump();
    if (!step.message.empty() && !s.wait_message(step.message))
      return ::testing::AssertionFailure() << what << ": message is not " << step.message << "\n" << s.dump();
  }
  return ::testing::AssertionSuccess();
}

class CtagsProject : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override {
    if (!have_ctags()) GTEST_SKIP() << "ctags is not installed (Debian package universal-ctags, which scripts/bootstrap installs)";
  }
};

// tag-word on the name under the cursor visits the file that defines it,
// the cursor on the name; back-from-tag-word returns to where it was.
// Within one file mark 0 keeps the start and the way back exchanges them.
TEST_P(CtagsProject, TagWordAndBack) {
  const auto& [term, index] = GetParam();
  Session s(project_editor(term));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row(MODE_ROW, " main.c ")) << s.dump();
  ASSERT_TRUE(make_tags(s, ctags_cases()[index].options));
  ASSERT_TRUE(run_tag_steps(s, {
      {"", "^Shelp^[", "main.c", {7, 13}},
      {"tag-word", "", LIB_BUFFER, {1, 4}},
      {"back-from-tag-word", "", "main.c", {7, 13}, "[Old buffer]"},
      // The file's buffer is used again.
      {"tag-word", "", LIB_BUFFER, {1, 4}, "[Old buffer]"},
      {"back-from-tag-word", "", "main.c", {7, 13}},
      // In the same file.
      {"", "^SLIM^[", "main.c", {7, 19}},
      {"tag-word", "", "main.c", {1, 8}, "[Mark 0 set]"},
      {"back-from-tag-word", "", "main.c", {7, 19}},
      // One level only: a second way back stays.
      {"back-from-tag-word", "", "main.c", {7, 19}},
  }));
}

// Two definitions of init: tag-word finds the first (by file name order),
// re-tag-word the second, then says there is none more; the way back
// leads to where tag-word was given, though re-tag-word came back into
// that file meanwhile.
TEST_P(CtagsProject, ReTagWordAndTheWayBack) {
  const auto& [term, index] = GetParam();
  Session s(project_editor(term));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row(MODE_ROW, " main.c ")) << s.dump();
  ASSERT_TRUE(make_tags(s, ctags_cases()[index].options));
  s.keys("M->");
  ASSERT_TRUE(s.wait_cursor({9, 0})) << s.dump();
  ASSERT_TRUE(run_named(s, "tag-word"));
  ASSERT_TRUE(s.wait_message("Word to tag:")) << s.dump();
  ASSERT_TRUE(run_tag_steps(s, {
      {"", "init^M", LIB_BUFFER, {0, 12}},
      {"re-tag-word", "", "main.c", {3, 12}},
      {"re-tag-word", "", "main.c", {3, 12}, "[No additional tag entry for 'init' found]"},
      {"back-from-tag-word", "", "main.c", {9, 0}},
  }));
}

INSTANTIATE_TEST_SUITE_P(Terms, CtagsProject, every_term_and_case(ctags_cases().size()), CaseName<ctags_cases>());

// ---- tags files written by hand ------------------------------------------------------

const std::string USE_C =
    "int alpha;\n"                                             // 0
    "int zeta;\n"                                              // 1
    "int banana;\n"                                            // 2
    "char *evil = \"$(touch pwned)`touch pwned2`; rm x\";\n"   // 3
    "int main(void) { return alpha; }\n";                      // 4
// A definition on a line far longer than a screen row, in long.c.
const std::string LONG_DEFINITION = "int long_one; /* " + std::string(6000, 'x') + " */";
// Its pattern as ctags writes it, each "/" escaped.
const std::string LONG_PATTERN = "/^int long_one; \\/* " + std::string(6000, 'x') + " *\\/$/";
// A tags file that is no tags file: a huge line of binary bytes, NULs
// included, and no line end.
const std::string GARBAGE = std::string("\x7f\x01\0\t\xff", 5) + std::string(300000, '\0') + "\x80";
// The cursor at the end of use.c, where no word is: tag-word asks.
constexpr Cursor END_OF_USE{5, 0};

struct HandCase {
  const char* name;
  std::string tags;  // the tags file; empty: there is none
  std::string word;  // the reply to "Word to tag: "; empty: no question
  std::string mode;  // the buffer shown afterwards
  Cursor cursor;
  std::string message{};
  bool both = true;
  bool magic = false;  // the buffer is in MAGIC mode
};

const std::vector<HandCase>& hand_cases() {
  static const std::vector<HandCase> cases = {
      // The blank-separated form, another file of the directory.
      {"BlankSeparated", "count\tdefs.c /^int count = 0;$/\n", "count", "defs.c", {1, 4}},
      {"LineNumber", "zeta\tuse.c\t2;\"\tv\n", "zeta", "use.c", {1, 4}},
      {"LongDefinition", "long_one\tlong.c\t" + LONG_PATTERN + ";\"\tv\n", "long_one", "long.c", {0, 4}},
      // An unsorted file (its header says so) is read whole.
      {"Unsorted",
       "!_TAG_FILE_SORTED\t0\t/0=unsorted, 1=sorted, 2=foldcase/\n"
       "beta\tuse.c\t/^int beta;$/\nalpha\tuse.c\t/^int alpha;$/\nbanana\tuse.c\t/^int banana;$/\n",
       "banana", "use.c", {2, 4}},
      // Shell text in a pattern is compared with the lines, nothing more.
      {"ShellTextIsOnlyCompared", "evil\tuse.c\t/^char *evil = \"$(touch pwned)`touch pwned2`; rm x\";$/;\"\tv\n",
       "evil", "use.c", {3, 6}},
      // A pattern is text, never a regular expression: "int .lpha;" is no line.
      {"PatternIsLiteral", "alpha\tuse.c\t/^int .lpha;$/\n", "alpha", "use.c", END_OF_USE, "[Failed to tag 'alpha']"},
      {"StaleLine", "gone\tuse.c\t/^int gone;$/\n", "gone", "use.c", END_OF_USE, "[Failed to tag 'gone']"},
      {"LineBeyondTheEnd", "gone\tuse.c\t99;\"\tv\n", "gone", "use.c", END_OF_USE, "[Failed to tag 'gone']"},
      {"Malformed", "bad\tuse.c\t/int bad$/\n", "bad", "use.c", END_OF_USE, "[Bad tags entry for 'bad']"},
      {"NoSuchFile", "lost\tnowhere.c\t/^int lost;$/\n", "lost", "use.c", END_OF_USE,
       "[Failed to tag 'lost': no file nowhere.c]"},
      // The index has no place for a name beginning with a digit.
      {"DigitFirst", "9lives\tuse.c\t/^int alpha;$/\n", "9lives", "use.c", END_OF_USE,
       "[No tag entry for '9lives' found]"},
      // MAGIC mode changes nothing: the text is still compared as it stands.
      {"MagicShellText", "evil\tuse.c\t/^char *evil = \"$(touch pwned)`touch pwned2`; rm x\";$/;\"\tv\n", "evil",
       "use.c", {3, 6}, "", true, true},
      {"MagicPatternIsLiteral", "alpha\tuse.c\t/^int .lpha;$/\n", "alpha", "use.c", END_OF_USE,
       "[Failed to tag 'alpha']", false, true},
      {"NotFound", "alpha\tuse.c\t/^int alpha;$/\nmain\tuse.c\t/^int main(void) { return alpha; }$/\n", "mai",
       "use.c", END_OF_USE, "[No tag entry for 'mai' found]"},
      {"NoTagsFile", "", "", "use.c", END_OF_USE, "[Sorry, can't find any 'tags']"},
      {"GarbageTagsFile", GARBAGE, "alpha", "use.c", END_OF_USE, "[No tag entry for 'alpha' found]"},
      // A directory named tags is no tags file.
      {"TagsIsADirectory", "/", "", "use.c", END_OF_USE, "Cannot read ./tags: not a regular file", false},
  };
  return cases;
}

class HandTags : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(HandTags, LooksUp) {
  const auto& [term, index] = GetParam();
  const HandCase& c = hand_cases()[index];
  Options o = on_term(term);
  o.files = {{"use.c", USE_C}, {"defs.c", "/* definitions */\nint count = 0;\n"}, {"long.c", LONG_DEFINITION + "\n"}};
  if (c.tags == "/")
    o.files.push_back({"tags/x", ""});
  else if (!c.tags.empty())
    o.files.push_back({"tags", c.tags});
  o.args = {"use.c"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row(MODE_ROW, " use.c ")) << s.dump();
  if (c.magic) {
    s.keys("^XMmagic^M");
    ASSERT_TRUE(s.wait_row(MODE_ROW, "(MAGIC)")) << s.dump();
  }
  s.keys("M->");
  ASSERT_TRUE(s.wait_cursor(END_OF_USE)) << s.dump();
  ASSERT_TRUE(run_named(s, "tag-word"));
  if (!c.word.empty()) {
    ASSERT_TRUE(s.wait_message("Word to tag:")) << s.dump();
    s.type(c.word);
  }
  ASSERT_TRUE(run_tag_steps(s, {{"", c.word.empty() ? "" : "^M", c.mode, c.cursor, c.message}}));
  if (c.magic) {
    EXPECT_TRUE(s.wait_row(MODE_ROW, "(MAGIC)")) << s.dump();
  }
  EXPECT_FALSE(fs::exists(s.dir() + "/pwned"));
  EXPECT_FALSE(fs::exists(s.dir() + "/pwned2"));
}

// A tags file written again (ctags run after an edit) is read again: the
// index of the old one would not know the new name.
class ChangedTags : public EveryTerm {};

TEST_P(ChangedTags, AreIndexedAgain) {
  Options o = on_term(GetParam());
  o.files = {{"use.c", USE_C}, {"tags", "alpha\tuse.c\t/^int alpha;$/\n"}};
  o.args = {"use.c"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row(MODE_ROW, " use.c ")) << s.dump();
  s.keys("M->");
  ASSERT_TRUE(run_named(s, "tag-word"));
  ASSERT_TRUE(s.wait_message("Word to tag:")) << s.dump();
  s.keys("alpha^M");
  ASSERT_TRUE(s.wait_cursor({0, 4})) << s.dump();
  write_file(s.dir() + "/tags", "alpha\tuse.c\t/^int alpha;$/\nzeta\tuse.c\t/^int zeta;$/\n");
  s.keys("M->");
  ASSERT_TRUE(s.wait_cursor(END_OF_USE)) << s.dump();
  ASSERT_TRUE(run_named(s, "tag-word"));
  ASSERT_TRUE(s.wait_message("Word to tag:")) << s.dump();
  s.keys("zeta^M");
  ASSERT_TRUE(s.wait_cursor({1, 4})) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, ChangedTags, ::testing::ValuesIn(TERMS), TermName());

INSTANTIATE_TEST_SUITE_P(Terms, HandTags, ::testing::ValuesIn(first_term_or_both(hand_cases())),
                         CaseName<hand_cases>());

}  // namespace
}  // namespace screen
