// Shell commands and filters: quoting, private work files, the terminal
// handed over and taken back, pipe-command and filter-buffer, and the
// commands that restricted mode refuses.
#include "files/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/prompt.h"
#include "display/message.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "files/lock.h"
#include "command_line_replies.h"
#include "script_keys.h"
#include "temp_files.h"
#include "text/buffer.h"
#include "text/window.h"

namespace fs = std::filesystem;

namespace {

// Checks quoting, then runs shell commands, pipes, filters and restricted mode from inside a
// temporary directory. The fixture points TMPDIR at a subdirectory, makes the temporary directory
// current and swaps the raw-mode call for a stub that succeeds, so no terminal is needed. Tests
// about which command would run also put record() in place of system(); the others let the real
// shell work and then look at buffers, windows, last_message and leftover work files. Prompts are
// answered by ScriptedKeys or CommandLineReplies objects, set up before the command is called.
// What SetUp changes is process-wide, so TearDown puts it back.
TEST(ShellQuote, AnyTextBecomesOneWord) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  // A single quote cannot stand inside single quotes, so each one closes the word, adds a
  // backslashed quote and opens the word again: it's becomes 'it'\''s'. Empty text must still give
  // a pair of quotes, or the argument would vanish from the command line.
  const Case cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {"with blank", "'with blank'"},
      {"it's", "'it'\\''s'"},
      {"$HOME `id` \"x\" ;|&<>*?", "'$HOME `id` \"x\" ;|&<>*?'"},
      {"''", "''\\'''\\'''"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_quote(c.text), c.quoted) << c.text;
}

// What the shell makes of a quoted word is the text itself.
TEST(ShellQuote, TheShellGivesTheTextBack) {
  const std::string text = "a 'b' \"c\" $d `e` \\f\tg";
  fs::path dir = make_temp_dir("quote");
  std::string out = (dir / "out").string();
  // printf %s adds no newline and leaves backslashes in its argument alone, so the file holds
  // exactly what the shell made of the word.
  std::string command = "printf %s " + shell_quote(text) + " >" + shell_quote(out);
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(contents(out), text);
  fs::remove_all(dir);
}

class ShellTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    dir_ = make_temp_dir("shell");
    // A fatal failure here ends SetUp and keeps the test body from running; with an empty dir_ the
    // paths below would be relative to wherever the tests were started.
    ASSERT_FALSE(dir_.empty());
    // Work files go to a directory whose name needs quoting.
    work_ = dir_ / "work dir's";
    fs::create_directory(work_);
    const char* tmpdir = std::getenv("TMPDIR");
    // Copied before setenv, because the pointer from getenv may not survive a change of the
    // variable. If TMPDIR was unset the optional stays empty, and TearDown unsets it again instead
    // of leaving an empty value.
    if (tmpdir) saved_tmpdir_ = tmpdir;
    setenv("TMPDIR", work_.c_str(), 1);
    saved_cwd_ = fs::current_path();
    // Relative names used by the commands under test, such as seen.txt, now land in dir_ and go
    // away with it.
    fs::current_path(dir_);
    // Zero counts as success. The test of a lost terminal replaces this stub with one that returns
    // -1.
    shell_calls.set_raw_mode = [] { return 0; };
    commands().clear();
    saved_restricted_ = restricted_mode;
    restricted_mode = FALSE;
    saved_ssave_ = ssave;
    ssave = TRUE;
  }
  void TearDown() override {
    // One assignment undoes every replaced call, so a test that swaps system or set_raw_mode need
    // not clean up after itself.
    shell_calls = real_shell_calls;
    restricted_mode = saved_restricted_;
    ssave = saved_ssave_;
    crypt_active = false;
    // Leave dir_ before it is removed, or the process would be left standing in a directory that
    // no longer exists.
    fs::current_path(saved_cwd_);
    if (saved_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    // The overload with an error code reports a failed removal there instead of throwing, so the
    // base TearDown still runs.
    fs::remove_all(dir_, ec);
    CommandFixture::TearDown();
  }

  // Commands given to the shell while system() is replaced by record().
  static std::vector<std::string>& commands() {
    // Static, so that record(), which has no object to work on, can reach it. The list outlives a
    // single test, which is why SetUp clears it.
    static std::vector<std::string> list;
    return list;
  }
  // Stands in for system(), so it is a static function with the same signature. It returns 0, the
  // status of a command that succeeded, and the caller goes on as if the command had run.
  static int record(const char* command) {
    commands().emplace_back(command);
    return 0;
  }

  // Names of the files still in the TMPDIR directory; an empty list after a command means its work
  // files were removed. A work file that fell back to /tmp would not show up here.
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_)) names.push_back(e.path().filename().string());
    return names;
  }

  // dir_ is the current directory during a test and holds the user's files; work_ lies inside it
  // and receives the work files, which keeps the two kinds apart.
  fs::path dir_, work_;

 private:
  std::optional<std::string> saved_tmpdir_;
  fs::path saved_cwd_;
  int saved_restricted_ = 0;
  int saved_ssave_ = 0;
};

