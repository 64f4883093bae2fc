// The abbreviation list, its commands, and expansion while typing.
#include "commands/abbrev.h"

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/fill.h"
#include "commands/words.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "script_keys.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

class AbbrevTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    init_default_bindings();
    set_word_chars("");
    abbreviation_list.clear();
    typed_word.clear();
    abquick = FALSE;
    abbell = FALSE;
    saved_wrap_hook_ = wrap_hook;
  }
  void TearDown() override {
    abbreviation_list.clear();
    typed_word.clear();
    abquick = FALSE;
    wrap_hook = saved_wrap_hook_;
    main_buffer->modes = 0;
    CommandFixture::TearDown();
  }

  static Lines names() {
    Lines out;
    for (const Abbreviation& a : abbreviation_list) out.push_back(a.name);
    return out;
  }

  // Types text key by key as the edit loop runs it (each character a key).
  static void type(std::string_view text) {
    for (char c : text) execute_key(static_cast<unsigned char>(c), FALSE, 1);
  }

  static std::string dot_text() { return std::string(current_window->dot_line->view()); }

  // Typing in "main", in ABBREV mode, with teh defined as the.
  void typing_with_teh() {
    load({""});
    main_buffer->modes |= MD_ABBREV;
    ASSERT_EQ(add_abbreviation("teh", "the"), TRUE);
  }

 private:
  KeyBinding saved_wrap_hook_{};
};

// ---- the list -----------------------------------------------------------------

TEST_F(AbbrevTest, TheListStaysInNameOrder) {
  for (const char* name : {"c", "a", "b", "d", "B", "ab"}) EXPECT_EQ(add_abbreviation(name, name), TRUE);
  EXPECT_EQ(names(), (Lines{"B", "a", "ab", "b", "c", "d"}));
  EXPECT_EQ(add_abbreviation("b", "again"), TRUE);
  EXPECT_EQ(names(), (Lines{"B", "a", "ab", "b", "c", "d"}));
  ASSERT_NE(find_abbreviation("b"), nullptr);
  EXPECT_EQ(*find_abbreviation("b"), "again");
  EXPECT_EQ(*find_abbreviation("B"), "B");  // case matters
  EXPECT_EQ(find_abbreviation("x"), nullptr);
  EXPECT_EQ(find_abbreviation("a "), nullptr);
  EXPECT_EQ(remove_abbreviation("ab"), TRUE);
  EXPECT_EQ(remove_abbreviation("ab"), FALSE);
  EXPECT_EQ(names(), (Lines{"B", "a", "b", "c", "d"}));
  // Bytes above 127 sort after the letters.
  EXPECT_EQ(add_abbreviation("\xe9t\xe9", "summer"), TRUE);
  EXPECT_EQ(names().back(), "\xe9t\xe9");
}

TEST_F(AbbrevTest, NamesAreCutTo32Characters) {
  const std::string long_name(40, 'n');
  EXPECT_EQ(add_abbreviation(long_name, "x"), TRUE);
  EXPECT_EQ(names(), Lines{std::string(32, 'n')});
}

// ---- commands -----------------------------------------------------------------

TEST_F(AbbrevTest, AddAbbrevAsksForTheNameAndTheValue) {
  ScriptedKeys keys;
  keys.add("teh\rthe\r");
  EXPECT_EQ(run(add_abbrev), TRUE);
  keys.add("five\r");
  EXPECT_EQ(run(add_abbrev, TRUE, 5), TRUE);  // the argument is the value
  keys.add("none\r\r");
  EXPECT_EQ(run(add_abbrev), TRUE);  // an empty value
  keys.add("x\r");
  keys.add(ScriptedKeys::ctrl('G'));
  EXPECT_EQ(run(add_abbrev), ABORT);
  keys.add("\r");
  EXPECT_EQ(run(add_abbrev), FALSE);  // no name
  // Names and values over their limits are refused, never cut.
  keys.add(std::string(33, 'n') + "\r");
  EXPECT_EQ(run(add_abbrev), FALSE);
  EXPECT_EQ(last_message, "Abbreviation name too long");
  keys.add("long\r" + std::string(128, 'v') + "\r");
  EXPECT_EQ(run(add_abbrev), FALSE);
  EXPECT_EQ(last_message, "Abbreviation expansion too long");
  keys.add(std::string(32, 'n') + "\r" + std::string(127, 'v') + "\r");
  EXPECT_EQ(run(add_abbrev), TRUE);
  EXPECT_EQ(keys.unread(), 0u);
  EXPECT_EQ(names(), (Lines{"five", std::string(32, 'n'), "none", "teh"}));
  EXPECT_EQ(*find_abbreviation("teh"), "the");
  EXPECT_EQ(*find_abbreviation("five"), "5");
  EXPECT_EQ(*find_abbreviation("none"), "");
}

