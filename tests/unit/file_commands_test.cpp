// The file commands: reading into buffers, finding, inserting, writing and
// saving, with byte-for-byte round trips and injected failures of a save.
#include "files/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/prompt.h"
#include "display/message.h"
#include "files/fileio.h"
#include "files/names.h"
#include "command_line_replies.h"
#include "script_keys.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"
#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

// Gives a test two temporary directories: dir_ for the files it reads and writes, and state_,
// which XDG_STATE_HOME names while the test runs. The globals a test may change (ssave, lterm,
// yankflag and the file_calls table) are put back in TearDown, so a test can replace entries of
// file_calls without undoing it.
class FileCommandsTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    dir_ = make_temp_dir("filecmd");
    ASSERT_FALSE(dir_.empty());
    // Copies kept by in-place saves go here, not into the user's own state.
    state_ = make_temp_dir("filecmd-state");
    ASSERT_FALSE(state_.empty());
    // getenv returns a pointer into the environment, which the setenv below may overwrite, so the
    // value is copied first. An unset variable is kept as nullopt, apart from one set to an empty
    // string.
    const char* xdg = getenv("XDG_STATE_HOME");
    saved_xdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
    saved_ssave_ = ssave;
    saved_lterm_ = lterm;
    saved_yankflag_ = yankflag;
    ssave = TRUE;
    lterm.clear();
  }
  void TearDown() override {
    file_close();
    // The whole table is restored at once, whichever calls the test replaced by failing or
    // counting ones.
    file_calls = real_file_calls;
    ssave = saved_ssave_;
    lterm = saved_lterm_;
    yankflag = saved_yankflag_;
    // remove_all must be able to search and write the directory to delete its entries, and a test
    // below sets it to 0555 for a while.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
    fs::remove_all(state_);
    // A variable that was unset before is removed again, not set to an empty string, which other
    // code could tell apart.
    if (saved_xdg_)
      setenv("XDG_STATE_HOME", saved_xdg_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    CommandFixture::TearDown();
  }

  // Files in the private state directory (kept copies of old text).
  std::vector<std::string> kept_copies() const {
    std::vector<std::string> names;
    // With the error code, a "tavik" directory that was never made gives an empty list instead of
    // an exception, so no directory counts as no kept copies.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(state_ / "tavik", ec)) names.push_back(e.path().filename().string());
    return names;
  }

  // Only builds the name and creates nothing, so it also serves for files that must be missing. A
  // trailing slash in name is kept, which the directory tests need.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The directory part of name must exist already. The loops below call it again with the same
  // name and count on the new bytes replacing the old ones.
  std::string make_file(const std::string& name, const std::string& bytes) const {
    write_bytes(path(name), bytes);
    return path(name);
  }
  // The files of the directory; the lock directory of the files being
  // edited ("_xlk") is not counted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "_xlk") names.push_back(e.path().filename().string());
    // A directory is iterated in no fixed order. Sorting lets a test compare the result with a
    // literal list, which must itself be in byte order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Tells a file written in place from one replaced: a rename over the name brings in another
  // inode, while writing in place keeps the old one. Returns 0 when the file cannot be examined.
  static ino_t inode_of(const std::string& file) {
    struct stat st{};
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Reads file into "main" and changes its text by adding a last line.
  void read_and_change(const std::string& file, std::string_view extra = "more") {
    // The header stands after the last line, so dot is put there and the inserted text becomes a
    // line of its own. A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(read_in(file, true), TRUE);
    current_window->dot_line = main_buffer->header;
    current_window->dot_offset = 0;
    ASSERT_EQ(insert_text(extra), TRUE);  // a new last line
    ASSERT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
  }

  fs::path dir_;
  fs::path state_;

 private:
  int saved_ssave_ = 0, saved_yankflag_ = 0;
  std::string saved_lterm_;
  std::optional<std::string> saved_xdg_;
};

// ---- reading ------------------------------------------------------------------

TEST_F(FileCommandsTest, ReadInCountsLinesAndResetsWindows) {
  // The message has the plural only from two lines up, so both 0 and 1 go with "line".
  struct Case {
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "[Read 0 line]"},
      {"one\n", "[Read 1 line]"},
      {"a\nb\nc\n", "[Read 3 lines]"},
  };
  for (const Case& c : cases) {
    std::string file = make_file("f", c.bytes);
    // The mark is set before each read, so finding it null afterwards shows that read_in cleared
    // it and not that it was never set.
    current_window->mark_line[3] = main_buffer->header;
    EXPECT_EQ(read_in(file, true), TRUE);
    EXPECT_EQ(last_message, c.message);
    EXPECT_EQ(main_buffer->file_name, file);
    EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
    EXPECT_EQ(current_window->dot_line, main_buffer->header->next());
    EXPECT_EQ(current_window->top_line, main_buffer->header->next());
    EXPECT_EQ(current_window->mark_line[3], nullptr);
    EXPECT_TRUE(current_window->redisplay & WF_HARD);
  }
}

TEST_F(FileCommandsTest, ReadInOfMissingFileLeavesEmptyBufferWithTheName) {
  load({"old text"});
  // With the flag set, read_in would ask before discarding the text, and this test has no key
  // ready for an answer.
  main_buffer->buffer_flags &= ~BF_CHANGED;
  EXPECT_EQ(read_in(path("missing"), true), FALSE);
  EXPECT_EQ(last_message, "[New file]");
  EXPECT_TRUE(text().empty());
  EXPECT_EQ(main_buffer->file_name, path("missing"));
}

TEST_F(FileCommandsTest, ReadInAsksBeforeDiscardingChanges) {
  load({"precious"});
  main_buffer->buffer_flags |= BF_CHANGED;
  // Answers the question with no. The file exists and could be read, so the text stays only
  // because of that answer.
  ScriptedKeys keys({'n'});
  EXPECT_EQ(read_in(make_file("f", "x\n"), true), FALSE);
  EXPECT_EQ(text(), std::vector<std::string>{"precious"});
}

