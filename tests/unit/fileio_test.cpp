// The file I/O layer: line splitting, the line buffer, chunk boundaries,
// line ends written, read errors and the safe-save primitives.
#include "files/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/editor.h"
#include "display/message.h"
#include "text/line.h"
#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("fileio");
    ASSERT_FALSE(dir_.empty());
    saved_discmd_ = discmd;
    saved_lterm_ = lterm;
    discmd = TRUE;
    lterm.clear();
    last_message.clear();
  }
  void TearDown() override {
    file_close();
    file_calls = real_file_calls;
    discmd = saved_discmd_;
    lterm = saved_lterm_;
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string make_file(const std::string& name, const std::string& bytes) const {
    write_bytes(path(name), bytes);
    return path(name);
  }
  // Every line of the file, and the status that ended the read.
  static std::vector<std::string> read_all(const std::string& file, int* end_status = nullptr) {
    std::vector<std::string> lines;
    EXPECT_EQ(file_open_read(file), FILE_OK);
    int32_t length = 0;
    int status;
    while ((status = file_get_line(length)) == FILE_OK) lines.emplace_back(file_line_text(), length);
    if (end_status) *end_status = status;
    return lines;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;

 private:
  int saved_discmd_ = 0;
  std::string saved_lterm_;
};

struct SplitCase {
  std::string bytes;
  std::vector<std::string> lines;
  long lf, cr, crlf;
  bool last_unterminated;
};

TEST_F(FileIoTest, SplitsLinesAtEveryKindOfLineEnd) {
  const std::vector<SplitCase> cases = {
      {"", {}, 0, 0, 0, false},
      {"a\n", {"a"}, 1, 0, 0, false},  // no extra empty line at the end
      {"a", {"a"}, 0, 0, 0, true},
      {"a\n\nb", {"a", "", "b"}, 2, 0, 0, true},
      {"a\r\nb\r\n", {"a", "b"}, 0, 0, 2, false},  // CR LF is one line end
      {"a\rb\r", {"a", "b"}, 0, 2, 0, false},
      {"a\r\r\nb", {"a", "", "b"}, 0, 1, 1, true},
      {"a\n\rb", {"a", "", "b"}, 1, 1, 0, true},  // LF CR is two line ends
      {"\n", {""}, 1, 0, 0, false},
      {std::string("x\0y\x80\xff\t\x1b", 7) + "\n", {std::string("x\0y\x80\xff\t\x1b", 7)}, 1, 0, 0, false},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    int end = -1;
    EXPECT_EQ(read_all(make_file("f", c.bytes), &end), c.lines);
    EXPECT_EQ(end, FILE_EOF);
    const LineEnds& ends = file_line_ends();
    EXPECT_EQ(ends.lf, c.lf);
    EXPECT_EQ(ends.cr, c.cr);
    EXPECT_EQ(ends.crlf, c.crlf);
    EXPECT_EQ(ends.last_unterminated, c.last_unterminated);
    // After the end every further call says end of file again.
    int32_t length = 7;
    EXPECT_EQ(file_get_line(length), FILE_EOF);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(file_close(), FILE_OK);
  }
}

TEST_F(FileIoTest, LinesCrossingChunkBoundariesAreWhole) {
  // A CR as the last byte of one read and its LF as the first of the next
  // must still be one line end; lines of exactly one chunk and longer lines
  // must come out whole.
  const std::size_t n = FILE_CHUNK;
  const std::vector<std::vector<std::string>> cases = {
      {std::string(n - 1, 'a'), "b"},
      {std::string(n, 'a'), "b"},
      {std::string(n + 1, 'a'), ""},
      {std::string(3 * n + 17, 'q'), "tail"},
  };
  for (const auto& lines : cases) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
      std::string bytes;
      for (const std::string& l : lines) bytes += l + end;
      SCOPED_TRACE(::testing::Message() << lines[0].size() << " end " << (int)end[0]);
      EXPECT_EQ(read_all(make_file("f", bytes)), lines);
      EXPECT_EQ(file_line_ends().lf + file_line_ends().cr + file_line_ends().crlf, (long)lines.size());
      file_close();
    }
  }
}

