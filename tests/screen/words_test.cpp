// Words, paragraphs and abbreviations as a user sees them: word motion,
// case and deletion keys, filling and killing paragraphs, wrapping while
// typing, counting words, and abbreviations expanding as they are typed.
// Each case edits a file given on the command line, checks rows, the
// cursor and the message line on the way, saves with ^X^S and compares the
// file on disk.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

struct WordCase {
  const char* name;
  std::string content;  // the file "text" at start
  std::vector<Step> steps;
  std::string file;   // "text" after ^X^S
  bool both = false;  // also run on the second terminal type
};

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Adds a mode to the buffer through the mode prompt.
std::vector<Step> add_mode(const std::string& mode) {
  std::string lower = mode;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return {{"^XM", -1, "", ANY_CURSOR, "Mode to add:"}, {lower + "^M", -1, "", ANY_CURSOR, ""}};
}

// Defines an abbreviation through add-abbrev, typed at M-X.
std::vector<Step> define(const std::string& name, const std::string& value) {
  return {{"M-Xadd-abbrev^M", -1, "", ANY_CURSOR, "Abbreviation to set:"},
          {name + "^M", -1, "", ANY_CURSOR, "Value:"},
          {value + "^M", -1, "", ANY_CURSOR, ""}};
}

const std::string PARAGRAPHS =
    "  Tarnwright keeps each file in a named buffer and shows buffers in\n"
    "windows that tile the terminal.\n"
    "Lines that are short\n"
    "get joined.\n"
    "\n"
    "This first line is much too long for the fill column of seventy-two columns, so it\n"
    "breaks; the short\n"
    "lines after it join.\n";

const std::string FILLED =
    "  Tarnwright keeps each file in a named buffer and shows buffers in\n"
    "windows that tile the terminal. Lines that are short get joined.\n"
    "\n"
    "This first line is much too long for the fill column of seventy-two\n"
    "columns, so it breaks; the short lines after it join.\n";

const std::string TYPED = "Words typed past the fill column in WRAP mode move down to a new line as soon as a space "
                          "is typed after them";