TEST_F(FileCommandsTest, FileNamesLongerThanTheLimitAreRefused) {
  // One character over the limit, the shortest name that must be refused.
  std::string name(FILE_NAME_MAX + 1, 'n');
  EXPECT_EQ(read_in(name, true), FALSE);
  EXPECT_EQ(last_message, "File name too long");
  EXPECT_EQ(write_out(name, "w"), FALSE);
  EXPECT_EQ(last_message, "File name too long");
  EXPECT_EQ(find_file_buffer(name, true), FALSE);
  {
    ScriptedKeys keys;
    keys.add(name);
    keys.add('\r');
    // A known name to start from, so a name that was replaced or cut short would show in the check
    // below.
    main_buffer->file_name = "kept";
    EXPECT_EQ(change_file_name(FALSE, 1), FALSE);
    EXPECT_EQ(main_buffer->file_name, "kept");
  }
}

// Through the prompts: a 256-character answer is refused whole, never cut
// to 255 characters (a different file) and acted on.
TEST_F(FileCommandsTest, FileCommandsRefuseAnAnswerTooLongTypedAtThePrompt) {
  // Builds a path of exactly FILE_NAME_MAX + 1 characters. With a limit of 255 and a directory
  // name of 20 characters, 20 + 1 + 255 = 276 are cut to 256, which leaves 235 times "x" as the
  // last component, short enough for a file system to take. The variable cut is the same path
  // without its last character.
  const std::string too_long = (dir_ / std::string(FILE_NAME_MAX, 'x')).string().substr(0, FILE_NAME_MAX + 1);
  const std::string cut = too_long.substr(0, FILE_NAME_MAX);
  // The long name exists on disk, so the refusal must come from its length and not from a file
  // that is missing.
  write_bytes(too_long, "a file of that name exists\n");
  struct Command {
    const char* name;
    int (*run)(int, int);
  };
  const std::vector<Command> commands = {
      {"read-file", read_file},     {"insert-file", insert_file}, {"find-file", find_file},
      {"view-file", view_file},     {"write-file", write_file},   {"append-file", append_file},
      {"change-file-name", change_file_name},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    main_buffer->file_name = "kept";
    ScriptedKeys keys;
    keys.add(too_long + "\r");
    EXPECT_EQ(c.run(FALSE, 1), FALSE);
    EXPECT_EQ(last_message, "File name too long");
    // The whole answer and its return key were read. Keys left over would go to the next prompt as
    // its answer.
    EXPECT_EQ(keys.unread(), 0u);
    EXPECT_EQ(current_buffer, main_buffer);
    EXPECT_EQ(main_buffer->file_name, "kept");
    EXPECT_FALSE(fs::exists(cut)) << "the cut name was acted on";
  }
}

// A directory, however it is named, is refused by every file command before
// anything changes: no buffer (one named after "/" would have an empty
// name), no read of it, no buffer emptied or marked changed, nothing
// written.
TEST_F(FileCommandsTest, DirectoriesAreRefusedBeforeAnythingChanges) {
  const fs::path nested = dir_ / "a nested dir" / "Ölfeld Projekte";
  fs::create_directories(nested);
  ASSERT_EQ(symlink(nested.c_str(), path("link to dir").c_str()), 0);
  // The forms are a plain path, one ending in a slash or in "/.", one ending in "..", a symbolic
  // link, the root written in two ways, and a path that does not exist. The last counts as a
  // directory through its trailing slash alone.
  const std::vector<std::string> names = {
      nested.string(), nested.string() + "/", nested.string() + "/.", path("a nested dir/.."),
      path("link to dir"), "/", "//", path("not there yet/"),
  };
  auto buffer_count = [] {
    int n = 0;
    for (Buffer* b = buffer_list; b; b = b->chain) ++n;
    return n;
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // load adds to the text already there, so without this each round would leave one more "kept
    // text" line and the comparison at the end of the loop would fail.
    clear_text();
    load({"kept text"});
    main_buffer->buffer_flags &= ~BF_CHANGED;
    main_buffer->file_name = "kept";
    const int buffers = buffer_count();
    const std::string refusal = directory_message(name);
    EXPECT_TRUE(refusal.ends_with(" is a directory")) << refusal;
    EXPECT_TRUE(names_directory(name));

    EXPECT_EQ(find_file_buffer(name, true), FALSE);
    EXPECT_EQ(last_message, refusal);
    EXPECT_EQ(current_buffer, main_buffer);
    // Catches a buffer that was created but not entered, which the check of current_buffer alone
    // would miss.
    EXPECT_EQ(buffer_count(), buffers);

    EXPECT_EQ(read_in(name, true), FALSE);
    EXPECT_EQ(last_message, refusal);
    EXPECT_EQ(insert_file_text(name), FALSE);
    EXPECT_EQ(last_message, refusal);
    EXPECT_EQ(write_out(name, "w"), FALSE);
    EXPECT_EQ(last_message, refusal);
    // Appending is tried as well as writing, since both modes go through write_out and neither may
    // open the directory.
    EXPECT_EQ(write_out(name, "a"), FALSE);
    EXPECT_EQ(last_message, refusal);

    EXPECT_EQ(text(), std::vector<std::string>{"kept text"});
    EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
    EXPECT_EQ(main_buffer->file_name, "kept");
  }
  // The refused name must not have been created as a directory or as a file by the attempts to
  // write it.
  EXPECT_FALSE(fs::exists(path("not there yet")));
  // A file, and a name not yet taken, are not directories.
  EXPECT_FALSE(names_directory(make_file("plain file", "x\n")));
  EXPECT_FALSE(names_directory(path("new file")));
}

