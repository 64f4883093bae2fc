// Buffers: the list order, switching and the saved-position rule, clearing,
// deleting, the "[Buffers]" listing, the mode changes and the case tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/buffer_commands.h"
#include "commands/kill_commands.h"
#include "commands/named_commands.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/message.h"
#include "fixture.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

using BufferTest = EditorFixture;

// Walks the chain links from buffer_list, so the names come back in list order and unsorted; the
// order and rename tests depend on that.
std::vector<std::string> buffer_names() {
  std::vector<std::string> names;
  for (const Buffer* b = buffer_list; b; b = b->chain) names.push_back(b->buffer_name);
  return names;
}

// The fixture already holds the three bracketed buffers and "main". The new names arrive as zeta,
// Alpha, \xE9t\xE9, so neither appending nor prepending could give the expected order; each has to
// be inserted at its place.
TEST_F(BufferTest, NewBuffersGoInAscendingByteOrder) {
  find_buffer("zeta", true, 0);
  find_buffer("Alpha", true, 0);
  // The first hex escape ends at 't' because that is not a hex digit. A letter from a to f in its
  // place would be read as part of the escape.
  find_buffer("\xE9t\xE9", true, 0);  // bytes above 127 sort after ASCII
  // '[' (0x5B) sorts after upper case and before lower case.
  EXPECT_EQ(buffer_names(), (std::vector<std::string>{"Alpha", "[Buffers]", "[Screens]", "[Undos]", "main",
                                                      "zeta", "\xE9t\xE9"}));
}

TEST_F(BufferTest, FindBufferCreatesOnlyWhenAsked) {
  EXPECT_EQ(find_buffer("other", false, 0), nullptr);
  Buffer* b = find_buffer("other", true, BF_INVISIBLE);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(find_buffer("other", false, 0), b);
  EXPECT_EQ(find_buffer("Other", false, 0), nullptr) << "case counts";
  EXPECT_EQ(b->buffer_flags, BF_INVISIBLE);
  // An empty buffer is a ring of the header alone: its next line is itself, and the dot has
  // nowhere else to rest.
  EXPECT_EQ(b->header->next(), b->header);
  EXPECT_EQ(b->dot_line, b->header);
  EXPECT_EQ(b->param_count, -1);
  EXPECT_TRUE(b->active);
}

// The lookup has to cut the name before comparing. If it compared all 200 characters with the
// stored 128, it would find no match and create a duplicate.
TEST_F(BufferTest, LongNameIsCutTo128AndFoundAgain) {
  std::string name(200, 'x');
  Buffer* b = find_buffer(name, true, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->buffer_name.size(), BUFFER_NAME_MAX);
  EXPECT_EQ(find_buffer(name, true, 0), b) << "no second buffer of the same cut name";
  EXPECT_EQ(find_buffer(name.substr(0, 128), false, 0), b);
}

// The modes are copied at creation. Changing global_modes before the check shows that the buffer
// does not follow the global word later on.
TEST_F(BufferTest, NewBufferTakesGlobalModesOfItsCreation) {
  global_modes = MD_WRAP;
  Buffer* b = find_buffer("wrapped", true, 0);
  global_modes = MD_CMODE;
  EXPECT_EQ(b->modes, MD_WRAP);
}

