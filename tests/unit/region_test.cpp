// The region between dot and mark 0, the region commands and narrowing.
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/region.h"
#include "display/message.h"
#include "text/kill.h"
#include "text/screen.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

class RegionTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    saved_undoflag_ = undoflag;
    undoflag = TRUE;
    kill_reset();
  }
  void TearDown() override {
    kill_reset();
    undoflag = saved_undoflag_;
    CommandFixture::TearDown();
  }

  // Mark 0 at (line, offset), counted from 0; past the end is the header.
  static void mark_at(int line, int offset) {
    current_window->mark_line[0] = nth_line(current_buffer, line);
    current_window->mark_offset[0] = offset;
  }

  // Ten lines "line1" .. "line10".
  void load_ten() {
    load({"line1", "line2", "line3", "line4", "line5", "line6", "line7", "line8", "line9",
          "line10"});
  }

  // The lines of a cut-off run, first to last (the run is closed on itself).
  static std::vector<std::string> fragment(const Line* first) {
    std::vector<std::string> out;
    if (!first) return out;
    const Line* line = first;
    do {
      out.emplace_back(line->view());
      line = line->next();
    } while (line != first);
    return out;
  }

 private:
  int saved_undoflag_ = 0;
};

TEST_F(RegionTest, GetRegionRunsForwardFromWhicheverComesFirst) {
  struct Case {
    int dot_line, dot_offset, mark_line, mark_offset;
    int start_line, start_offset;
    long size;
  };
  // Lines "abc", "de", "fghi"; the header is line 3.
  const std::vector<Case> cases = {
      {0, 1, 0, 3, 0, 1, 2},   // same line, dot first
      {0, 3, 0, 1, 0, 1, 2},   // same line, mark first
      {1, 1, 1, 1, 1, 1, 0},   // same place: empty
      {0, 2, 2, 1, 0, 2, 6},   // "c", line end, "de", line end, "f"
      {2, 1, 0, 2, 0, 2, 6},   // the same, searched backward
      {1, 0, 3, 0, 1, 0, 8},   // mark at the end of the buffer
      {3, 0, 0, 0, 0, 0, 12},  // dot at the end of the buffer
  };
  load({"abc", "de", "fghi"});
  for (const Case& c : cases) {
    put_dot(c.dot_line, c.dot_offset);
    mark_at(c.mark_line, c.mark_offset);
    Region r;
    ASSERT_EQ(get_region(r), TRUE);
    EXPECT_EQ(r.start_line, nth_line(main_buffer, c.start_line)) << c.dot_line << c.mark_line;
    EXPECT_EQ(r.start_offset, c.start_offset);
    EXPECT_EQ(r.size, c.size) << c.dot_line << "," << c.dot_offset;
  }
}

TEST_F(RegionTest, GetRegionNeedsAMarkInTheBuffer) {
  load({"abc", "de"});
  Region r;
  EXPECT_EQ(get_region(r), FALSE);
  EXPECT_EQ(last_message, "No mark set in this window");
  // A mark on a line of another ring is never met.
  Buffer* other = find_buffer("other", true, 0);
  add_lines(other, {"x"});
  current_window->mark_line[0] = other->header->next();
  EXPECT_EQ(get_region(r), FALSE);
  EXPECT_EQ(last_message, "Bug: lost mark");
}

TEST_F(RegionTest, RegionLinesCountsTheLinesTouched) {
  struct Case {
    int dot_line, dot_offset, mark_line, mark_offset, lines;
  };
  const std::vector<Case> cases = {
      {2, 0, 4, 0, 2},  // ends at a line start: that line does not count
      {2, 1, 4, 1, 3},
      {1, 0, 1, 0, 0},  // empty at a line start
      {1, 2, 1, 2, 1},  // empty inside a line
      {0, 0, 10, 0, 10},
  };
  load_ten();
  for (const Case& c : cases) {
    put_dot(c.dot_line, c.dot_offset);
    mark_at(c.mark_line, c.mark_offset);
    EXPECT_EQ(region_lines(), c.lines) << c.dot_line << "," << c.mark_line;
    EXPECT_EQ(dot_index(), c.dot_line);
  }
  current_window->mark_line[0] = nullptr;
  EXPECT_EQ(region_lines(), 0);
}

TEST_F(RegionTest, RegionTextTurnsLineEndsIntoCarriageReturns) {
  load({"abc", "de", "fghi"}, 2, 2);
  mark_at(0, 1);
  Region r;
  ASSERT_EQ(get_region(r), TRUE);
  EXPECT_EQ(region_text(r), "bc\rde\rfg");
}

TEST_F(RegionTest, CopyRegionTwiceAppendsToOneKill) {
  load({"abc", "de"}, 0, 1);
  mark_at(1, 1);
  EXPECT_EQ(run(copy_region), TRUE);
  EXPECT_EQ(last_message, "[region copied]");
  EXPECT_EQ(run(copy_region), TRUE);
  EXPECT_EQ(kill_text(), "bc\rdbc\rd");
  EXPECT_EQ(text(), (Lines{"abc", "de"}));
  EXPECT_EQ(dot_offset(), 1);
  // After another command a copy starts a new kill.
  run(forward_character);
  EXPECT_EQ(run(copy_region), TRUE);
  EXPECT_EQ(kill_text(), "c\rd");
}