// The buffer-name question of find-file refuses a name too long.
TEST_F(FileCommandsTest, BufferNameAnswerTooLongIsRefused) {
  // The name that would be proposed for the file is taken here, which is what makes
  // find_file_buffer ask for a buffer name.
  ASSERT_NE(find_buffer("notes", true, 0), nullptr);
  ScriptedKeys keys;
  keys.add(std::string(BUFFER_NAME_MAX, 'b') + "\r");
  EXPECT_EQ(find_file_buffer(make_file("notes", "x\n"), true), FALSE);
  EXPECT_EQ(last_message, "Buffer name too long");
  EXPECT_EQ(current_buffer, main_buffer);
}

// A buffer named on the command line reads its file when first entered:
// switch_to_buffer hands read_in the buffer's own file name, which read_in
// assigns again. Names of 16 characters and more live outside the string
// record, where that assignment used to free the text still being read.
TEST_F(FileCommandsTest, FirstEntryReadsTheFileUnderItsOwnName) {
  const fs::path saved_cwd = fs::current_path();
  // Most names in the table are relative, so the test has to run inside dir_. The old working
  // directory is set again at the end, before TearDown deletes this one.
  fs::current_path(dir_);
  struct Case {
    std::string name;
  };
  // Lengths 15 and 16 stand on either side of the point where the text of the string moves out of
  // its record. The last case is cut so that it never exceeds FILE_NAME_MAX, however long the
  // temporary directory's name is.
  const std::vector<Case> cases = {
      {"a"},
      {std::string(15, 'f')},
      {std::string(16, 'g')},
      {"nested dir/Ölfeld notes.txt"},
      {path("nested dir/Ölfeld notes.txt")},
      {(dir_ / std::string(200, 'h')).string().substr(0, FILE_NAME_MAX)},
  };
  fs::create_directory(dir_ / "nested dir");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.name.size(), FILE_NAME_MAX);
    write_bytes(c.name, "first\nsecond\n");
    // The address difference is the index of the case, which gives the buffers the names "file 0",
    // "file 1" and so on. It works only while c is a reference into the vector.
    Buffer* b = find_buffer("file " + std::to_string(&c - cases.data()), true, 0);
    b->file_name = c.name;
    // Marks the buffer as not yet read, so that switch_to_buffer reads the file on entry.
    b->active = false;
    ASSERT_EQ(switch_to_buffer(b), TRUE);
    EXPECT_EQ(last_message, "[Read 2 lines]");
    EXPECT_EQ(lines_of(b), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(b->file_name, c.name);
    // Saving writes the same file back, under the same name.
    current_window->dot_line = b->header->next();
    // Dot's offset is still 0 after the read, so the text goes in front of "first" and the saved
    // file begins with "1 first".
    ASSERT_EQ(insert_text("1 "), TRUE);
    ASSERT_EQ(save_file(FALSE, 1), TRUE);
    EXPECT_EQ(contents(c.name), "1 first\nsecond\n");
  }
  fs::current_path(saved_cwd);
}

// read-file of the buffer's own file name (its default answer).
TEST_F(FileCommandsTest, ReadInOfTheBuffersOwnFileName) {
  const std::string file = make_file(std::string(120, 'r'), "text\n");
  main_buffer->file_name = file;
  // The argument is the buffer's own member, which read_in assigns while it uses it. The separate
  // copy in file is what the result is compared with.
  EXPECT_EQ(read_in(main_buffer->file_name, true), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"text"});
  EXPECT_EQ(main_buffer->file_name, file);
}

// The same file not yet on disk is still one file under every spelling.
TEST_F(FileCommandsTest, VisitingBufferOfAFileNotYetWritten) {
  // The directory exists but the file does not, so the spellings can only be matched through their
  // directory. Another name in the same directory, or the same name in a directory that is
  // missing, must find nothing.
  fs::create_directory(dir_ / "sub");
  const std::string file = path("sub/new.txt");
  main_buffer->file_name = file;
  for (std::string other : {file, path("sub/./new.txt"), path("sub/../sub/new.txt")})
    EXPECT_EQ(find_visiting_buffer(other), main_buffer) << other;
  EXPECT_EQ(find_visiting_buffer(path("sub/other.txt")), nullptr);
  EXPECT_EQ(find_visiting_buffer(path("nowhere/new.txt")), nullptr);
}

// ---- round trips --------------------------------------------------------------

TEST_F(FileCommandsTest, FilesRoundTripByteForByte) {
  std::string every_byte;
  // Leaves out the two bytes that can end a line, which have cases of their own below. The other
  // 254, the zero byte among them, must pass through as ordinary text.
  for (int b = 0; b < 256; ++b)
    if (b != '\n' && b != '\r') every_byte += static_cast<char>(b);
  const std::vector<std::pair<const char*, std::string>> corpus = {
      {"every byte", every_byte + "\n" + every_byte + "\n"},
      {"CR LF", "one\r\ntwo\r\n\r\nthree\r\n"},
      {"CR LF, no final line end", "one\r\ntwo"},
      {"lone CR", "one\rtwo\r"},
      {"no final newline", "alpha\nbeta"},
      {"empty", ""},
      {"only a line end", "\n"},
      {"10 MB line", std::string(10 * 1024 * 1024, 'm') + "\n"},
  };
  for (const auto& [what, bytes] : corpus) {
    SCOPED_TRACE(what);
    std::string file = make_file("in", bytes);
    ASSERT_EQ(read_in(file, true), TRUE);
    EXPECT_EQ(write_out(path("copy"), "w"), TRUE);  // a new file: written directly
    EXPECT_EQ(contents(path("copy")), bytes);
    EXPECT_EQ(write_out(file, "w"), TRUE);  // over the original: safe save
    EXPECT_EQ(contents(file), bytes);
    // The copy has to go before the next round, or write_out would find an existing file there and
    // no longer take the path for a new one. The check after it then also shows that the save left
    // no temporary file behind.
    fs::remove(path("copy"));
    EXPECT_EQ(entries(), std::vector<std::string>{"in"});
  }
}

