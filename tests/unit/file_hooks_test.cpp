// Hooks that run in the middle of reading, saving, filtering and switching
// buffers, and do what a hook may do: switch buffers, delete buffers. The
// operation goes on with the buffer it was asked for, that buffer cannot be
// deleted under it, and the editor's state stays whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/edit_loop.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "files/shell.h"
#include "macro_fixture.h"
#include "script_keys.h"
#include "temp_files.h"
#include "text/buffer.h"
#include "text/screen.h"
#include "text/window.h"

namespace fs = std::filesystem;

namespace {

class FileHooksTest : public MacroFixture {
 protected:
  void SetUp() override {
    MacroFixture::SetUp();
    // In a directory whose name has blanks and UTF-8, as users' have.
    dir_ = make_temp_dir("file hooks");
    ASSERT_FALSE(dir_.empty());
    dir_ /= "d\xc3\xa9j\xc3\xa0 vu";
    fs::create_directory(dir_);
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_);
    setenv("TMPDIR", dir_.c_str(), 1);
    shell_calls.set_raw_mode = [] { return 0; };
    write_bytes("victim.txt", "hello\n");
    // Every question (the discard question of a deletion, of a filter's
    // output) is answered yes.
    keys_.emplace();
    keys_->add("yyyyyyyyyyyyyyyy");
  }
  void TearDown() override {
    keys_.reset();
    shell_calls = real_shell_calls;
    file_close();
    crypt_active = false;
    fs::current_path(saved_cwd_);
    unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(dir_.parent_path(), ec);
    MacroFixture::TearDown();
  }

  // What must hold whatever a hook did: the current window shows the
  // current buffer, every buffer's display count is the number of windows
  // showing it, every window's lines are its buffer's, nothing is held.
  // The first thing that does not, or an empty text.
  static std::string broken() {
    if (!current_window || current_window->shown_buffer != current_buffer)
      return "the current window does not show the current buffer";
    for (Buffer* b = buffer_list; b; b = b->chain) {
      int shown = 0;
      for (Screen* s = screen_list; s; s = s->chain)
        for (Window* w = s->first_window; w; w = w->chain) shown += w->shown_buffer == b;
      if (shown != b->display_count) return b->buffer_name + " has a wrong display count";
      if (b->hold_count != 0) return b->buffer_name + " is still held";
    }
    for (Screen* s = screen_list; s; s = s->chain) {
      for (Window* w = s->first_window; w; w = w->chain) {
        bool dot = false, top = false, marks = true;
        const Line* head = w->shown_buffer->header;
        for (const Line* l = head->next();; l = l->next()) {
          dot = dot || l == w->dot_line;
          top = top || l == w->top_line;
          if (l == head) break;
        }
        for (const Line* m : w->mark_line) {
          if (!m) continue;
          bool found = false;
          for (const Line* l = head->next();; l = l->next()) {
            found = found || l == m;
            if (l == head) break;
          }
          marks = marks && found;
        }
        if (!dot || !top || !marks) return "a window points outside its buffer";
      }
    }
    return {};
  }

  static Buffer* victim() { return find_buffer("victim.txt", false, 0); }

  fs::path dir_;

 private:
  fs::path saved_cwd_;
  std::optional<ScriptedKeys> keys_;
};

// The hook of the cases below: in victim.txt's buffer, it goes to main and
// tries to delete victim.txt's buffer (asked, it would discard the changes).
const std::vector<const char*> LEAVE_AND_DELETE = {
    "!if &sequal $cbufname victim.txt",
    "  !force select-buffer main",
    "  !force delete-buffer victim.txt",
    "!endif",
};
// The same without leaving: for the leaving hook, whose buffer is main.
const std::vector<const char*> DELETE = {"!force delete-buffer victim.txt"};

struct HookCase {
  const char* name;
  const char* hook;                     // the variable the procedure is bound to
  std::vector<const char*> procedure;   // its lines
  std::vector<const char*> before;      // command lines before the hook is set
  const char* operation;                // the command line the hook runs in
  const char* victim_text;              // victim.txt's buffer afterwards
  const char* file_text;                // victim.txt on disk afterwards
  const char* current;                  // the current buffer afterwards
};

