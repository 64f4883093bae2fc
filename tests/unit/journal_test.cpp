// The edit journal: what it writes for every kind of change, that replaying
// it from the text it began with gives the buffer's text again (NUL bytes,
// carriage returns inside lines, CR LF files, a line of 10 MB, narrowing),
// that a journal cut or damaged anywhere in its last record replays to the
// text before that record, and its life: where it lives, when it goes, and
// the buffers that keep none.
#include "files/journal.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/edit.h"
#include "commands/kill_commands.h"
#include "commands/motion.h"
#include "commands/region.h"
#include "commands/undo_commands.h"
#include "files/file_commands.h"
#include "files/journal_format.h"
#include "files/recovery.h"
#include "macro/command_line.h"
#include "script_keys.h"
#include "temp_files.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/services.h"
#include "text/settings.h"
#include "text/window.h"

namespace fs = std::filesystem;
namespace jf = journal_format;

namespace {

std::vector<std::string> text_lines(const Buffer* b) {
  std::vector<std::string> out;
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) out.emplace_back(l->view());
  return out;
}

class JournalTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    root_ = make_temp_dir("journal");
    ASSERT_FALSE(root_.empty());
    const char* xdg = std::getenv("XDG_STATE_HOME");
    saved_xdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_STATE_HOME", (root_ / "state home").c_str(), 1);
    saved_journalflag_ = journalflag;
    journalflag = TRUE;
    start_journaling();
  }
  void TearDown() override {
    stop_journaling();
    journalflag = saved_journalflag_;
    if (saved_xdg_)
      setenv("XDG_STATE_HOME", saved_xdg_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    std::error_code ec;
    fs::remove_all(root_, ec);
    CommandFixture::TearDown();
  }

  std::string state_dir() const { return (root_ / "state home" / "tavik").string(); }

  // A file in the test's folder holding content; its full name.
  std::string make_file(const std::string& name, const std::string& content) {
    std::string path = (root_ / name).string();
    write_bytes(path, content);
    return path;
  }

  // Reads the file into "main" as find-file would.
  void read_into_main(const std::string& path) { ASSERT_EQ(read_in(path, false), TRUE); }

  // The journal of b as it stands on disk, all written out.
  static std::string journal_image(const Buffer* b) {
    sync_journals();
    std::string path = journal_path(b);
    EXPECT_FALSE(path.empty()) << "no journal";
    return contents(path);
  }

  // The text the journal image gives when it is replayed from the text it
  // began with, in a buffer of its own; the buffer shown before comes back.
  static std::vector<std::string> replayed(std::string_view image, std::size_t* steps = nullptr) {
    jf::Contents c = jf::read_journal(image);
    EXPECT_TRUE(c.readable);
    Buffer* shown = current_buffer;
    Buffer* r = find_buffer("replayed", true, 0);
    switch_to_buffer(r);
    std::string storage;
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    std::vector<std::string> text;
    if (own_text(c, storage, lines, from)) {
      set_whole_text(r, lines);
      std::size_t applied = replay_steps(c.steps, from);
      EXPECT_EQ(applied, c.steps.size() - from) << "a step did not fit";
      text = text_lines(r);
    } else {
      ADD_FAILURE() << "the journal has no text to begin from";
    }
    if (steps) *steps = c.steps.size();
    switch_to_buffer(shown);
    r->buffer_flags &= ~BF_CHANGED;  // no question
    kill_buffer(r);
    return text;
  }

  fs::path root_;
  std::optional<std::string> saved_xdg_;
  int saved_journalflag_ = TRUE;
};

// ---- writing and replaying -----------------------------------------------------------

struct EditCase {
  const char* name;
  std::string file;  // the file read first
  std::function<void()> edit;
};