TEST_F(FileCommandsTest, DosFileKeepsItsLineEndsAfterEditing) {
  std::string file = make_file("dos", "a\r\nb\r\n");
  // The new line is given without a line end. It is written with CR LF because the buffer
  // remembers the kind of line end for the whole file.
  read_and_change(file, "c");
  EXPECT_TRUE(main_buffer->crlf);
  EXPECT_EQ(write_out(file, "w"), TRUE);
  EXPECT_EQ(contents(file), "a\r\nb\r\nc\r\n");
}

TEST_F(FileCommandsTest, MixedLineEndsAreWrittenBackAsTheyWere) {
  // A file of LF and CR LF and lone CR ends: its lines end at LF, and each
  // CR is a byte of its line, written back where it was.
  const std::string bytes = "a\r\nb\nc\rd\r\n\re";
  std::string file = make_file("mixed", bytes);
  ASSERT_EQ(read_in(file, true), TRUE);
  // The text is split at LF only. "a\r\n" gives "a" with its CR kept, "c\rd\r\n" gives one line
  // with two CRs in it, and "\re" is the last line, without a line end.
  EXPECT_EQ(lines_of(main_buffer), (std::vector<std::string>{"a\r", "b", "c\rd\r", "\re"}));
  EXPECT_FALSE(main_buffer->crlf);
  EXPECT_FALSE(main_buffer->cr_only);
  EXPECT_EQ(write_out(path("copy"), "w"), TRUE);
  EXPECT_EQ(contents(path("copy")), bytes);
  EXPECT_EQ(write_out(file, "w"), TRUE);
  EXPECT_EQ(contents(file), bytes);
  // An edited line and a new line end at LF, as every line of the file does.
  current_window->dot_line = main_buffer->header->next()->next();
  // Puts dot after the "b" of the second line, which becomes "bx".
  current_window->dot_offset = 1;
  ASSERT_EQ(insert_text("x"), TRUE);
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 0;
  ASSERT_EQ(insert_text("new"), TRUE);
  EXPECT_EQ(write_out(file, "w"), TRUE);
  // The file had no final line end and still has none: "\re" now ends in LF because a line follows
  // it, and "new" is the line without one.
  EXPECT_EQ(contents(file), "a\r\nbx\nc\rd\r\n\re\nnew");
}

// Reads that deliver the first read_budget bytes of a file, then fail.
std::size_t read_budget = 0;
// Stands in for read. It hands out at most read_budget bytes in total, over as many calls as it
// takes, and then fails with EIO. The test sets the budget again before each read_in, since a
// finished round leaves it at 0.
ssize_t read_then_fail(int fd, void* data, std::size_t size) {
  if (read_budget == 0) {
    errno = EIO;
    return -1;
  }
  ssize_t got = ::read(fd, data, std::min(size, read_budget));
  if (got > 0) read_budget -= static_cast<std::size_t>(got);
  return got;
}