TEST_F(AbbrevTest, DeleteAndKillAbbrevs) {
  add_abbreviation("a", "1");
  add_abbreviation("b", "2");
  ScriptedKeys keys;
  keys.add("a\r");
  EXPECT_EQ(run(delete_abbrev), TRUE);
  keys.add(std::string(33, 'a') + "\r");
  EXPECT_EQ(run(delete_abbrev), FALSE);
  EXPECT_EQ(last_message, "Abbreviation name too long");
  last_message.clear();
  keys.add("zz\r");
  EXPECT_EQ(run(delete_abbrev), FALSE);  // unknown: no message after the prompt
  EXPECT_EQ(last_message, "Abbreviation to delete: zz");
  EXPECT_EQ(names(), Lines{"b"});
  EXPECT_EQ(run(kill_abbrevs), TRUE);
  EXPECT_TRUE(abbreviation_list.empty());
}

TEST_F(AbbrevTest, DescribeAbbrevsListsNameAndExpansion) {
  add_abbreviation("teh", "the");
  add_abbreviation("long", std::string(200, 'x'));
  add_abbreviation(std::string(32, 'n'), std::string(120, 'y'));
  EXPECT_EQ(run(describe_abbrevs), TRUE);
  Buffer* list = find_buffer("Abbreviation list", false, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->buffer_flags & BF_INVISIBLE);
  // At most 108 characters of the expansion, at most 127 in all.
  EXPECT_EQ(lines_of(list), (Lines{"long                " + std::string(107, 'x'),
                                   (std::string(32, 'n') + std::string(120, 'y')).substr(0, 127),
                                   "teh                 the"}));
  EXPECT_EQ(count_windows(), 2);  // shown in a second window
  // Listed again after a change, and empty when there is nothing.
  kill_abbrevs(FALSE, 1);
  EXPECT_EQ(run(describe_abbrevs), TRUE);
  EXPECT_TRUE(lines_of(list).empty());
}

TEST_F(AbbrevTest, InsertKillDefineRestoresTheList) {
  add_abbreviation("teh", "the");
  add_abbreviation("addr", "12 High Street, Littleton");
  add_abbreviation("e", "");
  add_abbreviation("x y", "with a blank in the name");
  const Lines before = names();
  Buffer* saved = find_buffer("saved", true, 0);
  ASSERT_NE(saved, nullptr);
  switch_to_buffer(saved);
  EXPECT_EQ(run(insert_abbrevs), TRUE);
  EXPECT_EQ(lines_of(saved), (Lines{"addr", "12 High Street, Littleton", "e", "", "teh", "the", "x y",
                                   "with a blank in the name"}));
  EXPECT_TRUE(saved->buffer_flags & BF_CHANGED);
  EXPECT_EQ(run(kill_abbrevs), TRUE);
  switch_to_buffer(main_buffer);
  ScriptedKeys keys;
  keys.add("saved\r");
  EXPECT_EQ(run(define_abbrevs), TRUE);
  EXPECT_EQ(names(), before);
  EXPECT_EQ(*find_abbreviation("addr"), "12 High Street, Littleton");
  EXPECT_EQ(*find_abbreviation("e"), "");
}

