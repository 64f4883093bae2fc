// Prompts on the message line: yes/no, the line reader, the name reader with
// completion, and the search-prompt form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/edit_loop.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/resize.h"
#include "command_line_replies.h"
#include "fixture.h"
#include "script_keys.h"

namespace {

constexpr int ESC = 27;
constexpr int BS = 8;
constexpr int CR = 13;
int ctrl(char c) { return ScriptedKeys::ctrl(c); }

class PromptTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    init_default_bindings();
    discmd = disinp = TRUE;
    macro_mode = MACRO_STOP;
  }
  void TearDown() override {
    discmd = disinp = TRUE;
    macro_mode = MACRO_STOP;
    init_default_bindings();
    EditorFixture::TearDown();
  }

  // read_reply with the keys; the reply comes back in reply_.
  int reply_to(std::vector<int> typed, int size = 128) {
    for (int k : typed) keys.add(k);
    return read_reply("Reply: ", reply_, size);
  }

  ScriptedKeys keys;
  std::string reply_;
};

TEST_F(PromptTest, YesOnlyForLowerAndUpperY) {
  struct Case {
    std::vector<int> typed;
    int answer;
  };
  const std::vector<Case> cases = {
      {{'y'}, TRUE},       {{'Y'}, TRUE},         {{'n'}, FALSE},      {{'N'}, FALSE},
      {{' '}, FALSE},      {{ESC, 'y'}, FALSE},  // META-y
      {{ctrl('Y')}, FALSE}, {{ctrl('G')}, ABORT},
  };
  for (const Case& c : cases) {
    for (int k : c.typed) keys.add(k);
    EXPECT_EQ(ask_yes_no("Leave anyway"), c.answer) << c.typed[0];
    EXPECT_EQ(last_message, "Leave anyway [y/n]? ");
  }
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(PromptTest, ReplyHoldsSizeMinusOneCharacters) {
  keys.add("abcdefghijkl");
  EXPECT_EQ(reply_to({CR}, 10), TRUE);
  EXPECT_EQ(reply_, "abcdefghi");
}

TEST_F(PromptTest, EmptyRepliesAndCtrlK) {
  EXPECT_EQ(reply_to({CR}), FALSE);
  EXPECT_EQ(reply_, "");
  // CTRL-K empties the reply and succeeds at once.
  EXPECT_EQ(reply_to({'a', 'b', ctrl('K')}), TRUE);
  EXPECT_EQ(reply_, "");
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(PromptTest, AbortKeyAbortsAndStopsTheKeyboardMacro) {
  macro_mode = MACRO_RECORD;
  macro_pos = macro_end = 0;
  EXPECT_EQ(reply_to({'a', 'b', ctrl('G')}), ABORT);
  EXPECT_EQ(last_message, "[Aborted]");
  EXPECT_EQ(macro_mode, MACRO_STOP);
}

TEST_F(PromptTest, QuoteKeyTakesTheNextKeyLiterally) {
  // ^Q ^G and ^Q ^M go into the reply instead of aborting or ending it.
  EXPECT_EQ(reply_to({'a', ctrl('Q'), ctrl('G'), ctrl('Q'), CR, 'b', CR}), TRUE);
  EXPECT_EQ(reply_, "a\a\rb");
  EXPECT_EQ(last_message, "Reply: a^G<NL>b");
  // A quoted function key adds its printed name.
  EXPECT_EQ(reply_to({ctrl('Q'), SPEC | 'P', SPEC | 'N', CR}), TRUE);
  EXPECT_EQ(reply_, "FNP");
}

TEST_F(PromptTest, BackspaceRemovesAControlCharacterWhole) {
  EXPECT_EQ(reply_to({'a', ctrl('Q'), ctrl('A'), 'b', BS, BS, 'c', CR}), TRUE);
  EXPECT_EQ(reply_, "ac");
  // "Reply: " is 7 columns; ^A takes two and goes with one backspace.
  EXPECT_EQ(ScriptedKeys::columns_at_read(), (std::vector<int>{7, 8, 8, 10, 11, 10, 8, 9}));
  EXPECT_EQ(last_message, "Reply: ac");
}

TEST_F(PromptTest, BackspaceRemovesACarriageReturnShownAsFourColumns) {
  EXPECT_EQ(reply_to({'a', ctrl('Q'), CR, 127, CR}), TRUE);
  EXPECT_EQ(reply_, "a");
  EXPECT_EQ(ScriptedKeys::columns_at_read(), (std::vector<int>{7, 8, 8, 12, 8}));
  EXPECT_EQ(last_message, "Reply: a");
}

TEST_F(PromptTest, CtrlUErasesTheReplyAndFunctionKeysAreIgnored) {
  EXPECT_EQ(reply_to({'a', 'b', SPEC | 'P', ctrl('U'), 'c', CR}), TRUE);
  EXPECT_EQ(reply_, "c");
  EXPECT_EQ(last_message, "Reply: c");
}

TEST_F(PromptTest, NoEchoWithDisinpOffButTheColumnFollows) {
  disinp = FALSE;
  EXPECT_EQ(reply_to({'a', ctrl('Q'), ctrl('A'), BS, CR}), TRUE);
  EXPECT_EQ(reply_, "a");
  EXPECT_EQ(ScriptedKeys::columns_at_read(), (std::vector<int>{7, 8, 8, 10, 8}));
  EXPECT_EQ(last_message, "Reply: ");
}

// The driver redraws the whole terminal when a size change interrupts the
// wait for a key (the terminal cleared, the windows drawn again): the prompt
// and the reply so far come back on the message line, the cursor after
// them, and the reply goes on from there.
TEST_F(PromptTest, ARedrawOfTheWholeTerminalKeepsThePromptAndTheReply) {
  int no_terminal[2];
  ASSERT_EQ(pipe(no_terminal), 0);  // the size cannot be asked: it stays
  const int saved_input = term_input_fd;
  term_input_fd = no_terminal[0];
  resize_display(24, 80);  // the display's images, so that the windows are drawn
  update_display(true);
  static std::string redrawn;
  redrawn = "<no redraw>";
  ScriptedKeys::before_read() = [](std::size_t reads) {
    if (reads != 3) return;
    const std::size_t before = ScriptedKeys::output().size();
    screen_garbage = 1;
    apply_size_change_and_redraw();
    redrawn = ScriptedKeys::output().substr(before);
  };
  EXPECT_EQ(reply_to({'a', ctrl('Q'), ctrl('A'), 'c', 'd', CR}), TRUE);
  term_input_fd = saved_input;
  close(no_terminal[0]);
  close(no_terminal[1]);
  EXPECT_EQ(reply_, "a\x01" "cd");
  EXPECT_TRUE(redrawn.ends_with("Reply: a^A")) << redrawn;
  EXPECT_EQ(ScriptedKeys::columns_at_read(), (std::vector<int>{7, 8, 8, 10, 11, 12}));
  EXPECT_EQ(last_message, "Reply: a^Acd");
}

TEST_F(PromptTest, NameReaderCompletesAUniqueCommandAtOnce) {
  keys.add("exit-t ");
  std::optional<std::string> name = read_name(": ", "", NAME_COMMAND, 128);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "exit-tavik");
  EXPECT_EQ(keys.unread(), 0u);
  keys.add("begin-m\t");
  EXPECT_EQ(read_command_name(": "), begin_macro);
}

TEST_F(PromptTest, AmbiguousCompletionListsTheCandidates) {
  keys.add("e ");
  keys.add("xit-tavik\r");
  std::optional<std::string> name = read_name(": ", "", NAME_COMMAND, 128);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "exit-tavik");
  Buffer* list = find_buffer("[Completion list]", false, 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> expected;
  for (const CommandEntry& e : command_table())
    if (e.name.substr(0, 1) == "e") expected.emplace_back(e.name);
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(lines_of(list), expected);
}

TEST_F(PromptTest, BufferNamesCompleteToTheCommonPart) {
  ASSERT_NE(find_buffer("alpha-one", true, 0), nullptr);
  ASSERT_NE(find_buffer("alpha-two", true, 0), nullptr);
  // "al" grows to "alpha-" and stops; "o" then completes the whole name.
  keys.add("al\to\t");
  std::optional<std::string> name = read_name("Use buffer", "", NAME_BUFFER, 128);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "alpha-one");
  EXPECT_EQ(lines_of(find_buffer("[Completion list]", false, 0)),
            (std::vector<std::string>{"alpha-one", "alpha-two"}));
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(PromptTest, ABareReturnTakesTheDefault) {
  keys.add(CR);
  std::optional<std::string> name = read_name("Use buffer", "main", NAME_BUFFER, 128);
  EXPECT_EQ(last_message, "Use buffer[main]: ");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "main");
  keys.add("ma\r");
  EXPECT_EQ(read_buffer_name("Use buffer", "main", false), nullptr);  // no buffer "ma"
  keys.add(CR);
  EXPECT_EQ(read_buffer_name("Use buffer", "main", false), main_buffer);
}

