// Recording of the undo history: what record_undo stores and merges, what the
// text primitives record, and freeing histories.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/editor.h"
#include "hand_records.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// One screen with one window showing buffer "text"; buffer "other" is shown
// by no window. Records are built by hand, so only the undo and line code run.
class UndoRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {buffer_list, current_buffer, current_window, window_list, screen_list, undoflag};
    buf = make_hand_buffer();
    other = make_hand_buffer();
    buf->chain = other;
    buffer_list = buf;
    screen = new Screen{};
    window = new Window{};
    window->shown_buffer = buf;
    window->top_line = window->dot_line = buf->header;
    buf->display_count = 1;
    screen->first_window = window;
    screen_list = screen;
    window_list = window;
    current_window = window;
    current_buffer = buf;
    undoflag = TRUE;
    undo_replaying = 0;
  }

  void TearDown() override {
    for (Buffer* b : {buf, other}) free_hand_buffer(b);
    delete window;
    delete screen;
    buffer_list = saved_.buffers;
    current_buffer = saved_.buffer;
    current_window = saved_.window;
    window_list = saved_.windows;
    screen_list = saved_.screens;
    undoflag = saved_.undoflag;
    undo_replaying = 0;
  }

  void fill(std::initializer_list<std::string_view> lines) {
    for (std::string_view t : lines) ASSERT_EQ(append_line(buf, t), TRUE);
    window->dot_line = buf->header->next();
  }

  // Dot on text line number (1-based; past the end = the header) at offset.
  void dot_at(int number, int32_t offset) {
    Line* l = buf->header->next();
    while (--number > 0 && l != buf->header) l = l->next();
    window->dot_line = l;
    window->dot_offset = offset;
  }

  std::vector<const UndoEntry*> entries() const {
    std::vector<const UndoEntry*> out;
    for (const UndoEntry* e = buf->undo_list; e; e = e->chain) out.push_back(e);
    return out;
  }

  Buffer* buf = nullptr;
  Buffer* other = nullptr;
  Screen* screen = nullptr;
  Window* window = nullptr;

 private:
  struct Saved {
    Buffer* buffers;
    Buffer* buffer;
    Window* window;
    Window* windows;
    Screen* screens;
    int undoflag;
  } saved_{};
};

TEST_F(UndoRecordTest, DotLineNumberCountsFromOneAndTheEndIsLinesPlusOne) {
  EXPECT_EQ(dot_line_number(), 1);  // empty buffer: the header is line 1
  fill({"a", "b", "c"});
  for (int n = 1; n <= 4; ++n) {
    dot_at(n, 0);
    EXPECT_EQ(dot_line_number(), n);
  }
  EXPECT_EQ(window->dot_line, buf->header);
}

TEST_F(UndoRecordTest, EntriesHoldTheDotPositionAndTheirCharacter) {
  fill({"one", "two"});
  dot_at(2, 1);
  record_undo(UNDO_INSC, 4, 0xE9);  // a byte above 127 stays positive
  dot_at(3, 0);
  record_undo(UNDO_DELC, 1, LINE_END);
  record_undo(UNDO_CPOS, 0, 'x');
  auto e = entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(buf->undo_count, 3);
  EXPECT_EQ(e[2]->kind, UNDO_INSC);
  EXPECT_EQ(e[2]->line, 2);
  EXPECT_EQ(e[2]->offset, 1);
  EXPECT_EQ(e[2]->count, 4);
  EXPECT_EQ(e[2]->data, 0xE9);
  EXPECT_EQ(e[1]->kind, UNDO_DELC);
  EXPECT_EQ(e[1]->line, 3);
  EXPECT_EQ(e[1]->data, '\r');
  EXPECT_EQ(e[0]->kind, UNDO_CPOS);
  EXPECT_EQ(e[0]->data, 0);  // only DELC, INSC and REPC keep a character
}

TEST_F(UndoRecordTest, NothingIsRecordedWhileOffOrReplaying) {
  undoflag = FALSE;
  record_undo(UNDO_CMND, 1, 0);
  undoflag = TRUE;
  undo_replaying = 1;
  record_undo(UNDO_INSC, 1, 'a');
  undo_replaying = 0;
  EXPECT_EQ(buf->undo_list, nullptr);
  EXPECT_EQ(buf->undo_count, 0);
}