const std::vector<WordCase>& word_cases() {
  static const std::vector<WordCase> cases = {
      // Word motion over punctuation and line ends, with counts both ways.
      {"WordMotion",
       "foo bar, baz\n  qux\n",
       {{"M-F", -1, "", {0, 4}}, {"M-F", -1, "", {0, 9}}, {"M-F", -1, "", {1, 2}}, {"M-B", -1, "", {0, 9}},
        {"^U2M-B", -1, "", {0, 0}}, {"^U-2M-B", -1, "", {0, 9}}, {"X", 0, "foo bar, Xbaz", {0, 10}}},
       "foo bar, Xbaz\n  qux\n",
       true},
      // The case keys: capitalize two words, then upper and lower case.
      {"CaseWords",
       "hELLO wORLD and more\n",
       {{"^U2M-C", 0, "Hello World and more", {0, 11}}, {"M-U", 0, "Hello World AND more", {0, 15}},
        {"M-BM-BM-L", 0, "Hello world AND more", {0, 11}}},
       "Hello world AND more\n",
       true},
      // delete-next-word takes the word and the blanks after it, the line
      // end too when the word ends its line; yank gives it all back.
      {"DeleteNextWord",
       "foo  bar\nbaz\n",
       {{"M-D", 0, "bar", {0, 0}}, {"M-D", 0, "baz", {0, 0}}, {"^Y", 0, "foo  bar", {1, 0}}},
       "foo  bar\nbaz\n"},
      // Two delete-previous-word in a row fill one kill, in text order.
      {"DeletePreviousWordTwice",
       "one two three  \n",
       {{"^EM-^H", 0, "one two", {0, 8}}, {"M-^H", 0, "one", {0, 4}}, {"^E^Y", 0, "one two three  ", {0, 15}}},
       "one two three  \n",
       true},
      // fill-paragraph at the default fill column 72: the cursor stays on
      // the "s" of "short", then on the indentation of the first paragraph.
      {"FillParagraphs",
       PARAGRAPHS,
       {{"^U6^N^U12^F", -1, "", {6, 12}}, {"M-Q", 6, "columns, so it breaks; the short lines after it join.", {6, 27}},
        {"M-<M-Q", 1, "windows that tile the terminal. Lines that are short get joined.", {0, 0}}},
       FILLED,
       true},
      // One undo takes a fill back.
      {"UndoFill",
       "aaa\nbbb\nccc\n",
       {{"^NM-Q", 0, "aaa bbb ccc", {0, 4}}, {"^_", 1, "bbb"}},
       "aaa\nbbb\nccc\n"},
      // kill-paragraph, then yank: the text comes back byte for byte.
      {"KillParagraphAndYank",
       "one two\nthree\n\nfour\n",
       {{"^FM-^W", 0, "four", {0, 0}}, {"^Y", 0, "one two", {3, 0}}},
       "one two\nthree\n\nfour\n",
       true},
      // count-words over a region of two lines.
      {"CountWords",
       "one two\nthree\n",
       {{"M- ^N^E", -1, "", {1, 5}},
        {"M-^C", -1, "", ANY_CURSOR, "Words 3 Chars 13 Lines 2 Avg chars/word 4.33"},
        {"M->x", 2, "x"}},
       "one two\nthree\nx\n"},
      // Typing in WRAP mode: the word that passes column 72 moves down when
      // the space after it is typed, and the space follows it there.
      {"WrapWhileTyping",
       "",
       add_mode("WRAP") + std::vector<Step>{{TYPED, 1, "soon as a space is typed after them", {1, 35}}},
       "Words typed past the fill column in WRAP mode move down to a new line as\n"
       "soon as a space is typed after them\n",
       true},
      // An abbreviation expands on a space and on punctuation, not when it
      // only ends a word; a command key (Return, Tab) ends the word too and
      // expands it first; a word finished after a cursor key never expands.
      {"AbbreviationsExpand",
       "",
       define("teh", "the") + add_mode("ABBREV") +
           std::vector<Step>{{"teh teh, xteh tehx teh", 0, "the the, xteh tehx teh", {0, 22}},
                             {"^M", 0, "the the, xteh tehx the", {1, 0}},
                             {"teh^I", 1, "the", {1, 8}},
                             {"te^B^Fh.", 1, "the     teh.", {1, 12}}},
       "the the, xteh tehx the\nthe\tteh.\n",
       true},
      // insert-abbrevs writes the list as pairs of lines; after kill-abbrevs
      // define-abbrevs reads it back from that buffer, and describe-abbrevs
      // shows it restored (in a pop-up that a space takes away).
      {"AbbreviationsSavedAndRestored",
       "",
       define("teh", "the") + define("sig", "Best wishes, Tarn") +
           std::vector<Step>{{"M-Xinsert-abbrevs^M", 3, "the", {4, 0}},
                             {"M-Xkill-abbrevs^M", -1, ""},
                             {"M-Xdefine-abbrevs^M", -1, "", ANY_CURSOR, "Define Abbreviations in buffer[main]:"},
                             {"text^M", -1, ""},
                             {"M-Xdescribe-abbrevs^M", 1, "teh                 the"},
                             {" ", 1, "Best wishes, Tarn"}},
       "sig\nBest wishes, Tarn\nteh\nthe\n"},
  };
  return cases;
}

class Words : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(Words, EditAndSave) {
  const auto& [term, index] = GetParam();
  const WordCase& c = word_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_steps(s, c.steps));
  EXPECT_TRUE(saved_as(s, c.file));
}

INSTANTIATE_TEST_SUITE_P(Words, Words, ::testing::ValuesIn(first_term_or_both(word_cases())),
                         CaseName<word_cases>());

// ---- with settings from the start-up file ----------------------------------------