// While a buffer is shown, the live position is in the window. Leaving its last window copies dot,
// marks and first column into the buffer, and coming back copies them out again. The values set
// here are distinct, so a mixed-up field would show.
TEST_F(BufferTest, SwitchingBackRestoresTheSavedPosition) {
  add_lines(main_buffer, {"one", "two", "three"});
  current_window->dot_line = nth_line(main_buffer, 1);
  current_window->dot_offset = 2;
  current_window->mark_line[3] = nth_line(main_buffer, 2);
  current_window->mark_offset[3] = 4;
  current_window->first_column = 7;

  Buffer* other = find_buffer("other", true, 0);
  ASSERT_EQ(switch_to_buffer(other), TRUE);
  // display_count is the number of windows showing the buffer. Here it drops from 1 to 0, which is
  // the case where the position is saved.
  EXPECT_EQ(main_buffer->display_count, 0);
  EXPECT_EQ(main_buffer->dot_line, nth_line(main_buffer, 1));
  EXPECT_EQ(current_buffer, other);
  EXPECT_EQ(current_window->shown_buffer, other);
  EXPECT_EQ(current_window->dot_line, other->header);
  EXPECT_EQ(current_window->mark_line[3], nullptr);

  ASSERT_EQ(switch_to_buffer(main_buffer), TRUE);
  EXPECT_EQ(current_window->dot_line, nth_line(main_buffer, 1));
  EXPECT_EQ(current_window->dot_offset, 2);
  EXPECT_EQ(current_window->mark_line[3], nth_line(main_buffer, 2));
  EXPECT_EQ(current_window->mark_offset[3], 4);
  EXPECT_EQ(current_window->first_column, 7);
  // The top line is not restored like the dot: it is left on the header, and WF_FORCE is set along
  // with it.
  EXPECT_EQ(current_window->top_line, main_buffer->header);
  EXPECT_TRUE(current_window->redisplay & WF_FORCE);
  EXPECT_EQ(main_buffer->display_count, 1);
  // Entering a buffer stamps it with the current use_counter; oldest_undo_owner compares these
  // stamps.
  EXPECT_EQ(main_buffer->last_used, use_counter);
}

TEST_F(BufferTest, SwitchInAWindowOfASharedBufferKeepsTheOtherWindowsDot) {
  add_lines(main_buffer, {"one", "two", "three"});
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  Window* upper = current_window;
  Window* lower = upper->chain;
  // The lower window gets a dot of its own on "three", so the later checks can tell which position
  // was copied.
  lower->dot_line = nth_line(main_buffer, 2);
  // Remembered before the switch, because the check below is that the buffer's saved dot has not
  // moved.
  Line* stale = main_buffer->dot_line;

  ASSERT_EQ(switch_to_buffer(find_buffer("other", true, 0)), TRUE);
  EXPECT_EQ(main_buffer->display_count, 1);
  EXPECT_EQ(main_buffer->dot_line, stale) << "still shown: the saved position is not taken";
  EXPECT_EQ(lower->dot_line, nth_line(main_buffer, 2));

  // Coming back copies the position of the window that shows the buffer.
  ASSERT_EQ(switch_to_buffer(main_buffer), TRUE);
  // The buffer was still on display, so its saved dot is out of date. The upper window therefore
  // takes line index 2 from the lower window.
  EXPECT_EQ(upper->dot_line, nth_line(main_buffer, 2));
  EXPECT_EQ(main_buffer->display_count, 2);
}

// The buffer has no file name and no lines, so being activated on first entry leaves it empty with
// the dot on the header.
TEST_F(BufferTest, FirstEntryOfAnInactiveBufferActivatesIt) {
  Buffer* file = find_buffer("file", true, 0);
  file->active = false;
  ASSERT_EQ(switch_to_buffer(file), TRUE);
  EXPECT_TRUE(file->active);
  EXPECT_EQ(current_window->dot_line, file->header) << "an empty buffer's first line is its header";
}

// A hook is a plain function pointer with no room for context, so the count has to live outside
// the test. The test sets it to zero before use.
int hook_calls = 0;
int count_hook(int, int) {
  ++hook_calls;
  return TRUE;
}

TEST_F(BufferTest, SwitchRunsTheLeaveAndEnterHooks) {
  // The hooks are globals that outlive the test, so they are saved here and put back at the end. A
  // failed ASSERT in between would return before the restore, which is why the check is an EXPECT.
  KeyBinding saved_exb = exb_hook, saved_buf = buf_hook;
  exb_hook = {0, BIND_COMMAND, count_hook, nullptr};
  buf_hook = {0, BIND_COMMAND, count_hook, nullptr};
  hook_calls = 0;
  switch_to_buffer(find_buffer("other", true, 0));
  // One call from each hook makes 2. Both use the same counter, so this does not show which of
  // them ran first.
  EXPECT_EQ(hook_calls, 2);
  exb_hook = saved_exb;
  buf_hook = saved_buf;
}