TEST_F(UndoRecordTest, ConsecutiveCommandMarkersMakeOneEntry) {
  record_undo(UNDO_CMND, 1, 0);
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(buf->undo_count, 1);
  record_undo(UNDO_CPOS, 0, 0);
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(buf->undo_count, 3);
}

// An insertion extends the newest INSC entry only when it starts where that
// entry's text ends; anywhere else undo of the merged entry would delete
// the wrong characters.
TEST_F(UndoRecordTest, InsertionsMergeOnlyWhenTheyContinueTheLastOne) {
  struct Case { int line1, offset1, count1, line2, offset2, count2; bool merges; };
  const std::vector<Case> cases = {
      {1, 2, 3, 1, 5, 2, true},   // right after the inserted text
      {1, 2, 3, 1, 4, 1, false},  // inside it
      {1, 2, 3, 1, 2, 1, false},  // in front of it again
      {1, 2, 3, 2, 5, 1, false},  // same offset on another line
      {2, 0, 1, 3, 1, 1, false},
  };
  fill({"0123456789", "0123456789", "0123456789"});
  for (const Case& c : cases) {
    free_undo_list(buf);
    dot_at(c.line1, c.offset1);
    record_undo(UNDO_INSC, c.count1, 'a');
    dot_at(c.line2, c.offset2);
    record_undo(UNDO_INSC, c.count2, 'b');
    auto e = entries();
    if (c.merges) {
      ASSERT_EQ(e.size(), 1u) << c.line2 << "/" << c.offset2;
      EXPECT_EQ(e[0]->count, c.count1 + c.count2);
      EXPECT_EQ(e[0]->data, 'a');
    } else {
      ASSERT_EQ(e.size(), 2u) << c.line2 << "/" << c.offset2;
      EXPECT_EQ(e[0]->count, c.count2);
    }
  }
}

TEST_F(UndoRecordTest, DeletedTextIsKeptByteForByte) {
  fill({"xx"});
  const std::string text("a\0b\r\0", 5);
  record_undo(UNDO_DSTR, static_cast<int>(text.size()), 0, text);
  ASSERT_EQ(buf->undo_count, 1);
  UndoEntry* e = buf->undo_list;
  EXPECT_EQ(e->count, 5);
  EXPECT_EQ(std::string(e->text(), e->count), text);
  EXPECT_EQ(e->text()[5], '\0');
}

TEST_F(UndoRecordTest, DropAndFreeRemoveTheRightEntries) {
  for (int i = 1; i <= 3; ++i) {
    record_undo(UNDO_CPOS, 0, 0);
    buf->undo_list->count = i;  // tag: 1 oldest, 3 newest
  }
  drop_newest_undo();
  ASSERT_EQ(buf->undo_count, 2);
  EXPECT_EQ(buf->undo_list->count, 2);
  ASSERT_TRUE(free_oldest_undo(buf));
  ASSERT_EQ(buf->undo_count, 1);
  EXPECT_EQ(buf->undo_list->count, 2);
  EXPECT_EQ(buf->undo_list->chain, nullptr);
  ASSERT_TRUE(free_oldest_undo(buf));
  EXPECT_EQ(buf->undo_list, nullptr);
  EXPECT_FALSE(free_oldest_undo(buf));
  drop_newest_undo();  // nothing left: no effect
  EXPECT_EQ(buf->undo_count, 0);
}

// Memory running short gives back the oldest eighth of a history at a time
// (at least one entry), the newest entries kept.
TEST_F(UndoRecordTest, FreeOldestUndosTakesTheOldestEighth) {
  for (int i = 1; i <= 20; ++i) {
    record_undo(UNDO_CPOS, 0, 0);
    buf->undo_list->count = i;  // tag: 1 oldest, 20 newest
  }
  ASSERT_TRUE(free_oldest_undos(buf));
  EXPECT_EQ(buf->undo_count, 18);
  int newest = 20;
  int seen = 0;
  for (const UndoEntry* e = buf->undo_list; e; e = e->chain, --newest, ++seen) EXPECT_EQ(e->count, newest);
  EXPECT_EQ(seen, 18);  // entries 3 to 20 are left
  while (buf->undo_count > 1) ASSERT_TRUE(free_oldest_undos(buf));
  EXPECT_EQ(buf->undo_list->count, 20);
  ASSERT_TRUE(free_oldest_undos(buf));
  EXPECT_EQ(buf->undo_list, nullptr);
  EXPECT_FALSE(free_oldest_undos(buf));
}