// Every kind of change the primitives make, and the commands that make
// them in bulk.
std::vector<EditCase> edit_cases() {
  auto go = [](int line, int offset) {
    current_window->dot_line = EditorFixture::nth_line(current_buffer, line);
    current_window->dot_offset = offset;
  };
  return {
      {"Typing", "one\ntwo\n", [=] { go(0, 1); for (char c : std::string("abc")) insert_chars(1, c); }},
      {"CountedInsertion", "one\n", [=] { go(0, 3); insert_chars(5, 'x'); }},
      {"NulBytesAndCarriageReturnsInLines", "one\ntwo\n",
       [=] {
         go(1, 1);
         insert_chars(1, '\0');
         insert_chars(1, '\r');  // a byte of the line, not a line end
         insert_text(std::string("a\0b", 3));
         insert_chars(2, '\0');
       }},
      {"TextWithLineEnds", "one\ntwo\n", [=] { go(0, 2); insert_text("X\rYY\r\rZ"); }},
      {"AtTheEndOfTheBuffer", "one\n",
       [=] {
         go(1, 0);
         insert_text("new last");
         insert_chars(1, '!');
         go(2, 0);
         split_line();
       }},
      {"IntoAnEmptyBuffer", "", [=] { insert_text("first\rsecond"); }},
      {"SplitsAndJoins", "alpha\nbeta\ngamma\n",
       [=] {
         go(0, 2);
         split_line();
         go(2, 4);
         join_line();
         go(0, 0);
         join_line();
       }},
      {"ForwardAndBackwardDeletion", "alpha\nbeta\ngamma\n",
       [=] {
         go(0, 3);
         delete_chars(6, false);  // over a line end
         go(1, 2);
         delete_chars(-5, false);  // back over a line end
       }},
      {"EmptyLastLineGoes", "one\n\n",
       [=] {
         go(1, 0);
         delete_chars(1, false);
       }},
      {"Replacements", "lower case words\nmore\n",
       [=] {
         go(0, 0);
         set_mark(FALSE, 0);
         go(1, 2);
         case_region_upper(FALSE, 1);
         go(0, 3);
         transpose_characters(FALSE, 1);
       }},
      {"KillsAndYanks", "first line\nsecond line\nthird line\n",
       [=] {
         go(0, 5);
         kill_to_end_of_line(FALSE, 1);
         kill_to_end_of_line(FALSE, 1);
         go(1, 0);
         yank(FALSE, 3);
         go(0, 0);
         set_mark(FALSE, 0);
         go(2, 3);
         kill_region(FALSE, 1);
       }},
      {"Undos", "one\ntwo\nthree\n",
       [=] {
         go(0, 3);
         record_undo(UNDO_CMND, 1, 0);
         insert_text(" more\rand");
         record_undo(UNDO_CMND, 1, 0);
         go(2, 0);
         delete_chars(4, false);
         undo(FALSE, 1);
         undo(FALSE, 1);
         go(1, 1);
         insert_chars(3, 'u');
       }},
      {"NarrowedText", "above 1\nabove 2\ninside 1\ninside 2\nbelow 1\n",
       [=] {
         go(2, 0);
         set_mark(FALSE, 0);
         go(4, 0);
         narrow_to_region(FALSE, 1);
         // In the narrowed text: its end is the start of the lines below.
         end_of_file(FALSE, 1);
         insert_text("at the narrowed end");
         insert_chars(1, '!');
         beginning_of_file(FALSE, 1);
         insert_text("top ");
         go(1, 0);
         join_line();
         widen_from_region(FALSE, 1);
         go(0, 0);
         insert_text("widened ");
       }},
  };
}

class JournalEdit : public JournalTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(JournalEdit, ReplayingTheJournalGivesTheText) {
  const EditCase c = edit_cases()[GetParam()];
  read_into_main(make_file("a file.txt", c.file));
  c.edit();
  ASSERT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
  std::vector<std::string> want = text_lines(main_buffer);
  EXPECT_EQ(replayed(journal_image(main_buffer)), want);
}

