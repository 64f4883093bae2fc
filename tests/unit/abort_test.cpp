// The abort key during long work: the look at waiting terminal input that
// takes the abort key out and leaves every other key queued, the count of
// steps between looks, and every command that repeats by a count stopping
// there with ABORT, keeping (undoably) what it did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_fixture.h"
#include "commands/buffer_commands.h"
#include "commands/edit.h"
#include "commands/fill.h"
#include "commands/kill_commands.h"
#include "commands/motion.h"
#include "commands/region.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "commands/words.h"
#include "core/edit_loop.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/message.h"
#include "display/terminal.h"
#include "macro/command_line.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "script_keys.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

constexpr char ABORT_BYTE = 0x07;  // CTRL-G, the abort key

// The terminal is a pipe the test writes "typed" bytes into; the driver's
// own key queue and get_char serve them. Output goes nowhere.
class AbortTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    ASSERT_EQ(pipe(pipe_), 0);
    saved_input_ = term_input_fd;
    term_input_fd = pipe_[0];
    saved_undoflag_ = undoflag;
    saved_abort_key_ = abort_key;
    undoflag = TRUE;
    TerminalDriver driver = term;
    silent_ = std::make_unique<ScriptedKeys>();
    term.get_char = driver.get_char;  // the key queue, fed from the pipe
    init_default_bindings();
    clear_key_sequences();
    kill_reset();
    forget_abort();
  }

  void TearDown() override {
    drop_queued(0, queued_entries());
    silent_.reset();
    term_input_fd = saved_input_;
    close(pipe_[0]);
    close(pipe_[1]);
    undoflag = saved_undoflag_;
    abort_key = saved_abort_key_;
    macro_mode = MACRO_STOP;
    clear_key_sequences();
    kill_reset();
    forget_abort();
    CommandFixture::TearDown();
  }

  void typed(std::string_view bytes) {
    ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next n keys the key reader gives.
  static std::vector<int> next_keys(int n) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(read_key());
    return keys;
  }

  // count lines made of text, dot on the first.
  void many_lines(int count, std::string_view line) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(append_line(main_buffer, line), TRUE);
    current_window->top_line = main_buffer->header->next();
    put_dot(0, 0);
  }

  static int line_count() { return static_cast<int>(lines_of(current_buffer).size()); }

  // Runs a command the way the edit loop runs a typed one: an undo step of
  // its own, the command flags passed on.
  static int typed_command(const std::function<int()>& command) {
    record_undo(UNDO_CMND, 1, 0);
    this_command_flags = 0;
    int status = command();
    last_command_flags = this_command_flags;
    return status;
  }

  using Keys = std::vector<int>;

 private:
  int pipe_[2] = {-1, -1};
  int saved_input_ = 0;
  int saved_undoflag_ = 0;
  int saved_abort_key_ = 0;
  std::unique_ptr<ScriptedKeys> silent_;
};

// ---- the look itself ------------------------------------------------------------