// A read that fails part way keeps the line end of what it read: saving the
// truncated buffer writes those bytes back as they were, with the line end
// they had, not with LF.
TEST_F(FileCommandsTest, TruncatedReadKeepsTheLineEndOfWhatWasRead) {
  struct Case {
    std::string bytes;
    std::size_t readable;
    std::vector<std::string> lines;
    std::string saved;
  };
  // In each case the readable part stops right after "c", before its line end. In the first, 3 + 3
  // + 1 = 7 bytes make up "a\r\nb\r\nc". The save gives "c" the line end found in the part that
  // was read: CR LF, CR, or LF for the mixed text.
  const std::vector<Case> cases = {
      {"a\r\nb\r\nc\r\nd\r\n", 7, {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
      {"a\rb\rc\rd\r", 5, {"a", "b", "c"}, "a\rb\rc\r"},
      {"a\nb\r\nc\n", 6, {"a", "b\r", "c"}, "a\nb\r\nc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    std::string file = make_file("f", c.bytes);
    read_budget = c.readable;
    file_calls.read = read_then_fail;
    EXPECT_EQ(read_in(file, true), FALSE);
    // Only read_in is to meet the failing read. write_out below runs with the real calls again.
    file_calls = real_file_calls;
    EXPECT_TRUE(main_buffer->buffer_flags & BF_TRUNCATED);
    EXPECT_EQ(text(), c.lines);
    EXPECT_EQ(write_out(path("copy"), "w"), TRUE);
    EXPECT_EQ(contents(path("copy")), c.saved);
  }
}

// ---- finding ------------------------------------------------------------------

TEST_F(FileCommandsTest, FindFileRecognisesTheSameFileUnderAnotherSpelling) {
  std::string file = make_file("a", "text\n");
  // The link's target is relative to the directory of the link, so "alias" leads to "a" beside it.
  ASSERT_EQ(symlink("a", path("alias").c_str()), 0);
  ASSERT_EQ(find_file_buffer(file, true), TRUE);
  Buffer* first = current_buffer;
  EXPECT_EQ(first->buffer_name, "a");
  for (std::string other : {file, (dir_ / "." / "a").string(), path("alias")}) {
    // Leaves the file's buffer first, so that finding it again has to switch back and not merely
    // stay where it is.
    ASSERT_EQ(switch_to_buffer(main_buffer), TRUE);
    // The file now differs from the buffer, so a second read would show up as other text in the
    // check below.
    make_file("a", "changed on disk\n");  // not read again
    EXPECT_EQ(find_file_buffer(other, true), TRUE) << other;
    EXPECT_EQ(current_buffer, first);
    EXPECT_EQ(last_message, "[Old buffer]");
    EXPECT_EQ(lines_of(first), std::vector<std::string>{"text"});
  }
}

TEST_F(FileCommandsTest, FindFileNamesTheBufferAfterTheLastComponent) {
  {
    CommandLineReplies replies({});  // from a command line the name is taken without asking
    // The result is FALSE because there is no such file, yet the buffer is made and entered. Its
    // name stops at the semicolon.
    EXPECT_EQ(find_file_buffer(path("notes;2"), true), FALSE);  // missing: "[New file]"
    EXPECT_EQ(current_buffer->buffer_name, "notes");
    // "notes" is taken by the buffer just made, so a digit is added. The third file below finds
    // both "notes" and "notes0" taken and gets "notes1".
    EXPECT_EQ(find_file_buffer((dir_ / "sub" / "notes").string(), true), FALSE);
    EXPECT_EQ(current_buffer->buffer_name, "notes0");
  }
  // Interactively the proposal is offered; an empty answer takes it.
  ScriptedKeys keys({'\r'});
  EXPECT_EQ(find_file_buffer((dir_ / "other" / "notes").string(), true), FALSE);
  EXPECT_EQ(current_buffer->buffer_name, "notes1");
}

TEST_F(FileCommandsTest, UniqueNamesStayWithinTheBufferNameLimit) {
  // A name of full length has no room for an added digit, so make_unique_name has to shorten it to
  // make one fit.
  std::string name(BUFFER_NAME_MAX, 'x');
  ASSERT_NE(find_buffer(name, true, 0), nullptr);
  std::string unique = name;
  make_unique_name(unique);
  EXPECT_LE(unique.size(), BUFFER_NAME_MAX);
  EXPECT_EQ(find_buffer(unique, false, 0), nullptr);
  ASSERT_NE(find_buffer(unique, true, 0), nullptr);
  // Starts again from the same full name while the first result is taken too, so the second call
  // has to get past both.
  std::string next = name;
  make_unique_name(next);  // must not loop on a name cut back to an existing one
  EXPECT_NE(next, unique);
  EXPECT_EQ(find_buffer(next, false, 0), nullptr);
}

// ---- inserting ----------------------------------------------------------------

TEST_F(FileCommandsTest, InsertFileGoesBeforeTheDotLine) {
  std::string file = make_file("ins", "x\ny\n");
  for (int yank : {FALSE, TRUE}) {
    SCOPED_TRACE(yank);
    clear_text();
    // Dot is inside "b", at offset 1. The file must go in front of the whole line and not split it
    // there.
    load({"a", "b"}, 1, 1);
    yankflag = yank;
    CommandLineReplies replies({file});
    EXPECT_EQ(insert_file(FALSE, 1), TRUE);
    EXPECT_EQ(text(), (std::vector<std::string>{"a", "x", "y", "b"}));
    EXPECT_EQ(last_message, "[Inserted 2 lines]");
    EXPECT_EQ(dot_index(), yank ? 1 : 3);  // first inserted line, or the line after them
    EXPECT_EQ(dot_offset(), 0);
    EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
  }
}

TEST_F(FileCommandsTest, InsertFileMovesMarksOfTheDotLineToTheInsertedText) {
  struct Case {
    const char* what;
    std::string bytes;
    int dot_line;
    int mark_line_after;  // line index of mark 0 afterwards, at offset 0
  };
  const std::vector<Case> cases = {
      {"two lines before the second line", "x\ny\n", 1, 1},
      // At the first line the mark must not land on the header (the end).
      {"two lines before the first line", "x\ny\n", 0, 0},
      {"an empty file", "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_text();
    load({"a", "bb"}, c.dot_line, 1);
    // Kept as a pointer, since the line's index changes when lines are inserted above it. Dot must
    // still be on this same line afterwards.
    Line* dot_line = current_window->dot_line;
    Line* other = c.dot_line == 0 ? nth_line(main_buffer, 1) : nth_line(main_buffer, 0);
    current_window->mark_line[0] = dot_line;
    current_window->mark_offset[0] = 1;
    current_window->mark_line[5] = other;  // not on the dot line: left alone
    current_window->mark_offset[5] = 1;
    EXPECT_EQ(insert_file_text(make_file("ins", c.bytes)), TRUE);
    EXPECT_EQ(current_window->mark_line[0], nth_line(main_buffer, c.mark_line_after));
    EXPECT_EQ(current_window->mark_offset[0], 0);
    EXPECT_EQ(current_window->mark_line[5], other);
    EXPECT_EQ(current_window->mark_offset[5], 1);
    EXPECT_EQ(current_window->dot_line, dot_line);
    EXPECT_EQ(dot_offset(), 0);
  }
}

// Inserted into an empty buffer, the text shows from the window's top: the
// window's top line was the header, which now stands after the text.
TEST_F(FileCommandsTest, InsertIntoAnEmptyBufferShowsTheText) {
  clear_text();
  ASSERT_EQ(current_window->top_line, main_buffer->header);
  EXPECT_EQ(insert_file_text(make_file("ins", "x\ny\n")), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(current_window->top_line, main_buffer->header->next());
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
}

TEST_F(FileCommandsTest, InsertMissingFileMarksTheBufferChanged) {
  load({"a"});
  // Cleared first, so that the flag found below can only have been set by the failed insertion.
  main_buffer->buffer_flags &= ~BF_CHANGED;
  EXPECT_EQ(insert_file_text(path("missing")), FALSE);
  EXPECT_EQ(last_message, "[No such file]");
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

// ---- writing and saving -------------------------------------------------------

TEST_F(FileCommandsTest, SafeSaveKeepsOwnerModeAndHardLinkedOldText) {
  std::string file = make_file("f", "old\n");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // Gives the old inode a second name. A save by rename leaves the old text under that name, while
  // writing in place would change it under both.
  ASSERT_EQ(link(file.c_str(), path("second").c_str()), 0);
  read_and_change(file);
  EXPECT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, "[Wrote 2 lines]");
  EXPECT_EQ(contents(file), "old\nmore\n");
  EXPECT_EQ(contents(path("second")), "old\n");
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type, so the permission bits can be compared alone.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(entries(), (std::vector<std::string>{"f", "second"}));
}

std::string rename_target;
std::string contents_at_rename;
// Reads the target right before the real rename. If the new text had been written into the target
// itself, it would already show here. The target and what was found are globals because a plain
// function pointer carries no state.
int checking_rename(const char* from, const char* to) {
  std::ifstream in(rename_target, std::ios::binary);
  contents_at_rename.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return real_file_calls.rename(from, to);
}

TEST_F(FileCommandsTest, TargetKeepsItsOldTextUntilTheAtomicRename) {
  std::string file = make_file("f", "old\n");
  read_and_change(file);
  rename_target = file;
  file_calls.rename = checking_rename;
  EXPECT_EQ(write_out(file, "w"), TRUE);
  EXPECT_EQ(contents_at_rename, "old\n");
  EXPECT_EQ(contents(file), "old\nmore\n");
}

TEST_F(FileCommandsTest, SaveThroughSymbolicLinkKeepsTheLink) {
  // The file lies in another directory than the link, so the listing of dir_ at the end shows that
  // neither a plain file in place of the link nor a temporary file was left beside it.
  fs::create_directory(path("real"));
  std::string file = make_file("real/f", "old\n");
  ASSERT_EQ(symlink("real/f", path("link").c_str()), 0);
  read_and_change(path("link"));
  EXPECT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(contents(file), "old\nmore\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(FileCommandsTest, WritingANewFileOrAppendingUsesNoTemporaryFile) {
  load({"x"});
  // A rename here would mean that the text took the way through a temporary file. ADD_FAILURE
  // records that without ending the test, and the call then reports failure to the code that made
  // it.
  file_calls.rename = [](const char*, const char*) {
    ADD_FAILURE() << "no rename expected";
    return -1;
  };
  EXPECT_EQ(write_out(path("new"), "w"), TRUE);
  EXPECT_EQ(contents(path("new")), "x\n");
  main_buffer->buffer_flags |= BF_CHANGED;
  CommandLineReplies replies({path("new")});
  EXPECT_EQ(append_file(FALSE, 1), TRUE);
  EXPECT_EQ(contents(path("new")), "x\nx\n");
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(entries(), std::vector<std::string>{"new"});
}

TEST_F(FileCommandsTest, SaveFileGuards) {
  // Unchanged: TRUE, nothing written.
  main_buffer->file_name = path("never");
  // With nothing changed the save succeeds without touching the disk, so the file of that name
  // must not appear.
  EXPECT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_FALSE(fs::exists(path("never")));
  // No file name.
  {
    // An empty answer is accepted by change_file_name and takes the file name away.
    CommandLineReplies replies({""});
    EXPECT_EQ(change_file_name(FALSE, 1), TRUE);
  }
  EXPECT_EQ(main_buffer->file_name, "");
  // Needed to get past the case above: an unchanged buffer would return TRUE before its missing
  // name is noticed.
  main_buffer->buffer_flags |= BF_CHANGED;
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "No file name");
  // Truncated, answered no.
  main_buffer->file_name = path("t");
  main_buffer->buffer_flags |= BF_TRUNCATED;
  {
    ScriptedKeys keys({'n'});
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
  }
  EXPECT_EQ(last_message, "[Aborted]");
  EXPECT_FALSE(fs::exists(path("t")));
}

TEST_F(FileCommandsTest, SavedNarrowedBufferStaysChanged) {
  load({"a"});
  main_buffer->file_name = path("n");
  // The flag is set by hand and no line is really hidden, so the whole text "a" is written. The
  // one key answers the question that save_file asks about a narrowed buffer.
  main_buffer->buffer_flags |= BF_CHANGED | BF_NARROWED;
  ScriptedKeys keys({'y'});
  EXPECT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_EQ(contents(path("n")), "a\n");
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

TEST_F(FileCommandsTest, WriteFileTakesTheNewName) {
  load({"w"});
  main_buffer->buffer_flags |= BF_CHANGED;
  CommandLineReplies replies({path("w")});
  EXPECT_EQ(write_file(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->file_name, path("w"));
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(last_message, "[Wrote 1 line]");
}

TEST_F(FileCommandsTest, ShowFilesListsTheDirectoryPart) {
  make_file("a", "");
  fs::create_directory(path("sub"));
  // With the slash at the end there is no last component, so everything in the directory is
  // listed, "./" and "../" included. Directories are shown with a slash after their names.
  std::string answer = dir_.string() + "/";
  CommandLineReplies replies({answer});
  EXPECT_EQ(show_files(FALSE, 1), TRUE);
  Buffer* list = find_buffer("File List", false, 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> lines = lines_of(list);
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected = {answer + "./", answer + "../", answer + "a", answer + "sub/"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(FileCommandsTest, NewScreenShowsTheFoundFileOnAScreenOfItsOwn) {
  std::string file = make_file("paper", "text\n");
  newscreen = TRUE;
  int status = find_file_buffer(file, true);
  // Reset right after the call and before the checks, so that a failed ASSERT cannot leave it on
  // for later tests.
  newscreen = FALSE;
  EXPECT_EQ(status, TRUE);
  ASSERT_NE(screen_list, nullptr);
  EXPECT_EQ(screen_list->screen_name, "paper");  // the current screen comes first
  EXPECT_EQ(current_buffer->buffer_name, "paper");
  EXPECT_EQ(current_window->shown_buffer, current_buffer);
  EXPECT_EQ(lines_of(current_buffer), std::vector<std::string>{"text"});
}

// ---- injected failures --------------------------------------------------------

// Which call of a save fails, and how.
struct Fault {
  // The place where a save is made to fail. Only WRITE uses nth; the other calls fail each time
  // they are made.
  enum Call { WRITE, FSYNC, FCHMOD, CLOSE, RENAME } call;
  int nth;  // for WRITE: fail the nth write (1-based)
  int error;
};
Fault fault;
// Counts writes, both for the probe that finds out how many there are and for faulty_write. It has
// to be set to 0 before each save.
int calls_seen = 0;

// The counter moves only when the fault is a WRITE, because && stops at the first false condition.
// Exactly one write fails, and those before and after it go through.
ssize_t faulty_write(int fd, const void* data, std::size_t size) {
  if (fault.call == Fault::WRITE && ++calls_seen == fault.nth) {
    errno = fault.error;
    return -1;
  }
  return real_file_calls.write(fd, data, size);
}
int faulty_fsync(int fd) {
  if (fault.call == Fault::FSYNC) {
    errno = fault.error;
    return -1;
  }
  return real_file_calls.fsync(fd);
}
int faulty_fchmod(int fd, mode_t mode) {
  if (fault.call == Fault::FCHMOD) {
    errno = fault.error;
    return -1;
  }
  return real_file_calls.fchmod(fd, mode);
}
int faulty_close(int fd) {
  // The descriptor is really closed before the failure is reported, so the many rounds of the test
  // do not use up descriptors. errno is set after that call, which could change it.
  int status = real_file_calls.close(fd);
  if (fault.call == Fault::CLOSE) {
    errno = fault.error;
    return -1;
  }
  return status;
}
// The rename is not carried out, so the finished temporary file is still there and the save has to
// remove it.
int faulty_rename(const char* from, const char* to) {
  if (fault.call == Fault::RENAME) {
    errno = fault.error;
    return -1;
  }
  return real_file_calls.rename(from, to);
}

TEST_F(FileCommandsTest, FailureAtAnyPointOfASaveLeavesTheTargetUntouched) {
  // Large enough for several writes.
  std::string original;
  // Each line is 27 characters plus its number, about 629,000 bytes in all.
  for (int i = 0; i < 20000; ++i) original += "line " + std::to_string(i) + " of the original text\n";
  std::string file = make_file("f", original);
  read_and_change(file);

  int writes = 0;
  // Counts the writes that the text needs by writing it to a new file. The count then sets how
  // many write failures are tried.
  file_calls.write = [](int fd, const void* d, std::size_t s) {
    ++calls_seen;
    return real_file_calls.write(fd, d, s);
  };
  calls_seen = 0;
  ASSERT_EQ(write_out(path("probe"), "w"), TRUE);
  writes = calls_seen;
  // At least three writes are needed to have a first, a middle and a last one to fail.
  ASSERT_GE(writes, 3);
  // Must be gone before the loop, which expects "f" to be the only file in the directory.
  fs::remove(path("probe"));

  std::vector<Fault> faults;
  // For each error code there is one fault per write and one for each of the other four calls.
  for (int error : {ENOSPC, EIO}) {
    for (int k = 1; k <= writes; ++k) faults.push_back({Fault::WRITE, k, error});
    for (Fault::Call c : {Fault::FSYNC, Fault::FCHMOD, Fault::CLOSE, Fault::RENAME})
      faults.push_back({c, 0, error});
  }
  // Drops the counting write first, so that calls_seen is advanced by faulty_write alone.
  file_calls = real_file_calls;
  file_calls.write = faulty_write;
  file_calls.fsync = faulty_fsync;
  file_calls.close = faulty_close;
  file_calls.fchmod = faulty_fchmod;
  file_calls.rename = faulty_rename;
  for (const Fault& f : faults) {
    SCOPED_TRACE(::testing::Message() << "call " << f.call << " nth " << f.nth << " errno " << f.error);
    fault = f;
    calls_seen = 0;
    last_message.clear();
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(contents(file), original);
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});
    // The buffer must stay changed for the sake of the next round too: an unchanged one would be
    // reported as saved without any call that could fail.
    EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
    EXPECT_NE(last_message.find(std::strerror(f.error)), std::string::npos) << last_message;
  }
}

TEST_F(FileCommandsTest, OwnerThatCannotBeKeptMeansWritingInPlace) {
  std::string file = make_file("f", "old\n");
  ino_t inode = inode_of(file);
  read_and_change(file);
  // As for a user who may not give files away. The new file could not have the old owner, so the
  // save has to ask and then write into the existing file.
  file_calls.fchown = [](int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
  };
  ScriptedKeys keys({'y'});  // overwrite it in place
  EXPECT_EQ(save_file(FALSE, 1), TRUE);
  EXPECT_EQ(contents(file), "old\nmore\n");
  // The same inode shows that the file was written in place. The last check shows that no copy of
  // the old text stays behind once that has worked.
  EXPECT_EQ(inode_of(file), inode);
  EXPECT_EQ(entries(), std::vector<std::string>{"f"});
  EXPECT_TRUE(kept_copies().empty());
}

TEST_F(FileCommandsTest, DevFullAsTargetFailsClearly) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  load({"text"});
  // A device is not a text file: refused before anything is written.
  EXPECT_EQ(write_out("/dev/full", "w"), FALSE);
  EXPECT_EQ(last_message, "/dev/full is not a regular file");
}

// ---- permission cases, run as an unprivileged user -------------------------

// Runs body as a user without privileges: in a child switched to "nobody"
// when the suite runs as root, else right here. body returns "" when all is
// well, else what went wrong. skip is set when no unprivileged user exists.
std::string run_unprivileged(const std::function<std::string()>& body, bool& skip) {
  // The body reports by its result and not with EXPECT, because a failure recorded in the child
  // process would be lost with it. The same holds for other changes it makes in memory: only the
  // files and the returned text reach the parent.
  skip = false;
  if (geteuid() != 0) return body();
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) {
    skip = true;
    return "";
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    std::string result;
    // The group goes first, since after setuid the process is no longer root and may not change
    // its group.
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
      result = "cannot become nobody";
    else
      result = body();
    if (!result.empty()) (void)!write(pipe_fds[1], result.data(), result.size());
    // _exit ends the child without the exit handlers and destructors it has inherited, so it does
    // not run on into the rest of the suite or remove the test's directories.
    _exit(result.empty() ? 0 : 1);
  }
  // The parent has to close its own writing end, or the read below would never see the end of the
  // pipe.
  close(pipe_fds[1]);
  std::string result;
  char chunk[256];
  // Reads to the end before waiting for the child. A long message could otherwise fill the pipe
  // and block the child while the parent waits for it to exit.
  for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;) result.append(chunk, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Covers a child that crashed or exited with an error before it could send any text.
  if (result.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result = "child failed";
  return result;
}

// Hands both directories to "nobody" when the suite runs as root, so that the body can create
// files there after the switch. Root itself is not held back by permission bits, which would make
// these tests meaningless.
class UnprivilegedFileTest : public FileCommandsTest {
 protected:
  void SetUp() override {
    FileCommandsTest::SetUp();
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody) {
        ASSERT_EQ(chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chown(state_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      }
    }
  }
  void run(const std::function<std::string()>& body) {
    bool skip = false;
    std::string failure = run_unprivileged(body, skip);
    if (skip) {
      GTEST_SKIP() << "running as root and there is no user \"nobody\" to drop to";
    }
    EXPECT_EQ(failure, "");
  }
};

TEST_F(UnprivilegedFileTest, UnwritableDirectoryMeansWritingInPlace) {
  run([this]() -> std::string {
    // Made inside the body, so the file belongs to the unprivileged user, who may write it even
    // when the directory is locked.
    std::string file = make_file("f", "old\n");
    ino_t inode = inode_of(file);
    if (read_in(file, true) != TRUE) return "read failed: " + last_message;
    current_window->dot_line = main_buffer->header;
    insert_text("more");
    // No file can be created or renamed in the directory now, which rules out the temporary file.
    // The file itself can still be written.
    chmod(dir_.c_str(), 0555);
    ScriptedKeys keys({'y'});  // overwrite it in place
    int status = save_file(FALSE, 1);
    // Put back before the result is looked at, so that an early return does not leave the
    // directory locked.
    chmod(dir_.c_str(), 0755);
    if (status != TRUE) return "save failed: " + last_message;
    if (contents(file) != "old\nmore\n") return "wrong text: " + contents(file);
    if (inode_of(file) != inode) return "file was replaced, not written in place";
    if (entries() != std::vector<std::string>{"f"}) return "stray files left";
    if (!kept_copies().empty()) return "kept copy left";
    return "";
  });
}

TEST_F(UnprivilegedFileTest, UnreadableTargetIsNotOverwritten) {
  run([this]() -> std::string {
    std::string file = make_file("secret", "keep me\n");
    // The file can be written but not read, so an attempt to overwrite it would succeed if nothing
    // held it back.
    chmod(file.c_str(), 0200);
    int status = read_in(file, true);
    // Copied now, because the saves below may put their own message in its place.
    std::string message_seen = last_message;
    int saved = save_file(FALSE, 1);
    // The save is tried with the buffer unchanged and then changed. Both must be refused, although
    // save_file returns TRUE for an ordinary unchanged buffer.
    main_buffer->buffer_flags |= BF_CHANGED;
    int saved_changed = save_file(FALSE, 1);
    chmod(file.c_str(), 0600);
    if (status != FALSE) return "read of an unreadable file succeeded";
    if (message_seen != std::string("Cannot read file: ") + std::strerror(EACCES))
      return "message: " + message_seen;
    if (!(main_buffer->modes & MD_VIEW)) return "buffer not in VIEW mode";
    if (saved != FALSE || saved_changed != FALSE) return "save not refused";
    if (contents(file) != "keep me\n") return "file changed";
    return "";
  });
}

TEST_F(UnprivilegedFileTest, DirectoryThatCannotBeReadOrWrittenFailsClearly) {
  run([this]() -> std::string {
    fs::create_directory(path("locked"));
    // Without search permission, the name inside the directory cannot even be looked up, and
    // opening it fails with EACCES.
    chmod(path("locked").c_str(), 0);
    load({"x"});
    int status = write_out(path("locked/new"), "w");
    std::string seen = last_message;
    chmod(path("locked").c_str(), 0700);
    if (status != FALSE) return "write into a locked directory succeeded";
    if (seen != std::string("Cannot open file for writing: ") + std::strerror(EACCES))
      return "message: " + seen;
    return "";
  });
}

TEST_F(UnprivilegedFileTest, GroupThatCannotBeKeptMeansWritingInPlace) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a file a group its owner is not in";
  }
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) {
    GTEST_SKIP() << "there is no user \"nobody\"";
  }
  std::string file = make_file("g", "old\n");
  // The user owns the file, but its group is 0, which only root could give to a new file.
  // Replacing the file would lose that group, so the save has to write in place.
  ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, 0), 0);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  ino_t inode = inode_of(file);
  run([&]() -> std::string {
    if (read_in(file, true) != TRUE) return "read failed: " + last_message;
    current_window->dot_line = main_buffer->header;
    insert_text("more");
    ScriptedKeys keys({'y'});  // overwrite it in place
    if (save_file(FALSE, 1) != TRUE) return "save failed: " + last_message;
    return "";
  });
  // The checks run in the parent, after the child has ended. They look at the file on disk,
  // because the buffer the child changed was only its own copy.
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(contents(file), "old\nmore\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"g"});
}

}  // namespace
