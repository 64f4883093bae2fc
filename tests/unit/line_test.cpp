// Text primitives: the edits themselves and the fix-ups of every reference
// into the text (dots, marks, top lines of all windows on all screens, saved
// positions of buffers that no window shows).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/buffer_commands.h"
#include "commands/edit.h"
#include "commands/kill_commands.h"
#include "commands/named_commands.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "core/editor.h"
#include "hand_records.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// The records are built by hand here so that these tests exercise only the
// primitives: buffer "text" is shown by windows w1 and w2 on screen A and by
// w3 on screen B; buffer "hidden" is shown by none (its position is saved in
// the buffer). w1 is the current window.
class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_buffer_list_ = buffer_list;
    saved_current_buffer_ = current_buffer;
    saved_current_window_ = current_window;
    saved_window_list_ = window_list;
    saved_screen_list_ = screen_list;
    saved_undoflag_ = undoflag;
    saved_hardtab_ = hardtab;

    buf = make_hand_buffer("text");
    hidden = make_hand_buffer("hidden");
    buf->chain = hidden;
    buffer_list = buf;
    screen_a = new Screen{};
    screen_b = new Screen{};
    screen_a->chain = screen_b;
    screen_list = screen_a;
    w1 = show(buf, screen_a);
    w2 = show(buf, screen_a);
    w3 = show(buf, screen_b);
    window_list = screen_a->first_window;
    current_window = w1;
    current_buffer = buf;
    undoflag = TRUE;
    undo_replaying = 0;
    hardtab = 8;
    kill_reset();
  }

  void TearDown() override {
    for (Buffer* b : {buf, hidden}) free_hand_buffer(b);
    for (Window* w : windows_) delete w;
    delete screen_a;
    delete screen_b;
    kill_reset();
    buffer_list = saved_buffer_list_;
    current_buffer = saved_current_buffer_;
    current_window = saved_current_window_;
    window_list = saved_window_list_;
    screen_list = saved_screen_list_;
    undoflag = saved_undoflag_;
    hardtab = saved_hardtab_;
  }

  Window* show(Buffer* b, Screen* s) {
    auto* w = new Window{};
    w->shown_buffer = b;
    w->top_line = w->dot_line = b->header;
    Window** link = &s->first_window;
    while (*link) link = &(*link)->chain;
    *link = w;
    b->display_count += 1;
    windows_.push_back(w);
    return w;
  }

  // Leaves w1 as the only window of buf (the others stay allocated).
  void only_current_window() {
    screen_a->first_window = w1;
    w1->chain = nullptr;
    screen_b->first_window = nullptr;
    buf->display_count = 1;
  }

  // Fills buf with lines; every window's dot and top line go to the first.
  void fill(std::initializer_list<std::string_view> lines) {
    for (std::string_view text : lines) ASSERT_EQ(append_line(buf, text), TRUE);
    for (Window* w : windows_) w->top_line = w->dot_line = buf->header->next();
  }

  // Empties buf and puts every window at its end.
  void clear_text() {
    while (buf->header->next() != buf->header) line_free(buf->header->next());
    for (Window* w : windows_) {
      w->top_line = w->dot_line = buf->header;
      w->dot_offset = 0;
      w->mark_line.fill(nullptr);
    }
    free_undo_list(buf);
  }

  Line* line(int n) const {
    Line* l = buf->header->next();
    while (n-- > 0 && l != buf->header) l = l->next();
    return l;
  }

  static void place(Window* w, Line* l, int32_t offset) {
    w->dot_line = l;
    w->dot_offset = offset;
  }
  static void set_mark(Window* w, int i, Line* l, int32_t offset) {
    w->mark_line[i] = l;
    w->mark_offset[i] = offset;
  }

  std::vector<std::string> lines_of(const Buffer* b) const {
    std::vector<std::string> out;
    for (const Line* l = b->header->next(); l != b->header; l = l->next()) out.emplace_back(l->view());
    return out;
  }
  std::vector<std::string> text() const { return lines_of(buf); }

  int undo_entries() const {
    int count = 0;
    for (const UndoEntry* e = buf->undo_list; e; e = e->chain) ++count;
    return count;
  }

  Buffer* buf = nullptr;
  Buffer* hidden = nullptr;
  Screen* screen_a = nullptr;
  Screen* screen_b = nullptr;
  Window* w1 = nullptr;
  Window* w2 = nullptr;
  Window* w3 = nullptr;

 private:
  std::vector<Window*> windows_;
  Buffer* saved_buffer_list_ = nullptr;
  Buffer* saved_current_buffer_ = nullptr;
  Window* saved_current_window_ = nullptr;
  Window* saved_window_list_ = nullptr;
  Screen* saved_screen_list_ = nullptr;
  int saved_undoflag_ = 0;
  int saved_hardtab_ = 0;
};

