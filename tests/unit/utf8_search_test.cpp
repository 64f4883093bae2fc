// Searching UTF-8 text in UTF-8 mode: letter case folded for whole
// characters (multibyte letters into their case forms of the same length),
// matches that never split a character, . and classes that take whole
// characters, word boundaries between whole characters, and incremental
// search that types and takes back whole characters; the same bytes in
// byte mode as the case tables say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"
#include "display/message.h"
#include "script_keys.h"
#include "search/isearch.h"
#include "search/pattern.h"
#include "search/scan.h"
#include "search/search_state.h"
#include "search_fixture.h"
#include "text/characters.h"

namespace {

constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);
constexpr int ESC = 0x1B;
constexpr int DEL = 0x7F;

class Utf8SearchTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    ASSERT_TRUE(set_utf8_mode(true)) << "no UTF-8 locale on this machine";
    init_default_bindings();
  }
  void TearDown() override {
    clear_pushed_key();
    init_default_bindings();
    SearchFixture::TearDown();
  }

  // Scans for pattern from point (forward, or in reverse from the end of
  // the text) with the literal lists, or compiled in MAGIC mode: the index
  // and length of the match, or NOT_FOUND.
  std::pair<std::size_t, int64_t> find(const std::string& pattern, const std::string& text, bool reverse,
                                       bool magic, bool exact) {
    clear_text();
    std::size_t size = 0;
    for (const std::string& l : split(text)) size += l.size() + 1;
    load_text(text, reverse ? size : 0);
    main_buffer->modes = (magic ? MD_MAGIC : 0u) | (exact ? MD_EXACT : 0u);
    EXPECT_EQ(set_search_pattern(pattern), TRUE);
    const ElementList* list = reverse ? &reverse_literal : &forward_literal;
    if (magic) {
      EXPECT_EQ(compile_pattern(), TRUE) << last_message;
      list = reverse ? &reverse_compiled : &forward_compiled;
    }
    if (scan_for_match(*list, reverse ? REVERSE : FORWARD, !reverse, 1) != TRUE) return {NOT_FOUND, 0};
    return {index_of(reverse ? dot_position() : match_start), match_length};
  }
};

struct FindCase {
  const char* what;
  std::string pattern;
  std::string text;
  std::size_t start;  // NOT_FOUND: no match
  int64_t length = 0;
  bool magic = false;
  bool exact = false;
};

// A long run of text in front of a match, so that the skip tables jump.
const std::string RUN = std::string(40, 'q') + " ";

const std::vector<FindCase>& find_cases() {
  static const std::vector<FindCase> cases = {
      // Multibyte letters fold into their case forms of the same length.
      {"e acute finds E acute", "caf\xc3\xa9", "x CAF\xc3\x89", 2, 5},
      {"E acute finds e acute", "\xc3\x89T\xc3\x89", "un \xc3\xa9t\xc3\xa9", 3, 5},
      // Cyrillic er: its cases differ in the lead byte as well (D1 80, D0 A0).
      {"cyrillic", "\xd1\x82\xd0\xbe\xd1\x80", RUN + "\xd0\xa2\xd0\x9e\xd0\xa0", RUN.size(), 6},
      // The last byte of the match differs from the pattern's: the skip
      // table must not jump over it.
      {"skip table knows case forms", "x\xc3\xa9", RUN + "x\xc3\x89", RUN.size(), 3},
      // Final sigma, sigma and capital sigma are one letter's forms.
      {"final sigma finds sigma", "\xcf\x82", RUN + "\xcf\x83", RUN.size(), 2},
      {"sigma finds capital sigma", "\xcf\x83", RUN + "\xce\xa3", RUN.size(), 2},
      {"EXACT keeps case", "caf\xc3\xa9", "CAF\xc3\x89 caf\xc3\xa9", 6, 5, false, true},
      // The case tables fold ASCII only: the euro sign's first byte, E2, is
      // no letter, and C2 82 AC (half of a character and a stray byte) is
      // not found.
      {"euro sign is no letter", "\xe2\x82\xac", "\xc2\x82\xac \xe2\x82\xac", 4, 3},
      {"ideograph is no letter", "\xe6\x97\xa5", "\xc6\x97\xa5 \xe6\x97\xa5", 4, 3},
      // A match never splits a character: not the e of an e with its mark,
      // nor the second byte of an e acute.
      {"no e of e and mark", "e", "e\xcc\x81 e", 4, 1},
      {"no e before a mark in a word", "cafe", "cafe\xcc\x81 cafe", 7, 4},
      {"no second byte", "\xa9", "\xc3\xa9 \xa9", 3, 1},
      {"the mark is part of the match", "e\xcc\x81", "e e\xcc\x81", 2, 3},
      // MAGIC: . and classes take whole characters.
      {"dot takes a whole character", "caf.$", "caf\xc3\xa9", 0, 5, true},
      {"dot takes a wide character", "a.b", "a\xe6\x97\xa5" "b", 0, 5, true},
      {"dot takes a character and its marks", "x.y", "xe\xcc\x81y", 0, 5, true},
      {"closure repeats a whole character", "a\xc3\xa9*b", "a\xc3\xa9\xc3\xa9\xc3\xa9" "b", 0, 8, true},
      {"closure folds case", "a\xc3\xa9+b", "A\xc3\x89\xc3\xa9" "B", 0, 6, true},
      {"closure backs up by characters", "a.*\xc3\xa9", "a\xe6\x97\xa5\xc3\xa9\xe6\x97\xa5\xc3\xa9x", 0, 11, true},
      {"class of multibyte characters", "[\xc3\xa9\xc3\xa8]+", "ab\xc3\xa8\xc3\xa9z", 2, 4, true},
      {"class folds case", "[\xc3\xa9]", "x\xc3\x89", 1, 2, true},
      {"class in EXACT mode", "[\xc3\xa9]", "\xc3\x89\xc3\xa9", 2, 2, true, true},
      {"range of code points", "[\xce\xb1-\xcf\x89]+", "ab\xce\xb3\xce\xb4\xce\xb5z", 2, 6, true},
      {"range folds case", "[\xce\xb1-\xcf\x89]+", "ab\xce\x93\xce\x94z", 2, 4, true},
      {"range from ASCII", "[a-\xc3\xbf]+", "\xe2\x82\xac" "b\xc3\xa9\xe2\x82\xac", 3, 3, true},
      {"negated class takes a whole character", "x[^a]y", "x\xe6\x97\xa5y", 0, 5, true},
      {"a marked character is in no class", "[e\xcc\x81]", "e\xcc\x81 e", 4, 1, true},
      // Word boundaries: multibyte letters are word characters.
      {"word start", "\\<\xc3\xafve", "na\xc3\xafve \xc3\xafve", 7, 4, true},
      {"word end", "na\\>", "na\xc3\xafve na", 7, 2, true},
  };
  return cases;
}

