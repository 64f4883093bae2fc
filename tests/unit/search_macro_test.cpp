// The search state as the macro language sees it: $search, $replace,
// $searchpnt and $match, &group, and the search commands run from a
// command line, which take their patterns from it.
#include <gtest/gtest.h>

#include <string>

#include "display/message.h"
#include "macro_fixture.h"
#include "search/pattern.h"
#include "search/search_state.h"

namespace {

// Runs macro command lines and evaluates expressions, then compares the results with the search
// module's own state. A value set through a variable must reach the compiled pattern or tables
// behind it, and a search run from a command line must show in $match and &group. That state is
// global, so the fixture resets it before and after each test.
class SearchMacroTest : public MacroFixture {
 protected:
  void SetUp() override {
    MacroFixture::SetUp();
    reset_search_state();
  }
  void TearDown() override {
    reset_search_state();
    MacroFixture::TearDown();
  }
};

TEST_F(SearchMacroTest, SettingTheSearchPatternRebuildsItsTables) {
  ASSERT_EQ(line("set $search abc"), TRUE);
  EXPECT_EQ(search_pattern(), "abc");
  EXPECT_EQ(reversed_pattern(), "cba");
  EXPECT_EQ(forward_skip_table.text, "abc");
  EXPECT_EQ(reverse_skip_table.text, "cba");
  EXPECT_EQ(eval("$search"), "abc");
  // The longest value a command line can give fits.
  ASSERT_EQ(line("set $search " + std::string(127, 'x')), TRUE);
  EXPECT_EQ(search_pattern(), std::string(127, 'x'));
}

TEST_F(SearchMacroTest, TheReplacementIsCompiledWhenSet) {
  ASSERT_EQ(line("set $replace \"<&>\""), TRUE);
  EXPECT_EQ(replacement_pattern(), "<&>");
  EXPECT_TRUE(replace_is_magic);
  EXPECT_EQ(eval("$replace"), "<&>");
  ASSERT_EQ(line("set $replace plain"), TRUE);
  EXPECT_FALSE(replace_is_magic);
}

TEST_F(SearchMacroTest, SearchpntIsZeroOneOrTwo) {
  struct Case {
    // Values out of range become 0 and are not clamped to the nearest one: 5 gives 0, not 2.
    const char* value;
    int stored;
  } cases[] = {{"1", 1}, {"2", 2}, {"0", 0}, {"5", 0}, {"-1", 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(line(std::string("set $searchpnt ") + c.value), TRUE);
    EXPECT_EQ(searchpnt, c.stored) << c.value;
    EXPECT_EQ(eval("$searchpnt"), std::to_string(c.stored));
  }
}

TEST_F(SearchMacroTest, MatchAndGroupsAfterAPatternSearch) {
  load({"x key=value y"});
  main_buffer->modes |= MD_MAGIC;
  EXPECT_EQ(eval("$match"), "");
  // The doubled backslashes are C++ escapes; the command line holds \( and \). The lone x is
  // passed over because no "=" follows it.
  ASSERT_EQ(line("search-forward \"\\([a-z]+\\)=\\([a-z]+\\)\""), TRUE);
  EXPECT_EQ(eval("$match"), "key=value");
  EXPECT_EQ(eval("&group 0"), "key=value");
  EXPECT_EQ(eval("&group 1"), "key");
  EXPECT_EQ(eval("&group 2"), "value");
  // 3 is an acceptable number for which the pattern has no group, so it gives an empty value; 10
  // and -1 are errors.
  EXPECT_EQ(eval("&group 3"), "");
  EXPECT_EQ(eval("&group 10"), "ERROR");
  EXPECT_EQ(eval("&group -1"), "ERROR");
  // $match cannot be set.
  EXPECT_EQ(line("set $match other"), FALSE);
  EXPECT_EQ(eval("$match"), "key=value");
}

TEST_F(SearchMacroTest, AGroupGivesAtMost256Characters) {
  load({std::string(300, 'a')});
  main_buffer->modes |= MD_MAGIC;
  ASSERT_EQ(line("search-forward \"\\(a*\\)\""), TRUE);
  // The match itself keeps all 300 characters; the limit applies only to the value &group returns.
  EXPECT_EQ(group_text(1).size(), 300u);
  std::string value = eval("&group 1");
  EXPECT_FALSE(value.empty());
  EXPECT_LE(value.size(), 256u);
  EXPECT_EQ(value, std::string(value.size(), 'a'));
}

TEST_F(SearchMacroTest, ReplaceStringTakesBothPatternsFromTheCommandLine) {
  load({"one two one", "one"});
  ASSERT_EQ(line("replace-string one 1"), TRUE);
  // Two matches on the first line and one on the second.
  EXPECT_EQ(last_message, "3 substitutions");
  EXPECT_EQ(text(), (std::vector<std::string>{"1 two 1", "1"}));
  EXPECT_EQ(eval("$search"), "one");
  EXPECT_EQ(eval("$replace"), "1");
}

TEST_F(SearchMacroTest, SindexComparesAsSearchesDo) {
  // Positions count from 1, and 0 means not found: "ll" starts at the third character of Hello.
  EXPECT_EQ(eval("&sindex Hello LL"), "3");
  main_buffer->modes |= MD_EXACT;
  EXPECT_EQ(eval("&sindex Hello LL"), "0");
  main_buffer->modes &= ~MD_EXACT;
  // The bytes \xc9 and \xe9 are one letter in two cases, so the match begins at the second
  // character.
  EXPECT_EQ(eval("&sindex \"d\xc9j\xe0\" \xe9J"), "2");
}


// \< and \> take the word characters of $wchars.
TEST_F(SearchMacroTest, WordEdgesFollowTheWordCharacters) {
  load({"foo_bar bar"});
  main_buffer->modes |= MD_MAGIC;
  ASSERT_EQ(line("search-forward \\<bar"), TRUE);
  // With "_" a word character, the bar inside foo_bar starts no word. The match is the second bar,
  // at offsets 8 to 11.
  EXPECT_EQ(current_window->dot_offset, 11);
  ASSERT_EQ(line("set $wchars abcdefghijklmnopqrstuvwxyz"), TRUE);
  // Back to the start, so that the hunt, which reuses the pattern, can reach the earlier bar at
  // offsets 4 to 7.
  current_window->dot_offset = 0;
  ASSERT_EQ(line("hunt-forward"), TRUE);
  EXPECT_EQ(current_window->dot_offset, 7);  // "_" ends the word foo now
  ASSERT_EQ(line("set $wchars \"\""), TRUE);
}

}  // namespace