using Lines = std::vector<std::string>;

// ---- line_alloc, append_line, copy_dot_line, line_free ---------------------

TEST_F(LineTest, LineAllocSetsCapacityAndUsedToTheLength) {
  Line* l = line_alloc(40);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(line_capacity(l), 40);
  EXPECT_EQ(l->length(), 40);
  line_release(l);
}

TEST_F(LineTest, AppendLineMovesOnlyASavedDotThatStoodAtTheEnd) {
  ASSERT_EQ(append_line(hidden, "one"), TRUE);
  Line* first = hidden->header->next();
  EXPECT_EQ(hidden->dot_line, first);
  ASSERT_EQ(append_line(hidden, "two"), TRUE);
  EXPECT_EQ(hidden->dot_line, first);
  EXPECT_EQ(lines_of(hidden), (Lines{"one", "two"}));
  EXPECT_EQ(line_capacity(first), 3);  // exact, no rounding
  EXPECT_EQ(hidden->undo_list, nullptr);
  EXPECT_EQ(hidden->buffer_flags & BF_CHANGED, 0u);
}

TEST_F(LineTest, CopyDotLineStopsAt127Bytes) {
  std::string long_text(200, 'q');
  long_text[126] = 'E';
  fill({"short", long_text});
  char dest[DOT_LINE_COPY];
  EXPECT_STREQ(copy_dot_line(dest), "short");
  place(w1, line(1), 0);
  copy_dot_line(dest);
  EXPECT_EQ(std::strlen(dest), 127u);
  EXPECT_EQ(dest[126], 'E');
}

TEST_F(LineTest, LineFreeMovesEveryReferenceToTheNextLineStart) {
  fill({"aaa", "bbb", "ccc"});
  place(w2, line(1), 2);
  set_mark(w3, 5, line(1), 3);
  w3->top_line = line(1);
  Line* next = line(2);
  line_free(line(1));
  EXPECT_EQ(text(), (Lines{"aaa", "ccc"}));
  EXPECT_EQ(w2->dot_line, next);
  EXPECT_EQ(w2->dot_offset, 0);
  EXPECT_EQ(w3->mark_line[5], next);
  EXPECT_EQ(w3->mark_offset[5], 0);
  EXPECT_EQ(w3->top_line, next);
}

// A buffer that no window shows keeps its position in the buffer record.
TEST_F(LineTest, LineFreeMovesTheSavedPositionsOfAnUndisplayedBuffer) {
  for (const char* t : {"x1", "x2", "x3"}) ASSERT_EQ(append_line(hidden, t), TRUE);
  Line* doomed = hidden->header->next()->next();
  hidden->dot_line = doomed;
  hidden->dot_offset = 2;
  hidden->mark_line[0] = doomed;
  hidden->mark_offset[0] = 1;
  hidden->mark_line[15] = hidden->header->next();
  hidden->mark_offset[15] = 1;
  Line* next = doomed->next();
  line_free(doomed);
  EXPECT_EQ(lines_of(hidden), (Lines{"x1", "x3"}));
  EXPECT_EQ(hidden->dot_line, next);
  EXPECT_EQ(hidden->dot_offset, 0);
  EXPECT_EQ(hidden->mark_line[0], next);
  EXPECT_EQ(hidden->mark_offset[0], 0);
  EXPECT_EQ(hidden->mark_offset[15], 1);  // a mark elsewhere stays
}

// ---- mark_buffer_changed ----------------------------------------------------

TEST_F(LineTest, MarkBufferChangedWithOneWindowKeepsTheGivenBits) {
  only_current_window();
  mark_buffer_changed(WF_EDIT);
  EXPECT_EQ(w1->redisplay, WF_EDIT | WF_MODE);  // first change: mode line too
  EXPECT_TRUE(buf->buffer_flags & BF_CHANGED);
  w1->redisplay = 0;
  mark_buffer_changed(WF_EDIT);
  EXPECT_EQ(w1->redisplay, WF_EDIT);
}

TEST_F(LineTest, MarkBufferChangedWithSeveralWindowsRedrawsAllOfThem) {
  Window* elsewhere = show(hidden, screen_b);  // shows another buffer
  mark_buffer_changed(WF_EDIT);
  for (Window* w : {w1, w2, w3}) EXPECT_EQ(w->redisplay, WF_HARD | WF_MODE);
  EXPECT_EQ(elsewhere->redisplay, 0u);
}

// ---- insert_chars -----------------------------------------------------------