// What file_read_lines made of a file: its lines, the line-end kind it
// decided on, whether the last line had no end, and the bytes that writing
// the lines back with that kind's line end gives.
struct ReadLines {
  std::vector<std::string> lines;
  LineEndKind kind = LINES_LF;
  bool last_unterminated = false;
  std::string written;
};

ReadLines read_lines_of(const std::string& file) {
  ReadLines r;
  EXPECT_EQ(file_open_read(file), FILE_OK);
  LineRun run;
  long count = 0;
  int64_t bytes = 0;
  EXPECT_EQ(file_read_lines(run, INT64_MAX, count, bytes), FILE_EOF);
  EXPECT_EQ(count, run.count());
  r.kind = file_line_ends().kind;
  r.last_unterminated = file_line_ends().last_unterminated;
  file_close();
  int64_t text_bytes = 0;
  if (Line* first = run.take()) {
    Line* l = first;
    do {
      r.lines.emplace_back(l->view());
      text_bytes += l->length() + 1;
      l = l->next();
    } while (l != first);
    release_run(first);
  }
  EXPECT_EQ(bytes, text_bytes);
  const std::string end = line_end_for(r.kind == LINES_CRLF, r.kind == LINES_CR);
  for (std::size_t i = 0; i < r.lines.size(); ++i)
    r.written += r.lines[i] + (i + 1 < r.lines.size() || !r.last_unterminated ? end : "");
  return r;
}

// Reads of at most read_piece bytes (0: as many as asked for).
std::size_t read_piece = 0;
ssize_t read_in_pieces(int fd, void* data, std::size_t size) {
  return ::read(fd, data, read_piece && size > read_piece ? read_piece : size);
}

TEST_F(FileIoTest, LineEndKindIsDecidedFromTheWholeFile) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    LineEndKind kind;
    bool last_unterminated;
  };
  const std::vector<Case> cases = {
      {"", {}, LINES_LF, false},
      {"x", {"x"}, LINES_LF, true},
      {"a\nb\n", {"a", "b"}, LINES_LF, false},
      {"a\r\nb\r\n", {"a", "b"}, LINES_CRLF, false},
      {"a\rb\r", {"a", "b"}, LINES_CR, false},
      {"a\rb", {"a", "b"}, LINES_CR, true},
      {"\r\n", {""}, LINES_CRLF, false},
      {"\r", {""}, LINES_CR, false},
      // A CR that is not before an LF is a byte of its line in a CR LF file.
      {"a\r\nb\rc\r\n", {"a", "b\rc"}, LINES_CRLF, false},
      {"a\r\nb\r", {"a", "b\r"}, LINES_CRLF, true},
      {"a\r\r\n", {"a\r"}, LINES_CRLF, false},
      // Mixed: an LF alone makes every CR a byte of its line, also in the
      // lines read before it.
      {"a\r\nb\n", {"a\r", "b"}, LINES_LF, false},
      {"a\r\nb\r\nc\nd\r\n", {"a\r", "b\r", "c", "d\r"}, LINES_LF, false},
      {"a\nb\r\n", {"a", "b\r"}, LINES_LF, false},
      {"a\n\r", {"a", "\r"}, LINES_LF, true},
      {"a\rb\nc", {"a\rb", "c"}, LINES_LF, true},
      {"a\rb\r\nc\r\n", {"a\rb", "c"}, LINES_CRLF, false},
      {"a\rb\r\nc\n", {"a\rb\r", "c"}, LINES_LF, false},
      {"\r\r\n\n", {"\r\r", ""}, LINES_LF, false},
  };
  // Whole, and in reads so small that every byte is a boundary.
  file_calls.read = read_in_pieces;
  for (std::size_t piece : {0, 1, 2, 3}) {
    read_piece = piece;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.bytes) << " in reads of " << piece);
      ReadLines r = read_lines_of(make_file("f", c.bytes));
      EXPECT_EQ(r.lines, c.lines);
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_EQ(r.last_unterminated, c.last_unterminated);
      EXPECT_EQ(r.written, c.bytes);
    }
  }
}