TEST_F(AbbrevTest, InsertAbbrevsAddsAtTheEndAndUndoes) {
  load({"one", "two"}, 0, 1);
  add_abbreviation("a", "b");
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(insert_abbrevs), TRUE);
  EXPECT_EQ(text(), (Lines{"one", "two", "a", "b"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 1);
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), (Lines{"one", "two"}));
  // Dot at the end of the buffer stays there, after the new lines.
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 0;
  EXPECT_EQ(run(insert_abbrevs), TRUE);
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  EXPECT_EQ(text(), (Lines{"one", "two", "a", "b"}));
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(run(insert_abbrevs), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
}

TEST_F(AbbrevTest, DefineAbbrevsKeepsWholeExpansionsAndRefusesLongOnes) {
  Buffer* b = find_buffer("defs", true, 0);
  add_lines(b, {"sig", std::string(100, 's'), "odd"});
  ScriptedKeys keys;
  keys.add("defs\r");
  EXPECT_EQ(run(define_abbrevs), TRUE);  // the name without a value is left out
  EXPECT_EQ(names(), Lines{"sig"});
  EXPECT_EQ(*find_abbreviation("sig"), std::string(100, 's'));  // not cut to 32

  Buffer* bad = find_buffer("bad", true, 0);
  add_lines(bad, {"ok", "fine", std::string(33, 'n'), "value"});
  keys.add("bad\r");
  EXPECT_EQ(run(define_abbrevs), FALSE);
  EXPECT_EQ(last_message, "Abbreviation name too long in line 3");
  EXPECT_EQ(names(), Lines{"sig"});  // nothing of it defined

  Buffer* worse = find_buffer("worse", true, 0);
  add_lines(worse, {"ok", std::string(128, 'v')});
  keys.add("worse\r");
  EXPECT_EQ(run(define_abbrevs), FALSE);
  EXPECT_EQ(last_message, "Abbreviation expansion too long in line 2");
  EXPECT_EQ(names(), Lines{"sig"});

  keys.add(ScriptedKeys::ctrl('G'));
  EXPECT_EQ(run(define_abbrevs), ABORT);
  // A buffer named that does not exist is made, and defines nothing.
  keys.add("fresh\r");
  EXPECT_EQ(run(define_abbrevs), TRUE);
  EXPECT_NE(find_buffer("fresh", false, 0), nullptr);
  EXPECT_EQ(keys.unread(), 0u);
}

// ---- typing -------------------------------------------------------------------

TEST_F(AbbrevTest, ASpaceOrPunctuationExpandsTheTypedWord) {
  typing_with_teh();
  type("teh ");
  EXPECT_EQ(dot_text(), "the ");
  type("teh, tehx teh.");
  EXPECT_EQ(dot_text(), "the the, tehx the.");
  EXPECT_EQ(dot_offset(), 18);
  type("xteh ");  // a word that only ends with the abbreviation
  EXPECT_EQ(dot_text(), "the the, tehx the.xteh ");
}