TEST_F(LineTest, TypingIntoAnEmptyBufferMakesALineOfSixteen) {
  ASSERT_EQ(insert_chars(1, 'a'), TRUE);
  EXPECT_EQ(text(), (Lines{"a"}));
  EXPECT_EQ(line_capacity(line(0)), 16);
  EXPECT_EQ(w1->dot_line, line(0));
  EXPECT_EQ(w1->dot_offset, 1);
  EXPECT_EQ(w2->dot_line, buf->header);  // other windows stay at the end
  // but those whose first row showed the end now show the new line there
  EXPECT_EQ(w2->top_line, line(0));
  EXPECT_EQ(w3->top_line, line(0));
  ASSERT_EQ(insert_chars(20, 'b'), TRUE);
  EXPECT_EQ(text(), (Lines{std::string("a") + std::string(20, 'b')}));
  EXPECT_EQ(line_capacity(line(0)), 32);
}

TEST_F(LineTest, InsertAtAnotherWindowsDotLeavesThatDotAndMarksInFront) {
  fill({"hello world"});
  place(w1, line(0), 5);
  place(w2, line(0), 5);
  place(w3, line(0), 8);  // on the other screen, behind the insertion
  set_mark(w1, 0, line(0), 5);
  set_mark(w2, 3, line(0), 4);
  set_mark(w3, 15, line(0), 6);
  ASSERT_EQ(insert_chars(3, '-'), TRUE);
  EXPECT_EQ(text(), (Lines{"hello--- world"}));
  EXPECT_EQ(w1->dot_offset, 8);
  EXPECT_EQ(w2->dot_offset, 5);
  EXPECT_EQ(w3->dot_offset, 11);
  EXPECT_EQ(w1->mark_offset[0], 5);
  EXPECT_EQ(w2->mark_offset[3], 4);
  EXPECT_EQ(w3->mark_offset[15], 9);
}

// A line moves to room half as large again each time it must grow, so n
// characters typed into it move it O(log n) times (with room rounded to 16
// bytes it would be n / 16); a long text, a yank and an overwritten string
// go in a line's piece at a time: at most one move per piece, however long
// they are.
TEST_F(LineTest, LinesGrowGeometricallyAndLongTextGoesInAPieceAtATime) {
  long before = line_growths;
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(insert_chars(1, 'a'), TRUE);
  EXPECT_LE(line_growths - before, 25);  // 16 * 1.5^21 > 100000
  ASSERT_EQ(line(0)->length(), 100000);

  // A million bytes with one line break, in front of the typed text.
  std::string text(1 << 20, 'b');
  text[500000] = LINE_END;
  place(w1, line(0), 0);
  before = line_growths;
  ASSERT_EQ(insert_text(text), TRUE);
  EXPECT_LE(line_growths - before, 2);  // at most one move per piece
  EXPECT_EQ(line(0)->length(), 500000);
  EXPECT_EQ(line(1)->length(), (1 << 20) - 500001 + 100000);
  EXPECT_EQ(w1->dot_line, line(1));
  EXPECT_EQ(w1->dot_offset, (1 << 20) - 500001);

  // A yank of two megabytes into the middle of that line.
  kill_start();
  for (int i = 0; i < (2 << 20); ++i) ASSERT_EQ(kill_insert(KILL_FORWARD, 'k'), TRUE);
  place(w1, line(1), 10);
  before = line_growths;
  ASSERT_EQ(yank(FALSE, 1), TRUE);
  EXPECT_LE(line_growths - before, 1);
  EXPECT_EQ(yank_length, 2 << 20);
  EXPECT_EQ(line(1)->length(), (1 << 20) - 500001 + 100000 + (2 << 20));
  EXPECT_EQ(line(1)->view().substr(0, 12), "bbbbbbbbbbkk");
  EXPECT_EQ(w1->dot_offset, 10 + (2 << 20));

  // Overwriting a long run of characters: one deletion and one insertion.
  place(w1, line(1), 0);
  before = line_growths;
  ASSERT_EQ(overwrite_text(std::string(300000, 'o')), TRUE);
  EXPECT_LE(line_growths - before, 1);
  EXPECT_EQ(line(1)->view().substr(299998, 4), "ookk");
  kill_reset();
}

// A line of capacity 16 takes its 16th byte in place and is replaced by a
// 32-byte copy at the 17th; every reference follows the new record.
TEST_F(LineTest, GrowingPastCapacityReplacesTheLineAndMovesReferences) {
  ASSERT_EQ(insert_chars(15, 'x'), TRUE);
  Line* first = line(0);
  place(w2, first, 3);
  set_mark(w3, 1, first, 15);
  w3->top_line = first;
  ASSERT_EQ(insert_chars(1, 'y'), TRUE);
  EXPECT_EQ(line(0), first);
  EXPECT_EQ(line_capacity(first), 16);
  ASSERT_EQ(insert_chars(1, 'z'), TRUE);
  Line* grown = line(0);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(line_capacity(grown), 32);
  EXPECT_EQ(text(), (Lines{std::string(15, 'x') + "yz"}));
  EXPECT_EQ(w1->dot_line, grown);
  EXPECT_EQ(w1->dot_offset, 17);
  EXPECT_EQ(w2->dot_line, grown);
  EXPECT_EQ(w3->mark_line[1], grown);
  EXPECT_EQ(w3->mark_offset[1], 15);  // at the first insertion point: stays in front
  EXPECT_EQ(w3->top_line, grown);
}