TEST_F(RegionTest, KillRegionDeletesIntoTheKillAndUndoBringsItBack) {
  load({"abc", "de", "fg"}, 0, 1);
  mark_at(2, 1);
  EXPECT_EQ(run(kill_region), TRUE);
  EXPECT_EQ(text(), (Lines{"ag"}));
  EXPECT_EQ(kill_text(), "bc\rde\rf");
  EXPECT_EQ(undo(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (Lines{"abc", "de", "fg"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 1);
}

TEST_F(RegionTest, KillRegionToTheEndOfTheBufferTakesEverything) {
  load({"abc", "de"}, 0, 1);
  mark_at(2, 0);  // the header: end of the buffer
  EXPECT_EQ(run(kill_region), TRUE);
  EXPECT_EQ(text(), (Lines{"a"}));
  // The last line's end is implicit: it stays, and is not in the kill.
  EXPECT_EQ(kill_text(), "bc\rde");
}

// A region that runs to the end of the buffer: from inside a line, what is
// left of that line keeps its (implicit) line end; from a line start, the
// lines go whole. Either way the whole region goes and the kill succeeds.
TEST_F(RegionTest, KillRegionToTheEndOfTheBuffer) {
  struct Case {
    std::vector<std::string> lines;
    int dot_line, dot_offset;
    Lines left;
    std::string killed;
  };
  const std::vector<Case> cases = {
      {{"abc", "de"}, 0, 1, {"a"}, "bc\rde"},
      {{"ab", ""}, 0, 1, {"a"}, "b\r"},                    // empty last line joined
      {{"x", "abc"}, 1, 0, {"x"}, "abc\r"},                // the last line goes whole
      {{"abc", "de"}, 0, 0, {}, "abc\rde\r"},
      {{"ab", ""}, 0, 0, {}, "ab\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0] + "/" + std::to_string(c.dot_line) + "," + std::to_string(c.dot_offset));
    clear_text();
    kill_reset();
    for (const std::string& l : c.lines) ASSERT_EQ(append_line(main_buffer, l), TRUE);
    put_dot(c.dot_line, c.dot_offset);
    mark_at(static_cast<int>(c.lines.size()), 0);  // the header
    EXPECT_EQ(run(kill_region), TRUE);
    EXPECT_EQ(text(), c.left);
    EXPECT_EQ(kill_text(), c.killed);
    // The dot at the end and the mark inside give the same region.
    clear_text();
    kill_reset();
    for (const std::string& l : c.lines) ASSERT_EQ(append_line(main_buffer, l), TRUE);
    put_dot(static_cast<int>(c.lines.size()), 0);
    mark_at(c.dot_line, c.dot_offset);
    EXPECT_EQ(run(kill_region), TRUE);
    EXPECT_EQ(text(), c.left);
  }
}

TEST_F(RegionTest, KillRegionRefusesInViewMode) {
  load({"abc"}, 0, 0);
  mark_at(0, 2);
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(run(kill_region), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  EXPECT_EQ(text(), (Lines{"abc"}));
}

TEST_F(RegionTest, CaseRegionChangesLettersOnlyAndUndoRestoresThem) {
  load({"Hello, World", "ab-CD"}, 0, 3);
  mark_at(1, 4);  // the region ends before the "D"
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(case_region_upper), TRUE);
  EXPECT_EQ(text(), (Lines{"HelLO, WORLD", "AB-CD"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 3);
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(case_region_lower), TRUE);
  EXPECT_EQ(text(), (Lines{"Hello, world", "ab-cD"}));
  // One REPC entry per changed character; undo puts the old ones back.
  undo(TRUE, 1);
  EXPECT_EQ(text(), (Lines{"HelLO, WORLD", "AB-CD"}));
  undo(TRUE, 1);
  EXPECT_EQ(text(), (Lines{"Hello, World", "ab-CD"}));
}

TEST_F(RegionTest, IndentRegionTwoInCModeSkipsDirectiveLines) {
  load({"int a;", "#define X", "b;", "c;", "d;"}, 0, 2);
  mark_at(3, 0);  // ends at the start of line 3: lines 0 to 2
  main_buffer->modes |= MD_CMODE;
  EXPECT_EQ(run(indent_region, TRUE, 2), TRUE);
  EXPECT_EQ(text(), (Lines{"\t\tint a;", "#define X", "\t\tb;", "c;", "d;"}));
  EXPECT_EQ(dot_index(), 3);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(last_command_flags & CF_GOAL, 0);
}

TEST_F(RegionTest, UndentRegionRemovesAtMostTheCountOfLeadingTabs) {
  load({"\t\t\t\tfour", "\tone", " \tspace", "#\tx"}, 0, 0);
  mark_at(3, 3);
  EXPECT_EQ(run(undent_region, TRUE, 3), TRUE);
  EXPECT_EQ(text(), (Lines{"\tfour", "one", " \tspace", "#\tx"}));
}

TEST_F(RegionTest, NarrowingHidesTheLinesOutsideAndWideningPutsThemBack) {
  load_ten();
  // From the middle of line 3 to the middle of line 7 (1-based): lines 3 to
  // 6 stay, line 7 belongs to the bottom fragment.
  put_dot(2, 2);
  mark_at(6, 3);
  // A second window elsewhere in the buffer, and some history.
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  ASSERT_NE(window_list->chain, nullptr);
  Window* other = current_window == window_list ? window_list->chain : window_list;
  other->dot_line = nth_line(main_buffer, 8);
  record_undo(UNDO_CPOS, 0, 0);
  ASSERT_EQ(run(narrow_to_region), TRUE);
  EXPECT_EQ(last_message, "[Buffer is narrowed]");
  EXPECT_NE(main_buffer->buffer_flags & BF_NARROWED, 0u);
  EXPECT_EQ(text(), (Lines{"line3", "line4", "line5", "line6"}));
  EXPECT_EQ(fragment(main_buffer->narrow_top), (Lines{"line1", "line2"}));
  EXPECT_EQ(fragment(main_buffer->narrow_bottom), (Lines{"line7", "line8", "line9", "line10"}));
  EXPECT_EQ(main_buffer->undo_count, 0);  // line numbers changed
  for (Window* w : windows()) {
    Line* first = main_buffer->header->next();
    EXPECT_EQ(w->dot_line, first);
    EXPECT_EQ(w->top_line, first);
    EXPECT_EQ(w->mark_line[0], first);
    EXPECT_NE(w->redisplay & WF_HARD, 0u);
  }
  // An empty region right after narrowing: nothing to kill.
  EXPECT_EQ(run(kill_region), TRUE);
  EXPECT_EQ(run(narrow_to_region), FALSE);
  EXPECT_EQ(last_message, "%This buffer is already narrowed");

  // Edit the narrowed text, then widen with dot at its end.
  put_dot(1, 0);
  insert_text("new\r");
  put_dot(4, 4);
  delete_chars(-5, false);  // "line" and the line end before it
  run(end_of_file);
  ASSERT_EQ(run(widen_from_region), TRUE);
  EXPECT_EQ(last_message, "[Buffer is widened]");
  EXPECT_EQ(main_buffer->buffer_flags & BF_NARROWED, 0u);
  EXPECT_EQ(main_buffer->narrow_top, nullptr);
  EXPECT_EQ(main_buffer->narrow_bottom, nullptr);
  EXPECT_EQ(text(), (Lines{"line1", "line2", "line3", "new", "line4", "line56", "line7",
                           "line8", "line9", "line10"}));
  // Dot was at the end of the narrowed text: now at the line after it.
  EXPECT_EQ(current_window->dot_line, nth_line(main_buffer, 6));
  EXPECT_EQ(run(widen_from_region), FALSE);
  EXPECT_EQ(last_message, "%This buffer is not narrowed");
  // The ring is whole in both directions.
  int count = 0;
  for (Line* l = main_buffer->header->prev(); l != main_buffer->header; l = l->prev()) ++count;
  EXPECT_EQ(count, 10);
}

TEST_F(RegionTest, NarrowingAtTheEdgesMakesOnlyTheFragmentsThatExist) {
  struct Case {
    int dot_line, mark_line;
    bool top, bottom;
    Lines visible;
  };
  const std::vector<Case> cases = {
      {0, 2, false, true, {"a", "b"}},
      {1, 4, true, false, {"b", "c", "d"}},  // mark on the header
      {0, 4, false, false, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    clear_text();
    load({"a", "b", "c", "d"}, c.dot_line, 0);
    mark_at(c.mark_line, 0);
    ASSERT_EQ(run(narrow_to_region), TRUE);
    EXPECT_EQ(text(), c.visible);
    EXPECT_EQ(main_buffer->narrow_top != nullptr, c.top);
    EXPECT_EQ(main_buffer->narrow_bottom != nullptr, c.bottom);
    ASSERT_EQ(run(widen_from_region), TRUE);
    EXPECT_EQ(text(), (Lines{"a", "b", "c", "d"}));
  }
}

TEST_F(RegionTest, NarrowingWithinOneLineFails) {
  load({"abc", "defgh", "ij"}, 1, 1);
  mark_at(1, 4);
  EXPECT_EQ(run(narrow_to_region), FALSE);
  EXPECT_EQ(last_message, "%Must narrow at least 1 full line");
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(main_buffer->buffer_flags & BF_NARROWED, 0u);
  EXPECT_EQ(text(), (Lines{"abc", "defgh", "ij"}));
}

TEST_F(RegionTest, UndoAfterWideningNeverTouchesTheWrongLine) {
  load({"a", "b", "c", "d"}, 2, 0);
  mark_at(4, 0);
  ASSERT_EQ(run(narrow_to_region), TRUE);  // "c", "d"
  insert_chars(1, 'x');                    // line 1 of the narrowed text
  ASSERT_EQ(run(widen_from_region), TRUE);
  // The entry said line 1; replayed now it would delete the "a".
  EXPECT_EQ(undo(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (Lines{"a", "b", "xc", "d"}));
}

}  // namespace