// Any command key ends the word being typed: the word expands before the
// command runs, so an abbreviation typed last on a line expands on Return.
TEST_F(AbbrevTest, ACommandKeyExpandsTheTypedWordFirst) {
  struct Case {
    const char* what;
    int key;
    Lines text;  // after "teh" and the key
    int line;    // where dot is then
    int offset;
  };
  const std::vector<Case> cases = {
      {"Return", CTRL | 'M', {"the", ""}, 1, 0},
      {"Tab", CTRL | 'I', {"the\t"}, 0, 4},
      {"a cursor key", CTRL | 'B', {"the"}, 0, 2},
      {"the cursor key at the end of the line", CTRL | 'F', {"the"}, 1, 0},
      {"a prefix key", CTRL | '[', {"the"}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_text();
    typing_with_teh();
    type("teh");
    execute_key(c.key, FALSE, 1);
    pending_prefix = 0;
    EXPECT_EQ(text(), c.text);
    EXPECT_EQ(dot_index(), c.line);
    EXPECT_EQ(dot_offset(), c.offset);
    EXPECT_TRUE(typed_word.empty());
  }
}

TEST_F(AbbrevTest, AWordCompletedAfterACursorMoveIsNotExpanded) {
  typing_with_teh();
  type("te");
  execute_key(CTRL | 'B', FALSE, 1);
  execute_key(CTRL | 'F', FALSE, 1);
  type("h ");
  EXPECT_EQ(dot_text(), "teh ");
  // A cursor key after the whole word expands it; the space typed after a
  // way back expands nothing more.
  type("teh");
  execute_key(CTRL | 'B', FALSE, 1);
  execute_key(CTRL | 'F', FALSE, 1);
  type(" ");
  EXPECT_EQ(dot_text(), "teh the ");
}

TEST_F(AbbrevTest, OnlyTextTypedAsTheWordIsReplaced) {
  typing_with_teh();
  type("xx teh");
  // Dot moved without a key (as a hook or a macro may do): the text before
  // it is not the typed word, and nothing is replaced.
  current_window->dot_offset = 2;
  type(" ");
  EXPECT_EQ(dot_text(), "xx  teh");
  // The typed word changed under it.
  clear_text();
  load({""});
  type("teh");
  delete_chars(-1, false);
  type(" ");
  EXPECT_EQ(dot_text(), "te ");
  // Never past the start of the line.
  clear_text();
  load({"ab", ""}, 1, 0);
  type("teh");
  current_window->dot_line = nth_line(main_buffer, 1);
  current_window->dot_offset = 1;
  type(",");
  EXPECT_EQ(text(), (Lines{"ab", "t,eh"}));
}

// The same holds for a command key that ends the word.
TEST_F(AbbrevTest, OnlyTextTypedAsTheWordIsReplacedByACommandKey) {
  typing_with_teh();
  type("xx teh");
  current_window->dot_offset = 2;
  execute_key(CTRL | 'F', FALSE, 1);
  EXPECT_EQ(dot_text(), "xx teh");
  clear_text();
  load({"ab", ""}, 1, 0);
  type("teh");
  current_window->dot_line = nth_line(main_buffer, 1);
  current_window->dot_offset = 1;
  execute_key(CTRL | 'M', FALSE, 1);
  EXPECT_EQ(text(), (Lines{"ab", "t", "eh"}));
}

TEST_F(AbbrevTest, QuickExpansionNeedsNoDelimiter) {
  typing_with_teh();
  abquick = TRUE;
  type("teh");
  EXPECT_EQ(dot_text(), "the");
  type("x teh");
  EXPECT_EQ(dot_text(), "thex the");
}

TEST_F(AbbrevTest, NoExpansionWithoutAbbrevModeOrInViewMode) {
  typing_with_teh();
  main_buffer->modes &= ~MD_ABBREV;
  type("teh ");
  EXPECT_EQ(dot_text(), "teh ");
  EXPECT_TRUE(typed_word.empty());
  // Words typed in VIEW mode are not inserted, and nothing expands.
  main_buffer->modes |= MD_ABBREV | MD_VIEW;
  type("teh ");
  EXPECT_EQ(dot_text(), "teh ");
}

TEST_F(AbbrevTest, ACountTypesTheWordItMakes) {
  load({""});
  main_buffer->modes |= MD_ABBREV;
  add_abbreviation("zzz", "sleep");
  add_abbreviation("z", "one");
  execute_key('z', TRUE, 3);
  type(" ");
  EXPECT_EQ(dot_text(), "sleep ");
  execute_key('z', TRUE, 0);  // inserts nothing: not a typed word
  type(" ");
  EXPECT_EQ(dot_text(), "sleep  ");
}

TEST_F(AbbrevTest, ExpansionsWrapInWrapMode) {
  typing_with_teh();
  add_abbreviation("qb", "quick brown fox jumps");
  main_buffer->modes |= MD_WRAP;
  fillcol = 12;
  wrap_hook = {0, BIND_COMMAND, wrap_word, nullptr};
  type("a b c d e qb ");
  EXPECT_EQ(text(), (Lines{"a b c d e", "quick brown", "fox jumps "}));
}

TEST_F(AbbrevTest, OneUndoTakesTypingAndExpansionBack) {
  typing_with_teh();
  record_undo(UNDO_CMND, 1, 0);
  type("teh teh ");
  EXPECT_EQ(dot_text(), "the the ");
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(dot_text(), "");
}

}  // namespace