TEST_F(LineTest, InsertCountsBelowOne) {
  fill({"abc"});
  EXPECT_EQ(insert_chars(0, 'x'), TRUE);
  EXPECT_EQ(insert_chars(-2, 'x'), FALSE);
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(buf->undo_list, nullptr);
  EXPECT_EQ(buf->buffer_flags & BF_CHANGED, 0u);
}

TEST_F(LineTest, InsertAtANonZeroOffsetOfTheHeaderIsRefused) {
  fill({"abc"});
  place(w1, buf->header, 2);
  EXPECT_EQ(insert_chars(1, 'x'), FALSE);
  EXPECT_EQ(last_message, "bug: linsert");
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(buf->undo_list, nullptr);
}

// Lines are not limited to 16-bit lengths.
TEST_F(LineTest, LinesLongerThan32767BytesStayWhole) {
  ASSERT_EQ(insert_chars(40000, 'a'), TRUE);
  place(w1, line(0), 20000);
  ASSERT_EQ(insert_chars(1, 'M'), TRUE);
  ASSERT_EQ(line(0)->length(), 40001);
  EXPECT_EQ(line(0)->text()[20000], 'M');
  ASSERT_EQ(split_line(), TRUE);
  ASSERT_EQ(insert_chars(30000, 'b'), TRUE);
  place(w1, line(0), 20000);
  ASSERT_EQ(join_line(), TRUE);
  EXPECT_EQ(line(0)->length(), 70001);
  EXPECT_EQ(line(0)->text()[20000], 'M');
  EXPECT_EQ(line(0)->text()[20001], 'b');
  EXPECT_EQ(line(0)->text()[70000], 'a');
  place(w1, line(0), 70001);
  ASSERT_EQ(delete_chars(-50000, false), TRUE);
  EXPECT_EQ(line(0)->length(), 20001);
}

// ---- split_line ---------------------------------------------------------------

TEST_F(LineTest, SplitAtLineStartLeavesTheTextOnTheOldRecord) {
  fill({"abc"});
  Line* old = line(0);
  ASSERT_EQ(split_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"", "abc"}));
  EXPECT_EQ(line(1), old);
  EXPECT_EQ(w1->dot_line, old);
  EXPECT_EQ(w1->dot_offset, 0);
}

TEST_F(LineTest, SplitMovesReferencesBeforeTheBreakToTheFirstHalf) {
  fill({"abcdef", "next"});
  Line* old = line(0);
  place(w1, old, 4);
  place(w2, old, 1);
  place(w3, old, 6);
  set_mark(w1, 0, old, 4);  // at the break: goes with the second half
  set_mark(w2, 7, old, 3);
  ASSERT_EQ(split_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"abcd", "ef", "next"}));
  Line* first = line(0);
  EXPECT_EQ(line(1), old);
  EXPECT_EQ(w1->dot_line, old);
  EXPECT_EQ(w1->dot_offset, 0);
  EXPECT_EQ(w2->dot_line, first);
  EXPECT_EQ(w2->dot_offset, 1);
  EXPECT_EQ(w3->dot_line, old);
  EXPECT_EQ(w3->dot_offset, 2);
  EXPECT_EQ(w1->mark_line[0], old);
  EXPECT_EQ(w1->mark_offset[0], 0);
  EXPECT_EQ(w2->mark_line[7], first);
  EXPECT_EQ(w2->mark_offset[7], 3);
  EXPECT_EQ(w1->top_line, first);
  EXPECT_EQ(line_capacity(first), 4);  // exact
}

TEST_F(LineTest, SplitAtTheEndOfTheBufferAddsAnEmptyLine) {
  fill({"abc"});
  place(w1, buf->header, 0);
  ASSERT_EQ(split_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"abc", ""}));
  EXPECT_EQ(w1->dot_line, buf->header);
}

// ---- delete_chars forward ---------------------------------------------------

TEST_F(LineTest, ForwardDeleteCollapsesReferencesInsideTheSpan) {
  fill({"0123456789"});
  place(w1, line(0), 2);
  place(w2, line(0), 4);  // inside the deleted span
  place(w3, line(0), 8);  // behind it
  set_mark(w1, 2, line(0), 9);
  set_mark(w3, 0, line(0), 1);
  ASSERT_EQ(delete_chars(4, false), TRUE);
  EXPECT_EQ(text(), (Lines{"016789"}));
  EXPECT_EQ(w1->dot_offset, 2);
  EXPECT_EQ(w2->dot_offset, 2);
  EXPECT_EQ(w3->dot_offset, 4);
  EXPECT_EQ(w1->mark_offset[2], 5);
  EXPECT_EQ(w3->mark_offset[0], 1);
  EXPECT_TRUE(buf->buffer_flags & BF_CHANGED);
}

