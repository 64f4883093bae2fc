// The kill protocol of the killing commands and the yank commands, run as
// keys through the edit loop's execute_key so that the command flags pass
// from one command to the next as they do when typing.
#include <climits>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/edit.h"
#include "commands/motion.h"
#include "commands/region.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/message.h"
#include "text/kill.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

class YankTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    saved_yankflag_ = yankflag;
    saved_undoflag_ = undoflag;
    yankflag = FALSE;
    undoflag = TRUE;
    kill_reset();
    yank_length = 0;
    init_default_bindings();
    // The kill-ring commands by their default keys.
    bind_key(CTRL | 'Y', BIND_COMMAND, yank, nullptr);
    bind_key(META | 'Y', BIND_COMMAND, yank_pop, nullptr);
    bind_key(CTLX | 'Y', BIND_COMMAND, cycle_ring, nullptr);
    bind_key(META | CTRL | 'Y', BIND_COMMAND, delete_kill_ring, nullptr);
  }
  void TearDown() override {
    kill_reset();
    yankflag = saved_yankflag_;
    undoflag = saved_undoflag_;
    init_default_bindings();
    CommandFixture::TearDown();
  }

  static int key(int code, int f = FALSE, int n = 1) { return execute_key(code, f, n); }

  // The text of slot i, whatever slot is current.
  static std::string slot_text(int i) {
    int saved = kill_index;
    kill_index = i;
    std::string text = kill_text();
    kill_index = saved;
    return text;
  }

 private:
  int saved_yankflag_ = 0;
  int saved_undoflag_ = 0;
};

TEST_F(YankTest, ThreeKillsFromALineStartFillOneKill) {
  load({"one", "two", "three"});
  for (int i = 0; i < 3; ++i) key(CTRL | 'K');
  EXPECT_EQ(kill_text(), "one\rtwo");
  EXPECT_EQ(text(), (Lines{"", "three"}));
  key(CTRL | 'Y');
  EXPECT_EQ(text(), (Lines{"one", "two", "three"}));
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 3);
}

TEST_F(YankTest, AKillAMotionAndAKillFillTwoKillsAndYankPopSwapsThem) {
  load({"alpha", "beta", ""});
  key(CTRL | 'K');  // "alpha"
  key(CTRL | 'N');
  key(CTRL | 'K');  // "beta", in the next slot
  EXPECT_EQ(kill_text(), "beta");
  key(CTRL | 'Y');
  EXPECT_EQ(text(), (Lines{"", "beta", ""}));
  key(META | 'Y');
  EXPECT_EQ(text(), (Lines{"", "alpha", ""}));
  EXPECT_EQ(dot_offset(), 5);
  // Another yank-pop goes round the two kills.
  key(META | 'Y');
  EXPECT_EQ(text(), (Lines{"", "beta", ""}));
}

TEST_F(YankTest, BackwardThenForwardKillsJoinInBufferOrder) {
  load({"abcdef"}, 0, 3);
  key(CTRL | 'H', TRUE, 3);
  key(CTRL | 'D', TRUE, 3);
  EXPECT_EQ(kill_text(), "abcdef");
  EXPECT_EQ(text(), (Lines{""}));
}

// Deleting backward after a forward kill must put the text in front of it.
TEST_F(YankTest, ForwardThenBackwardKillsJoinInBufferOrder) {
  load({"abcdef"}, 0, 3);
  key(CTRL | 'D', TRUE, 3);
  key(CTRL | 'H', TRUE, 3);
  EXPECT_EQ(kill_text(), "abcdef");
}