INSTANTIATE_TEST_SUITE_P(Changes, JournalEdit, ::testing::Range<std::size_t>(0, edit_cases().size()),
                         [](const auto& info) { return std::string(edit_cases()[info.param].name); });

// A deletion keeps the bytes that went; replayed onto a text that does not
// have them there (not the text the journal was kept of), the replay stops
// before it instead of deleting other bytes.
TEST_F(JournalTest, DeletionOfOtherBytesStopsTheReplay) {
  read_into_main(make_file("a file.txt", "alpha beta\ngamma\n"));
  put_dot(0, 6);
  insert_text("new ");
  put_dot(1, 1);
  delete_chars(3, false);  // "amm"
  const std::string image = journal_image(main_buffer);  // the steps are views into it
  jf::Contents c = jf::read_journal(image);
  ASSERT_EQ(c.steps.size(), 2u);
  EXPECT_EQ(c.steps[1].kind, jf::ERASE);
  EXPECT_EQ(c.steps[1].bytes, "amm");

  Buffer* other = find_buffer("other text", true, 0);
  switch_to_buffer(other);
  const std::vector<std::string_view> same_shape = {"alpha beta", "gXXXa"};
  set_whole_text(other, same_shape);
  EXPECT_EQ(replay_steps(c.steps, 0), 1u);
  EXPECT_EQ(text_lines(other), (std::vector<std::string>{"alpha new beta", "gXXXa"}));
  // Onto the text it was kept of, every step fits.
  const std::vector<std::string_view> original = {"alpha beta", "gamma"};
  set_whole_text(other, original);
  EXPECT_EQ(replay_steps(c.steps, 0), 2u);
  EXPECT_EQ(text_lines(other), text_lines(main_buffer));
  switch_to_buffer(main_buffer);
  other->buffer_flags &= ~BF_CHANGED;
  kill_buffer(other);
}

TEST_F(JournalTest, InsertedFileIsKeptAsLines) {
  std::string inserted = make_file("inserted.txt", "in 1\nin \0 2\nin 3\n");
  read_into_main(make_file("a file.txt", "one\ntwo\n"));
  put_dot(1, 2);
  ASSERT_EQ(insert_file_text(inserted), TRUE);
  insert_text("after");
  EXPECT_EQ(replayed(journal_image(main_buffer)), text_lines(main_buffer));
}