TEST_F(PromptTest, NameReaderEditingAndLimits) {
  // Backspace on an empty reply does nothing; control characters never
  // enter a name.
  keys.add({BS, 127, 'a', 'b', BS, 'c', ctrl('A'), '\r'});
  EXPECT_EQ(read_name("Name", "", NAME_BUFFER, 128), std::optional<std::string>("ac"));
  keys.add({'a', ctrl('G')});
  EXPECT_EQ(read_name("Name", "", NAME_BUFFER, 128), std::nullopt);
  EXPECT_EQ(last_message, "[Aborted]");
}

// A name as long as the limit is taken whole; a longer one is refused with
// a message and never comes back cut, typed or from a command line.
TEST_F(PromptTest, NameLongerThanTheLimitIsRefusedNotCut) {
  struct Case {
    int kind;
    int maximum;
    std::size_t typed;
    const char* refusal;  // nullptr: taken whole
  };
  const std::vector<Case> cases = {
      {NAME_BUFFER, 5, 5, nullptr},
      {NAME_BUFFER, 5, 6, "Buffer name too long"},
      {NAME_BUFFER, 128, 128, nullptr},
      {NAME_BUFFER, 128, 300, "Buffer name too long"},
      {NAME_FILE, 255, 255, nullptr},
      {NAME_FILE, 255, 256, "File name too long"},
      // No name is longer than 255 characters, whatever the caller asks for.
      {NAME_FILE, 1000, 256, "File name too long"},
      {NAME_COMMAND, 128, 129, "Command name too long"},
  };
  for (const Case& c : cases) {
    const std::string typed(c.typed, 'n');
    keys.add(typed);
    keys.add(CR);
    std::optional<std::string> name = read_name("Name", "", c.kind, c.maximum);
    if (!c.refusal) {
      EXPECT_EQ(name, std::optional<std::string>(typed)) << c.typed;
      continue;
    }
    EXPECT_EQ(name, std::nullopt) << c.typed;
    EXPECT_EQ(last_message, c.refusal) << c.typed;

    // The same reply from a command line.
    CommandLineReplies replies({typed});
    EXPECT_EQ(read_name("Name", "", c.kind, c.maximum), std::nullopt) << c.typed;
    EXPECT_EQ(last_message, c.refusal) << c.typed;
  }
  EXPECT_EQ(keys.unread(), 0u);
}

