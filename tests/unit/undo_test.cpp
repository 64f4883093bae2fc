// Undoing changes step by step, the undo list, and the line numbers at which
// entries are recorded. Keys run through the edit loop's execute_key, which
// pushes a command marker before every bound command as typing does.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "command_fixture.h"
#include "commands/edit.h"
#include "commands/motion.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/message.h"
#include "text/kill.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

class UndoTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    saved_undoflag_ = undoflag;
    undoflag = TRUE;
    undo_replaying = 0;
    kill_reset();
    init_default_bindings();
    bind_key(CTRL | '_', BIND_COMMAND, undo, nullptr);
    bind_key(CTLX | 'U', BIND_COMMAND, list_undos, nullptr);
    bind_key(META | CTRL | 'U', BIND_COMMAND, delete_undos, nullptr);
  }
  void TearDown() override {
    kill_reset();
    undoflag = saved_undoflag_;
    undo_replaying = 0;
    init_default_bindings();
    CommandFixture::TearDown();
  }

  static int key(int code, int f = FALSE, int n = 1) { return execute_key(code, f, n); }
  static void type(std::string_view keys) {
    for (char c : keys) execute_key(static_cast<unsigned char>(c), FALSE, 1);
  }

  std::vector<const UndoEntry*> entries() const {
    std::vector<const UndoEntry*> out;
    for (const UndoEntry* e = main_buffer->undo_list; e; e = e->chain) out.push_back(e);
    return out;
  }

 private:
  int saved_undoflag_ = 0;
};

TEST_F(UndoTest, TypingThreeCharactersIsOneStep) {
  load({"xy"});
  type("abc");
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0]->count, 3);
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"xy"}));
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(main_buffer->undo_count, 0);
}

// Typing at the end of the buffer makes a new last line; undo takes the
// line away again, so the text (and the file it came from) is as before.
TEST_F(UndoTest, TypingAtTheEndThenUndoLeavesNoEmptyLine) {
  load({"xy"}, 1, 0);
  type("abc");
  EXPECT_EQ(text(), (Lines{"xy", "abc"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"xy"}));
  EXPECT_EQ(main_buffer->undo_count, 0);
}

// A string inserted at the end of the buffer (insert-string, a replayed
// deletion) makes new last lines too; undo takes them all away again.
TEST_F(UndoTest, TextInsertedAtTheEndThenUndoLeavesTheBufferAsItWas) {
  const std::vector<std::string> texts = {
      "abc",
      "ab\rcd",
      "\r",      // only a line break: one empty line, no extra line end
      "\ra",     // the break stays at the end, "a" then makes a line of its own
      "ab\r",    // ends with an empty last line
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    clear_text();
    free_undo_list(main_buffer);
    load({"xy"}, 1, 0);
    record_undo(UNDO_CMND, 1, 0);
    ASSERT_EQ(insert_text(t), TRUE);
    ASSERT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(text(), (Lines{"xy"}));
  }
}

TEST_F(UndoTest, ACountOfFiveAfterOneTypedCharacterIsOneStep) {
  load({""});
  type("a");
  key('b', TRUE, 5);
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0]->kind, UNDO_INSC);
  EXPECT_EQ(entries()[0]->count, 6);
  EXPECT_EQ(entries()[0]->data, 'a');
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{""}));
}

