// The kill ring as a user sees it: which kills join into one kill buffer,
// which start a new one, what yank, yank-pop and cycle-ring bring back, and
// that long kills come back whole. Each case edits a file given on the
// command line, checks rows on the way, saves with ^X^S and compares the
// file on disk byte for byte.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace screen {
namespace {

// Generous enough for a line of 200,000 characters under a sanitizer.
constexpr Millis LONG_WAIT = 60000ms;

struct KillCase {
  const char* name;
  std::string content;  // the file "text" at start
  std::vector<Step> steps;
  std::string file;   // "text" after ^X^S
  bool both = false;  // also run on the second terminal type
};

std::string repeat(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

// A line whose every stretch differs from every other ("000 001 002 ..."),
// so a lost, doubled or reordered chunk shows in the saved file.
std::string numbered_line(size_t length) {
  std::string s;
  for (int i = 0; s.size() < length; ++i) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "%05d ", i);
    s += piece;
  }
  s.resize(length);
  return s;
}

// 60 words of five characters separated by single blanks: 359 characters.
std::string sixty_words() {
  std::string s;
  for (int i = 1; i <= 60; ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "w%04d", i);
    if (i > 1) s += ' ';
    s += word;
  }
  return s;
}

// Lines k01 to k17, then "end".
std::string seventeen_lines() {
  std::string s;
  for (int i = 1; i <= 17; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "k%02d\n", i);
    s += line;
  }
  return s + "end\n";
}

const std::string LINE_600 = numbered_line(600);
const std::string LINE_100K = numbered_line(100000);
const std::string WORDS = sixty_words();