TEST_F(FileIoTest, LineEndKindHoldsAcrossChunkBoundaries) {
  // The CR of a CR LF as the last byte of one read and its LF as the first
  // of the next; a CR last in a read with no LF after it; the lines made
  // over once the kind changes in a later read.
  const std::size_t n = FILE_CHUNK;
  const std::string a(n - 4, 'a');
  const std::string big(3 * n + 5, 'q');
  const std::vector<std::pair<std::string, LineEndKind>> cases = {
      {"x\r\n" + a + "\r\nb\r\n", LINES_CRLF},
      {"x\r\n" + a + "\rb\r\n", LINES_CRLF},
      {"x\r\n" + a + "\r", LINES_CRLF},
      {"x\r\n" + a + "\r\nb\n", LINES_LF},
      {"x\r" + a + "a\r\nb\r\n", LINES_CRLF},
      {"x\r" + a + "a\r\nb\n", LINES_LF},
      {"x\r" + a + "a\r" + big + "\r", LINES_CR},
      {"x\r\n" + big + "\r\n" + big + "\n", LINES_LF},
      {"x\r" + big + "\r" + big + "\n", LINES_LF},
  };
  for (const auto& [bytes, kind] : cases) {
    SCOPED_TRACE(::testing::Message() << "case of " << bytes.size() << " bytes");
    ReadLines r = read_lines_of(make_file("f", bytes));
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.written, bytes);
  }
}

TEST_F(FileIoTest, LongLineThenShortLineAndTenMegabyteLine) {
  std::string big(10 * 1024 * 1024, 'z');
  big[12345] = '\0';
  std::vector<std::string> lines = {std::string(300, 'x'), "short", big, "end"};
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\n";
  EXPECT_EQ(read_all(make_file("f", bytes)), lines);
}

TEST_F(FileIoTest, FileExistsLeavesTheCurrentFileAlone) {
  std::string a = make_file("a", "one\ntwo\n");
  make_file("unreadable", "x");
  ASSERT_EQ(file_open_read(a), FILE_OK);
  int32_t length = 0;
  ASSERT_EQ(file_get_line(length), FILE_OK);
  EXPECT_FALSE(file_exists(path("missing")));
  EXPECT_TRUE(file_exists(a));
  ASSERT_EQ(file_get_line(length), FILE_OK);
  EXPECT_EQ(std::string(file_line_text(), length), "two");
  EXPECT_EQ(file_get_line(length), FILE_EOF);
}

TEST_F(FileIoTest, OpenReadTellsMissingFromDirectory) {
  EXPECT_EQ(file_open_read(path("missing")), FILE_NOT_FOUND);
  EXPECT_EQ(file_open_errno(), ENOENT);
  EXPECT_EQ(file_open_read(dir_.string()), FILE_NOT_FOUND);
  EXPECT_EQ(file_open_errno(), EISDIR);
  EXPECT_EQ(last_message, "");  // opening for reading shows nothing
}