TEST_F(JournalTest, CrLfFileKeepsItsLineEndsInTheHeader) {
  read_into_main(make_file("dos.txt", "one\r\ntwo\r\n"));
  ASSERT_TRUE(main_buffer->crlf);
  put_dot(1, 3);
  insert_text("\rthree");
  std::string image = journal_image(main_buffer);
  jf::Contents c = jf::read_journal(image);
  EXPECT_TRUE(c.header.flags & jf::CRLF);
  EXPECT_TRUE(c.header.flags & jf::FROM_FILE);
  ASSERT_EQ(c.copy.size(), 1u);
  EXPECT_EQ(c.copy[0], "one\r\ntwo\r\n");
  EXPECT_EQ(replayed(image), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(JournalTest, TenMegabyteLine) {
  std::string big(10 << 20, 'm');
  big[5] = '\0';
  big[big.size() / 2] = '\r';
  read_into_main(make_file("long.txt", "short\n" + big + "\n"));
  // The file is over the size copied at once: its copy waits for idle.
  put_dot(1, 7);
  insert_text("inserted");
  put_dot(0, 0);
  insert_text(big);  // a 10 MB line typed in
  journal_idle();
  std::string image = journal_image(main_buffer);
  jf::Contents c = jf::read_journal(image);
  EXPECT_TRUE(c.copy_complete);
  EXPECT_FALSE(c.header.flags & jf::CHECKSUM_KNOWN);
  EXPECT_EQ(replayed(image), text_lines(main_buffer));
}

// A big file changed on disk before the editor was idle enough to copy it:
// the journal keeps the whole text as it is then, and replays from there.
TEST_F(JournalTest, BigFileChangedBeforeItsCopyKeepsTheText) {
  std::string big;
  for (int i = 0; big.size() <= COPY_AT_ONCE; ++i) big += "line " + std::to_string(i) + " of a big file\n";
  std::string path = make_file("big.txt", big);
  read_into_main(path);
  put_dot(2, 0);
  insert_text("typed before ");
  write_bytes(path, "another program's text\n");
  journal_idle();
  put_dot(3, 0);
  insert_text("typed after ");
  std::string image = journal_image(main_buffer);
  jf::Contents c = jf::read_journal(image);
  EXPECT_FALSE(c.copy_complete);
  bool whole_text = false;
  for (const jf::Step& step : c.steps) whole_text = whole_text || step.kind == jf::TEXT;
  EXPECT_TRUE(whole_text);
  EXPECT_EQ(replayed(image), text_lines(main_buffer));
}

// $journal set off through the macro language takes every journal away.
TEST_F(JournalTest, TurnedOffThroughTheMacroLanguage) {
  read_into_main(make_file("a.txt", "text\n"));
  insert_chars(1, 'x');
  std::string journal = journal_path(main_buffer);
  ASSERT_TRUE(fs::exists(journal));
  ASSERT_EQ(run_command_line("set $journal FALSE"), TRUE);
  EXPECT_FALSE(journalflag);
  EXPECT_FALSE(fs::exists(journal));
  insert_chars(1, 'y');
  EXPECT_TRUE(journal_path(main_buffer).empty());
  ASSERT_EQ(run_command_line("set $journal TRUE"), TRUE);
  insert_chars(1, 'z');
  EXPECT_FALSE(journal_path(main_buffer).empty());
}

// A new file name without a new text (change-file-name, $cfname) moves the
// journal to that name, so that reading the file of the new name finds the
// changes; the old journal goes.
TEST_F(JournalTest, FollowsANewFileName) {
  read_into_main(make_file("old name.txt", "text\n"));
  insert_text("edited ");
  std::string old_journal = journal_path(main_buffer);
  ASSERT_TRUE(fs::exists(old_journal));
  fs::create_directories(root_ / "Übungen 2024" / "new place");
  const std::string renamed = (root_ / "Übungen 2024" / "new place" / "new name.txt").string();
  ASSERT_EQ(run_command_line("change-file-name \"" + renamed + "\""), TRUE);
  EXPECT_FALSE(fs::exists(old_journal));
  std::string image = journal_image(main_buffer);
  jf::Contents c = jf::read_journal(image);
  EXPECT_EQ(c.header.file_name, absolute_file_name(renamed));
  EXPECT_FALSE(c.header.flags & jf::FILE_EXISTS) << "no file of that name was read";
  EXPECT_EQ(fs::path(journal_path(main_buffer)).filename().string().rfind("new name.txt.", 0), 0u);
  EXPECT_EQ(replayed(image), text_lines(main_buffer));

  insert_text("more ");
  const std::string third = (root_ / "third.txt").string();
  ASSERT_EQ(run_command_line("set $cfname \"" + third + "\""), TRUE);
  image = journal_image(main_buffer);
  c = jf::read_journal(image);
  EXPECT_EQ(c.header.file_name, absolute_file_name(third));
  EXPECT_EQ(replayed(image), (std::vector<std::string>{"edited more text"}));

  // No file name at all: a journal of the buffer.
  ASSERT_EQ(run_command_line("set $cfname \"\""), TRUE);
  image = journal_image(main_buffer);
  c = jf::read_journal(image);
  EXPECT_FALSE(c.header.flags & jf::HAS_FILE);
  EXPECT_EQ(c.header.buffer_name, "main");
  EXPECT_EQ(replayed(image), (std::vector<std::string>{"edited more text"}));
  std::size_t journals = 0;
  for (const auto& e : fs::directory_iterator(state_dir())) journals += e.path().extension() == ".journal";
  EXPECT_EQ(journals, 1u) << "the old ones went";
}

TEST_F(JournalTest, BufferWithoutFileStartsFromItsText) {
  add_lines(main_buffer, {"made", "without a file"});
  main_buffer->buffer_flags |= BF_CHANGED;
  put_dot(1, 0);
  insert_text("text ");
  std::string image = journal_image(main_buffer);
  jf::Contents c = jf::read_journal(image);
  EXPECT_FALSE(c.header.flags & jf::HAS_FILE);
  EXPECT_EQ(c.header.buffer_name, "main");
  ASSERT_FALSE(c.steps.empty());
  EXPECT_EQ(c.steps[0].kind, jf::TEXT);
  EXPECT_EQ(replayed(image), (std::vector<std::string>{"made", "text without a file"}));
}

// ---- the text after a save ------------------------------------------------------------

// Saves that leave a file which does not read back as the buffer's text:
// the journal started after them must begin from the text, not from a copy
// of the file. (A narrowed buffer stays changed when saved, and keeps its
// journal.)
struct SavedCase {
  const char* name;
  std::function<void()> before_save;
  std::function<void()> after_save;  // the whole text is there again
  bool stays_changed = false;
};

std::vector<SavedCase> saved_cases() {
  auto go = [](int line, int offset) {
    current_window->dot_line = EditorFixture::nth_line(current_buffer, line);
    current_window->dot_offset = offset;
  };
  return {
      {"OnlyTheNarrowedPart",
       [=] {
         go(1, 0);
         set_mark(FALSE, 0);
         go(3, 0);
         narrow_to_region(FALSE, 1);
       },
       [] { widen_from_region(FALSE, 1); }, true},
      {"CarriageReturnInALine", [=] { go(2, 1); insert_chars(1, '\r'); }, [] {}},
      {"LineFeedInALine", [=] { go(2, 1); insert_chars(1, '\n'); }, [] {}},
      {"LineEndTheReaderDoesNotCutAt", [] { lterm = "<end>"; }, [] { lterm.clear(); }},
  };
}

class JournalAfterSave : public JournalTest,
                         public ::testing::WithParamInterface<std::tuple<std::size_t, bool>> {};

TEST_P(JournalAfterSave, BeginsFromTheText) {
  const SavedCase c = saved_cases()[std::get<0>(GetParam())];
  const bool big = std::get<1>(GetParam());  // over the size copied at once
  const std::string saved_lterm = lterm;
  std::string content;
  for (int i = 0; big ? content.size() <= COPY_AT_ONCE : i < 6; ++i)
    content += "line " + std::to_string(i) + " of the saved file\n";
  read_into_main(make_file("saved.txt", content));
  put_dot(0, 0);
  insert_text("changed ");
  c.before_save();
  {
    // A narrowed buffer is written all the same when asked.
    ScriptedKeys yes(main_buffer->buffer_flags & BF_NARROWED ? std::initializer_list<int>{'y'}
                                                             : std::initializer_list<int>{});
    EXPECT_EQ(save_file(FALSE, 1), TRUE);
  }
  c.after_save();
  lterm = saved_lterm;
  ASSERT_EQ(static_cast<bool>(main_buffer->buffer_flags & BF_CHANGED), c.stays_changed);
  EXPECT_EQ(journal_path(main_buffer).empty(), !c.stays_changed);
  put_dot(4, 0);
  insert_text("after the save ");
  journal_idle();  // a big file's copy would be made now
  EXPECT_EQ(replayed(journal_image(main_buffer)), text_lines(main_buffer));
}

INSTANTIATE_TEST_SUITE_P(Saves, JournalAfterSave,
                         ::testing::Combine(::testing::Range<std::size_t>(0, saved_cases().size()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(saved_cases()[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_BigFile" : "_SmallFile");
                         });

// ---- cut and damaged journals ---------------------------------------------------------

struct LastChange {
  const char* name;
  std::function<void()> change;
};

std::vector<LastChange> last_changes() {
  return {
      {"Insertion", [] { insert_text("the last insertion"); }},
      {"Split", [] { split_line(); }},
      {"Deletion", [] { delete_chars(2, false); }},
      {"InsertedFile", [] {
         std::string path = fs::temp_directory_path() / ("journal-insert-" + std::to_string(::getpid()));
         write_bytes(path, "x\ny\nz\n");
         insert_file_text(path);
         ::unlink(path.c_str());
       }},
  };
}

class JournalCut : public JournalTest, public ::testing::WithParamInterface<std::size_t> {};

// Cut at every byte offset of the last record (or group), and with each of
// its bytes damaged, the journal replays to the text before it.
TEST_P(JournalCut, ReplaysToTheTextBeforeItsLastRecord) {
  read_into_main(make_file("notes.txt", "first\nsecond\n"));
  put_dot(0, 2);
  insert_text("ab\rcd");
  std::vector<std::string> before = text_lines(main_buffer);
  std::size_t before_size = journal_image(main_buffer).size();
  last_changes()[GetParam()].change();
  std::vector<std::string> after = text_lines(main_buffer);
  ASSERT_NE(before, after);
  std::string image = journal_image(main_buffer);
  ASSERT_GT(image.size(), before_size);

  std::size_t whole_steps = 0;
  ASSERT_EQ(replayed(image, &whole_steps), after);
  for (std::size_t cut = before_size; cut < image.size(); ++cut) {
    std::size_t steps = 0;
    EXPECT_EQ(replayed(std::string_view(image).substr(0, cut), &steps), before) << "cut at " << cut;
    EXPECT_EQ(steps, whole_steps - 1) << "cut at " << cut;
    EXPECT_TRUE(jf::read_journal(std::string_view(image).substr(0, cut)).damaged || cut == before_size);
  }
  for (std::size_t at = before_size; at < image.size(); ++at) {
    std::string damaged = image;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    EXPECT_EQ(replayed(damaged), before) << "byte " << at << " damaged";
  }
}

INSTANTIATE_TEST_SUITE_P(Records, JournalCut, ::testing::Range<std::size_t>(0, last_changes().size()),
                         [](const auto& info) { return std::string(last_changes()[info.param].name); });

// ---- the file format ------------------------------------------------------------------

TEST(JournalFormat, ChecksumDoesNotDependOnHowTheBytesArrive) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  uint64_t whole = jf::checksum(bytes);
  for (std::size_t cut : {1, 3, 7, 8, 9, 500, 999}) {
    jf::Checksum c;
    c.add(std::string_view(bytes).substr(0, cut));
    c.add(std::string_view(bytes).substr(cut));
    EXPECT_EQ(c.value(), whole) << cut;
  }
  EXPECT_NE(jf::checksum("ab"), jf::checksum("ba"));
  EXPECT_NE(jf::checksum(std::string(1, '\0')), jf::checksum(std::string(2, '\0')));
}

// The copy of a file is cut into lines as the file reader cuts them.
TEST_F(JournalTest, FileCopyIsCutIntoLinesAsReadingCutsIt) {
  const std::vector<std::string> files = {
      "", "a", "a\n", "a\nb", "a\r\nb\r\n", "a\rb\r", "a\r\rb", "\n\n", "a\r\n\nb", std::string("a\0b\n", 4),
      "mixed\r\nends\nhere\r", "a\rb\r\n", "a\r\r\n", "a\r\nb\r", "a\nb\r\n", "\r", "\r\n", "a\r\nb\n\r",
      "\n\r\n"};
  for (const std::string& bytes : files) {
    std::string path = make_file("cut.txt", bytes);
    ASSERT_EQ(read_in(path, false), TRUE);
    jf::FileLines cut = jf::split_file_bytes(bytes);
    EXPECT_EQ(std::vector<std::string>(cut.lines.begin(), cut.lines.end()), text_lines(main_buffer)) << bytes;
    EXPECT_EQ(cut.crlf, main_buffer->crlf) << bytes;
    EXPECT_EQ(cut.cr_only, main_buffer->cr_only) << bytes;
    EXPECT_EQ(cut.unended_last, main_buffer->unended_last) << bytes;
  }
}

// ---- where it lives and when it goes -------------------------------------------------

TEST_F(JournalTest, LivesPrivatelyAndIsLockedWhileTheEditorRuns) {
  std::string path = make_file("private notes.txt", "text\n");
  read_into_main(path);
  EXPECT_TRUE(journal_path(main_buffer).empty()) << "reading alone makes no journal";
  insert_chars(1, 'x');
  std::string journal = journal_path(main_buffer);
  ASSERT_EQ(fs::path(journal).parent_path(), state_dir());
  EXPECT_EQ(fs::path(journal).filename().string().rfind("private notes.txt.", 0), 0u) << journal;
  struct stat st{};
  ASSERT_EQ(stat(state_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(journal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing beside the user's file.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(root_)) beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"private notes.txt", "state home"}));
  // Its lock is held: another editor sees it is not left over.
  int fd = ::open(journal.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(JournalTest, TwoBuffersNeverShareOne) {
  read_into_main(make_file("same.txt", "a\n"));
  insert_chars(1, 'x');
  Buffer* other = find_buffer("other", true, 0);
  switch_to_buffer(other);
  ASSERT_EQ(read_in(main_buffer->file_name, false), TRUE);  // the same file again
  insert_chars(1, 'y');
  ASSERT_FALSE(journal_path(other).empty());
  EXPECT_NE(journal_path(main_buffer), journal_path(other));
}

TEST_F(JournalTest, SaveKillAndDiscardRemoveIt) {
  std::string path = make_file("kept.txt", "text\n");
  read_into_main(path);
  insert_chars(1, 'x');
  std::string journal = journal_path(main_buffer);
  ASSERT_TRUE(fs::exists(journal));
  ASSERT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_FALSE(fs::exists(journal)) << "a save starts afresh";
  EXPECT_TRUE(journal_path(main_buffer).empty());

  // The next change starts a new journal from the saved text.
  insert_chars(1, 'y');
  std::string image = journal_image(main_buffer);
  jf::Contents c = jf::read_journal(image);
  ASSERT_EQ(c.copy.size(), 1u);
  EXPECT_EQ(c.copy[0], "xtext\n");
  EXPECT_EQ(replayed(image), (std::vector<std::string>{"xytext"}));

  // Discarding the changes (read the file again, yes to the question).
  journal = journal_path(main_buffer);
  auto asked = text_services.ask_yes_no;
  text_services.ask_yes_no = [](std::string_view) { return TRUE; };
  EXPECT_EQ(read_in(path, false), TRUE);
  text_services.ask_yes_no = asked;
  EXPECT_FALSE(fs::exists(journal));

  // Killing a buffer.
  Buffer* b = find_buffer("scratch", true, 0);
  switch_to_buffer(b);
  insert_text("scratch text");
  journal = journal_path(b);
  ASSERT_TRUE(fs::exists(journal));
  switch_to_buffer(main_buffer);
  b->buffer_flags &= ~BF_CHANGED;  // no question
  ASSERT_EQ(kill_buffer(b), TRUE);
  EXPECT_FALSE(fs::exists(journal));

  // The normal exit removes every journal.
  insert_chars(1, 'z');
  journal = journal_path(main_buffer);
  ASSERT_TRUE(fs::exists(journal));
  stop_journaling();
  EXPECT_FALSE(fs::exists(journal));
  start_journaling();
}

TEST_F(JournalTest, SomeBuffersKeepNone) {
  read_into_main(make_file("secret.txt", "text\n"));
  main_buffer->modes |= MD_CRYPT;
  insert_chars(1, 'x');
  EXPECT_TRUE(journal_path(main_buffer).empty()) << "CRYPT buffers are not journaled";
  main_buffer->modes &= ~MD_CRYPT;
  insert_chars(1, 'y');
  std::string journal = journal_path(main_buffer);
  ASSERT_FALSE(journal.empty());
  // Turned on later, CRYPT takes the journal away at the next change.
  main_buffer->modes |= MD_CRYPT;
  insert_chars(1, 'z');
  EXPECT_FALSE(fs::exists(journal));
  main_buffer->modes &= ~MD_CRYPT;

  // $journal off: nothing is written, and the journal there goes.
  insert_chars(1, 'w');
  journal = journal_path(main_buffer);
  ASSERT_TRUE(fs::exists(journal));
  journalflag = FALSE;
  insert_chars(1, 'v');
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_TRUE(journal_path(main_buffer).empty());
  journalflag = TRUE;

  // An invisible buffer (a list, a macro) keeps none.
  Buffer* hidden = find_buffer("hidden", true, BF_INVISIBLE);
  switch_to_buffer(hidden);
  insert_text("hidden text");
  EXPECT_TRUE(journal_path(hidden).empty());
  switch_to_buffer(main_buffer);
}

// What the journal holds in memory goes out in one write before the next
// wait for a key, and the first change names the file.
TEST_F(JournalTest, WrittenBeforeTheNextWaitForAKey) {
  std::string path = make_file("typed.txt", "text\n");
  read_into_main(path);
  insert_chars(1, 'a');
  std::string journal = journal_path(main_buffer);
  std::size_t first = contents(journal).size();
  for (char c : std::string("bcdef")) insert_chars(1, c);
  EXPECT_EQ(contents(journal).size(), first) << "nothing is written while keys are handled";
  journal_before_key_wait(0);
  std::string image = contents(journal);
  EXPECT_GT(image.size(), first);
  jf::Contents c = jf::read_journal(image);
  EXPECT_EQ(c.header.file_name, fs::canonical(path).string());
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(c.header.device, static_cast<uint64_t>(st.st_dev));
  EXPECT_EQ(c.header.inode, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(c.header.size, 5u);
  EXPECT_EQ(c.header.mtime_seconds, st.st_mtim.tv_sec);
  EXPECT_TRUE(c.header.flags & jf::CHECKSUM_KNOWN);
  EXPECT_EQ(c.header.checksum, jf::checksum("text\n"));
  EXPECT_EQ(c.changes, 6u);
  EXPECT_FALSE(c.damaged);
  // Written, but not yet synced: the sync is due a second after the write.
  int wait = journal_before_key_wait(0);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, static_cast<int>(JOURNAL_IDLE_MS));
  // After a long command it is synced at once, and nothing is left to wait for.
  insert_chars(1, 'g');
  EXPECT_EQ(journal_before_key_wait(JOURNAL_IDLE_MS), -1);
}

TEST_F(JournalTest, EmergencyFlushWritesWhatIsPending) {
  read_into_main(make_file("crash.txt", "text\n"));
  insert_chars(1, 'a');
  journal_before_key_wait(0);
  insert_text("pending");
  std::string journal = journal_path(main_buffer);
  std::size_t written = contents(journal).size();
  flush_journals_in_emergency();
  std::string image = contents(journal);
  EXPECT_GT(image.size(), written);
  // Written again (a signal while the editor was writing): the same bytes.
  flush_journals_in_emergency();
  EXPECT_EQ(contents(journal), image);
  EXPECT_EQ(replayed(image), text_lines(main_buffer));
}

}  // namespace