const std::vector<KillCase>& kill_cases() {
  static const std::vector<KillCase> cases = {
      // Three kill-to-end-of-line from a line start: the line's text, its
      // line end and the next line's text, all in one kill. Two yanks show
      // that the one kill holds exactly that.
      {"ThreeKillsOneBuffer",
       "one\ntwo\nthree\nfour\n",
       {{"^K^K^K", 0, ""}, {"^Y^Y", 1, "twoone", {2, 3}}},
       "one\ntwoone\ntwo\nthree\nfour\n",
       true},
      // A motion between two kills: the second goes to a new kill buffer
      // and yank brings back only it.
      {"KillMotionKillYanksSecond",
       "alpha\nbeta\ngamma\n",
       {{"^K^N^K", 1, ""}, {"^Y", 1, "beta", {1, 4}}},
       "\nbeta\ngamma\n",
       true},
      // yank-pop replaces the text just yanked by the kill before it.
      {"YankPopGivesFirstKill",
       "alpha\nbeta\ngamma\n",
       {{"^K^N^K^Y", 1, "beta"}, {"M-Y", 1, "alpha", {1, 5}}},
       "\nalpha\ngamma\n"},
      // After a yank with a count of 3, yank-pop replaces only the last copy.
      {"YankPopAfterThreeYanks",
       "alpha\nbeta\ngamma\n",
       {{"^K^N^K^U3^Y", 1, "betabetabeta"}, {"M-Y", 1, "betabetaalpha"}},
       "\nbetabetaalpha\ngamma\n"},
      // A second yank-pop goes one kill further back; with only two kills in
      // the ring it comes round to the newest again.
      {"YankPopTwiceWraps",
       "alpha\nbeta\ngamma\n",
       {{"^K^N^K^YM-Y", 1, "alpha"}, {"M-Y", 1, "beta"}},
       "\nbeta\ngamma\n"},
      // Backward, then forward kills with a count: one kill, in buffer order
      // (bcd before the cursor, efg after it).
      {"BackwardThenForwardJoin",
       "abcdefgh\n",
       {{"^U4^F^U3^H", 0, "aefgh", {0, 1}}, {"^U3^D", 0, "ah"}, {"^E^Y", 0, "ahbcdefg", {0, 8}}},
       "ahbcdefg\n",
       true},
      // delete-next-character without a count does not kill: the yank
      // brings back the earlier kill only.
      {"PlainDeleteDoesNotKill",
       "abc\nxyz\n",
       {{"^K^N^D", 1, "yz"}, {"^Y", 1, "abcyz"}},
       "\nabcyz\n"},
      // More than one 250-byte chunk, killed forward and yanked twice.
      {"KillOf600Characters", LINE_600 + "\nend\n", {{"^K", 0, ""}, {"^Y^Y"}}, LINE_600 + LINE_600 + "\nend\n"},
      // The same text killed by delete-previous-character with a count.
      {"DeletePreviousOf600Characters",
       LINE_600 + "\nend\n",
       {{"^E^U600^H", 0, "", {0, 0}}, {"^Y^Y"}},
       LINE_600 + LINE_600 + "\nend\n"},
      // A backward kill that fills chunks from the front: the 359
      // characters before the cursor.
      {"DeletePreviousCharactersOver250",
       WORDS + "\nend\n",
       {{"^E^U359^H", 0, "", {0, 0}}, {"^Y^Y"}},
       WORDS + WORDS + "\nend\n"},
      // After 17 separate kills the first is gone: yank gives kill 17,
      // 15 yank-pops step back to kill 2, one more comes round to kill 17.
      {"SeventeenKillsDropTheFirst",
       seventeen_lines(),
       {{repeat("^K^N", 17), 17, "end"},
        {"^Y", 17, "k17end"},
        {"M-Y", 17, "k16end"},
        {repeat("M-Y", 14), 17, "k02end"},
        {"M-Y", 17, "k17end"}},
       std::string(17, '\n') + "k17end\n"},
      // cycle-ring with a count of 15 from kill 17 lands on kill 2, the
      // oldest one kept; without a count it does nothing.
      {"CycleRingReachesOldestKept",
       seventeen_lines(),
       {{repeat("^K^N", 17) + "^XY^Y", 17, "k17end"}, {"^U15^XY^Y", 17, "k17k02end"}},
       std::string(17, '\n') + "k17k02end\n"},
      // With a single kill in the ring cycle-ring stays on it.
      {"CycleRingWithOneKill", "abc\nxyz\n", {{"^K^N^U3^XY^Y", 1, "abcxyz", {1, 3}}}, "\nabcxyz\n"},
      // A kill that finds nothing to take (^K at the end of the buffer,
      // after a motion) starts a new, empty kill buffer: yank inserts
      // nothing, and cycle-ring then steps back to the kill before it.
      {"KillOfNothingYanksNothing",
       "abc\nxyz\n",
       {{"^KM->^K^Y", 2, "", {2, 0}}, {"q", 2, "q", {2, 1}}, {"M-<^U1^XY^Y", 0, "abc", {0, 3}}},
       "abc\nxyz\nq\n",
       true},
      // Yank with an empty ring inserts nothing.
      {"YankEmptyRing", "abc\n", {{"^Y", 0, "abc", {0, 0}}, {"x", 0, "xabc", {0, 1}}}, "xabc\n"},
      // delete-kill-ring empties every slot: yank then inserts nothing.
      {"DeleteKillRing",
       "abc\nxyz\n",
       {{"^KM-^Y", -1, "", ANY_CURSOR, "[Kill ring cleared]"}, {"^N^Y^Dq", 1, "qyz"}},
       "\nqyz\n"},
  };
  return cases;
}

class KillRing : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(KillRing, YanksWhatWasKilled) {
  const auto& [term, index] = GetParam();
  const KillCase& c = kill_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_steps(s, c.steps));
  EXPECT_TRUE(saved_as(s, c.file));
}

INSTANTIATE_TEST_SUITE_P(KillRing, KillRing, ::testing::ValuesIn(first_term_or_both(kill_cases())),
                         CaseName<kill_cases>());

// A 100,000-character line given in the file, killed whole and yanked back
// twice: the saved line is the original twice over.
TEST(KillRingLongLine, HundredThousandCharacters) {
  Session s(with_file("xterm", LINE_100K + "\nend\n"));
  ASSERT_TRUE(shows_text_file(s, LONG_WAIT)) << s.dump();
  ASSERT_TRUE(run_step(s, {"^K", 0, "", {0, 0}}, LONG_WAIT));
  // The window now scrolls sideways to the end of the long line, so the
  // saved file is what tells.
  s.keys("^Y^Y");
  EXPECT_TRUE(saved_as(s, LINE_100K + LINE_100K + "\nend\n", LONG_WAIT));
}

}  // namespace
}  // namespace screen