TEST_F(UndoRecordTest, FreeAllUndoEmptiesEveryBuffer) {
  record_undo(UNDO_CMND, 1, 0);
  record_undo(UNDO_CPOS, 0, 0);
  current_buffer = other;  // record into the other buffer's history
  record_undo(UNDO_CMND, 1, 0);
  current_buffer = buf;
  ASSERT_EQ(other->undo_count, 1);
  free_all_undo();
  for (Buffer* b : {buf, other}) {
    EXPECT_EQ(b->undo_list, nullptr);
    EXPECT_EQ(b->undo_count, 0);
  }
}

// ---- what the primitives record ---------------------------------------------

TEST_F(UndoRecordTest, TypingMakesOneInsertionEntry) {
  fill({"abc"});
  dot_at(1, 1);
  ASSERT_EQ(insert_chars(1, 'x'), TRUE);
  ASSERT_EQ(insert_chars(5, 'y'), TRUE);
  ASSERT_EQ(split_line(), TRUE);  // the line break continues the run
  ASSERT_EQ(insert_chars(1, 'z'), TRUE);  // the next line: a new entry
  auto e = entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1]->kind, UNDO_INSC);
  EXPECT_EQ(e[1]->line, 1);
  EXPECT_EQ(e[1]->offset, 1);
  EXPECT_EQ(e[1]->count, 7);
  EXPECT_EQ(e[1]->data, 'x');
  EXPECT_EQ(e[0]->line, 2);
  EXPECT_EQ(e[0]->offset, 0);
}

// A deletion is recorded at the start of the deleted text.
TEST_F(UndoRecordTest, DeletionsRecordTheirTextAtItsStart) {
  fill({"abcdef", "gh"});
  dot_at(1, 5);
  ASSERT_EQ(delete_chars(-3, false), TRUE);
  EXPECT_EQ(window->dot_offset, 2);
  dot_at(1, 1);
  ASSERT_EQ(delete_chars(2, false), TRUE);
  auto e = entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1]->kind, UNDO_DSTR);
  EXPECT_EQ(std::string(e[1]->text(), e[1]->count), "cde");
  EXPECT_EQ(e[1]->offset, 2);
  EXPECT_EQ(std::string(e[0]->text(), e[0]->count), "bf");
  EXPECT_EQ(e[0]->offset, 1);
}

// The line end is recorded where it was, whatever the dot offset.
TEST_F(UndoRecordTest, JoinRecordsTheLineEndAtTheEndOfTheFirstLine) {
  fill({"abc", "de"});
  dot_at(1, 1);
  ASSERT_EQ(join_line(), TRUE);
  ASSERT_EQ(buf->undo_count, 1);
  EXPECT_EQ(buf->undo_list->kind, UNDO_DELC);
  EXPECT_EQ(buf->undo_list->line, 1);
  EXPECT_EQ(buf->undo_list->offset, 3);
  EXPECT_EQ(buf->undo_list->data, '\r');
  EXPECT_EQ(window->dot_offset, 1);
}

TEST_F(UndoRecordTest, ChangesThatDoNotHappenAreNotRecorded) {
  fill({"abc"});
  dot_at(1, 3);
  EXPECT_EQ(delete_chars(1, false), FALSE);  // end of the last line
  dot_at(1, 0);
  EXPECT_EQ(delete_chars(-1, false), FALSE);  // start of the buffer
  EXPECT_EQ(join_line(), TRUE);               // last non-empty line: no line end
  dot_at(2, 0);
  EXPECT_EQ(join_line(), FALSE);  // the header
  buf->modes |= MD_VIEW;
  dot_at(1, 1);
  EXPECT_EQ(insert_text("xyz"), FALSE);
  EXPECT_EQ(buf->undo_list, nullptr);
}

}  // namespace