// The list order is the bracketed buffers, a, b, main. One step from main runs off the end, wraps
// and lands on a; two steps from a pass over b, reach main and wrap to a again. A count of 0 is
// refused and moves nothing.
TEST_F(BufferTest, NextBufferSkipsInvisibleBuffersAndWraps) {
  Buffer* a = find_buffer("a", true, 0);
  find_buffer("b", true, BF_INVISIBLE);
  ASSERT_EQ(next_buffer(FALSE, 1), TRUE);  // main -> (wrap, skipping [..]) a
  EXPECT_EQ(current_buffer, a);
  ASSERT_EQ(next_buffer(TRUE, 2), TRUE);  // a -> main -> a
  EXPECT_EQ(current_buffer, a);
  EXPECT_EQ(next_buffer(TRUE, 0), FALSE);
  EXPECT_EQ(current_buffer, a);
}

TEST_F(BufferTest, NextBufferWithOnlyInvisibleOthersChangesNothing) {
  // Taken beforehand to show that a refused move does not advance the use counter either.
  int stamp = use_counter;
  EXPECT_EQ(next_visible_buffer(), nullptr);
  EXPECT_EQ(next_buffer(FALSE, 1), FALSE);
  EXPECT_EQ(current_buffer, main_buffer);
  EXPECT_EQ(use_counter, stamp);
}

TEST_F(BufferTest, ClearBufferEmptiesTextAndUndoButKeepsNameModesAndFile) {
  add_lines(main_buffer, {"ab", "c"});
  main_buffer->buffer_flags |= BF_INVISIBLE | BF_CHANGED;  // invisible: no question
  main_buffer->modes = MD_CMODE;
  main_buffer->file_name = "f.c";
  current_window->dot_line = nth_line(main_buffer, 1);
  current_window->mark_line[0] = nth_line(main_buffer, 0);

  ASSERT_EQ(clear_buffer(main_buffer), TRUE);
  EXPECT_EQ(main_buffer->header->next(), main_buffer->header);
  // Compared for equality, not by bit: BF_CHANGED must be gone while BF_INVISIBLE survives.
  EXPECT_EQ(main_buffer->buffer_flags, BF_INVISIBLE);
  EXPECT_EQ(main_buffer->modes, MD_CMODE);
  EXPECT_EQ(main_buffer->file_name, "f.c");
  EXPECT_EQ(main_buffer->undo_list, nullptr);
  EXPECT_EQ(current_window->dot_line, main_buffer->header) << "windows move off the freed lines";
  EXPECT_EQ(current_window->mark_line[0], main_buffer->header);
}