TEST_F(Utf8SearchTest, FindsWholeCharactersForwardAndInReverse) {
  for (const FindCase& c : find_cases()) {
    auto [start, length] = find(c.pattern, c.text, false, c.magic, c.exact);
    EXPECT_EQ(start, c.start) << c.what << " (forward)";
    if (c.start != NOT_FOUND) {
      EXPECT_EQ(length, c.length) << c.what << " (forward)";
      EXPECT_EQ(match_text(), c.text.substr(c.start, static_cast<std::size_t>(c.length))) << c.what;
    }
  }
}

TEST_F(Utf8SearchTest, FindsWholeCharactersInReverse) {
  // In reverse from the end the last match is found; each case's match is
  // its text's last.
  for (const FindCase& c : find_cases()) {
    auto [start, length] = find(c.pattern, c.text, true, c.magic, c.exact);
    EXPECT_EQ(start, c.start) << c.what << " (reverse)";
    if (c.start != NOT_FOUND) {
      EXPECT_EQ(length, c.length) << c.what << " (reverse)";
    }
  }
}

TEST_F(Utf8SearchTest, ByteModeFoldsByTheCaseTables) {
  // In byte mode E2 is a Latin-1 letter whose upper case is C2: the euro
  // sign's bytes compare equal to C2 82 AC, as the tables say; and the e
  // of an e with its mark is found.
  ASSERT_TRUE(set_utf8_mode(false));
  EXPECT_EQ(find("\xe2\x82\xac", "\xc2\x82\xac", false, false, false).first, 0u);
  EXPECT_EQ(find("e", "e\xcc\x81", false, false, false).first, 0u);
  EXPECT_EQ(find("caf.", "caf\xc3\xa9", false, true, false).second, 4);
}

TEST_F(Utf8SearchTest, ATableBuiltInTheOtherModeIsNotTrusted) {
  // The pattern is set in byte mode, the search made in UTF-8 mode: the
  // upper-case form of the e acute is still found past the run.
  ASSERT_TRUE(set_utf8_mode(false));
  clear_text();
  load_text(RUN + "x\xc3\x89", 0);
  ASSERT_EQ(set_search_pattern("x\xc3\xa9"), TRUE);
  ASSERT_TRUE(set_utf8_mode(true));
  ASSERT_EQ(scan_for_match(forward_literal, FORWARD, true, 1), TRUE);
  EXPECT_EQ(index_of(match_start), RUN.size());
}

TEST_F(Utf8SearchTest, IncrementalSearchTypesAndTakesBackWholeCharacters) {
  load_text("cafe caf\xc3\xa9 CAF\xc3\x89");
  // The two bytes of the e acute are one character: the search goes on
  // to the first "café" (ignoring case) and shows the letter whole.
  {
    ScriptedKeys keys({'c', 'a', 'f', 0xc3, 0xa9, ESC});
    ASSERT_EQ(run(incremental_search), TRUE);
    EXPECT_EQ(search_pattern(), "caf\xc3\xa9");
    EXPECT_EQ(point(), 10u);
    EXPECT_NE(ScriptedKeys::output().find("\xc3\xa9"), std::string::npos);
    EXPECT_EQ(ScriptedKeys::output().find("<C3>"), std::string::npos);
  }
  // Delete takes both bytes back: the search is for "caf" again, found at
  // the start.
  move_dot_to(at_index(0));
  {
    ScriptedKeys keys({'c', 'a', 'f', 0xc3, 0xa9, DEL, ESC});
    ASSERT_EQ(run(incremental_search), TRUE);
    EXPECT_EQ(search_pattern(), "caf");
    EXPECT_EQ(point(), 3u);
  }
  // An e typed after "caf" does not stop inside the "e" of an e and its
  // mark; the next key after a cut character is read on its own.
  clear_text();
  load_text("cafe\xcc\x81 cafe!");
  {
    ScriptedKeys keys({'c', 'a', 'f', 'e', 0xc3, '!', ESC});
    ASSERT_EQ(run(incremental_search), TRUE);
    EXPECT_EQ(search_pattern(), "cafe\xc3!");
  }
  move_dot_to(at_index(0));
  {
    ScriptedKeys keys({'c', 'a', 'f', 'e', ESC});
    ASSERT_EQ(run(incremental_search), TRUE);
    EXPECT_EQ(point(), 11u);
  }
}

}  // namespace