TEST_F(ShellTest, WorkFilesArePrivateAndGoAway) {
  // Declared outside the block so that the path can still be checked once the WorkFile is
  // destroyed.
  std::string path;
  {
    WorkFile file;
    ASSERT_TRUE(file.ok());
    path = file.path();
    EXPECT_EQ(fs::path(path).parent_path(), work_);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ShellTest, WorkFilesFallBackToTmpWhenTmpdirCannotBeUsed) {
  setenv("TMPDIR", (dir_ / "no such dir").c_str(), 1);
  WorkFile file;
  ASSERT_TRUE(file.ok());
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(file.path().rfind("/tmp/", 0), 0u) << file.path();
}

TEST_F(ShellTest, StatusIsTrueOnlyForExitStatusZero) {
  ScriptedKeys keys;
  EXPECT_EQ(run_shell_command("true"), TRUE);
  EXPECT_EQ(run_shell_command("false"), FALSE);
  EXPECT_EQ(run_shell_command("exit 3"), FALSE);
  // The shell itself exits with a nonzero status when it cannot find a command, so this counts as
  // a failure like any other. The redirection keeps its complaint out of the test output.
  EXPECT_EQ(run_shell_command("no-such-command-here 2>/dev/null"), FALSE);
}

TEST_F(ShellTest, ScreenIsRedrawnAfterACommand) {
  ScriptedKeys keys;
  // Cleared first, so that TRUE afterwards can only come from the command.
  screen_garbage = FALSE;
  run_shell_command("true");
  EXPECT_EQ(screen_garbage, TRUE);
}

// When raw mode cannot be had again the locks go, the user's modes stay and
// the editor says so and goes on.
TEST_F(ShellTest, TerminalThatCannotBeTakenBackReleasesTheLocks) {
  std::string file = (dir_ / "locked.txt").string();
  write_bytes(file, "x\n");
  ScriptedKeys keys;
  ASSERT_EQ(lock_file(file), TRUE);
  // Makes sure the lock is really there, since its absence later would otherwise prove nothing.
  ASSERT_TRUE(fs::exists(lock_file_path(file)));
  // Static so that the lambda can count without a capture. It is set to 0 separately because a
  // static keeps its value if the test is run again in the same process.
  static int attempts;
  attempts = 0;
  shell_calls.set_raw_mode = [] {
    ++attempts;
    return -1;
  };
  // The command itself exits with 0; the result is FALSE because the terminal was not taken back.
  EXPECT_EQ(run_shell_command("true"), FALSE);
  EXPECT_GT(attempts, 1);  // tried more than once
  EXPECT_FALSE(fs::exists(lock_file_path(file)));
  EXPECT_EQ(locks_held(), 0);
  EXPECT_EQ(last_message, "** Error reopening terminal device **");
}

TEST_F(ShellTest, ShellCommandRunsTheReplyAndWaitsForAKey) {
  shell_calls.system = record;
  ScriptedKeys keys;
  keys.add("echo hi\r");
  keys.add('z');  // the key after "[End]", thrown away
  EXPECT_EQ(shell_command(FALSE, 1), TRUE);
  EXPECT_EQ(commands(), std::vector<std::string>{"echo hi"});
  EXPECT_EQ(keys.unread(), 0u);
  EXPECT_EQ(last_message, "[End]");
  EXPECT_EQ(text(), std::vector<std::string>{});  // the key was not typed into the buffer
}

TEST_F(ShellTest, ExecuteProgramIsShellCommand) {
  shell_calls.system = record;
  ScriptedKeys keys;
  // The blank after the return is the key that ends the wait for "[End]".
  keys.add("ls -l\r ");
  EXPECT_EQ(execute_program(FALSE, 1), TRUE);
  EXPECT_EQ(commands(), std::vector<std::string>{"ls -l"});
}

TEST_F(ShellTest, EmptyOrAbortedReplyRunsNothing) {
  shell_calls.system = record;
  // An empty reply gives FALSE and Ctrl-G gives ABORT, and callers can tell the two apart. Each
  // script has its own block, so the first is gone before the second is set up.
  for (CommandHandler command : {shell_command, pipe_command, filter_buffer}) {
    {
      ScriptedKeys keys({'\r'});
      EXPECT_EQ(command(FALSE, 1), FALSE);
    }
    {
      ScriptedKeys keys({ScriptedKeys::ctrl('G')});
      EXPECT_EQ(command(FALSE, 1), ABORT);
    }
  }
  EXPECT_TRUE(commands().empty());
}

// From a command line no key is waited for.
TEST_F(ShellTest, ShellCommandFromACommandLineDoesNotWait) {
  shell_calls.system = record;
  CommandLineReplies replies({"date"});
  ScriptedKeys keys;  // no keys: a wait would fail the test
  EXPECT_EQ(shell_command(FALSE, 1), TRUE);
  EXPECT_EQ(commands(), std::vector<std::string>{"date"});
}

// A command longer than the prompts take, from a command line, is refused
// by every command that runs one; at the limit it runs whole.
TEST_F(ShellTest, CommandTooLongFromACommandLineRunsNothing) {
  shell_calls.system = record;
  ScriptedKeys keys;
  // "true #" is 6 characters, and 250 more make 256, one over the limit. To a shell the tail would
  // be a comment.
  std::string argument = "true #" + std::string(250, '=');  // 256 characters
  for (CommandHandler command : {shell_command, pipe_command, filter_buffer}) {
    CommandLineReplies replies({argument});
    // Each command has to set the message itself; text left by the one before would satisfy the
    // check.
    last_message.clear();
    EXPECT_EQ(command(FALSE, 1), FALSE);
    EXPECT_EQ(last_message, "Command too long");
  }
  EXPECT_TRUE(commands().empty());
  // Now 255 characters, the longest command accepted, and it must arrive without losing its end.
  argument.pop_back();
  CommandLineReplies replies({argument});
  EXPECT_EQ(shell_command(FALSE, 1), TRUE);
  EXPECT_EQ(commands(), std::vector<std::string>{argument});
}

TEST_F(ShellTest, InteractiveShellIsShellOrBinSh) {
  shell_calls.system = record;
  const char* old = std::getenv("SHELL");
  // SHELL is not among the things the fixture saves, so the test keeps its own copy, taken before
  // the variable changes.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ScriptedKeys keys;
  unsetenv("SHELL");
  EXPECT_EQ(i_shell(FALSE, 1), TRUE);
  setenv("SHELL", "", 1);
  EXPECT_EQ(i_shell(FALSE, 1), TRUE);
  // The blank in the path shows that the shell's name is quoted before it is run; unquoted, it
  // would split into two words.
  setenv("SHELL", "/opt/my shells/zsh", 1);
  EXPECT_EQ(i_shell(FALSE, 1), TRUE);
  // The checks above are of the non-fatal kind, so this point is reached even when one of them
  // fails.
  if (saved)
    setenv("SHELL", saved->c_str(), 1);
  else
    unsetenv("SHELL");
  EXPECT_EQ(commands(), (std::vector<std::string>{"'/bin/sh'", "'/bin/sh'", "'/opt/my shells/zsh'"}));
}

// ---- pipe-command -------------------------------------------------------------

TEST_F(ShellTest, PipeCommandShowsTheOutputInAViewBuffer) {
  // A file in the current directory with the same name as the output buffer must neither be
  // overwritten nor removed.
  write_bytes((dir_ / "command").string(), "the user's own file\n");
  ScriptedKeys keys;
  keys.add("printf 'one\\ntwo\\n'\r");
  ASSERT_EQ(pipe_command(FALSE, 1), TRUE);
  Buffer* b = find_buffer("command", false, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(current_buffer, b);
  EXPECT_EQ(lines_of(b), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(b->modes & MD_VIEW);
  EXPECT_EQ(b->file_name, "");
  ASSERT_EQ(windows().size(), 2u);
  // Which window comes first in the list is not assumed; the other one must still show the buffer
  // the command was given from.
  Window* other = windows()[0] == current_window ? windows()[1] : windows()[0];
  EXPECT_EQ(other->shown_buffer, main_buffer);
  EXPECT_TRUE(work_files().empty());
  EXPECT_EQ(contents((dir_ / "command").string()), "the user's own file\n");
}

TEST_F(ShellTest, PipeCommandTwiceReplacesTheBuffer) {
  // The second round starts in the view buffer left by the first, with two windows open. The old
  // output must be replaced, not added to, and no third window may appear.
  for (const char* word : {"first", "second"}) {
    ScriptedKeys keys;
    keys.add(std::string("echo ") + word + "\r");
    ASSERT_EQ(pipe_command(FALSE, 1), TRUE) << word << ": " << last_message;
    Buffer* b = find_buffer("command", false, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lines_of(b), std::vector<std::string>{word});
    EXPECT_EQ(windows().size(), 2u);
  }
  int count = 0;
  // Counts names that begin with "command", so a second buffer under a lengthened name would be
  // noticed too.
  for (Buffer* b = buffer_list; b; b = b->chain) count += b->buffer_name.rfind("command", 0) == 0;
  EXPECT_EQ(count, 1);
}

TEST_F(ShellTest, PipeCommandThatFailsSaysSo) {
  ScriptedKeys keys;
  keys.add("exit 1\r");
  EXPECT_EQ(pipe_command(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[Execution failed]");
  // A failed command leaves no trace: no buffer, no split window and no work file.
  EXPECT_EQ(find_buffer("command", false, 0), nullptr);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_TRUE(work_files().empty());
}

// ---- filter-buffer ------------------------------------------------------------

TEST_F(ShellTest, FilterReplacesTheTextAndKeepsTheFileName) {
  // User files with these names lie in the current directory and must come through unchanged, as
  // the check near the end confirms.
  for (const char* name : {"fltinp", "fltout"}) write_bytes((dir_ / name).string(), "mine\n");
  add_lines(main_buffer, {"b", "a", "c"});
  main_buffer->file_name = "letters.txt";
  ScriptedKeys keys;
  keys.add("sort\r");
  ASSERT_EQ(filter_buffer(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(text(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(main_buffer->file_name, "letters.txt");
  EXPECT_TRUE(work_files().empty());
  for (const char* name : {"fltinp", "fltout"}) EXPECT_EQ(contents((dir_ / name).string()), "mine\n") << name;
  // The filter changes only the buffer; its file is not written until the user saves.
  EXPECT_FALSE(fs::exists(dir_ / "letters.txt"));
}

TEST_F(ShellTest, FilterThatFailsLeavesTheTextAsItWas) {
  add_lines(main_buffer, {"keep", "this"});
  main_buffer->file_name = "kept.txt";
  ScriptedKeys keys;
  // sort writes its whole output before the shell exits with 1, so there is a complete result at
  // hand, and the exit status alone must keep it out of the buffer.
  keys.add("sort; exit 1\r");
  EXPECT_EQ(filter_buffer(FALSE, 1), FALSE);
  EXPECT_EQ(text(), (std::vector<std::string>{"keep", "this"}));
  EXPECT_EQ(main_buffer->file_name, "kept.txt");
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(last_message, "[Execution failed]");
  EXPECT_TRUE(work_files().empty());
}

TEST_F(ShellTest, FilterOfAChangedBufferAsksBeforeTakingTheOutput) {
  add_lines(main_buffer, {"y", "x"});
  main_buffer->buffer_flags |= BF_CHANGED;
  {
    ScriptedKeys keys;
    // The n answers the question asked because the buffer is changed. Saying no keeps the text and
    // reports the same message as a command that failed.
    keys.add("sort\rn");
    EXPECT_EQ(filter_buffer(FALSE, 1), FALSE);
    EXPECT_EQ(text(), (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(last_message, "[Execution failed]");
  }
  {
    ScriptedKeys keys;
    keys.add("sort\ry");
    EXPECT_EQ(filter_buffer(FALSE, 1), TRUE);
    EXPECT_EQ(text(), (std::vector<std::string>{"x", "y"}));
  }
  EXPECT_TRUE(work_files().empty());
}

TEST_F(ShellTest, FilterKeepsEveryByteOfTheText) {
  std::string line;
  // Every byte value except zero, newline and carriage return, 253 in all, goes through the work
  // files and back. The empty second line must survive as well.
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r') line += static_cast<char>(c);
  add_lines(main_buffer, {line, "", "last"});
  ScriptedKeys keys;
  keys.add("cat\r");
  ASSERT_EQ(filter_buffer(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{line, "", "last"}));
}

// A CRYPT buffer's command sees the plain text, and its output is taken as
// plain text: the buffer stays CRYPT with its key, and only its own file is
// enciphered.
TEST_F(ShellTest, FilterOfACryptBufferWorksOnThePlainText) {
  struct Case {
    const char* command;
    std::vector<std::string> result;
  };
  // The tee case has to stay last: it hands the text on unchanged, and the save after the loop
  // expects pear, apple, fig in the buffer.
  const Case cases[] = {
      {"sort -r", {"pear", "fig", "apple"}},
      {"tr a-z A-Z", {"PEAR", "APPLE", "FIG"}},
      // What the command was given, byte for byte.
      {"tee seen.txt", {"pear", "apple", "fig"}},
  };
  for (const Case& c : cases) {
    clear_text();
    add_lines(main_buffer, {"pear", "apple", "fig"});
    // A successful filter sets BF_CHANGED, so without this the second round would ask before
    // taking the output, and the script has no answer for it.
    main_buffer->buffer_flags &= ~BF_CHANGED;
    main_buffer->modes |= MD_CRYPT;
    main_buffer->crypt_key = encipher_key("swordfish");
    const std::string key = main_buffer->crypt_key;
    main_buffer->file_name = (dir_ / "secret.txt").string();
    ScriptedKeys keys;  // the key is not asked for: the script would run out
    keys.add(std::string(c.command) + "\r");
    ASSERT_EQ(filter_buffer(FALSE, 1), TRUE) << c.command << ": " << last_message;
    EXPECT_EQ(text(), c.result) << c.command;
    EXPECT_TRUE(main_buffer->modes & MD_CRYPT);
    EXPECT_EQ(main_buffer->crypt_key, key);
    EXPECT_TRUE(work_files().empty()) << c.command;
  }
  EXPECT_EQ(contents((dir_ / "seen.txt").string()), "pear\napple\nfig\n");

  // Saved, the filtered text is enciphered, and read back it is plain again.
  ASSERT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  const std::string on_disk = contents((dir_ / "secret.txt").string());
  // Enciphering keeps the length, here 15 bytes, so size alone shows nothing; the next check looks
  // for readable text.
  EXPECT_EQ(on_disk.size(), std::string("pear\napple\nfig\n").size());
  EXPECT_EQ(on_disk.find("apple"), std::string::npos) << on_disk;
  ASSERT_EQ(read_in(main_buffer->file_name, false), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"pear", "apple", "fig"}));
}

// A CRYPT buffer without a key yet is filtered without one: its text is
// plain in memory, and no file of its own is read or written.
TEST_F(ShellTest, FilterOfACryptBufferWithoutAKeyDoesNotAskForOne) {
  add_lines(main_buffer, {"b", "a"});
  main_buffer->modes |= MD_CRYPT;
  ScriptedKeys keys;  // a key prompt would find no key and fail the test
  keys.add("sort\r");
  ASSERT_EQ(filter_buffer(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(text(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(main_buffer->crypt_key.empty());
}

TEST_F(ShellTest, FilterRefusesInViewModeAndWhenNarrowed) {
  shell_calls.system = record;
  add_lines(main_buffer, {"a"});
  main_buffer->modes |= MD_VIEW;
  {
    // An empty script: the refusal has to come before the command is prompted for.
    ScriptedKeys keys;
    EXPECT_EQ(filter_buffer(FALSE, 1), FALSE);
    EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  }
  main_buffer->modes &= ~MD_VIEW;
  main_buffer->buffer_flags |= BF_NARROWED;
  {
    ScriptedKeys keys;
    EXPECT_EQ(filter_buffer(FALSE, 1), FALSE);
    EXPECT_EQ(last_message, "[Cannot filter a narrowed buffer]");
  }
  main_buffer->buffer_flags &= ~BF_NARROWED;
  EXPECT_TRUE(commands().empty());
}

// ---- restricted mode -----------------------------------------------------------

TEST_F(ShellTest, RestrictedModeRefusesEveryCommandThatReachesFilesOrPrograms) {
  shell_calls.system = record;
  restricted_mode = TRUE;
  // The names serve only to tell in a failure message which command was not refused.
  const std::vector<std::pair<const char*, CommandHandler>> refused = {
      {"i-shell", i_shell},           {"shell-command", shell_command},
      {"execute-program", execute_program}, {"pipe-command", pipe_command},
      {"filter-buffer", filter_buffer}, {"read-file", read_file},
      {"insert-file", insert_file},   {"find-file", find_file},
      {"view-file", view_file},       {"write-file", write_file},
      {"append-file", append_file},   {"change-file-name", change_file_name},
  };
  for (const auto& [name, command] : refused) {
    ScriptedKeys keys;  // no keys: a prompt would fail the test
    // All rounds expect the same message, so one left from the round before must not count.
    last_message.clear();
    EXPECT_EQ(command(FALSE, 1), FALSE) << name;
    EXPECT_EQ(last_message, "[That command is RESTRICTED]") << name;
  }
  EXPECT_TRUE(commands().empty());
}

// In restricted mode only the files named at start-up can be saved: a buffer
// that has come to name another file cannot write it.
TEST_F(ShellTest, RestrictedModeSavesOnlyTheFilesNamedAtStartUp) {
  restricted_mode = TRUE;
  std::string allowed = (dir_ / "allowed.txt").string();
  std::string other = (dir_ / "other.txt").string();
  allow_restricted_write(allowed);
  add_lines(main_buffer, {"text"});
  main_buffer->buffer_flags |= BF_CHANGED;
  // Text and flags stay the same for both saves; only the file name decides between refusal and
  // writing.
  main_buffer->file_name = other;
  ScriptedKeys keys;
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[That command is RESTRICTED]");
  EXPECT_FALSE(fs::exists(other));
  main_buffer->file_name = allowed;
  EXPECT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_EQ(contents(allowed), "text\n");
}

}  // namespace