// Clearing a long text moves every reference into it onto the header once:
// top lines, dots and set marks of every window showing the buffer, on every
// screen; marks that were never set stay unset, and windows on other buffers
// keep their places.
TEST_F(BufferTest, ClearBufferMovesEveryWindowOnEveryScreenOntoTheHeader) {
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(append_line(main_buffer, "line " + std::to_string(i)), TRUE);
  Buffer* other = find_buffer("other", true, 0);
  add_lines(other, {"x", "y"});
  // The second screen's window shows the buffer to be cleared and the third's shows another one,
  // so one call is checked for both reach and restraint.
  Screen* second = create_screen("SECOND", main_buffer);
  Screen* third = create_screen("THIRD", other);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  Window* here = current_window;
  Window* there = second->first_window;
  Window* elsewhere = third->first_window;
  here->top_line = nth_line(main_buffer, 100);
  here->dot_line = nth_line(main_buffer, 120);
  here->dot_offset = 3;
  here->mark_line[0] = nth_line(main_buffer, 4999);
  here->mark_offset[0] = 5;
  // A mark resting on the header counts as set. It must still be the header afterwards and not
  // turn into nullptr, which stands for an unset mark.
  here->mark_line[15] = main_buffer->header;
  there->top_line = nth_line(main_buffer, 0);
  there->dot_line = nth_line(main_buffer, 2500);
  there->dot_offset = 2;
  there->mark_line[7] = nth_line(main_buffer, 1);
  there->mark_offset[7] = 1;
  Line* other_line = nth_line(other, 1);
  elsewhere->dot_line = other_line;
  elsewhere->dot_offset = 1;
  elsewhere->mark_line[2] = other_line;
  // This buffer is visible, and clear_buffer asks before emptying a changed visible buffer. With
  // the flag off it goes ahead without needing a key.
  main_buffer->buffer_flags &= ~BF_CHANGED;

  ASSERT_EQ(clear_buffer(main_buffer), TRUE);
  Line* header = main_buffer->header;
  EXPECT_EQ(header->next(), header);
  for (Window* w : {here, there}) {
    EXPECT_EQ(w->top_line, header);
    EXPECT_EQ(w->dot_line, header);
    EXPECT_EQ(w->dot_offset, 0);
  }
  for (int i = 0; i < NMARKS; ++i) {
    // Only slots 0 and 15 were set in this window, and only slot 7 in the other. Every other slot
    // must still be nullptr, so each is compared with its own expected value.
    bool set_here = i == 0 || i == 15;
    EXPECT_EQ(here->mark_line[i], set_here ? header : nullptr) << i;
    EXPECT_EQ(here->mark_offset[i], 0) << i;
    EXPECT_EQ(there->mark_line[i], i == 7 ? header : nullptr) << i;
    EXPECT_EQ(there->mark_offset[i], 0) << i;
  }
  EXPECT_EQ(elsewhere->dot_line, other_line);
  EXPECT_EQ(elsewhere->dot_offset, 1);
  EXPECT_EQ(elsewhere->mark_line[2], other_line);
  // The buffer's own saved dot has to move as well, or a later switch could copy a pointer to a
  // freed line into a window.
  EXPECT_EQ(main_buffer->dot_line, header);
  // The buffer takes text again as before.
  add_lines(main_buffer, {"again"});
  EXPECT_EQ(nth_line(main_buffer, 0)->length(), 5);
}

// A narrowed buffer: line "mid" in the ring, "top" cut off above and
// "bottom1", "bottom2" below (the cut-off text is kept as runs).
void narrow_by_hand(Buffer* b) {
  // take() hands the finished run to the buffer, and clear_buffer or kill_buffer has to free it
  // from then on. A failed ASSERT in this helper returns from the helper only, not from the
  // calling test.
  LineRun top;
  ASSERT_TRUE(top.add("top"));
  b->narrow_top = top.take();
  LineRun bottom;
  ASSERT_TRUE(bottom.add("bottom1"));
  ASSERT_TRUE(bottom.add("bottom2"));
  b->narrow_bottom = bottom.take();
  b->buffer_flags |= BF_NARROWED;
}

// The two cut-off runs are not in the ring, so emptying the ring alone would miss them. The
// pointers and BF_NARROWED have to be reset together, since the flag says that the runs exist.
TEST_F(BufferTest, ClearingANarrowedBufferFreesTheCutOffText) {
  Buffer* b = find_buffer("narrow", true, BF_INVISIBLE);
  add_lines(b, {"mid"});
  narrow_by_hand(b);
  ASSERT_EQ(clear_buffer(b), TRUE);
  EXPECT_EQ(b->narrow_top, nullptr);
  EXPECT_EQ(b->narrow_bottom, nullptr);
  EXPECT_FALSE(b->buffer_flags & BF_NARROWED);
  // Leaks of the fragments show in the sanitizer build.
}

TEST_F(BufferTest, KillingANarrowedBufferFreesEverything) {
  Buffer* b = find_buffer("narrow", true, 0);
  add_lines(b, {"mid"});
  narrow_by_hand(b);
  EXPECT_EQ(kill_buffer(b), TRUE);
  // After the kill b must not be used any more, so the check goes by name.
  EXPECT_EQ(find_buffer("narrow", false, 0), nullptr);
}

// main is refused because a window shows it, and macro because its exec_count is not 0. Either way
// the buffer stays in the list.
TEST_F(BufferTest, KillBufferRefusesShownAndExecutingBuffers) {
  EXPECT_EQ(kill_buffer(main_buffer), FALSE);
  EXPECT_EQ(last_message, "Buffer is being displayed");
  Buffer* macro = find_buffer("macro", true, 0);
  macro->exec_count = 1;
  EXPECT_EQ(kill_buffer(macro), FALSE);
  EXPECT_EQ(last_message, "%Can not kill an executing buffer");
  EXPECT_EQ(find_buffer("macro", false, 0), macro);
  // The refusal depends on this count, so it is set back to leave a buffer that can be killed
  // again.
  macro->exec_count = 0;
}