struct SettingsCase {
  const char* name;
  std::string startup;  // ".tavikrc"
  std::string content;  // the file "text" at start
  std::vector<Step> steps;
  std::string file;  // "text" after ^X^S
  int bells = 0;     // bells rung by the steps
};

const std::vector<SettingsCase>& settings_cases() {
  static const std::vector<SettingsCase> cases = {
      // fill-paragraph at $fillcol 20: an indented first line, a blank
      // line between paragraphs, a word longer than the column on a line of
      // its own; the cursor stays on its character ("j", then "w").
      {"FillAtColumn20",
       "set $fillcol 20\n",
       "  The quick brown fox\njumps over the lazy\ndog.\n\nSecond paragraph here\n"
       "with supercalifragilisticexpialidocious words\nto fill.\n",
       {{"^NM-Q", 1, "fox jumps over the", {1, 4}},
        {"^N^N^N^N^AM-Q", 6, "supercalifragilisticexpialidocious", {5, 5}}},
       "  The quick brown\nfox jumps over the\nlazy dog.\n\nSecond paragraph\nhere with\n"
       "supercalifragilisticexpialidocious\nwords to fill.\n"},
      // Typing in WRAP mode at $fillcol 20.
      {"WrapAtColumn20",
       "set $fillcol 20\nadd-global-mode wrap\n",
       "",
       {{"the quick brown fox jumps over the lazy dog ", 2, "dog", {2, 4}}},
       "the quick brown fox\njumps over the lazy\ndog \n"},
      // $fillcol 0: no fill column.
      {"NoFillColumn",
       "set $fillcol 0\n",
       "some words\n",
       {{"M-Q", -1, "", ANY_CURSOR, "No fill column set"}, {"x", 0, "xsome words"}},
       "xsome words\n"},
      // $abquick: the abbreviation expands as soon as it is typed.
      {"QuickAbbreviation",
       "set $abquick TRUE\nadd-global-mode abbrev\nadd-abbrev teh the\n",
       "",
       {{"teh", 0, "the", {0, 3}}, {"x teh", 0, "thex the", {0, 8}}},
       "thex the\n"},
      // $abbell: a bell after each expansion, none for a word that is not
      // an abbreviation.
      {"AbbreviationBell",
       "set $abbell TRUE\nadd-global-mode abbrev\nadd-abbrev teh the\n",
       "",
       {{"teh tea teh.", 0, "the tea the.", {0, 12}}},
       "the tea the.\n",
       2},
      // $wchars: only the lower-case letters make words.
      {"WordCharacters",
       "set $wchars abcdefghijklmnopqrstuvwxyz\n",
       "foo_bar2 x\n",
       {{"M-F", -1, "", {0, 4}}, {"M-F", -1, "", {0, 9}}, {"Y", 0, "foo_bar2 Yx"}},
       "foo_bar2 Yx\n"},
      // &abbrev looks an abbreviation up from a command line.
      {"AbbrevFunction",
       "add-abbrev sig \"Best wishes\"\n",
       "",
       {{"M-^X", -1, "", ANY_CURSOR, ":"}, {"insert-string &abbrev sig^M", 0, "Best wishes"}},
       "Best wishes\n"},
  };
  return cases;
}

class WordSettings : public ::testing::TestWithParam<TermCase> {};

TEST_P(WordSettings, EditAndSave) {
  const auto& [term, index] = GetParam();
  const SettingsCase& c = settings_cases()[index];
  Options o = with_file(term, c.content);
  o.files.emplace_back(".tavikrc", c.startup);
  Session s(o);
  ASSERT_TRUE(s.wait_row(MODE_ROW, " text ")) << s.dump();
  const int bells = s.bells();
  ASSERT_TRUE(run_steps(s, c.steps));
  EXPECT_EQ(s.bells() - bells, c.bells) << s.dump();
  EXPECT_TRUE(saved_as(s, c.file));
}

INSTANTIATE_TEST_SUITE_P(Words, WordSettings, every_term_and_case(settings_cases().size()),
                         CaseName<settings_cases>());

}  // namespace
}  // namespace screen