TEST_F(UndoTest, KillToEndOfLineThenUndoRestoresTextAndDot) {
  load({"hello world", "next"}, 0, 6);
  key(CTRL | 'K');
  EXPECT_EQ(text(), (Lines{"hello ", "next"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"hello world", "next"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 6);
}

TEST_F(UndoTest, DeletePreviousCharacterThenUndoPutsDotBackAfterIt) {
  load({"abc"}, 0, 2);
  key(CTRL | 'H');
  EXPECT_EQ(text(), (Lines{"ac"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"abc"}));
  EXPECT_EQ(dot_offset(), 2);
}

TEST_F(UndoTest, TransposeThenUndoPutsBothCharactersBack) {
  load({"abcd"}, 0, 2);
  key(CTRL | 'T');
  EXPECT_EQ(text(), (Lines{"acbd"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"abcd"}));
  EXPECT_EQ(dot_offset(), 2);
}

// A replaced byte goes back as that byte: a carriage return inside a line
// stays part of the line instead of breaking it.
TEST_F(UndoTest, TransposedBytesComeBackByteForByte) {
  const std::string line("a\rb\x00\xff", 5);
  load({line, "z"}, 0, 2);
  key(CTRL | 'T');
  EXPECT_EQ(text(), (Lines{std::string("ab\r\x00\xff", 5), "z"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{line, "z"}));
  EXPECT_EQ(dot_offset(), 2);
}

// Undoing a case change puts the old bytes back where they are: the line
// keeps its place and length throughout, so marks and the dots of other
// windows inside the word stay on their characters, and dot ends after the
// first character that changed ("w": "T" was upper case already).
TEST_F(UndoTest, UndoingACaseChangeLeavesReferencesInTheWordInPlace) {
  load({"one Twenty-three four", "z"}, 0, 4);
  current_window->mark_line[0] = nth_line(main_buffer, 0);
  current_window->mark_offset[0] = 7;
  key(META | 'U', TRUE, 2);
  EXPECT_EQ(text(), (Lines{"one TWENTY-THREE four", "z"}));
  const Line* line = nth_line(main_buffer, 0);
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"one Twenty-three four", "z"}));
  EXPECT_EQ(nth_line(main_buffer, 0), line);
  EXPECT_EQ(current_window->mark_line[0], line);
  EXPECT_EQ(current_window->mark_offset[0], 7);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 6);
}

TEST_F(UndoTest, UndoWithACountOfThreeUndoesThreeCommands) {
  load({"abcdef"});
  for (int i = 0; i < 4; ++i) key(CTRL | 'D');
  EXPECT_EQ(text(), (Lines{"ef"}));
  key(CTRL | '_', TRUE, 3);
  EXPECT_EQ(text(), (Lines{"bcdef"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"abcdef"}));
}