// A changed visible buffer that runs as a macro on a key and declares a
// parameter: everything kill_buffer could give up.
Buffer* changed_macro_buffer(int key) {
  // The helper returns a pointer, and ASSERT macros work only in functions returning void, so the
  // binding is checked with EXPECT. It is not a fixture member either, hence the qualified call to
  // add_lines.
  Buffer* b = find_buffer("proc", true, 0);
  EditorFixture::add_lines(b, {"insert-string x"});
  b->buffer_flags |= BF_CHANGED;
  b->param_count = 1;
  b->param_names = {"arg"};
  EXPECT_EQ(bind_key(key, BIND_MACRO, nullptr, b), TRUE);
  return b;
}

TEST_F(BufferTest, KillAnsweredNoLeavesTheBufferWhole) {
  const int key = CTLX | '9';
  Buffer* b = changed_macro_buffer(key);
  // The answer has to be queued before the call, because kill_buffer reads a key to confirm. The
  // question must come before anything is torn down: after 'n' the text, change flag, parameter
  // names and key binding are all still in place.
  push_back_key('n');
  EXPECT_EQ(kill_buffer(b), FALSE);
  EXPECT_EQ(find_buffer("proc", false, 0), b);
  EXPECT_EQ(lines_of(b), std::vector<std::string>{"insert-string x"});
  EXPECT_TRUE(b->buffer_flags & BF_CHANGED);
  EXPECT_EQ(b->param_names, std::vector<std::string>{"arg"});
  const KeyBinding* binding = find_binding(key);
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->macro, b);

  push_back_key('y');
  EXPECT_EQ(kill_buffer(b), TRUE);
  EXPECT_EQ(find_buffer("proc", false, 0), nullptr);
  // The binding is looked up afresh, as the kill may have removed it. Either no binding or one of
  // another kind will do; what must not remain is a key leading to the dead buffer.
  binding = find_binding(key);
  EXPECT_TRUE(binding == nullptr || binding->kind != BIND_MACRO);
}

// The buffer is visible and changed, so clear_buffer asks each time. 'n' returns FALSE with the
// text untouched, and 'y' empties it.
TEST_F(BufferTest, ClearAnsweredNoKeepsTheText) {
  add_lines(main_buffer, {"keep"});
  main_buffer->buffer_flags |= BF_CHANGED;
  push_back_key('n');
  EXPECT_EQ(clear_buffer(main_buffer), FALSE);
  EXPECT_EQ(lines_of(main_buffer), std::vector<std::string>{"keep"});
  push_back_key('y');
  EXPECT_EQ(clear_buffer(main_buffer), TRUE);
  EXPECT_TRUE(lines_of(main_buffer).empty());
}

TEST_F(BufferTest, DeleteOfAnUnknownNameCreatesAndDeletesIt) {
  // The delete-buffer core: an unknown name is created, then killed.
  Buffer* b = find_buffer("nowhere", true, 0);
  // The buffer is new and unchanged, so no question is asked and no key needs to be queued.
  EXPECT_EQ(kill_buffer(b), TRUE);
  EXPECT_EQ(find_buffer("nowhere", false, 0), nullptr);
}

// A hook may hold a pointer to a macro buffer. The kill has to turn it into a harmless command
// binding, or the next run of the hook would follow a pointer to a deleted buffer.
TEST_F(BufferTest, KillingAMacroBufferResetsHooksToNop) {
  Buffer* macro = find_buffer("macro", true, BF_INVISIBLE);
  KeyBinding saved = read_hook;
  read_hook = {0, BIND_MACRO, nullptr, macro};
  ASSERT_EQ(kill_buffer(macro), TRUE);
  EXPECT_EQ(read_hook.kind, BIND_COMMAND);
  EXPECT_EQ(read_hook.command, nop_command);
  EXPECT_EQ(read_hook.macro, nullptr);
  read_hook = saved;
}