TEST_F(AbortTest, TakesTheAbortKeyAndLeavesTheOthersInOrder) {
  typed("ab\x07" "cd");
  EXPECT_TRUE(take_waiting_abort_key());
  EXPECT_EQ(next_keys(4), (Keys{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(queued_entries(), 0);
}

TEST_F(AbortTest, WithoutTheAbortKeyEveryKeyStays) {
  typed("xy\x01z");
  EXPECT_FALSE(take_waiting_abort_key());
  EXPECT_EQ(next_keys(4), (Keys{'x', 'y', CTRL | 'A', 'z'}));
  EXPECT_FALSE(take_waiting_abort_key());  // nothing waiting at all
}

TEST_F(AbortTest, TakesOneAbortKeyAtATime) {
  typed("\x07\x07");
  EXPECT_TRUE(take_waiting_abort_key());
  EXPECT_EQ(next_keys(1), (Keys{CTRL | 'G'}));
}

// A key sequence decoded after keys already queued replaces only its own
// bytes: the keys before it stay.
TEST_F(AbortTest, KeySequencesAroundItStayWhole) {
  ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
  typed("x\x1b[A\x07y\x1b[A");
  EXPECT_TRUE(take_waiting_abort_key());
  EXPECT_EQ(next_keys(4), (Keys{'x', SPEC | 'P', 'y', SPEC | 'P'}));
}

// The abort key can be rebound: to CTRL-space (a NUL byte, queued in the
// escape form) or to a function key.
TEST_F(AbortTest, FindsAReboundAbortKey) {
  abort_key = CTRL | ' ';
  typed(std::string_view("a\x07\0b", 4));
  EXPECT_TRUE(take_waiting_abort_key());
  EXPECT_EQ(next_keys(3), (Keys{'a', CTRL | 'G', 'b'}));

  ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
  abort_key = SPEC | 'P';
  typed("q\x1b[Ar");
  EXPECT_TRUE(take_waiting_abort_key());
  EXPECT_EQ(next_keys(2), (Keys{'q', 'r'}));
}

// ---- the count of steps -----------------------------------------------------------

TEST_F(AbortTest, LooksEveryFewThousandSteps) {
  typed("\x07");
  for (int i = 1; i < ABORT_POLL_STEPS; ++i) ASSERT_FALSE(abort_requested()) << "step " << i;
  EXPECT_TRUE(abort_requested());
  EXPECT_EQ(last_message, "[Aborted]");
  // It stays stopped for the rest of the command, without looking again.
  EXPECT_TRUE(abort_requested());
  forget_abort();
  EXPECT_FALSE(abort_requested(ABORT_POLL_STEPS));
}

TEST_F(AbortTest, HeavyStepsLookSooner) {
  typed("\x07");
  EXPECT_FALSE(abort_requested(ABORT_POLL_STEPS / 2));
  EXPECT_TRUE(abort_requested(ABORT_POLL_STEPS / 2));
}

// The look leaves room in the key queue: keys typed beyond it wait in the
// terminal, none is dropped.
TEST_F(AbortTest, AFullKeyQueueDropsNoKey) {
  const std::string many(KEY_QUEUE_SIZE + 50, 'a');
  typed(many + "\x07");
  EXPECT_FALSE(take_waiting_abort_key());  // beyond what the queue can take
  std::vector<int> want(many.size(), 'a');
  want.push_back(CTRL | 'G');
  EXPECT_EQ(next_keys(static_cast<int>(want.size())), want);
}

TEST_F(AbortTest, StopsAKeyboardMacroReplay) {
  macro_keys[0] = 'x';
  macro_end = 1;
  ASSERT_EQ(execute_macro(TRUE, INT_MAX), TRUE);
  typed("\x07z");
  int replayed = 0;
  int key;
  while ((key = read_key()) == 'x') ++replayed;
  EXPECT_EQ(key, 'z');  // the terminal's next key once the replay stopped
  EXPECT_GT(replayed, 0);
  EXPECT_LE(replayed, ABORT_POLL_STEPS);
  EXPECT_EQ(macro_mode, MACRO_STOP);
  EXPECT_EQ(last_message, "[Aborted]");
}

TEST_F(AbortTest, StopsAMacroBufferRunByACount) {
  Buffer* macro = find_buffer("[count]", true, BF_INVISIBLE);
  ASSERT_NE(macro, nullptr);
  ASSERT_EQ(append_line(macro, "set %runs &add %runs 1"), TRUE);
  reset_user_variables();
  ASSERT_EQ(run_command_line("set %runs 0"), TRUE);
  typed("\x07");
  KeyBinding binding{0, BIND_MACRO, nullptr, macro};
  EXPECT_EQ(run_binding(binding, TRUE, INT_MAX), ABORT);
  int runs = string_to_int(read_user_variable("runs"));
  EXPECT_GT(runs, 1);
  EXPECT_LE(runs, ABORT_POLL_STEPS);
  reset_user_variables();
  pause_pending = 0;
}

// ---- commands by a count ---------------------------------------------------------

// {what, the text (a number of copies of one line), dot line, the command,
// a check of what was done before the stop}. Every command returns ABORT
// with "[Aborted]"; a command that changes text is then undone in one step.
struct CountCase {
  const char* what;
  int lines;
  std::string_view line;
  int dot_line;
  std::function<int()> command;
  std::function<bool(const std::vector<std::string>&)> stopped_part_way;
  bool changes_text = true;
  bool blank_lines_between = false;  // paragraphs
};

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST_F(AbortTest, CommandsByACountStopAtTheAbortKey) {
  const int many = 3 * ABORT_POLL_STEPS;
  const auto dot_moved_part_way = [] {
    return current_window->dot_line != current_buffer->header &&
           current_window->dot_line != current_buffer->header->next();
  };
  const std::vector<CountCase> cases = {
      {"newline", 1, "alpha", 0, [] { return newline(TRUE, INT_MAX); },
       [](const auto& t) { return t.size() > 2 && t.size() < 100000 && t.back() == "alpha"; }},
      {"open-line", 1, "alpha", 0, [] { return open_line(TRUE, INT_MAX); },
       [](const auto& t) { return t.size() > 2 && t.size() < 100000 && dot_index() == 0 && dot_offset() == 0; }},
      {"newline-and-indent", 1, "alpha", 0, [] { return newline_and_indent(TRUE, INT_MAX); },
       [](const auto& t) { return t.size() > 2 && t.size() < 100000 && t.back() == "alpha"; }},
      {"self-insertion", 1, "alpha", 0, [] { return execute_key('x', TRUE, INT_MAX); },
       [](const auto& t) { return t.size() == 1 && t[0].size() > 5 && t[0].size() < 100000 && starts_with(t[0], "xx"); }},
      {"insert-space", 1, "ab", 0,
       [] {
         current_window->dot_offset = 1;
         return insert_space(TRUE, INT_MAX);
       },
       [](const auto& t) { return t[0].size() > 3 && t[0][1] == ' ' && t[0].back() == 'b' && dot_offset() == 1; }},
      {"yank", 1, "abc", 0,
       [] {
         kill_start();
         for (char c : std::string_view("kill\r")) kill_insert(KILL_FORWARD, c);
         return yank(TRUE, INT_MAX);
       },
       [](const auto& t) { return t.size() > 2 && t.size() < 100000 && t[0] == "kill"; }},
      // One yank of a kill of megabytes of lines stops between its pieces.
      {"yank of a huge kill", 1, "abc", 0,
       [] {
         kill_start();
         for (int i = 0; i < (4 << 20) / 5; ++i)
           for (char c : std::string_view("kill\r")) kill_insert(KILL_FORWARD, c);
         return yank(FALSE, 1);
       },
       [](const auto& t) { return t.size() > 2 && t.size() < (4 << 20) / 5 && t[0] == "kill"; }},
      // One tab to a soft tab stop two thousand million columns away.
      {"soft tab", 1, "ab", 0,
       [] {
         softtab = 2000000000;
         current_window->dot_offset = 1;
         int status = handle_tab(FALSE, 1);
         softtab = 0;
         return status;
       },
       [](const auto& t) {
         return t.size() == 1 && t[0].size() > 5 && t[0].size() < 100000 && t[0][0] == 'a' && t[0][1] == ' ' &&
                t[0].back() == 'b';
       }},
      {"c-mode closing brace", 1, "    x", 0,
       [] {
         current_window->dot_offset = 5;
         return c_close_brace(INT_MAX, '}');
       },
       [](const auto& t) { return starts_with(t[0], "    x}}") && t[0].size() < 100000; }},
      {"delete-next-character", many, "abc", 0, [] { return delete_next_character(TRUE, INT_MAX); },
       [](const auto& t) { return t.size() > 1 && t.size() < 3 * ABORT_POLL_STEPS && t.back() == "abc"; }},
      {"kill-region", many, "abc", 0,
       [] {
         current_window->mark_line[0] = current_buffer->header;
         current_window->mark_offset[0] = 0;
         return kill_region(FALSE, 1);
       },
       [](const auto& t) { return t.size() > 1 && t.size() < 3 * ABORT_POLL_STEPS && t.back() == "abc"; }},
      {"undent-region", many, "\tline", 0,
       [] {
         current_window->mark_line[0] = current_buffer->header;
         return undent_region(TRUE, INT_MAX);
       },
       [](const auto& t) { return t.front() == "line" && t.back() == "\tline"; }},
      {"indent-region", many, "line", 0,
       [] {
         current_window->mark_line[0] = current_buffer->header;
         return indent_region(TRUE, INT_MAX);
       },
       [](const auto& t) { return starts_with(t.front(), "\t\t") && t.back() == "line"; }},
      {"detab-region", many, "\tline", 0, [] { return detab_region(TRUE, INT_MAX); },
       [](const auto& t) { return t.front() == "        line" && t.back() == "\tline"; }},
      {"entab-region", many, "        line", 0, [] { return entab_region(TRUE, INT_MAX); },
       [](const auto& t) { return t.front() == "\tline" && t.back() == "        line"; }},
      {"case-region-upper", many, "abc", 0,
       [] {
         current_window->mark_line[0] = current_buffer->header;
         return case_region_upper(FALSE, 1);
       },
       [](const auto& t) { return t.front() == "ABC" && t.back() == "abc"; }},
      // Commands that change no text: they stop part of the way.
      {"copy-region", many, "abc", 0,
       [] {
         current_window->mark_line[0] = current_buffer->header;
         return copy_region(FALSE, 1);
       },
       [](const auto&) { return kill_text().size() > 4 && kill_text().size() < 4 * 3 * ABORT_POLL_STEPS; }, false},
      {"forward-character", many, "abc", 0, [] { return forward_character(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"backward-character", many, "abc", many, [] { return backward_character(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"next-line", many, "abc", 0, [] { return next_line(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"goto-line", many, "abc", 0, [] { return goto_line(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"next-page", many, "abc", 0, [] { return next_page(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"previous-page", many, "abc", many, [] { return previous_page(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"next-paragraph", many, "p", 0, [] { return next_paragraph(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false, true},
      {"move-window-down", 4 * ABORT_POLL_STEPS, "abc", 0, [] { return move_window_down(TRUE, INT_MAX); },
       [](const auto&) {
         return current_window->top_line != current_buffer->header->next() &&
                current_window->top_line != current_buffer->header;
       },
       false},
      // Nothing is deleted while the count is still being measured.
      {"delete-previous-character", many, "abc", many,
       [] { return delete_previous_character(TRUE, 4 * many); },
       [=](const auto& t) {
         return static_cast<int>(t.size()) == many && current_window->dot_line == current_buffer->header;
       },
       false},
      {"kill-to-end-of-line", many, "abc", 0, [] { return kill_to_end_of_line(TRUE, many); },
       [=](const auto& t) { return static_cast<int>(t.size()) == many && kill_text().empty(); }, false},
      // Words and paragraphs.
      {"next-word", many, "ab cd", 0, [] { return next_word(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"previous-word", many, "ab cd", many, [] { return previous_word(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"end-of-word", many, "ab cd", 0, [] { return end_of_word(TRUE, INT_MAX); },
       [=](const auto&) { return dot_moved_part_way(); }, false},
      {"case-word-upper", many, "ab cd", 0, [] { return case_word_upper(TRUE, INT_MAX); },
       [](const auto& t) { return t.front() == "AB CD" && t.back() == "ab cd"; }},
      {"case-word-capitalize", many, "ab cd", 0, [] { return case_word_capitalize(TRUE, INT_MAX); },
       [](const auto& t) { return t.front() == "Ab Cd" && t.back() == "ab cd"; }},
      // Nothing is deleted while the words are still being counted.
      {"delete-next-word", many, "ab cd", 0, [] { return delete_next_word(TRUE, INT_MAX); },
       [=](const auto& t) { return static_cast<int>(t.size()) == many && kill_text().empty(); }, false},
      {"delete-previous-word", many, "ab cd", many, [] { return delete_previous_word(TRUE, INT_MAX); },
       [=](const auto& t) { return static_cast<int>(t.size()) == many && kill_text().empty(); }, false},
      {"kill-paragraph", many, "p", 0, [] { return kill_paragraph(TRUE, INT_MAX); },
       [=](const auto& t) { return t.size() > 2 && static_cast<int>(t.size()) < 2 * many && t.back() == ""; },
       true, true},
      // Walks over text of any size stop too, before anything changes.
      {"count-words", many, "abc", 0,
       [] {
         current_window->mark_line[0] = current_buffer->header;
         current_window->mark_offset[0] = 0;
         return count_words(FALSE, 1);
       },
       [](const auto&) { return true; }, false},
      {"fill-paragraph", many, "abc", 0, [] { return fill_paragraph(FALSE, 1); },
       [=](const auto& t) { return static_cast<int>(t.size()) == many; }, false},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    clear_text();
    for (int i = 0; i < c.lines; ++i) {
      ASSERT_EQ(append_line(main_buffer, c.line), TRUE);
      if (c.blank_lines_between) {
        ASSERT_EQ(append_line(main_buffer, ""), TRUE);
      }
    }
    put_dot(c.dot_line, 0);
    current_window->top_line = current_window->dot_line;
    last_command_flags = 0;
    const std::vector<std::string> before = text();
    free_undo_list(main_buffer);
    current_buffer->modes = c.what == std::string_view("c-mode closing brace") ? unsigned{MD_CMODE} : 0u;
    last_message.clear();
    forget_abort();
    typed("\x07");
    EXPECT_EQ(typed_command(c.command), ABORT);
    EXPECT_EQ(last_message, "[Aborted]");
    EXPECT_TRUE(c.stopped_part_way(text()));
    EXPECT_EQ(queued_entries(), 0);
    forget_abort();
    if (c.changes_text) {
      EXPECT_EQ(typed_command([] { return undo(FALSE, 1); }), TRUE);
      EXPECT_EQ(text(), before);
    } else {
      EXPECT_EQ(text(), before);
    }
    current_buffer->modes = 0;
  }
}

TEST_F(AbortTest, NextBufferByACountStops) {
  ASSERT_NE(find_buffer("second", true, 0), nullptr);
  ASSERT_NE(find_buffer("third", true, 0), nullptr);
  typed("\x07");
  EXPECT_EQ(typed_command([] { return next_buffer(TRUE, INT_MAX); }), ABORT);
  EXPECT_EQ(last_message, "[Aborted]");
}

// A long undo step stopped part of the way keeps the entries it did not
// replay: the next undo goes on with them.
TEST_F(AbortTest, UndoStoppedGoesOnNextTime) {
  many_lines(1, "alpha");
  const std::vector<std::string> before = text();
  free_undo_list(main_buffer);
  EXPECT_EQ(typed_command([] { return newline(TRUE, 3 * ABORT_POLL_STEPS); }), TRUE);
  forget_abort();
  typed("\x07");
  EXPECT_EQ(typed_command([] { return undo(FALSE, 1); }), ABORT);
  EXPECT_GT(line_count(), 1);
  EXPECT_LT(line_count(), 3 * ABORT_POLL_STEPS + 1);
  forget_abort();
  EXPECT_EQ(typed_command([] { return undo(FALSE, 1); }), TRUE);
  EXPECT_EQ(text(), before);
}

// Small counts never look at the terminal: the abort key typed ahead stays
// queued for the key reader.
TEST_F(AbortTest, SmallCountsLeaveTheAbortKeyQueued) {
  many_lines(3, "abc");
  typed("\x07");
  EXPECT_EQ(typed_command([] { return forward_character(TRUE, 5); }), TRUE);
  EXPECT_EQ(typed_command([] { return newline(TRUE, 2); }), TRUE);
  EXPECT_EQ(next_keys(1), (Keys{CTRL | 'G'}));
}

}  // namespace