// The quote key puts a blank or a "?" into a name instead of completing or
// listing; quoted control characters still stay out.
TEST_F(PromptTest, QuotedBlankAndQuestionMarkEnterAName) {
  keys.add({'m', 'y', ctrl('Q'), ' ', 'n', 'o', 't', 'e', ctrl('Q'), '?', ctrl('Q'), ctrl('A'), CR});
  EXPECT_EQ(read_name("Write file", "", NAME_FILE, 255), std::optional<std::string>("my note?"));
  EXPECT_EQ(last_message, "Write file: my note?");
  EXPECT_EQ(find_buffer("[Completion list]", false, 0), nullptr) << "nothing was completed or listed";
}

// read_bounded_reply: a reply as long as the limit is taken; one character
// more is refused with the caller's message and kept for it to see.
TEST_F(PromptTest, BoundedReplyRefusesRatherThanCuts) {
  keys.add("abcde\r");
  EXPECT_EQ(read_bounded_reply("Name: ", reply_, 5, "Name too long"), TRUE);
  EXPECT_EQ(reply_, "abcde");
  keys.add("abcdefghij\r");
  int status = read_bounded_reply("Name: ", reply_, 5, "Name too long");
  EXPECT_EQ(status, FALSE);
  EXPECT_TRUE(reply_refused(status, reply_));
  EXPECT_EQ(last_message, "Name too long");
  keys.add("\r");
  status = read_bounded_reply("Name: ", reply_, 5, "Name too long");
  EXPECT_EQ(status, FALSE);
  EXPECT_FALSE(reply_refused(status, reply_)) << "an empty reply is not a refused one";
  keys.add({'a', ctrl('G')});
  EXPECT_EQ(read_bounded_reply("Name: ", reply_, 5, "Name too long"), ABORT);
}