TEST_F(BufferTest, AnyChangedBufferIgnoresInvisibleBuffers) {
  EXPECT_FALSE(any_changed_buffer());
  // The same flag is set on an invisible buffer first and a visible one next; only the second may
  // change the answer.
  find_buffer("[Undos]", false, 0)->buffer_flags |= BF_CHANGED;
  EXPECT_FALSE(any_changed_buffer());
  find_buffer("x", true, 0)->buffer_flags |= BF_CHANGED;
  EXPECT_TRUE(any_changed_buffer());
}

TEST_F(BufferTest, BufferListShowsColumnsAndSizes) {
  add_lines(main_buffer, {"ab", "c"});
  Buffer* file = find_buffer("notes", true, 0);
  file->file_name = "/tmp/notes.txt";
  // These flags become the marks '*', '#' and '<' in the second to fourth columns. The first
  // column stays blank instead of '@' because active is turned off below.
  file->buffer_flags |= BF_CHANGED | BF_TRUNCATED | BF_NARROWED;
  // Each mode has a fixed place among the eleven: W comes first and B last, with dots for modes
  // that are off. MD_EXACT in the global row is the E in fourth place.
  file->modes = MD_WRAP | MD_ABBREV;
  file->active = false;
  global_modes = MD_EXACT;

  ASSERT_EQ(build_buffer_list(false), TRUE);
  Buffer* list = find_buffer("[Buffers]", false, 0);
  EXPECT_EQ(lines_of(list), (std::vector<std::string>{
                                "ACTN   Modes        Size Buffer          File",
                                "---- ----------- ------- --------------- ----",
                                "     ...E.......         Global Modes",
                                // "ab" and "c" with a line end each: 5.
                                "@    ...........       5 main ",
                                " *#< W.........B       0 notes           /tmp/notes.txt",
                            }));
}

TEST_F(BufferTest, BufferListWithArgumentListsInvisibleBuffersAndUndoColumns) {
  // With dispundo on, each buffer row gains two number columns on the right. It is a global, so it
  // is turned off again right after the listing is built.
  dispundo = TRUE;
  use_counter = 12;
  main_buffer->last_used = 12;
  ASSERT_EQ(build_buffer_list(true), TRUE);
  dispundo = FALSE;
  std::vector<std::string> lines = lines_of(find_buffer("[Buffers]", false, 0));
  // Three heading lines, the three bracketed buffers and main make 7, so [Buffers] is at index 3
  // and main at index 6.
  ASSERT_EQ(lines.size(), 7u);
  // Marks and modes fill columns 0 to 15 and the size ends at column 23. Column 24 is a space and
  // the name starts at 25, so 11 characters cover the 9 of "[Buffers]" with a space on each side.
  EXPECT_EQ(lines[3].substr(24, 11), " [Buffers] ");
  // "main " ends at column 30; the stamps start at column 50.
  EXPECT_EQ(lines[6], "@    ...........       0 main " + std::string(20, ' ') + "   12      0");
  // 30 columns up to the end of "main ", 20 of padding, 5 for the stamp and 7 for the last number
  // make 62.
  EXPECT_EQ(lines[6].size(), 62u);
}

TEST_F(BufferTest, ListBuffersShowsTheListInASecondWindow) {
  ASSERT_EQ(list_buffers(FALSE, 1), TRUE);
  Buffer* list = find_buffer("[Buffers]", false, 0);
  ASSERT_EQ(count_windows(), 2);
  EXPECT_EQ(current_window->shown_buffer, main_buffer);
  // With exactly two windows, the other one is whichever is not current, wherever it stands in the
  // chain.
  Window* other = window_list == current_window ? current_window->chain : window_list;
  EXPECT_EQ(other->shown_buffer, list);
  EXPECT_EQ(other->dot_line, list->header->next());
  EXPECT_TRUE(list->modes & MD_VIEW);
  // A second listing refills the same window.
  ASSERT_EQ(list_buffers(FALSE, 1), TRUE);
  EXPECT_EQ(count_windows(), 2);
  // Refilling replaces the list's lines, so the dot has to be moved to the new first line and not
  // keep pointing at the old one.
  EXPECT_EQ(other->dot_line, list->header->next());
}