TEST_F(YankTest, LongKillsComeBackWhole) {
  struct Case {
    int length;
    bool backward;  // killed with delete-previous-character, else ^K
  };
  // 250 is the chunk size: one byte either side of one and two chunks.
  const std::vector<Case> cases = {{249, true}, {251, true}, {501, true},
                                   {300, false}, {100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    clear_text();
    kill_reset();
    std::string line;
    for (int i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
    load({line, "end"}, 0, c.backward ? c.length : 0);
    last_command_flags = 0;
    if (c.backward)
      key(CTRL | 'H', TRUE, c.length);
    else
      key(CTRL | 'K');
    ASSERT_EQ(text(), (Lines{"", "end"}));
    EXPECT_EQ(kill_text(), line);
    key(CTRL | 'Y');
    EXPECT_EQ(text(), (Lines{line, "end"}));
    EXPECT_EQ(yank_length, c.length);
  }
}

// A kill of megabytes of short lines goes in by pieces of whole lines: it
// comes back exactly, yank_length counts all of it, yank-pop takes all of it
// out again before yanking, and undo takes both commands back.
TEST_F(YankTest, MegabytesOfKilledLinesComeBackWhole) {
  Lines lines;
  std::string killed;
  for (int i = 0; i < 300000; ++i) {
    lines.push_back("line " + std::to_string(i));
    killed += lines.back() + '\r';
  }
  Lines want = {"<"};
  want.insert(want.end(), lines.begin(), lines.end());
  want.push_back(">");
  for (int flag : {FALSE, TRUE}) {
    SCOPED_TRACE(flag);
    clear_text();
    kill_reset();
    yankflag = flag;
    load({"<", ">"}, 1, 0);
    kill_start();
    for (char c : killed)
      if (kill_insert(KILL_FORWARD, c) != TRUE) FAIL() << "kill ring out of memory";
    last_command_flags = 0;
    free_undo_list(main_buffer);
    ASSERT_EQ(key(CTRL | 'Y'), TRUE);
    EXPECT_EQ(text(), want);
    EXPECT_EQ(yank_length, static_cast<int>(killed.size()));
    EXPECT_EQ(dot_index(), flag ? 1 : 300001);
    ASSERT_EQ(key(META | 'Y'), TRUE);  // the only filled slot again
    EXPECT_EQ(text(), want);
    EXPECT_EQ(undo(TRUE, 2), TRUE);
    EXPECT_EQ(text(), (Lines{"<", ">"}));
  }
}

TEST_F(YankTest, SeventeenKillsDropTheFirst) {
  std::vector<std::string> names;
  for (int i = 1; i <= 17; ++i) names.push_back("kill" + std::to_string(i));
  for (const std::string& name : names) add_lines(main_buffer, {name});
  put_dot(0, 0);
  for (int i = 0; i < 17; ++i) {
    key(CTRL | 'K');  // the text
    key(CTRL | 'F');  // a motion over the now empty line's end ends the kill
  }
  // The current slot holds kill 17; going back through the ring gives 16 .. 2
  // and then 17 again: kill 1 is gone.
  EXPECT_EQ(kill_text(), "kill17");
  for (int i = 16; i >= 2; --i) {
    key(CTLX | 'Y', TRUE, 1);
    EXPECT_EQ(kill_text(), names[i - 1]);
  }
  key(CTLX | 'Y', TRUE, 1);
  EXPECT_EQ(kill_text(), "kill17");
}

TEST_F(YankTest, YankPopReplacesOnlyTheLastCopyOfARepeatedYank) {
  for (int flag : {FALSE, TRUE}) {
    SCOPED_TRACE(flag);
    clear_text();
    kill_reset();
    yankflag = flag;
    load({"x", "yz", "<>"});
    key(CTRL | 'K');
    key(CTRL | 'F');
    key(CTRL | 'K');  // slots: "x", then "yz" (current)
    put_dot(2, 1);
    key(CTRL | 'Y', TRUE, 3);
    EXPECT_EQ(text(), (Lines{"", "", "<yzyzyz>"}));
    EXPECT_EQ(dot_offset(), flag ? 1 : 7);
    key(META | 'Y');
    EXPECT_EQ(text(), (Lines{"", "", "<yzyzx>"}));
    // With $yankflag on dot stays at the start of the text just yanked.
    EXPECT_EQ(dot_offset(), flag ? 5 : 6);
  }
}

TEST_F(YankTest, YankWithACountOfZeroInsertsNothingAndYankPopThenRemovesNothing) {
  load({"ab", ""});
  key(CTRL | 'K');  // "ab"
  key(CTRL | 'N');
  key(CTRL | 'Y', TRUE, 2);
  EXPECT_EQ(yank_length, 2);
  key(CTRL | 'Y', TRUE, 0);
  EXPECT_EQ(yank_length, 0);
  EXPECT_EQ(text(), (Lines{"", "abab"}));
  key(META | 'Y');  // removes the zero characters of the last yank, yanks once
  EXPECT_EQ(text(), (Lines{"", "ababab"}));
}

TEST_F(YankTest, YankStopsAtTheFirstFailingInsertion) {
  load({"ab"});
  key(CTRL | 'K');
  // A damaged dot on the header line: the very first insertion fails.
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 1;
  EXPECT_EQ(key(CTRL | 'Y'), FALSE);
  EXPECT_EQ(yank_length, 0);
  EXPECT_EQ(text(), (Lines{""}));
}

TEST_F(YankTest, YankFromAnEmptyRingInsertsNothing) {
  load({"ab"}, 0, 1);
  last_command_flags = CF_KILL;
  this_command_flags = CF_KILL;
  EXPECT_EQ(yank(FALSE, 1), TRUE);
  EXPECT_EQ(this_command_flags, CF_KILL);  // flags untouched
  EXPECT_EQ(yank_length, 0);
  EXPECT_EQ(text(), (Lines{"ab"}));
  EXPECT_EQ(yank(TRUE, -1), FALSE);
}

TEST_F(YankTest, YankRefusesInViewMode) {
  load({"ab"});
  key(CTRL | 'K');
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(key(CTRL | 'Y'), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  EXPECT_EQ(text(), (Lines{""}));
}

TEST_F(YankTest, CycleRingCounts) {
  kill_start();  // slot 1
  kill_insert(KILL_FORWARD, 'a');
  kill_start();  // slot 2
  kill_insert(KILL_FORWARD, 'b');
  kill_start();  // slot 3
  kill_insert(KILL_FORWARD, 'c');
  struct Case {
    int f, n, expected_index;
  };
  // From slot 3 each step goes to the nearest earlier filled slot, jumping
  // the empty slots 0 and 4..15.
  const std::vector<Case> cases = {
      {FALSE, 5, 3}, {TRUE, 0, 3}, {TRUE, -4, 3}, {TRUE, 1, 2},
      {TRUE, 2, 1},  {TRUE, 3, 3}, {TRUE, 4, 2},
  };
  for (const Case& c : cases) {
    kill_index = 3;
    EXPECT_EQ(cycle_ring(c.f, c.n), TRUE);
    EXPECT_EQ(kill_index, c.expected_index) << c.f << " " << c.n;
  }
  // INT_MAX steps: (INT_MAX - 1) % 3 = 0 extra steps after the first.
  kill_index = 3;
  cycle_ring(TRUE, INT_MAX);
  EXPECT_EQ(kill_index, 2);
}

TEST_F(YankTest, CycleRingWithOneFilledSlotStaysOnIt) {
  kill_start();
  kill_insert(KILL_FORWARD, 'a');
  cycle_ring(TRUE, 7);
  EXPECT_EQ(kill_index, 1);
  kill_reset();
  cycle_ring(TRUE, 7);  // nothing anywhere: back where it started
  EXPECT_EQ(kill_index, 0);
}

TEST_F(YankTest, DeleteKillRingEmptiesEverySlotAndKeepsTheIndex) {
  for (int i = 0; i < 5; ++i) {
    kill_start();
    kill_insert(KILL_FORWARD, 'a' + i);
  }
  int index = kill_index;
  EXPECT_EQ(key(META | CTRL | 'Y'), TRUE);
  EXPECT_EQ(last_message, "[Kill ring cleared]");
  EXPECT_EQ(kill_index, index);
  for (int i = 0; i < KILL_SLOTS; ++i) EXPECT_EQ(slot_text(i), "") << i;
}

// A carriage return that is a byte of its line (a file of mixed line ends
// keeps them) comes back from a kill or a copy as that byte, not as a line
// break; the line ends killed with it stay line ends.
TEST_F(YankTest, KilledCarriageReturnBytesComeBackAsBytes) {
  load({"dos\r", "old\rmac", "end"});
  for (int i = 0; i < 4; ++i) key(CTRL | 'K');
  EXPECT_EQ(kill_text(), "dos\r\rold\rmac\r");
  EXPECT_EQ(text(), (Lines{"end"}));
  key(CTRL | 'Y');
  EXPECT_EQ(text(), (Lines{"dos\r", "old\rmac", "end"}));
  EXPECT_EQ(undo(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (Lines{"end"}));
}

TEST_F(YankTest, CarriageReturnBytesDeletedBackwardComeBackAsBytes) {
  load({"a\rb", "\rc"}, 1, 1);
  key(CTRL | 'H', TRUE, 5);  // the "\r" of the second line, the line end, "b", "\r", "a"
  EXPECT_EQ(text(), (Lines{"c"}));
  EXPECT_EQ(kill_text(), "a\rb\r\r");
  key(CTRL | 'Y');
  EXPECT_EQ(text(), (Lines{"a\rb", "\rc"}));
}

TEST_F(YankTest, CopiedCarriageReturnBytesComeBackAsBytes) {
  load({"one\r\r", "\rtwo"});
  current_window->mark_line[0] = nth_line(main_buffer, 1);
  current_window->mark_offset[0] = 4;
  ASSERT_EQ(copy_region(FALSE, 1), TRUE);
  EXPECT_EQ(kill_text(), "one\r\r\r\rtwo");
  current_window->dot_line = main_buffer->header;  // the end of the buffer
  current_window->dot_offset = 0;
  key(CTRL | 'Y');
  EXPECT_EQ(text(), (Lines{"one\r\r", "\rtwo", "one\r\r", "\rtwo"}));
}

// A yank that goes in by pieces (a huge kill) keeps each byte carriage
// return where it was, also one at the edge of a piece.
TEST_F(YankTest, CarriageReturnBytesSurviveAYankInPieces) {
  const std::string big(1 << 20, 'z');
  // The first carriage return is the last byte of the first piece.
  Lines lines = {big.substr(0, (1 << 20) - 1) + "\r", "\r" + big, "x\ry"};
  for (const std::string& l : lines) append_line(main_buffer, l);
  current_window->top_line = current_window->dot_line = main_buffer->header->next();
  current_window->dot_offset = 0;
  for (int i = 0; i < 6; ++i) key(CTRL | 'K');
  ASSERT_LE(text().size(), 1u);
  key(CTRL | 'Y');
  // Each line's length and where its carriage returns are, not the lines
  // themselves, which are too long to show.
  auto shape = [](const Lines& ls) {
    std::vector<std::vector<std::size_t>> out;
    for (const std::string& l : ls) {
      out.push_back({l.size()});
      for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] == '\r') out.back().push_back(i);
    }
    return out;
  };
  Lines got = text();
  if (!got.empty() && got.back().empty()) got.pop_back();
  EXPECT_EQ(shape(got), shape(lines));
}

TEST_F(YankTest, YankedLinesGoThroughTheUndoHistory) {
  undoflag = TRUE;
  load({"ab", "cd"});
  key(CTRL | 'K', TRUE, 1);  // "ab" and its line end
  key(CTRL | 'Y');
  key(CTRL | 'Y');
  EXPECT_EQ(text(), (Lines{"ab", "ab", "cd"}));
  EXPECT_EQ(undo(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (Lines{"ab", "cd"}));
}

}  // namespace