TEST_F(LineTest, ForwardDeleteOverALineEndJoinsAndMovesTheSecondLinesReferences) {
  fill({"abc", "defg", "h"});
  place(w1, line(0), 2);
  place(w2, line(1), 3);
  set_mark(w3, 4, line(1), 1);
  w3->top_line = line(1);
  ASSERT_EQ(delete_chars(3, false), TRUE);  // "c", the line end, "d"
  EXPECT_EQ(text(), (Lines{"abefg", "h"}));
  EXPECT_EQ(w2->dot_line, line(0));
  EXPECT_EQ(w2->dot_offset, 4);  // still in front of "g"
  EXPECT_EQ(w3->mark_line[4], line(0));
  EXPECT_EQ(w3->mark_offset[4], 2);
  EXPECT_EQ(w3->top_line, line(0));
}

// Nothing follows the last non-empty line: no change at all.
TEST_F(LineTest, ForwardDeleteAtTheEndOfTheLastLineChangesNothing) {
  fill({"abc", "last"});
  place(w1, line(1), 4);
  kill_start();
  EXPECT_EQ(delete_chars(1, true), FALSE);
  EXPECT_EQ(text(), (Lines{"abc", "last"}));
  EXPECT_EQ(buf->buffer_flags & BF_CHANGED, 0u);
  EXPECT_EQ(buf->undo_list, nullptr);
  EXPECT_EQ(kill_text(), "");
  EXPECT_EQ(w1->redisplay, 0u);
}

TEST_F(LineTest, ForwardDeleteStopsAtTheEndOfTheBufferKeepingWhatWentBefore) {
  fill({"abc", ""});
  place(w1, line(0), 1);
  EXPECT_EQ(delete_chars(10, false), FALSE);
  EXPECT_EQ(text(), (Lines{"a"}));  // "bc", its line end and the empty last line
  EXPECT_EQ(w1->dot_line, line(0));
  EXPECT_EQ(w1->dot_offset, 1);
}

TEST_F(LineTest, ForwardDeleteOfAnEmptyLastLineRemovesIt) {
  fill({"abc", ""});
  place(w1, line(1), 0);
  ASSERT_EQ(delete_chars(1, false), TRUE);
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(w1->dot_line, buf->header);
  EXPECT_EQ(delete_chars(1, false), FALSE);  // at the end of the buffer
}

// ---- delete_chars backward --------------------------------------------------

TEST_F(LineTest, BackwardDeleteMovesADotInsideTheSpanToItsStart) {
  fill({"abcdefgh"});
  place(w1, line(0), 6);
  place(w2, line(0), 5);  // one before the current dot
  place(w3, line(0), 7);
  ASSERT_EQ(delete_chars(-3, false), TRUE);
  EXPECT_EQ(text(), (Lines{"abcgh"}));
  EXPECT_EQ(w1->dot_offset, 3);
  EXPECT_EQ(w2->dot_offset, 3);
  EXPECT_EQ(w3->dot_offset, 4);
}

// The current window's marks follow the deletion like everyone else's.
TEST_F(LineTest, BackwardDeleteAdjustsTheCurrentWindowsMarks) {
  fill({"abcdefgh"});
  place(w1, line(0), 6);
  set_mark(w1, 0, line(0), 4);  // inside the span
  set_mark(w1, 1, line(0), 8);  // behind it
  set_mark(w1, 2, line(0), 2);  // before it
  set_mark(w2, 0, line(0), 7);
  ASSERT_EQ(delete_chars(-3, false), TRUE);
  EXPECT_EQ(w1->mark_offset[0], 3);
  EXPECT_EQ(w1->mark_offset[1], 5);
  EXPECT_EQ(w1->mark_offset[2], 2);
  EXPECT_EQ(w2->mark_offset[0], 4);
  for (int i = 0; i < 3; ++i) EXPECT_LE(w1->mark_offset[i], line(0)->length());
}

TEST_F(LineTest, BackwardDeleteOverALineStartJoinsAtTheEndOfThePreviousLine) {
  fill({"abc", "defg"});
  place(w1, line(1), 1);
  place(w2, line(1), 3);
  set_mark(w3, 9, line(1), 4);
  ASSERT_EQ(delete_chars(-2, false), TRUE);  // "d" and the line end
  EXPECT_EQ(text(), (Lines{"abcefg"}));
  EXPECT_EQ(w1->dot_line, line(0));
  EXPECT_EQ(w1->dot_offset, 3);
  EXPECT_EQ(w2->dot_line, line(0));
  EXPECT_EQ(w2->dot_offset, 5);  // join point 3 + its offset 2 on "efg"
  EXPECT_EQ(w3->mark_line[9], line(0));
  EXPECT_EQ(w3->mark_offset[9], 6);
}