TEST_F(BufferTest, UnmarkBufferClearsTheChangeFlag) {
  main_buffer->buffer_flags |= BF_CHANGED;
  EXPECT_EQ(unmark_buffer(FALSE, 1), TRUE);
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  // Clearing the flag is not enough; the window must also be marked with WF_MODE.
  EXPECT_TRUE(current_window->redisplay & WF_MODE);
}

TEST_F(BufferTest, RenameRefusesAnotherBuffersNameAndKeepsListPlace) {
  find_buffer("other", true, 0);
  EXPECT_EQ(rename_current_buffer("other"), FALSE);
  EXPECT_EQ(main_buffer->buffer_name, "main");
  // Its own name is accepted, so the duplicate check must not trip over the buffer being renamed.
  EXPECT_EQ(rename_current_buffer("main"), TRUE);
  EXPECT_EQ(rename_current_buffer("AAA"), TRUE);
  EXPECT_EQ(main_buffer->buffer_name, "AAA");
  EXPECT_EQ(buffer_names().back(), "other");
  // In byte order "AAA" would come before "[Buffers]" and stand at index 0. Index 3, right after
  // the bracketed buffers, is the place "main" had.
  EXPECT_EQ(buffer_names()[3], "AAA") << "renaming does not re-sort";
}

// One row of the mode table: the name as typed, which word it changes, whether the mode is added
// or removed, and the whole word before and after. Comparing whole words also catches changes to
// unrelated bits.
struct ModeCase {
  const char* answer;
  bool global;
  bool add;
  unsigned modes_before;
  unsigned modes_after;  // of the buffer, or of global_modes when global
};

TEST_F(BufferTest, ModeChanges) {
  const std::vector<ModeCase> cases = {
      {"wrap", false, true, 0, MD_WRAP},
      {"over", false, true, MD_REP, MD_OVER},  // OVER and REP exclude each other
      {"REP", false, true, MD_OVER | MD_CMODE, MD_REP | MD_CMODE},
      {"cmode", false, false, MD_CMODE | MD_WRAP, MD_WRAP},
      {"Magic", true, true, MD_REP, MD_REP | MD_MAGIC},
      {"over", true, true, MD_REP, MD_OVER},
      {"exact", true, false, MD_EXACT, 0},
      {"abbrev", false, true, 0, MD_ABBREV},  // the last mode bit
  };
  for (const ModeCase& c : cases) {
    // A reference, so the same lines set, check and reset either the global word or the buffer's
    // own. For "REP" the word goes from MD_OVER | MD_CMODE to MD_REP | MD_CMODE: only the rival
    // mode is dropped.
    unsigned& word = c.global ? global_modes : main_buffer->modes;
    word = c.modes_before;
    EXPECT_EQ(apply_mode_change(c.answer, c.global, c.add), TRUE) << c.answer;
    EXPECT_EQ(word, c.modes_after) << c.answer;
    // Reset so that no mode leaks into the next row or stays behind in the global word.
    word = 0;
  }
}

// The name is a valid mode with one letter too many, so matching only the beginning would wrongly
// accept it.
TEST_F(BufferTest, UnknownModeIsRefused) {
  EXPECT_EQ(apply_mode_change("wrapp", false, true), FALSE);
  EXPECT_EQ(last_message, "No such mode!");
  EXPECT_EQ(main_buffer->modes, 0u);
}

TEST_F(BufferTest, ColourNamesSetWindowOrDefaultColours) {
  int fg = default_fg_color, bg = default_bg_color;
  // Starting values that differ from the expected 1 and 12, so each check proves that a colour was
  // really set.
  current_window->fg_color = 7;
  current_window->bg_color = 0;
  // Capital first letter: foreground; the rest of the case does not matter.
  EXPECT_EQ(apply_mode_change("ReD", false, true), TRUE);
  EXPECT_EQ(current_window->fg_color, 1);
  EXPECT_TRUE(current_window->redisplay & WF_COLOR);
  // Small first letter: background; delete-mode does the same as add-mode.
  EXPECT_EQ(apply_mode_change("lBLUE", false, false), TRUE);
  EXPECT_EQ(current_window->bg_color, 12);
  // Setting the background must leave the foreground from the step before alone.
  EXPECT_EQ(current_window->fg_color, 1);
  EXPECT_EQ(main_buffer->modes, 0u);
  // Global scope: the default colours of new windows.
  EXPECT_EQ(apply_mode_change("White", true, true), TRUE);
  EXPECT_EQ(default_fg_color, 15);
  // A window reads the default colours when it is allocated, so a new one is needed to see the
  // change. The test owns it and frees it itself.
  Window* w = window_alloc();
  EXPECT_EQ(w->fg_color, 15);
  window_free(w);
  default_fg_color = fg;
  default_bg_color = bg;
}

