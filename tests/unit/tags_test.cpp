// The tags-file parser: one line in, the entry (or header, or refusal)
// out, for the plain blank-separated form, the lines ctags writes today
// (a TAB before the address, ;" and extension fields after it, line
// numbers, headers), malformed lines, huge lines and realistic names; and
// where an entry's file is found from the tags file's directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/tags.h"

namespace {

// Drives the TagLine tests: line goes to the parser, and the fields after it are what must come
// back. Rows fill the fields by position, so their order matters, and the defaults let a row stop
// early. A row that ends at TAG_MALFORMED therefore expects an empty name.
struct LineCase {
  const char* name;
  std::string line;
  TagLineKind kind;
  std::string tag = "";
  std::string file = "";
  TagAddressKind address = TAG_PATTERN;
  std::string text = "";
  // True when a bare $ stands right before the closing delimiter; that $ is not part of text.
  // "/^PS1=$$/" gives the text "PS1=$" and true, while "/^cost \$/" gives "cost $" and false.
  bool whole_line = false;
  int line_number = 0;
};

// Exactly n bytes of a repeated 12-byte piece that ends in a slash and a backslash, so a long text
// is full of the two characters a pattern must escape.
std::string long_text(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "abcdefghij/\\";
  // The loop overshoots to a whole piece. For 1,000,000 bytes it stops at 83,334 pieces, 1,000,008
  // bytes, and the cut leaves "abcd" at the end, not a lone backslash that would escape whatever
  // follows.
  s.resize(n);
  return s;
}

// With the 14-byte piece used below and 100,000 times, this makes 1.4 million bytes. A count of
// zero or less gives an empty string.
std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// The pattern field ctags writes for a text: "\" and "/" escaped.
std::string escaped(const std::string& text) {
  std::string s;
  for (char c : text) {
    // The backslash goes in front of the character, so "a/b" becomes "a\/b". A $ passes through
    // unchanged; a text ending in one would need care, as the $ could be read as the end-of-line
    // mark.
    if (c == '\\' || c == '/') s += '\\';
    s += c;
  }
  return s;
}

// The table is built once, on the first call, and lives until the program ends. The tests and the
// name generator can hold references into it, and the megabyte rows are not built again for each
// test.
const std::vector<LineCase>& line_cases() {
  // Must be declared before cases, whose rows copy it into their lines and their expected text.
  static const std::string huge = long_text(1'000'000);
  static const std::vector<LineCase> cases = {
      // ---- the plain form: blanks or tabs before the pattern --------------------------
      {"PlainBlank", "main\tmain.c /^int main(void)$/", TAG_ENTRY, "main", "main.c", TAG_PATTERN, "int main(void)", true},
      {"PlainBlanksAndTabs", "main\tmain.c \t /^int main$/", TAG_ENTRY, "main", "main.c", TAG_PATTERN, "int main", true},
      {"PlainNoDollar", "LIMIT\tdefs.h\t/^#define LIMIT /", TAG_ENTRY, "LIMIT", "defs.h", TAG_PATTERN, "#define LIMIT ", false},
      {"ReverseDelimiter", "f\tf.c\t?^int f(a, b\\/c)$?", TAG_ENTRY, "f", "f.c", TAG_PATTERN, "int f(a, b/c)", true},
      {"EscapedReverseDelimiter", "f\tf.c\t?^x \\? y$?", TAG_ENTRY, "f", "f.c", TAG_PATTERN, "x ? y", true},
      // A TAB inside the pattern of the blank form belongs to the text.
      {"TabInPlainPattern", "g\tg.c /^int\tg(void)$/", TAG_ENTRY, "g", "g.c", TAG_PATTERN, "int\tg(void)", true},
      // Escapes: "\\" is a backslash, "\/" a slash, "\$" a dollar that is text.
      {"Escapes", "s\ts.c\t/^char *s = \"a\\/b\\\\\\\\c\";$/", TAG_ENTRY, "s", "s.c", TAG_PATTERN,
       "char *s = \"a/b\\\\c\";", true},
      {"EscapedDollarIsText", "d\td.c\t/^cost \\$/", TAG_ENTRY, "d", "d.c", TAG_PATTERN, "cost $", false},
      {"DoubleDollar", "d\td.sh\t/^PS1=$$/", TAG_ENTRY, "d", "d.sh", TAG_PATTERN, "PS1=$", true},
      {"EmptyLinePattern", "e\te.c\t/^$/", TAG_ENTRY, "e", "e.c", TAG_PATTERN, "", true},

      // ---- as ctags writes it ---------------------------------------------------------
      {"CtagsExtensionFields", "main\tmain.c\t/^int main(void)$/;\"\tf\ttyperef:typename:int", TAG_ENTRY, "main",
       "main.c", TAG_PATTERN, "int main(void)", true},
      {"CtagsFieldsWithBlanksAndSlashes", "x\tlib/util.c\t/^struct point { int x, y; };$/;\"\tm\tstruct:point\tfile:",
       TAG_ENTRY, "x", "lib/util.c", TAG_PATTERN, "struct point { int x, y; };", true},
      {"CtagsSemicolonQuoteInText", "q\tq.c\t/^char *q = \";\\\"\";$/;\"\tv", TAG_ENTRY, "q", "q.c", TAG_PATTERN,
       "char *q = \";\"\";", true},
      {"CtagsEndsAtSemicolonQuote", "main\tmain.c\t/^int main$/;\"", TAG_ENTRY, "main", "main.c", TAG_PATTERN,
       "int main", true},
      {"CtagsLineNumber", "LIMIT\tmain.c\t2;\"\td\tfile:", TAG_ENTRY, "LIMIT", "main.c", TAG_LINE_NUMBER, "", false, 2},
      {"PlainLineNumber", "LIMIT\tmain.c 17", TAG_ENTRY, "LIMIT", "main.c", TAG_LINE_NUMBER, "", false, 17},
      // A line number and a pattern: the pattern counts.
      {"CtagsCombined", "f\tesc.c\t2;/^int f(void) { return 0; } \\/* x\\/y *\\/$/;\"\tf", TAG_ENTRY, "f", "esc.c",
       TAG_PATTERN, "int f(void) { return 0; } /* x/y */", true, 2},
      {"CarriageReturnAtEnd", "main\tmain.c\t/^int main$/;\"\tf\r", TAG_ENTRY, "main", "main.c", TAG_PATTERN,
       "int main", true},
      {"Header", "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/", TAG_HEADER, "!_TAG_FILE_SORTED"},
      {"HeaderEmptyPattern", "!_TAG_PROGRAM_AUTHOR\tUniversal Ctags Team\t//", TAG_HEADER, "!_TAG_PROGRAM_AUTHOR"},

      // ---- names ----------------------------------------------------------------------
      {"NameWithBlanks", "operator new\tops.cc\t/^void *operator new(size_t)$/;\"\tf", TAG_ENTRY, "operator new",
       "ops.cc", TAG_PATTERN, "void *operator new(size_t)", true},
      {"FileWithBlanksAndUtf8", "helper\tÜbungen 2024/my café.c\t/^int helper(int x)$/;\"\tf", TAG_ENTRY, "helper",
       "Übungen 2024/my café.c", TAG_PATTERN, "int helper(int x)", true},
      // A blank and a digit inside a file name do not make a line number.
      {"FileWithBlankAndDigit", "h\tdir 2/h.c\t5;\"\tf", TAG_ENTRY, "h", "dir 2/h.c", TAG_LINE_NUMBER, "", false, 5},
      {"NestedPath", "deep\ta/b/c/d/e/f.c\t/^int deep;$/;\"\tv", TAG_ENTRY, "deep", "a/b/c/d/e/f.c", TAG_PATTERN,
       "int deep;", true},
      {"AbsolutePath", "abs\t/usr/src/project/lib/abs.c\t/^int abs;$/", TAG_ENTRY, "abs",
       "/usr/src/project/lib/abs.c", TAG_PATTERN, "int abs;", true},
      {"HugeLine", "big\tbig.c\t/^" + escaped(huge) + "$/;\"\tv", TAG_ENTRY, "big", "big.c", TAG_PATTERN, huge, true},

      // ---- malformed ------------------------------------------------------------------
      {"Empty", "", TAG_MALFORMED},
      {"NoTab", "main main.c /^int main$/", TAG_MALFORMED, "main main.c /^int main$/"},
      {"NoName", "\tmain.c\t/^int main$/", TAG_MALFORMED},
      {"NoFile", "main\t\t/^int main$/", TAG_MALFORMED, "main"},
      {"NoAddress", "main\tmain.c", TAG_MALFORMED, "main"},
      {"NoCaret", "main\tmain.c\t/int main$/", TAG_MALFORMED, "main"},
      {"NotDelimited", "main\tmain.c\tint main", TAG_MALFORMED, "main"},
      {"Unclosed", "main\tmain.c\t/^int main$", TAG_MALFORMED, "main"},
      {"UnclosedByEscape", "main\tmain.c\t/^int main\\/", TAG_MALFORMED, "main"},
      {"JunkAfterPattern", "main\tmain.c\t/^int main$/junk", TAG_MALFORMED, "main"},
      {"LineNumberZero", "main\tmain.c\t0;\"", TAG_MALFORMED, "main"},
      {"LineNumberTooBig", "main\tmain.c\t99999999999;\"", TAG_MALFORMED, "main"},
      {"LineNumberJunk", "main\tmain.c\t12x", TAG_MALFORMED, "main"},
      {"ShellInPattern", "evil\tx.c\t/^$(rm -rf ~)`id`$/", TAG_ENTRY, "evil", "x.c", TAG_PATTERN, "$(rm -rf ~)`id`",
       true},
      {"HugeUnclosed", "big\tbig.c\t/^" + huge, TAG_MALFORMED, "big"},
      // A huge name, then runs of blanks each followed by what could start an
      // address: each run is tried, never the rest of the line again.
      {"ManyBlankRuns", std::string(200'000, 'n') + "\tf" + repeated(" /^x ?^y 7;/^z", 100'000), TAG_MALFORMED,
       std::string(200'000, 'n')},
      {"ManyBlankRunsThenAnAddress", "n\tf" + repeated(" /^x ?^y 7;/^z", 100'000) + "\t/^ok$/;\"", TAG_ENTRY, "n",
       "f" + repeated(" /^x ?^y 7;/^z", 100'000), TAG_PATTERN, "ok", true},
  };
  return cases;
}

// The parameter is an index into line_cases(), not the row itself, so what GoogleTest prints for a
// failing case is a small number and not a line of a million bytes.
class TagLine : public ::testing::TestWithParam<size_t> {};

TEST_P(TagLine, Parses) {
  const LineCase& c = line_cases()[GetParam()];
  TagEntry e = parse_tag_line(c.line);
  // A wrong kind ends the test here, since the remaining fields are only meaningful for the
  // expected kind.
  ASSERT_EQ(e.kind, c.kind);
  // Checked for refused lines as well: the name is still expected when the fault comes after it,
  // as in "main\tmain.c", which has no address.
  EXPECT_EQ(e.name, c.tag);
  // Headers and malformed lines are compared by kind and name only; a file or text given in such a
  // row would have no effect.
  if (c.kind != TAG_ENTRY) return;
  EXPECT_EQ(e.file, c.file);
  EXPECT_EQ(e.address, c.address);
  EXPECT_EQ(e.text.size(), c.text.size());
  // Compared as a bool because EXPECT_EQ would print both strings in full on a mismatch. The
  // message shows the first 200 bytes, and the size check above tells a cut text from a changed
  // one.
  EXPECT_TRUE(e.text == c.text) << e.text.substr(0, 200);
  EXPECT_EQ(e.whole_line, c.whole_line);
  // A pattern row that leaves line_number at 0 is not checked for it.
  if (c.address == TAG_LINE_NUMBER || c.line_number) {
    EXPECT_EQ(e.line_number, c.line_number);
  }
}

// The range leaves out its end, so the indexes run from 0 to size - 1. GoogleTest needs each row's
// name to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, TagLine, ::testing::Range<size_t>(0, line_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return line_cases()[info.param].name; });

// Blanks belong to the name, and a line without a TAB is all name. The NoTab row above expects the
// same from the full parser.
TEST(TagLineName, IsTheTextBeforeTheFirstTab) {
  EXPECT_EQ(tag_line_name("main\tmain.c\t/^x$/"), "main");
  EXPECT_EQ(tag_line_name("a b\tf"), "a b");
  EXPECT_EQ(tag_line_name("no tab at all"), "no tab at all");
  EXPECT_EQ(tag_line_name(""), "");
}

// The first two fields go in; directory is the step between, and visited the final path.
struct PathCase {
  std::string buffer_file;
  std::string entry_file;
  std::string directory;
  std::string visited;
};

// The directory keeps its trailing slash, so "/main.c" gives "/" and then "/util.c". A file name
// without a slash gives "./", which is not put in front of the entry's path. An absolute entry
// ignores the directory.
TEST(TagPaths, EntriesAreRelativeToTheTagsFile) {
  const std::vector<PathCase> cases = {
      {"main.c", "util.c", "./", "util.c"},
      {"main.c", "lib/util.c", "./", "lib/util.c"},
      {"", "util.c", "./", "util.c"},
      {"src/main.c", "util.c", "src/", "src/util.c"},
      {"src/main.c", "lib/deep/util.c", "src/", "src/lib/deep/util.c"},
      {"/home/ana/Übungen 2024/proj x/main.c", "lib/my café.c", "/home/ana/Übungen 2024/proj x/",
       "/home/ana/Übungen 2024/proj x/lib/my café.c"},
      {"/home/ana/proj/main.c", "/usr/include/stdio.h", "/home/ana/proj/", "/usr/include/stdio.h"},
      {"/main.c", "util.c", "/", "/util.c"},
      {"../other/x.c", "y.c", "../other/", "../other/y.c"},
  };
  for (const PathCase& c : cases) {
    const std::string directory = tags_directory(c.buffer_file);
    EXPECT_EQ(directory, c.directory) << c.buffer_file;
    // Takes the directory just computed, not the expected one, so the two functions are tested as
    // a chain.
    EXPECT_EQ(tag_file_path(directory, c.entry_file), c.visited) << c.buffer_file << " " << c.entry_file;
  }
}

// The slots run from 0 to 52 without a gap: the underscore, then upper case, then lower case, so
// 'a' at 27 follows 'Z' at 26.
TEST(TagIndexSlot, UnderscoreLettersAndNothingElse) {
  EXPECT_EQ(tag_index_slot('_'), 0);
  EXPECT_EQ(tag_index_slot('A'), 1);
  EXPECT_EQ(tag_index_slot('Z'), 26);
  EXPECT_EQ(tag_index_slot('a'), 27);
  EXPECT_EQ(tag_index_slot('z'), 52);
  // The int{} casts give the list one element type, which the loop needs, and make a failure print
  // a number. 0xC3 and 0xFF stand for bytes above ASCII, passed as positive values; 0xC3 begins
  // "Ü" in UTF-8.
  for (int c : {int{'0'}, int{'9'}, int{'!'}, int{' '}, int{'\t'}, int{'$'}, 0xC3, 0xFF}) EXPECT_EQ(tag_index_slot(c), -1) << c;
}

}  // namespace