TEST_F(LineTest, BackwardDeleteStopsAtTheStartOfTheBuffer) {
  fill({"ab", "cd"});
  place(w1, line(1), 1);
  EXPECT_EQ(delete_chars(-10, false), FALSE);
  EXPECT_EQ(text(), (Lines{"d"}));
  EXPECT_EQ(delete_chars(-1, false), FALSE);
  EXPECT_EQ(text(), (Lines{"d"}));
}

TEST_F(LineTest, BackwardDeleteAtTheEndOfTheBuffer) {
  fill({"abc", ""});
  place(w1, buf->header, 0);
  ASSERT_EQ(delete_chars(-1, false), TRUE);  // the empty last line goes
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(w1->dot_line, buf->header);
  buf->buffer_flags = 0;
  // After a non-empty last line there is no stored line end to delete: dot
  // steps back over the implicit one and nothing changes.
  EXPECT_EQ(delete_chars(-1, false), TRUE);
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(w1->dot_line, line(0));
  EXPECT_EQ(w1->dot_offset, 3);
  EXPECT_EQ(buf->buffer_flags & BF_CHANGED, 0u);
  // The implicit line end counts as one of the characters.
  place(w1, buf->header, 0);
  EXPECT_EQ(delete_chars(-2, false), TRUE);
  EXPECT_EQ(text(), (Lines{"ab"}));
  EXPECT_EQ(w1->dot_offset, 2);
}

// ---- delete_chars into the kill ring ---------------------------------------

TEST_F(LineTest, KilledTextArrivesInBufferOrderFromBothDirections) {
  fill({"one", "two", "three"});
  place(w1, line(1), 1);
  kill_start();
  ASSERT_EQ(delete_chars(-5, true), TRUE);  // "t", the line end, "one"
  ASSERT_EQ(delete_chars(6, true), TRUE);   // "wo", the line end, "thr"
  EXPECT_EQ(kill_text(), "one\rtwo\rthr");
  EXPECT_EQ(text(), (Lines{"ee"}));
}

TEST_F(LineTest, LongBackwardKillAcrossLinesComesBackWhole) {
  std::string a(300, 'a');
  std::string b(260, 'b');
  fill({a, b, "c"});
  place(w1, line(2), 1);
  kill_start();
  ASSERT_EQ(delete_chars(-(300 + 1 + 260 + 1 + 1), true), TRUE);
  EXPECT_EQ(kill_text(), a + "\r" + b + "\rc");
  EXPECT_EQ(text(), (Lines{""}));
}

// ---- join_line --------------------------------------------------------------

TEST_F(LineTest, JoinOnTheHeaderDoesNothing) {
  fill({"abc"});
  place(w1, buf->header, 0);
  EXPECT_EQ(join_line(), FALSE);
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(buf->header->next(), line(0));
  EXPECT_EQ(line(0)->next(), buf->header);
  EXPECT_EQ(buf->undo_list, nullptr);
}

TEST_F(LineTest, JoinOnAnEmptyBufferDoesNothing) {
  EXPECT_EQ(join_line(), FALSE);
  EXPECT_EQ(buf->header->next(), buf->header);
}

TEST_F(LineTest, JoinAtTheLastLineRemovesOnlyAnEmptyOne) {
  fill({"abc"});
  EXPECT_EQ(join_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(buf->undo_list, nullptr);
  ASSERT_EQ(append_line(buf, ""), TRUE);
  place(w1, line(1), 0);
  EXPECT_EQ(join_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"abc"}));
}

// Two ways to join: into the first line's spare room, or into a new record.
TEST_F(LineTest, JoinInPlaceWhenTheSecondLineFits) {
  fill({"ab", "cd"});
  place(w1, line(0), 2);
  ASSERT_EQ(insert_chars(1, 'X'), TRUE);  // capacity 16 now
  Line* first = line(0);
  place(w2, line(1), 1);
  w3->top_line = line(1);
  ASSERT_EQ(join_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"abXcd"}));
  EXPECT_EQ(line(0), first);
  EXPECT_EQ(w2->dot_line, first);
  EXPECT_EQ(w2->dot_offset, 4);
  EXPECT_EQ(w3->top_line, first);
}