// Each row pairs a width and a value with the text. The width is a minimum and the sign counts
// towards it: -12 takes three characters, so width 4 adds one space.
TEST_F(BufferTest, FormatRight) {
  const std::vector<std::pair<std::pair<int, long>, std::string>> cases = {
      {{7, 5}, "      5"},
      {{7, 0}, "      0"},
      {{5, 12345}, "12345"},
      {{3, 12345}, "12345"},  // too wide: written whole, never a wrong number
      {{4, -12}, " -12"},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(format_right(in.first, in.second), expected);
}

TEST_F(BufferTest, ReverseString) {
  // The pair is copied by value because reverse_string writes to its argument. After the first
  // check the copy itself must hold the reversed text.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{{"", ""}, {"a", "a"}, {"abc", "cba"}}) {
    EXPECT_EQ(reverse_string(in), out);
    EXPECT_EQ(in, out) << "in place";
  }
}

TEST_F(BufferTest, OldestUndoOwnerTakesSmallestPositiveStampFirstOnTie) {
  // Stamps left by earlier buffer switches would compete with those set below. A stamp of 0 means
  // the buffer is passed over, so with all of them at 0 there is no owner.
  for (Buffer* b = buffer_list; b; b = b->chain) b->last_used = 0;
  EXPECT_EQ(oldest_undo_owner(), nullptr);
  Buffer* a = find_buffer("a", true, 0);
  Buffer* z = find_buffer("z", true, 0);
  // z gets its stamp before main, yet main must win the tie at 3 because it comes earlier in the
  // list. Later a loses with 5 and wins with 1.
  z->last_used = 3;
  main_buffer->last_used = 3;
  EXPECT_EQ(oldest_undo_owner(), main_buffer) << "first in the list on a tie";
  a->last_used = 5;
  EXPECT_EQ(oldest_undo_owner(), main_buffer);
  a->last_used = 1;
  EXPECT_EQ(oldest_undo_owner(), a);
}

TEST_F(BufferTest, CaseTables) {
  struct Row {
    int c, upper, lower;
    bool letter;
  };
  // The rows sit on the edges of the letter ranges, where an off-by-one would show: '@' and '['
  // enclose the capitals, '`' and '{' the small letters. Among the accented letters the two cases
  // are 32 apart, as in 224 and 192, while 223 and 254 just outside map to themselves.
  const std::vector<Row> rows = {
      {'a', 'A', 'a', true}, {'z', 'Z', 'z', true}, {'A', 'A', 'a', true}, {'Z', 'Z', 'z', true},
      {'@', '@', '@', false}, {'[', '[', '[', false}, {'`', '`', '`', false}, {'{', '{', '{', false},
      {224, 192, 224, true},  // first accented lower-case letter
      {253, 221, 253, true},  // last one
      {254, 254, 254, false}, {223, 223, 223, false}, {192, 192, 224, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(to_upper(r.c), r.upper) << r.c;
    EXPECT_EQ(to_lower(r.c), r.lower) << r.c;
    EXPECT_EQ(is_letter(r.c), r.letter) << r.c;
  }
  EXPECT_EQ(flip_case('q'), 'Q');
  EXPECT_EQ(flip_case('Q'), 'q');
  EXPECT_EQ(flip_case('1'), '1');
  // 0xE9 is 233, but as a signed char it is -23 and would index before the start of a table unless
  // converted first.
  EXPECT_TRUE(is_lower(static_cast<char>(0xE9))) << "signed char bytes index by their unsigned value";
}

}  // namespace