const HookCase hook_cases[] = {
    {"ReadHookOfFindFile", "$readhook", LEAVE_AND_DELETE, {}, "find-file victim.txt", "hello", "hello\n", "main"},
    {"ReadHookOfReadFile", "$readhook", LEAVE_AND_DELETE, {"find-file victim.txt"}, "read-file victim.txt",
     "hello", "hello\n", "main"},
    {"BufferHookOfFindFile", "$bufhook", LEAVE_AND_DELETE, {}, "find-file victim.txt", "hello", "hello\n",
     "main"},
    {"LeavingHookOfSelectBuffer", "$exbhook", DELETE, {"find-file victim.txt", "select-buffer main"},
     "select-buffer victim.txt", "hello", "hello\n", "victim.txt"},
    {"WriteHookOfSaveFile", "$writehook", LEAVE_AND_DELETE, {"find-file victim.txt", "insert-string x"},
     "save-file", "xhello", "xhello\n", "main"},
    {"WriteHookOfWriteFile", "$writehook", LEAVE_AND_DELETE, {"find-file victim.txt", "insert-string x"},
     "write-file victim.txt", "xhello", "xhello\n", "main"},
    {"WriteHookOfAppendFile", "$writehook", LEAVE_AND_DELETE, {"find-file victim.txt", "insert-string x"},
     "append-file victim.txt", "xhello", "hello\nxhello\n", "main"},
    {"WriteHookOfFilter", "$writehook", LEAVE_AND_DELETE, {"find-file victim.txt", "insert-string x"},
     "filter-buffer \"tr a-z A-Z\"", "XHELLO", "hello\n", "main"},
    {"ReadHookOfFilter", "$readhook", LEAVE_AND_DELETE, {"find-file victim.txt", "insert-string x"},
     "filter-buffer \"tr a-z A-Z\"", "XHELLO", "hello\n", "main"},
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class HookCases : public FileHooksTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(HookCases, TheOperationKeepsItsBufferAndTheEditorStaysWhole) {
  const HookCase& c = GetParam();
  Buffer* procedure = find_buffer("[hook]", true, BF_INVISIBLE);
  for (const char* l : c.procedure) append_line(procedure, l);
  for (const char* l : c.before) ASSERT_EQ(line(l), TRUE) << l << ": " << last_message;
  ASSERT_EQ(line(std::string("set ") + c.hook + " hook"), TRUE);
  EXPECT_EQ(line(c.operation), TRUE) << last_message;
  set_default_hooks();

  Buffer* b = victim();
  ASSERT_NE(b, nullptr) << "the hook deleted the buffer the operation worked on";
  EXPECT_EQ(lines_of(b), std::vector<std::string>{c.victim_text});
  EXPECT_EQ(b->file_name, "victim.txt");
  EXPECT_EQ(contents("victim.txt"), c.file_text);
  EXPECT_EQ(current_buffer->buffer_name, c.current);
  // main was not touched.
  EXPECT_TRUE(lines_of(main_buffer).empty());
  EXPECT_EQ(main_buffer->file_name, "");
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(broken(), "");
  // Once the operation is done, the buffer can go.
  ASSERT_EQ(line("select-buffer main"), TRUE);
  EXPECT_EQ(line("delete-buffer victim.txt"), TRUE) << last_message;
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookCases, ::testing::ValuesIn(hook_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileHooksTest, DeletingABufferInUseIsRefusedWithAReason) {
  ASSERT_EQ(line("find-file victim.txt"), TRUE);
  ASSERT_EQ(line("insert-string x"), TRUE);
  Buffer* b = victim();
  {
    BufferHold hold(b);
    ASSERT_EQ(line("select-buffer main"), TRUE);
    // Refused before the discard question: nothing to answer.
    EXPECT_EQ(line("delete-buffer victim.txt"), FALSE);
    EXPECT_EQ(last_message, "%Can not kill a buffer in use");
    BufferHold second(b);
  }
  EXPECT_EQ(b->hold_count, 0);
  EXPECT_EQ(line("delete-buffer victim.txt"), TRUE);
  EXPECT_EQ(victim(), nullptr);
}

TEST_F(FileHooksTest, AFailingHookDoesNotStopTheSave) {
  // Unforced, the refused deletion fails the hook; the save goes on.
  ASSERT_EQ(line("find-file victim.txt"), TRUE);
  ASSERT_EQ(line("insert-string x"), TRUE);
  macro_buffer("[try]", {"select-buffer main", "delete-buffer victim.txt"});
  ASSERT_EQ(line("set $writehook try"), TRUE);
  EXPECT_EQ(run(save_file), TRUE);
  set_default_hooks();
  EXPECT_EQ(contents("victim.txt"), "xhello\n");
  EXPECT_EQ(last_message, "[Wrote 1 line]");
  EXPECT_EQ(broken(), "");
}

TEST_F(FileHooksTest, WriteHookThatSwitchesNeverWritesAnotherBuffersText) {
  // The empty main buffer must not be written under victim's name.
  ASSERT_EQ(line("find-file victim.txt"), TRUE);
  ASSERT_EQ(line("insert-string x"), TRUE);
  macro_buffer("[wh]", {"select-buffer main"});
  ASSERT_EQ(line("set $writehook wh"), TRUE);
  EXPECT_EQ(line("save-file"), TRUE);
  EXPECT_EQ(last_message, "[Wrote 1 line]");
  EXPECT_EQ(contents("victim.txt"), "xhello\n");
  EXPECT_FALSE(victim()->buffer_flags & BF_CHANGED);
  EXPECT_EQ(broken(), "");
}

TEST_F(FileHooksTest, QuickExitWithASwitchingWriteHookSavesEveryBuffer) {
  write_bytes("other.txt", "other\n");
  ASSERT_EQ(line("find-file other.txt"), TRUE);
  ASSERT_EQ(line("insert-string o"), TRUE);
  ASSERT_EQ(line("find-file victim.txt"), TRUE);
  ASSERT_EQ(line("insert-string v"), TRUE);
  macro_buffer("[wh]", {"select-buffer main"});
  ASSERT_EQ(line("set $writehook wh"), TRUE);
  EXPECT_EQ(line("quick-exit"), TRUE) << last_message;
  set_default_hooks();
  EXPECT_EQ(exit_requested, 1);
  exit_requested = 0;
  EXPECT_EQ(contents("other.txt"), "oother\n");
  EXPECT_EQ(contents("victim.txt"), "vhello\n");
  EXPECT_TRUE(text().empty());
  EXPECT_EQ(broken(), "");
}

TEST_F(FileHooksTest, ReadHookOfAFirstEntryThatSwitchesBack) {
  // A buffer named on the command line is read when first entered; a hook
  // that leaves it and comes back does not read it twice, and the display
  // counts stay right.
  Buffer* b = find_buffer("victim.txt", true, 0);
  b->file_name = "victim.txt";
  b->active = false;
  macro_buffer("[rh]", {"select-buffer main", "!force delete-buffer victim.txt", "select-buffer victim.txt"});
  ASSERT_EQ(line("set $readhook rh"), TRUE);
  EXPECT_EQ(switch_to_buffer(b), TRUE);
  set_default_hooks();
  EXPECT_EQ(victim(), b);
  EXPECT_EQ(lines_of(b), std::vector<std::string>{"hello"});
  EXPECT_EQ(current_buffer, b);
  EXPECT_EQ(broken(), "");
}

TEST_F(FileHooksTest, PipeCommandWhoseHookDeletesTheOldOutputBuffer) {
  ASSERT_EQ(line("pipe-command \"echo one\""), TRUE) << last_message;
  macro_buffer("[gone]", {"!force delete-buffer command"});
  ASSERT_EQ(line("set $bufhook gone"), TRUE);
  EXPECT_EQ(line("pipe-command \"echo two\""), TRUE) << last_message;
  set_default_hooks();
  Buffer* output = find_buffer("command", false, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(lines_of(output), std::vector<std::string>{"two"});
  EXPECT_EQ(broken(), "");
}

TEST_F(FileHooksTest, ViewFileMarksTheBufferItFoundWhateverTheHookSelected) {
  macro_buffer("[rh]", {"select-buffer main"});
  ASSERT_EQ(line("set $readhook rh"), TRUE);
  EXPECT_EQ(line("view-file victim.txt"), TRUE);
  set_default_hooks();
  EXPECT_TRUE(victim()->modes & MD_VIEW);
  EXPECT_FALSE(main_buffer->modes & MD_VIEW);
}

}  // namespace