TEST_F(LineTest, JoinIntoANewLineWhenTheSecondLineDoesNotFit) {
  fill({"abc", "defgh"});  // exact capacities: no room
  Line* first = line(0);
  Line* second = line(1);
  place(w1, first, 1);
  place(w2, second, 2);
  set_mark(w3, 0, first, 3);
  w3->top_line = second;
  ASSERT_EQ(join_line(), TRUE);
  EXPECT_EQ(text(), (Lines{"abcdefgh"}));
  Line* joined = line(0);
  EXPECT_EQ(line_capacity(joined), 8);
  EXPECT_EQ(w1->dot_line, joined);
  EXPECT_EQ(w1->dot_offset, 1);
  EXPECT_EQ(w2->dot_line, joined);
  EXPECT_EQ(w2->dot_offset, 5);
  EXPECT_EQ(w3->mark_line[0], joined);
  EXPECT_EQ(w3->mark_offset[0], 3);
  EXPECT_EQ(w3->top_line, joined);
}

// ---- VIEW mode ----------------------------------------------------------------

TEST_F(LineTest, ViewModeRefusesEveryChange) {
  fill({"abc", "def"});
  place(w1, line(0), 1);
  buf->modes |= MD_VIEW;
  EXPECT_EQ(insert_chars(1, 'x'), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  EXPECT_EQ(split_line(), FALSE);
  EXPECT_EQ(delete_chars(1, false), FALSE);
  EXPECT_EQ(delete_chars(-1, false), FALSE);
  EXPECT_EQ(join_line(), FALSE);
  EXPECT_EQ(insert_text("xy\rz"), FALSE);
  EXPECT_EQ(last_message, "%Can not insert string");
  EXPECT_EQ(overwrite_char('q'), FALSE);
  EXPECT_EQ(text(), (Lines{"abc", "def"}));
  EXPECT_EQ(buf->undo_list, nullptr);
  EXPECT_EQ(buf->buffer_flags & BF_CHANGED, 0u);
}

// ---- insert_text, overwrite -----------------------------------------------

TEST_F(LineTest, InsertTextBreaksLinesAtCarriageReturns) {
  fill({"[]"});
  place(w1, line(0), 1);
  ASSERT_EQ(insert_text("ab\rcd\r"), TRUE);
  EXPECT_EQ(text(), (Lines{"[ab", "cd", "]"}));
  EXPECT_EQ(w1->dot_line, line(2));
  EXPECT_EQ(w1->dot_offset, 0);
  // One entry for the whole string, none for its characters.
  ASSERT_EQ(undo_entries(), 1);
  EXPECT_EQ(buf->undo_list->kind, UNDO_ISTR);
  EXPECT_EQ(buf->undo_list->count, 6);
  EXPECT_EQ(buf->undo_list->offset, 1);
  EXPECT_EQ(undo_replaying, 0);
  EXPECT_EQ(insert_text(""), TRUE);
  EXPECT_EQ(undo_entries(), 1);
}

// Overwriting a tab inserts in front of it until the tab's last column.
TEST_F(LineTest, OverwriteCharKeepsATabUntilItsLastColumn) {
  struct Case { std::string line; int32_t offset; int tab; std::string expected; };
  const std::vector<Case> cases = {
      {"abc", 1, 8, "aXc"},
      {"abc", 3, 8, "abcX"},                       // at the end: appends
      {"abc\tz", 3, 8, "abcX\tz"},                 // offset 3 of 8: tab kept
      {"abcdefg\tz", 7, 8, "abcdefgXz"},           // offset 7 = 8 - 1: replaced
      {"abc\tz", 3, 0, "abcXz"},                   // no hard tabs: replaced
      {"a\tz", 1, 2, "aXz"},                       // 1 % 2 = 2 - 1: replaced
  };
  for (const Case& c : cases) {
    clear_text();
    fill({c.line});
    place(w1, line(0), c.offset);
    hardtab = c.tab;
    ASSERT_EQ(overwrite_char('X'), TRUE);
    EXPECT_EQ(text(), (Lines{c.expected})) << c.line << " at " << c.offset;
    EXPECT_EQ(w1->dot_offset, c.offset + 1);
  }
}

TEST_F(LineTest, OverwriteTextSplitsAtCarriageReturns) {
  fill({"abcdef"});
  place(w1, line(0), 1);
  ASSERT_EQ(overwrite_text("XY\rZ"), TRUE);
  EXPECT_EQ(text(), (Lines{"aXY", "Zef"}));
  EXPECT_EQ(overwrite_text(""), TRUE);
}

// ---- reclaiming allocation -----------------------------------------------

// A request that can never be met eats the undo history of every buffer that
// has a use stamp, oldest entries first, then gives up; a buffer without a
// stamp keeps its history.
TEST_F(LineTest, AnImpossibleAllocationUsesUpUndoHistoryThenFails) {
  current_window = w1;
  for (Buffer* b : {buf, hidden}) {
    current_buffer = b;
    record_undo(UNDO_CMND, 1, 0);
    record_undo(UNDO_CPOS, 0, 0);
  }
  current_buffer = buf;
  buf->last_used = 0;  // never entered: not a victim
  hidden->last_used = 3;
  EXPECT_EQ(reclaiming_alloc(SIZE_MAX - 4096), nullptr);
  EXPECT_EQ(hidden->undo_count, 0);
  EXPECT_EQ(hidden->last_used, 0);
  EXPECT_EQ(buf->undo_count, 2);
  void* p = reclaiming_realloc(nullptr, 32);  // an ordinary request still works
  ASSERT_NE(p, nullptr);
  p = reclaiming_realloc(p, 64);
  ASSERT_NE(p, nullptr);
  reclaiming_free(p);
}

// Arenas for lines read from a file get their memory the same way: while
// memory is short, history is given back (no more than needed), and when
// there is none left the reserve is released and the line is refused.
// Memory is made short by a map that fails while the hidden buffer still
// holds more than half of its history, or always.
namespace arena_pressure {
int history_allowed = 0;
Buffer* owner = nullptr;
ArenaMemory real;
void* map_when_history_is_small() { return owner->undo_count > history_allowed ? nullptr : real.map(); }
void* map_never() { return nullptr; }
}  // namespace arena_pressure

TEST_F(LineTest, ArenasGiveBackUndoHistoryWhenMemoryIsShort) {
  namespace ap = arena_pressure;
  current_window = w1;
  current_buffer = hidden;
  for (int i = 0; i < 8; ++i) {
    record_undo(UNDO_CMND, 1, 0);
    record_undo(UNDO_CPOS, 0, 0);
  }
  const int history = hidden->undo_count;
  ASSERT_GE(history, 16);
  current_buffer = buf;
  record_undo(UNDO_CMND, 1, 0);
  buf->last_used = 0;  // never entered: not a victim
  hidden->last_used = 3;
  release_spare_arenas();  // the next line needs a new arena
  hold_memory_reserve();
  ap::real = arena_memory;
  struct Restore {
    ~Restore() {
      arena_memory = ap::real;
      hold_memory_reserve();
    }
  } restore;
  ap::owner = hidden;
  ap::history_allowed = history / 2;
  arena_memory.map = ap::map_when_history_is_small;

  {
    LineRun run;
    ASSERT_TRUE(run.add("read under pressure"));
    Line* first = run.take();
    EXPECT_EQ(first->view(), "read under pressure");
    release_run(first);
  }
  EXPECT_EQ(hidden->undo_count, history / 2);  // what was needed, no more
  EXPECT_EQ(buf->undo_count, 1);
  EXPECT_TRUE(release_memory_reserve());  // still held: it was not needed
  hold_memory_reserve();

  release_spare_arenas();  // the emptied arena is not there to be reused
  arena_memory.map = ap::map_never;
  last_message.clear();
  {
    LineRun run;
    EXPECT_FALSE(run.add("no memory at all"));
    EXPECT_EQ(run.count(), 0);
  }
  EXPECT_EQ(last_message, "%Out of memory");
  EXPECT_EQ(hidden->undo_count, 0);
  EXPECT_EQ(hidden->last_used, 0);
  EXPECT_EQ(buf->undo_count, 1);
  EXPECT_FALSE(release_memory_reserve());  // released on the way
}

// ---- commands built on motion and editing commands --------------------------

TEST_F(LineTest, InsertSpaceLeavesDotInFrontOfTheSpaces) {
  fill({"ab"});
  place(w1, line(0), 1);
  ASSERT_EQ(insert_space(TRUE, 3), TRUE);
  EXPECT_EQ(text(), (Lines{"a   b"}));
  EXPECT_EQ(w1->dot_offset, 1);
}

TEST_F(LineTest, ReplaceDotLineReplacesTheWholeLine) {
  fill({"first", "old text", "last"});
  place(w1, line(1), 4);
  ASSERT_EQ(replace_dot_line("new"), TRUE);
  EXPECT_EQ(text(), (Lines{"first", "new", "last"}));
  EXPECT_EQ(w1->dot_line, line(1));
}

// The last line has no stored line end: its text is replaced without adding
// an empty line after it.
TEST_F(LineTest, ReplaceDotLineOnTheLastLine) {
  fill({"first", "old"});
  place(w1, line(1), 2);
  ASSERT_EQ(replace_dot_line("brand new"), TRUE);
  EXPECT_EQ(text(), (Lines{"first", "brand new"}));
  EXPECT_EQ(w1->dot_line, line(1));
  EXPECT_EQ(w1->dot_offset, 0);
  ASSERT_EQ(append_line(buf, ""), TRUE);
  place(w1, line(2), 0);
  ASSERT_EQ(replace_dot_line("filled"), TRUE);
  EXPECT_EQ(text(), (Lines{"first", "brand new", "filled"}));
}

}  // namespace