TEST_F(UndoTest, LinesSplitAndJoinedComeBack) {
  load({"one two", "three"}, 0, 3);
  key(CTRL | 'M');         // newline: "one", " two"
  key(CTRL | 'E');
  key(CTRL | 'D', TRUE, 3);  // " two" joined with "th", into the kill
  EXPECT_EQ(text(), (Lines{"one", " tworee"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"one", " two", "three"}));
  // The markers of end-of-line and delete-next-character are one (no change
  // came between them), so the next step reaches the line break.
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{"one two", "three"}));
  key(CTRL | '_');  // the newline's marker: dot only
  EXPECT_EQ(text(), (Lines{"one two", "three"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 3);
  EXPECT_EQ(main_buffer->undo_count, 0);
}

TEST_F(UndoTest, DeletedTextComesBackByteForByte) {
  const std::string line("a\0b\0\xff", 5);
  load({line, "z"});
  key(CTRL | 'K');
  EXPECT_EQ(text(), (Lines{"", "z"}));
  key(CTRL | '_');
  EXPECT_EQ(text(), (Lines{line, "z"}));
}

// A carriage return inside a line (a file of mixed line ends keeps its CRs
// as bytes of the lines) is a byte like any other: a change that deletes
// or replaces it and is undone gives the byte back, not a line break.
TEST_F(UndoTest, CarriageReturnsInsideLinesComeBackAsBytes) {
  struct Case {
    const char* what;
    std::string line;
    int offset;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"kill to the end of the line", "dos\r", 1, {CTRL | 'K'}},
      {"delete next character", "a\rb", 1, {CTRL | 'D'}},
      {"delete previous character", "a\rb", 2, {CTRL | 'H'}},
      {"transpose", "a\rb", 1, {CTRL | 'T'}},
      {"transpose at the end", "ab\r", 3, {CTRL | 'T'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_text();
    free_undo_list(main_buffer);
    load({c.line, "next"}, 0, c.offset);
    for (int k : c.keys) key(k);
    EXPECT_NE(text(), (Lines{c.line, "next"}));
    key(CTRL | '_');
    EXPECT_EQ(text(), (Lines{c.line, "next"}));
  }
}

TEST_F(UndoTest, InsertionsElsewhereAreSeparateEntries) {
  load({"0123456"});
  insert_chars(1, 'a');  // at 0
  current_window->dot_offset = 5;
  insert_chars(2, 'b');  // at 5, not where "a" ended
  ASSERT_EQ(entries().size(), 2u);
  EXPECT_EQ(text(), (Lines{"a0123bb456"}));
  undo(FALSE, 1);
  EXPECT_EQ(text(), (Lines{"0123456"}));
}

TEST_F(UndoTest, UndoRefusesInViewModeBeforeTakingAnything) {
  load({""});
  type("ab");
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(undo(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  EXPECT_EQ(main_buffer->undo_count, 1);
  main_buffer->modes &= ~MD_VIEW;
  EXPECT_EQ(undo(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (Lines{""}));
}

TEST_F(UndoTest, AnEntryWhosePlaceIsGoneStopsTheUndoAndFreesTheHistory) {
  load({"a", "b", "c", "d", "e"}, 4, 1);
  record_undo(UNDO_CPOS, 0, 0);
  insert_chars(1, 'x');  // line 5, offset 1
  // Lines go without being recorded.
  undo_replaying = 1;
  put_dot(1, 0);
  delete_chars(4, false);  // "b", "c" and their line ends
  undo_replaying = 0;
  ASSERT_EQ(text(), (Lines{"a", "d", "ex"}));
  EXPECT_EQ(undo(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "%Undo history does not match the text");
  EXPECT_EQ(main_buffer->undo_count, 0);
  EXPECT_EQ(text(), (Lines{"a", "d", "ex"}));
}

TEST_F(UndoTest, AnInsertionThatNoLongerFitsIsNotReplayed) {
  load({"abc"}, 0, 1);
  insert_chars(3, 'x');  // "axxxbc"
  undo_replaying = 1;
  put_dot(0, 0);
  delete_chars(4, false);  // "bc": three characters no longer follow offset 1
  undo_replaying = 0;
  EXPECT_EQ(undo(FALSE, 1), FALSE);
  EXPECT_EQ(text(), (Lines{"bc"}));
  EXPECT_EQ(main_buffer->undo_count, 0);
}

TEST_F(UndoTest, DeleteUndosForgetsTheHistory) {
  load({""});
  type("abc");
  key(META | CTRL | 'U');
  EXPECT_EQ(main_buffer->undo_count, 0);
  EXPECT_EQ(main_buffer->undo_list, nullptr);
  EXPECT_EQ(undo(FALSE, 1), TRUE);  // nothing to undo
  EXPECT_EQ(text(), (Lines{"abc"}));
}

TEST_F(UndoTest, ListUndosShowsKindsCountsAndData) {
  clear_text();
  type("hello");
  key(CTLX | 'U');
  Buffer* list = find_buffer("[Undos]", false, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(lines_of(list), (Lines{
                                "           Line/Pos  REP   Type  Data",
                                "           --------  ---   ----  ----",
                                "      3       1/5      1   CMND  ",
                                "      2       1/0      5   INSC  h",
                                // the new line's own line end
                                "      1       1/0      1   INSC  ^M",
                            }));
  EXPECT_NE(list->modes & MD_VIEW, 0u);
}

TEST_F(UndoTest, ListUndosShowsEveryKind) {
  load({"abc"}, 0, 1);
  record_undo(UNDO_CMND, 1, 0);
  record_undo(UNDO_DELC, 1, LINE_END);
  record_undo(UNDO_REPC, 1, 'q');
  record_undo(UNDO_DSTR, 18, 0, "abcdefghijklmnopqr");
  record_undo(UNDO_DSTR, 19, 0, "abcdefghijklmnopqrs");
  record_undo(UNDO_ISTR, 1234, 0);
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 0;
  record_undo(UNDO_CPOS, 0, 0);
  ASSERT_EQ(build_undo_list(), TRUE);
  Lines lines = lines_of(find_buffer("[Undos]", false, 0));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[2], "      7       2/0      0   CPOS  ");
  EXPECT_EQ(lines[3], "      6       1/1      1234 ISTR  ");
  EXPECT_EQ(lines[4], "      5       1/1      19  DSTR  \"abcdefghijklmnopqrs+\"");
  EXPECT_EQ(lines[5], "      4       1/1      18  DSTR  \"abcdefghijklmnopqr\"");
  EXPECT_EQ(lines[6], "      3       1/1      1   REPC  q");
  EXPECT_EQ(lines[7], "      2       1/1      1   DELC  ^M");
  EXPECT_EQ(lines[8], "      1       1/1      1   CMND  ");
}

// ---- line numbers --------------------------------------------------------------

// Every change through the primitives, and every kind of motion, must leave
// the remembered line number right: after each random step the dot's number
// must equal a count from the top, and the newest entry must hold the number
// its line had.
TEST_F(UndoTest, LineNumbersStayRightAcrossSplitsJoinsAndDeletions) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back("line " + std::to_string(i));
  for (const std::string& t : texts) add_lines(main_buffer, {t});
  current_window->top_line = main_buffer->header->next();
  put_dot(0, 0);
  std::mt19937 random(12345);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto naive = [] { return line_number(current_buffer, current_window->dot_line); };
  auto clamp_dot = [] {
    Window* w = current_window;
    if (w->dot_offset > w->dot_line->length()) w->dot_offset = w->dot_line->length();
  };
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    int before = naive();
    int count_before = main_buffer->undo_count;
    int op = pick(11);
    switch (op) {
      case 0:
        insert_chars(1 + pick(20), 'a' + pick(26));  // may replace the line
        break;
      case 1:
        split_line();
        break;
      case 2:
        current_window->dot_offset = current_window->dot_line->length();
        delete_chars(1 + pick(3), false);  // across line ends: joins
        break;
      case 3:
        delete_chars(-(1 + pick(30)), false);
        break;
      case 4:
        next_line(FALSE, 1 + pick(5));
        break;
      case 5:
        previous_line(FALSE, 1 + pick(5));
        break;
      case 6:
        goto_line(TRUE, 1 + pick(60));
        break;
      case 7:
        insert_text("ab\rcd\r\re");
        break;
      case 8:
        if (Line* l = nth_line(main_buffer, pick(10)); l != main_buffer->header)
          line_free(l);  // above, at or below dot
        break;
      case 9:
        add_lines(main_buffer, {"appended"});
        if (pick(2)) run(end_of_file);
        break;
      case 10:
        if (main_buffer->undo_list) undo_one();
        break;
    }
    clamp_dot();
    for (const Line* l = main_buffer->header->next(); l != main_buffer->header; l = l->next())
      ASSERT_EQ(l->next()->prev(), l) << "ring broken after op " << op;
    ASSERT_EQ(dot_line_number(), naive()) << "after op " << op;
    if ((op == 0 || op == 1) && main_buffer->undo_count > count_before) {
      ASSERT_EQ(main_buffer->undo_list->line, before);
    }
    // Any line, the header (lines + 1) included.
    int wanted = 1 + pick(line_number(current_buffer, current_buffer->header));
    Line* found = line_at_number(wanted);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(line_number(current_buffer, found), wanted);
  }
  EXPECT_EQ(line_at_number(0), nullptr);
  EXPECT_EQ(line_at_number(1000000), nullptr);
}

TEST_F(UndoTest, LineNumbersFollowTheCurrentBuffer) {
  load({"a", "b", "c"}, 2, 0);
  EXPECT_EQ(dot_line_number(), 3);
  Buffer* other = find_buffer("other", true, 0);
  add_lines(other, {"x"});
  ASSERT_EQ(switch_to_buffer(other), TRUE);
  EXPECT_EQ(dot_line_number(), 1);
  ASSERT_EQ(switch_to_buffer(main_buffer), TRUE);
  EXPECT_EQ(dot_line_number(), 3);
  // Lines freed one by one and appended again.
  clear_text();
  add_lines(main_buffer, {"p", "q"});
  put_dot(1, 0);
  EXPECT_EQ(dot_line_number(), 2);
  // A line linked in as file reading does.
  LineRun run;
  ASSERT_TRUE(run.add("o"));
  run.insert_before(current_window->dot_line);
  EXPECT_EQ(dot_line_number(), 3);
}

}  // namespace