ssize_t failing_read(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

TEST_F(FileIoTest, ReadErrorIsNotEndOfFile) {
  ASSERT_EQ(file_open_read(make_file("f", "abc\n")), FILE_OK);
  file_calls.read = failing_read;
  int32_t length = 0;
  EXPECT_EQ(file_get_line(length), FILE_ERROR);
  EXPECT_EQ(last_message, std::string("File read error: ") + std::strerror(EIO));
}

TEST_F(FileIoTest, WritesTheChosenLineEnds) {
  struct Case {
    std::string lterm;
    bool crlf, cr_only;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", false, false, "a\nb"},
      {"", true, false, "a\r\nb"},
      {"", false, true, "a\rb"},
      {"\r\n", false, false, "a\r\nb"},
      {"XY", true, false, "aXYb"},  // $lterm wins over the buffer's own ends
  };
  for (const Case& c : cases) {
    lterm = c.lterm;
    std::string file = path("out");
    ASSERT_EQ(file_open_write(file, "w", line_end_for(c.crlf, c.cr_only)), FILE_OK);
    EXPECT_EQ(file_put_line("a"), FILE_OK);
    EXPECT_EQ(file_put_line("b", false), FILE_OK);
    EXPECT_EQ(file_close(), FILE_OK);
    EXPECT_EQ(contents(file), c.expected) << ::testing::PrintToString(c.lterm);
  }
}

TEST_F(FileIoTest, AppendModeAddsToTheEnd) {
  std::string file = make_file("f", "old\n");
  ASSERT_EQ(file_open_write(file, "a", "\n"), FILE_OK);
  EXPECT_EQ(file_put_line("new"), FILE_OK);
  EXPECT_EQ(file_close(), FILE_OK);
  EXPECT_EQ(contents(file), "old\nnew\n");
}

TEST_F(FileIoTest, LinesLargerThanTheWriteBufferGoOutWhole) {
  std::string file = path("f");
  std::string big(FILE_CHUNK * 2 + 3, 'b');
  ASSERT_EQ(file_open_write(file, "w", "\n"), FILE_OK);
  EXPECT_EQ(file_put_line(std::string(FILE_CHUNK - 1, 'a')), FILE_OK);  // fills to the boundary
  EXPECT_EQ(file_put_line(big), FILE_OK);
  EXPECT_EQ(file_close(), FILE_OK);
  EXPECT_EQ(contents(file), std::string(FILE_CHUNK - 1, 'a') + "\n" + big + "\n");
}

TEST_F(FileIoTest, OpenWriteFailureIsShown) {
  EXPECT_EQ(file_open_write(path("no/such/dir"), "w", "\n"), FILE_ERROR);
  EXPECT_EQ(last_message, std::string("Cannot open file for writing: ") + std::strerror(ENOENT));
}

TEST_F(FileIoTest, DevFullFailsTheWriteOrTheClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ASSERT_EQ(file_open_write("/dev/full", "w", "\n"), FILE_OK);
  // The buffered write reaches the device at the latest when closing.
  int put = file_put_line("text");
  int closed = file_close();
  EXPECT_TRUE(put == FILE_ERROR || closed == FILE_ERROR);
  EXPECT_EQ(last_message, std::string("Write I/O error: ") + std::strerror(ENOSPC));
}

TEST_F(FileIoTest, ReplacementKeepsModeAndLeavesHardLinkWithOldText) {
  std::string file = make_file("f", "old\n");
  ASSERT_EQ(chmod(file.c_str(), 0641), 0);
  ASSERT_EQ(link(file.c_str(), path("link").c_str()), 0);
  struct stat before{};
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  ASSERT_EQ(file_open_replacement(file, "\n"), REPLACE_OK);
  EXPECT_FALSE(replacement_name().empty());
  EXPECT_EQ(contents(file), "old\n");  // untouched until the commit
  EXPECT_EQ(file_put_line("new"), FILE_OK);
  EXPECT_EQ(file_commit_replacement(), FILE_OK);

  struct stat after{};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(contents(file), "new\n");
  EXPECT_EQ(contents(path("link")), "old\n");
  EXPECT_EQ(after.st_mode & 07777, 0641u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(entries(), (std::vector<std::string>{"f", "link"}));
}

TEST_F(FileIoTest, ReplacementThroughASymbolicLinkKeepsTheLink) {
  std::string file = make_file("real", "old\n");
  ASSERT_EQ(symlink("real", path("alias").c_str()), 0);
  ASSERT_EQ(file_open_replacement(path("alias"), "\n"), REPLACE_OK);
  EXPECT_EQ(file_put_line("new"), FILE_OK);
  EXPECT_EQ(file_commit_replacement(), FILE_OK);
  EXPECT_TRUE(fs::is_symlink(path("alias")));
  EXPECT_EQ(contents(file), "new\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"alias", "real"}));
}

TEST_F(FileIoTest, ReplacementOfMissingOrSpecialFileIsInPlace) {
  EXPECT_EQ(file_open_replacement(path("missing"), "\n"), REPLACE_IN_PLACE);
  EXPECT_EQ(file_open_replacement("/dev/null", "\n"), REPLACE_IN_PLACE);
  EXPECT_TRUE(entries().empty());
}

TEST_F(FileIoTest, ClosingWithoutCommitAbandonsTheReplacement) {
  std::string file = make_file("f", "old\n");
  ASSERT_EQ(file_open_replacement(file, "\n"), REPLACE_OK);
  EXPECT_EQ(file_put_line("new"), FILE_OK);
  EXPECT_EQ(file_close(), FILE_OK);
  EXPECT_EQ(contents(file), "old\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"f"});
}

}  // namespace