TEST_F(PromptTest, UnknownCommandNameGivesNull) {
  keys.add("no-such-command\r");
  EXPECT_EQ(read_command_name(": "), nullptr);
}

TEST_F(PromptTest, SearchPromptShowsDefaultAndTerminator) {
  EXPECT_EQ(prompt_with_terminator("Search ", "abc", CTRL | '['), 20);
  EXPECT_EQ(last_message, "Search [abc]<META>: ");
  EXPECT_EQ(prompt_with_terminator("Search ", "", CTRL | 'M'), 13);
  EXPECT_EQ(last_message, "Search <NL>: ");
  prompt_with_terminator("Search ", "a\rb", CTRL | 'S');
  EXPECT_EQ(last_message, "Search [a<NL>b]<^S>: ");
  discmd = FALSE;
  EXPECT_EQ(prompt_with_terminator("Search ", "abc", CTRL | '['), 0);
}

TEST_F(PromptTest, ShowTextCutsAtTheLimit) {
  message("");
  EXPECT_EQ(show_text("abcdef", 0, 4), 5);
  EXPECT_EQ(last_message, "abcd$");
  message("");
  EXPECT_EQ(show_text("abcd", 0, 4), 4);  // nothing is cut: no "$"
  EXPECT_EQ(last_message, "abcd");
  message("");
  EXPECT_EQ(show_text("\x01\x7f\r", 0, 64), 8);
  EXPECT_EQ(last_message, "^A^?<NL>");
}

}  // namespace

// File names complete from the directory the reply names; "~/" becomes the
// home directory.
class FileNamePromptTest : public PromptTest {
 protected:
  void SetUp() override {
    PromptTest::SetUp();
    char pattern[] = "/tmp/tavik-prompt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    for (const char* name : {"notes.txt", "nosy.c"}) {
      std::string path = dir + "/" + name;
      std::FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    const char* home = std::getenv("HOME");
    saved_home = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", saved_home.c_str(), 1);
    std::system(("rm -rf " + dir).c_str());
    PromptTest::TearDown();
  }
  std::string dir, saved_home;
};

TEST_F(FileNamePromptTest, CompletesAUniqueFileWhole) {
  keys.add(dir + "/note ");
  std::optional<std::string> name = read_name("Find file", "", NAME_FILE, 255);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir + "/notes.txt");
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(FileNamePromptTest, ADirectoryIsNeverWhole) {
  keys.add(dir + "/su ");
  keys.add(CR);
  std::optional<std::string> name = read_name("Find file", "", NAME_FILE, 255);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir + "/sub/");
}

TEST_F(FileNamePromptTest, CommonPartThenTheListOnQuestionMark) {
  keys.add(dir + "/n ?");
  keys.add(CR);
  std::optional<std::string> name = read_name("Find file", "", NAME_FILE, 255);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir + "/no");
  std::vector<std::string> listed = lines_of(find_buffer("[Completion list]", false, 0));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{dir + "/nosy.c", dir + "/notes.txt"}));
}

// Completion that would make a file name longer than the limit gives a
// reply that is refused, not one cut to the limit and taken.
TEST_F(FileNamePromptTest, CompletionPastTheLimitIsRefused) {
  const int maximum = static_cast<int>(dir.size() + std::string("/notes").size());
  keys.add(dir + "/note ");
  keys.add(CR);
  EXPECT_EQ(read_name("Find file", "", NAME_FILE, maximum), std::nullopt);
  EXPECT_EQ(last_message, "File name too long");
}

TEST_F(FileNamePromptTest, TildeSlashIsTheHomeDirectory) {
  keys.add("~/notes.txt");
  keys.add(CR);
  std::optional<std::string> name = read_name("Find file", "", NAME_FILE, 255);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir + "/notes.txt");
}

TEST_F(FileNamePromptTest, DollarNameSlashIsTheVariablesValue) {
  setenv("TAVIK_TEST_DIR", dir.c_str(), 1);
  keys.add("$TAVIK_TEST_DIR/nosy.c");
  keys.add(CR);
  std::optional<std::string> name = read_name("Find file", "", NAME_FILE, 255);
  unsetenv("TAVIK_TEST_DIR");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir + "/nosy.c");
}
