// The edit journal as a user meets it: an editor killed (kill -9, SIGTERM,
// its terminal closed) after many edits, then started again on the file,
// recovers exactly the text the buffer held; answering no keeps the journal
// aside for -R; a file changed on disk meanwhile recovers into a new
// buffer; a buffer without a file is found again; the list of journals in
// the editor and on standard output; and no journal is left after a save
// or a normal exit.
#include "steps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

// A thousand edits typed at once take a while under a sanitizer.
constexpr Millis LONG_WAIT = 60000ms;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What XDG_STATE_HOME is for the editor of session s.
std::string state_home(const Session& s) { return fs::path(s.state_dir()).parent_path().string(); }

// The names in the private state directory of s that end with suffix.
std::vector<std::string> state_files(const Session& s, const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.state_dir(), ec)) {
    std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  return names;
}

// Another editor on the first session's file (by its absolute name; "text"
// when none is given) with the same private state directory, as a user
// starting the editor again would have.
Options again(const Session& first, const std::string& term, const FilePath& file = FilePath{"text"}) {
  Options o = on_term(term);
  o.args = {first.dir() + "/" + file.relative};
  o.env = {"XDG_STATE_HOME=" + state_home(first)};
  return o;
}

// Waits until the editor has taken every key typed so far: a key that shows
// a message of its own (buffer-position) shows it. The position it tells
// differs from the last time (the text changed in between), so an old
// message is not taken for the new one.
::testing::AssertionResult settled(Session& s) {
  std::string before = s.message();
  s.keys("^X=");
  auto shown = [&] {
    std::string m = s.message();
    return m.find("Line ") != std::string::npos && m != before;
  };
  if (!s.wait_for(shown, LONG_WAIT))
    return ::testing::AssertionFailure() << "the editor did not take ^X=\n" << s.dump();
  return ::testing::AssertionSuccess();
}

// Kills the editor with sig and waits for it to die by it. A signal it
// catches (all but SIGKILL) gives the terminal back first.
::testing::AssertionResult killed_by(Session& s, int sig) {
  if (kill(s.pid(), sig) != 0) return ::testing::AssertionFailure() << "kill: " << std::strerror(errno);
  if (!s.wait_exit(LONG_WAIT)) return ::testing::AssertionFailure() << "still running\n" << s.dump();
  if (s.term_signal() != sig)
    return ::testing::AssertionFailure() << "ended by signal " << s.term_signal() << ", status " << s.exit_status();
  std::string want = "program died by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")\n";
  if (s.faults() != want) return ::testing::AssertionFailure() << s.faults();
  s.expect_faults();
  if (sig != SIGKILL && s.modes_after() != s.modes_before())
    return ::testing::AssertionFailure() << "terminal modes not restored after signal " << sig;
  return ::testing::AssertionSuccess();
}

// Closes the editor's terminal and waits for it to end: by the hang-up
// itself, or by the read that found the terminal gone; never by a fault.
::testing::AssertionResult hung_up(Session& s) {
  s.hang_up();
  if (!s.wait_exit(LONG_WAIT)) return ::testing::AssertionFailure() << "still running\n" << s.dump();
  if (s.term_signal() == SIGHUP) {
    std::string want = "program died by signal 1 (" + std::string(strsignal(SIGHUP)) + ")\n";
    if (s.faults() != want) return ::testing::AssertionFailure() << s.faults();
    s.expect_faults();
    return ::testing::AssertionSuccess();
  }
  if (s.term_signal() != 0 || s.exit_status() != 1)
    return ::testing::AssertionFailure() << "signal " << s.term_signal() << ", status " << s.exit_status();
  return ::testing::AssertionSuccess();
}

// How an editor ends without a normal exit.
enum class End { KILL, TERM, HANG_UP, CRASH };

const char* end_name(End end) {
  switch (end) {
    case End::KILL: return "kill9";
    case End::TERM: return "sigterm";
    case End::HANG_UP: return "hangup";
    case End::CRASH: return "sigsegv";
  }
  return "?";
}

::testing::AssertionResult ended(Session& s, End end) {
  switch (end) {
    case End::KILL: return killed_by(s, SIGKILL);
    case End::TERM: return killed_by(s, SIGTERM);
    case End::HANG_UP: return hung_up(s);
    case End::CRASH: return killed_by(s, SIGSEGV);
  }
  return ::testing::AssertionFailure() << "no such end";
}

// The question a restarted editor asks, answered with answer.
::testing::AssertionResult answer_recovery(Session& s, const std::string& answer) {
  if (!s.wait_for(
          [&] {
            std::string m = s.message();
            return m.find("Recover unsaved changes to ") != std::string::npos && m.find("[y/n]?") != std::string::npos;
          },
          LONG_WAIT))
    return ::testing::AssertionFailure() << "no question\n" << s.dump();
  if (s.message().rfind("[Journal of ", 0) != 0)
    return ::testing::AssertionFailure() << "no time of the journal: " << s.message();
  s.type(answer);
  return ::testing::AssertionSuccess();
}

// Saves, waits for the message, and leaves; the terminal is as it was.
::testing::AssertionResult save_and_leave(Session& s) {
  s.keys("^X^S");
  if (!s.wait_for([&] { return s.message().rfind("[Wrote ", 0) == 0; }, LONG_WAIT))
    return ::testing::AssertionFailure() << "not saved\n" << s.dump();
  s.keys("^X^C");
  if (!s.wait_exit(LONG_WAIT)) return ::testing::AssertionFailure() << "did not exit\n" << s.dump();
  if (s.exit_status() != 0) return ::testing::AssertionFailure() << "exit status " << s.exit_status();
  if (s.modes_after() != s.modes_before()) return ::testing::AssertionFailure() << "terminal modes not restored";
  return ::testing::AssertionSuccess();
}

// Leaves without saving, yes to the question about changed buffers: the
// exit is clean, the terminal is as it was, and no journal is left in the
// private state directory of `owner` (the session whose directory s was
// given; s itself by default): the changes were given up with the leave.
::testing::AssertionResult leave_discarding(Session& s, const Session* owner = nullptr) {
  s.keys("^X^C");
  if (!s.wait_for([&] { return !s.running() || s.message().find("Leave anyway [y/n]?") != std::string::npos; },
                  LONG_WAIT))
    return ::testing::AssertionFailure() << "neither left nor asked\n" << s.dump();
  if (s.running()) s.type("y");
  if (!s.wait_exit(LONG_WAIT)) return ::testing::AssertionFailure() << "did not exit\n" << s.dump();
  if (s.exit_status() != 0) return ::testing::AssertionFailure() << "exit status " << s.exit_status();
  if (s.modes_after() != s.modes_before()) return ::testing::AssertionFailure() << "terminal modes not restored";
  if (!state_files(owner ? *owner : s, ".journal").empty())
    return ::testing::AssertionFailure() << "a journal is left";
  return ::testing::AssertionSuccess();
}

// Writes what the buffer holds now to "expected" with append-file, which
// neither saves the buffer's own file nor touches its journal.
::testing::AssertionResult buffer_written_to_expected(Session& s) {
  s.keys("^X^A");
  if (!s.wait_for([&] { return s.message().find("Append file") != std::string::npos; }, LONG_WAIT))
    return ::testing::AssertionFailure() << "no prompt\n" << s.dump();
  s.type("expected\r");
  if (!s.wait_for([&] { return s.message().rfind("[Wrote ", 0) == 0; }, LONG_WAIT))
    return ::testing::AssertionFailure() << "not written\n" << s.dump();
  return ::testing::AssertionSuccess();
}

// ---- random edits ---------------------------------------------------------------------

// count random edits (insertions of words and line ends, deletions both
// ways, kills of lines and regions, yanks, undos, case changes of words and
// regions, transpositions), each after a random motion, in the key notation.
// Words are lower-case letters, digits and blanks: never a key name.
std::string random_edits(unsigned seed, int count) {
  std::mt19937 rng(seed);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  const std::vector<std::string> motions = {"^F", "^B", "^N", "^P", "^A", "^E", "M-F", "M-B", "M-<", "M->", "",
                                            "",   "",   "^N^N", "^P^P^P"};
  const std::vector<std::string> edits = {"^M", "^D", "^H", "^H^H", "^K", "^K^K", "^Y", "^Y", "^_", "M-U",
                                          "M-L", "M-C", "^T", "^O", "M- ^N^N^W", "M- ^P^X^U", "M- ^F^F^F^X^L",
                                          "^U3^D", "^U5x", "M-D"};
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789  ";
  std::string keys;
  for (int i = 0; i < count; ++i) {
    keys += pick(motions);
    if (rng() % 10 < 4) {
      int length = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < length; ++k) keys += letters[rng() % letters.size()];
    } else {
      keys += pick(edits);
    }
  }
  return keys;
}

std::string starting_text() {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + " of the text to edit\n";
  return text;
}

struct SeededRun {
  unsigned seed;
  std::string term;
  bool crlf;
  End end;
  bool nested;  // the file by a long absolute name with blanks and UTF-8
};

// Many seeds ended by kill -9, and a few by each of the other ends.
std::vector<SeededRun> seeded_runs() {
  std::vector<SeededRun> runs;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    End end = seed <= 12 ? End::KILL : seed <= 15 ? End::TERM : seed <= 18 ? End::HANG_UP : End::CRASH;
    runs.push_back({seed, TERMS[seed % TERMS.size()], seed % 4 == 0, end, seed % 3 == 0});
  }
  return runs;
}

// The file of a seeded run: "text", or a realistic absolute name.
FilePath run_file(const SeededRun& run) {
  return run.nested ? realistic_path(dir_length() + 1 + 60, true) : FilePath{"text"};
}

class KilledAfterRandomEdits : public ::testing::TestWithParam<std::size_t> {};

// kill -9 (SIGTERM, a closed terminal, a crash) after 1,000 random edits;
// started again on the file, the editor recovers the text exactly (compared
// byte for byte with what append-file wrote of the buffer just before the
// end).
TEST_P(KilledAfterRandomEdits, RecoversTheTextExactly) {
  const SeededRun run = seeded_runs()[GetParam()];
  std::string text = starting_text();
  if (run.crlf) {
    std::string dos;
    for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = dos;
  }
  const FilePath file = run_file(run);
  Session first(with_file(run.term, text, file));
  ASSERT_TRUE(wait_for_editor(first) && first.wait_message("[Read 30 lines]")) << first.dump();
  first.keys(random_edits(run.seed, 1000));
  ASSERT_TRUE(buffer_written_to_expected(first));
  std::string expected = file_bytes(first.dir() + "/expected");
  ASSERT_NE(expected, text) << "the edits changed nothing";
  ASSERT_TRUE(ended(first, run.end));
  ASSERT_EQ(state_files(first, ".journal").size(), 1u);

  Session second(again(first, run.term, file));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_for([&] { return second.message().rfind("[Recovered ", 0) == 0; }, LONG_WAIT))
      << second.dump();
  ASSERT_TRUE(save_and_leave(second));
  EXPECT_EQ(difference(file_bytes(first.dir() + "/" + file.relative), expected), "") << "seed " << run.seed;
  EXPECT_TRUE(state_files(first, ".journal").empty()) << "the recovered journal is gone";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KilledAfterRandomEdits, ::testing::Range<std::size_t>(0, seeded_runs().size()),
                         [](const auto& info) {
                           const SeededRun r = seeded_runs()[info.param];
                           return "seed" + std::to_string(r.seed) + "_" + end_name(r.end) + "_" + r.term +
                                  (r.crlf ? "_crlf" : "") + (r.nested ? "_nested" : "");
                         });

// ---- other ends -------------------------------------------------------------------------

// A few edits, then the editor ends by `end`; started again, it recovers
// them.
void recovers_after(const std::string& term, const std::function<void(Session&)>& end) {
  Session first(with_file(term, "alpha\nbeta\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("new ^N^Ebest^M");
  ASSERT_TRUE(settled(first));
  end(first);
  Session second(again(first, term));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_row_is(0, "new alpha")) << second.dump();
  ASSERT_TRUE(second.wait_row_is(1, "betabest")) << second.dump();
  EXPECT_TRUE(second.wait_row(MODE_ROW, "*")) << "recovered changes are unsaved changes\n" << second.dump();
  ASSERT_TRUE(save_and_leave(second));
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "new alpha\nbetabest\n\n");
}

class JournalEnds : public EveryTerm {};

TEST_P(JournalEnds, Sigterm) {
  recovers_after(GetParam(), [](Session& s) { ASSERT_TRUE(killed_by(s, SIGTERM)); });
}

TEST_P(JournalEnds, TerminalClosed) {
  recovers_after(GetParam(), [](Session& s) { ASSERT_TRUE(hung_up(s)); });
}

// Undo takes the replayed changes back as one step.
TEST_P(JournalEnds, UndoTakesTheRecoveredChangesBack) {
  Session first(with_file(GetParam(), "alpha\nbeta\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("one ^Ntwo ^Nthree");
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));
  Session second(again(first, GetParam()));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_row_is(2, "three")) << second.dump();
  second.keys("^_");
  ASSERT_TRUE(second.wait_row_is(0, "alpha")) << second.dump();
  EXPECT_TRUE(second.wait_row_is(1, "beta")) << second.dump();
  EXPECT_TRUE(second.wait_row_is(2, "")) << second.dump();
  EXPECT_TRUE(leave_discarding(second, &first));
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "alpha\nbeta\n");
}

// No keeps the journal aside: not offered again when the file is read, but
// by -R, which recovers it.
TEST_P(JournalEnds, AnsweringNoKeepsTheJournal) {
  Session first(with_file(GetParam(), "alpha\nbeta\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("kept ");
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));

  auto declined = std::make_unique<Session>(again(first, GetParam()));
  ASSERT_TRUE(answer_recovery(*declined, "n"));
  ASSERT_TRUE(declined->wait_for([&] { return declined->message().rfind("[Not recovered; journal kept as ", 0) == 0; }))
      << declined->dump();
  EXPECT_TRUE(declined->wait_row_is(0, "alpha")) << declined->dump();
  EXPECT_TRUE(state_files(first, ".journal").empty());
  EXPECT_EQ(state_files(first, ".journal-set-aside").size(), 1u);
  declined->keys("^X^C");
  ASSERT_TRUE(declined->wait_exit()) << declined->dump();
  declined.reset();
  EXPECT_EQ(state_files(first, ".journal-set-aside").size(), 1u) << "a normal exit leaves what it set aside";

  // Read again: nothing is asked (^X= is taken as a command, not as an answer).
  auto quiet = std::make_unique<Session>(again(first, GetParam()));
  ASSERT_TRUE(quiet->wait_row_is(0, "alpha")) << quiet->dump();
  ASSERT_TRUE(settled(*quiet));
  quiet->keys("^X^C");
  ASSERT_TRUE(quiet->wait_exit()) << quiet->dump();
  quiet.reset();

  // -R alone: the journal names its file, which is read for it.
  Options o = on_term(GetParam());
  o.args = {"-R"};
  o.env = {"XDG_STATE_HOME=" + state_home(first)};
  Session recovering(o);
  ASSERT_TRUE(answer_recovery(recovering, "y"));
  ASSERT_TRUE(recovering.wait_row_is(0, "kept alpha")) << recovering.dump();
  EXPECT_TRUE(recovering.wait_row(MODE_ROW, " text ")) << recovering.dump();
  ASSERT_TRUE(save_and_leave(recovering));
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "kept alpha\nbeta\n");
  EXPECT_TRUE(state_files(first, ".journal-set-aside").empty());
}

// A journal cut short (the disk filled up, the machine went down while it was
// written) is replayed up to its last whole record, and the message says so.
TEST_P(JournalEnds, CutJournalRecoversUpToItsLastWholeRecord) {
  Session first(with_file(GetParam(), "alpha\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("abc");
  ASSERT_TRUE(first.wait_row_is(0, "abcalpha")) << first.dump();
  ASSERT_TRUE(killed_by(first, SIGKILL));
  std::vector<std::string> journals = state_files(first, ".journal");
  ASSERT_EQ(journals.size(), 1u);
  std::string path = first.state_dir() + "/" + journals[0];
  fs::resize_file(path, fs::file_size(path) - 2);  // into the record of "c"
  Session second(again(first, GetParam()));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_for([&] { return second.message().find("cut short") != std::string::npos; }))
      << second.dump();
  EXPECT_TRUE(second.wait_row_is(0, "abalpha")) << second.dump();
  EXPECT_TRUE(leave_discarding(second, &first));
}

// A filter's output replaces the text without the editing primitives: the
// journal keeps the new text whole, and the edits after it.
TEST_P(JournalEnds, FilterOutputIsRecovered) {
  Session first(with_file(GetParam(), "pear\napple\nfig\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("^X#");
  ASSERT_TRUE(first.wait_message("#")) << first.dump();
  first.type("sort\r");
  ASSERT_TRUE(first.wait_row_is(0, "apple")) << first.dump();
  first.keys("M->fruit");
  ASSERT_TRUE(first.wait_row_is(3, "fruit")) << first.dump();
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));
  Session second(again(first, GetParam()));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_row_is(3, "fruit")) << second.dump();
  ASSERT_TRUE(save_and_leave(second));
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "apple\nfig\npear\nfruit\n");
}

// The file changed on disk before the editor came back: the recovered text
// goes into a buffer of its own, and the file's buffer shows the file.
TEST_P(JournalEnds, FileChangedOnDiskRecoversIntoANewBuffer) {
  Session first(with_file(GetParam(), "alpha\nbeta\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("mine ^N^Eline");
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));
  write_file(first.dir() + "/text", "theirs\nchanged by another program\n");

  Session second(again(first, GetParam()));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_for([&] { return second.message().find("changed on disk") != std::string::npos; }))
      << second.dump();
  EXPECT_NE(second.message().find("text-recovered"), std::string::npos) << second.message();
  ASSERT_TRUE(second.wait_row_is(0, "mine alpha")) << second.dump();
  EXPECT_TRUE(second.wait_row_is(1, "betaline")) << second.dump();
  EXPECT_TRUE(second.wait_row(MODE_ROW, " text-recovered ")) << second.dump();
  // The file's own buffer holds what is on disk.
  second.keys("^XBtext\r");
  EXPECT_TRUE(second.wait_row_is(0, "theirs")) << second.dump();
  EXPECT_TRUE(leave_discarding(second, &first));
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "theirs\nchanged by another program\n");
}

// ---- the file on disk since the journal began -------------------------------------------

// What another program did to the file between the kill and the restart,
// and whether the file then still holds the text the journal began from
// (the changes go onto the file's own buffer) or not (they go into a
// buffer NAME-recovered of their own, and the file's buffer shows the file).
struct DiskChange {
  const char* name;
  bool existed;  // the file was there when the first editor read it
  std::function<void(const std::string& path)> change;
  bool same_text;
};

const std::string ORIGINAL = "alpha\nbeta\n";

void set_modification_time(const std::string& path, const timespec& t) {
  const timespec times[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

std::vector<DiskChange> disk_changes() {
  return {
      {"Untouched", true, [](const std::string&) {}, true},
      {"OnlyTouched", true,
       [](const std::string& path) {
         timespec later{};
         clock_gettime(CLOCK_REALTIME, &later);
         later.tv_sec += 3600;
         set_modification_time(path, later);
       },
       true},
      {"ReplacedByAnIdenticalCopy", true,
       [](const std::string& path) {
         write_file(path + ".new", ORIGINAL);
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       true},
      // Only the bytes tell: the same inode, size and modification time.
      {"OtherBytesOfTheSameSizeAndTime", true,
       [](const std::string& path) {
         struct stat st{};
         ASSERT_EQ(stat(path.c_str(), &st), 0);
         {
           std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
           f.seekp(0);
           f << "ALPHA";
         }
         set_modification_time(path, st.st_mtim);
       },
       false},
      {"OtherText", true, [](const std::string& path) { write_file(path, "theirs\nchanged by another program\n"); },
       false},
      {"Removed", true, [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); }, false},
      {"NewFileStillMissing", false, [](const std::string&) {}, true},
      {"NewFileMadeMeanwhile", false, [](const std::string& path) { write_file(path, "theirs\n"); }, false},
  };
}

class DiskChanges : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DiskChanges, DecideWhichBufferTakesTheChanges) {
  const DiskChange c = disk_changes()[GetParam()];
  const std::string term = TERMS[GetParam() % TERMS.size()];
  const FilePath file = realistic_path(dir_length() + 1 + 40, true);
  Options o = on_term(term);
  if (c.existed)
    o.files = {{file.relative, ORIGINAL}};
  else  // its directories are there
    o.files = {{(fs::path(file.relative).parent_path() / "placeholder").string(), ""}};
  o.args = {file.argument()};
  Session first(o);
  ASSERT_TRUE(wait_for_editor(first)) << first.dump();
  ASSERT_TRUE(first.wait_message(c.existed ? "[Read 2 lines]" : "[New file]")) << first.dump();
  first.keys(c.existed ? "mine ^N^Eline" : "mine^Mline");
  const std::vector<std::string> rows = c.existed ? std::vector<std::string>{"mine alpha", "betaline"}
                                                  : std::vector<std::string>{"mine", "line"};
  ASSERT_TRUE(first.wait_row_is(1, rows[1])) << first.dump();
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));
  const std::string path = first.dir() + "/" + file.relative;
  c.change(path);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const bool on_disk = fs::exists(path);
  const std::string disk_bytes = on_disk ? file_bytes(path) : "";

  Session second(again(first, term, file));
  ASSERT_TRUE(answer_recovery(second, "y"));
  if (c.same_text) {
    ASSERT_TRUE(second.wait_for([&] { return second.message().rfind("[Recovered ", 0) == 0; })) << second.dump();
    EXPECT_TRUE(second.wait_row_is(0, rows[0])) << second.dump();
    EXPECT_TRUE(second.wait_row_is(1, rows[1])) << second.dump();
    ASSERT_TRUE(save_and_leave(second));
    EXPECT_EQ(file_bytes(path), rows[0] + "\n" + rows[1] + "\n");
    return;
  }
  ASSERT_TRUE(second.wait_for([&] { return second.message().find(" changed on disk: ") != std::string::npos; }))
      << second.dump();
  EXPECT_TRUE(second.wait_row_is(0, rows[0])) << second.dump();
  EXPECT_TRUE(second.wait_row_is(1, rows[1])) << second.dump();
  EXPECT_TRUE(second.wait_row(MODE_ROW, "-recovered ")) << second.dump();
  // The file's own buffer holds what is on disk, which nothing touched.
  second.keys("^XB");
  ASSERT_TRUE(second.wait_for([&] { return second.message().rfind("Use buffer", 0) == 0; })) << second.dump();
  second.keys(typed_name(file.last_component()) + "\r");
  const std::string first_line = disk_bytes.substr(0, disk_bytes.find('\n'));
  EXPECT_TRUE(second.wait_for([&] {
    return second.row_trimmed(0) == first_line && second.row(MODE_ROW).find("-recovered") == std::string::npos;
  })) << second.dump();
  EXPECT_TRUE(leave_discarding(second, &first));
  EXPECT_EQ(fs::exists(path), on_disk);
  if (on_disk) {
    EXPECT_EQ(file_bytes(path), disk_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskChanges, ::testing::Range<std::size_t>(0, disk_changes().size()),
                         [](const auto& info) { return std::string(disk_changes()[info.param].name); });

// A buffer without a file is journaled too, and -R finds it again.
TEST_P(JournalEnds, BufferWithoutFileIsFoundAgain) {
  Session first(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(first)) << first.dump();
  first.keys("notes without a file^Mline two");
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));

  // Listed on standard output, without taking the terminal.
  Options list = on_term(GetParam());
  list.args = {"-L"};
  list.env = {"XDG_STATE_HOME=" + state_home(first)};
  Session listing(list);
  ASSERT_TRUE(listing.wait_exit()) << listing.dump();
  EXPECT_EQ(listing.exit_status(), 0);
  EXPECT_TRUE(listing.wait_screen("Time                Changes State Buffer")) << listing.dump();
  EXPECT_TRUE(listing.wait_screen(" left  main")) << listing.dump();

  Options o = on_term(GetParam());
  o.args = {"-R"};
  o.env = {"XDG_STATE_HOME=" + state_home(first)};
  Session second(o);
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_row_is(0, "notes without a file")) << second.dump();
  EXPECT_TRUE(second.wait_row_is(1, "line two")) << second.dump();
  EXPECT_TRUE(second.wait_row(MODE_ROW, " main ")) << second.dump();
  EXPECT_TRUE(leave_discarding(second, &first));
}

// With nothing left over, -L and -R say so, and list-journals shows an
// empty list; the terminal is as it was after each.
TEST_P(JournalEnds, NothingToRecover) {
  Options list = on_term(GetParam());
  list.args = {"-L"};
  Session listing(list);
  ASSERT_TRUE(listing.wait_exit()) << listing.dump();
  EXPECT_EQ(listing.exit_status(), 0);
  EXPECT_TRUE(listing.wait_screen("No journals to recover")) << listing.dump();
  EXPECT_EQ(listing.modes_after(), listing.modes_before());

  Options o = on_term(GetParam());
  o.args = {"-R"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  EXPECT_TRUE(s.wait_message("[No journals to recover]")) << s.dump();
  ASSERT_TRUE(run_named(s, "list-journals"));
  ASSERT_TRUE(s.wait_screen("Time                Changes State Buffer          File")) << s.dump();
  EXPECT_TRUE(leave_discarding(s));
}

// list-journals shows the journals left over.
TEST_P(JournalEnds, ListJournals) {
  Session first(with_file(GetParam(), "alpha\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("x");
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));
  Options o = on_term(GetParam());
  o.cols = 132;  // the file's whole name
  o.env = {"XDG_STATE_HOME=" + state_home(first)};
  Session second(o);
  ASSERT_TRUE(wait_for_editor(second)) << second.dump();
  ASSERT_TRUE(run_named(second, "list-journals"));
  ASSERT_TRUE(second.wait_screen("Time                Changes State Buffer          File")) << second.dump();
  EXPECT_TRUE(second.wait_screen("       1 left  text            " + first.dir() + "/text")) << second.dump();
}

// After a save, and after a normal exit, no journal remains.
TEST_P(JournalEnds, NoneAfterASaveOrANormalExit) {
  Session s(with_file(GetParam(), "alpha\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("saved ");
  ASSERT_TRUE(settled(s));
  EXPECT_EQ(state_files(s, ".journal").size(), 1u);
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_for([&] { return s.message().rfind("[Wrote ", 0) == 0; })) << s.dump();
  ASSERT_TRUE(settled(s));  // the save is over
  EXPECT_TRUE(state_files(s, ".journal").empty());
  s.keys("unsaved ");
  ASSERT_TRUE(settled(s));
  EXPECT_EQ(state_files(s, ".journal").size(), 1u);
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_for([&] { return s.message().find("Leave anyway [y/n]?") != std::string::npos; })) << s.dump();
  s.type("y");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_TRUE(state_files(s, ".journal").empty());
  EXPECT_EQ(file_bytes(s.dir() + "/text"), "saved alpha\n");
}

// $journal off (here from the start-up file): nothing is written, so a kill
// loses the changes and nothing is asked afterwards.
TEST_P(JournalEnds, OffSwitch) {
  Options o = with_file(GetParam(), "alpha\n");
  o.files.push_back({".tavikrc", "set $journal FALSE\n"});
  Session first(o);
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("lost ");
  ASSERT_TRUE(first.wait_row_is(0, "lost alpha")) << first.dump();
  ASSERT_TRUE(settled(first));
  EXPECT_TRUE(state_files(first, ".journal").empty());
  ASSERT_TRUE(killed_by(first, SIGKILL));
  Session second(again(first, GetParam()));
  ASSERT_TRUE(second.wait_row_is(0, "alpha")) << second.dump();
  EXPECT_TRUE(settled(second)) << "a question was asked";
  EXPECT_TRUE(leave_discarding(second, &first));
}

// Changes made before and after change-file-name are found when the new
// name is read, not the old one.
TEST_P(JournalEnds, FollowsChangeFileName) {
  Options o = with_file(GetParam(), "alpha\n");
  o.files.push_back({"new place/placeholder", ""});
  Session first(o);
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("before ");
  ASSERT_TRUE(settled(first));
  first.keys("^XN");
  ASSERT_TRUE(first.wait_for([&] { return first.message().rfind("Name:", 0) == 0; })) << first.dump();
  const std::string renamed = first.dir() + "/new place/renamed notes.txt";
  first.keys(typed_name(renamed) + "\r");
  ASSERT_TRUE(first.wait_row(MODE_ROW, "File: " + first.dir().substr(0, 20))) << first.dump();
  first.keys("after ");
  ASSERT_TRUE(first.wait_row_is(0, "before after alpha")) << first.dump();
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(killed_by(first, SIGKILL));
  ASSERT_EQ(state_files(first, ".journal").size(), 1u);

  // The old name has nothing to offer: ^X= is taken as a command.
  auto old_name = std::make_unique<Session>(again(first, GetParam()));
  ASSERT_TRUE(old_name->wait_row_is(0, "alpha")) << old_name->dump();
  ASSERT_TRUE(settled(*old_name));
  old_name->keys("^X^C");
  ASSERT_TRUE(old_name->wait_exit()) << old_name->dump();
  old_name.reset();

  Session second(again(first, GetParam(), FilePath{"new place/renamed notes.txt"}));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_row_is(0, "before after alpha")) << second.dump();
  ASSERT_TRUE(save_and_leave(second));
  EXPECT_EQ(file_bytes(renamed), "before after alpha\n");
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "alpha\n");
}

// A private state directory that cannot be made (here ~/.local/state is a
// file): the editor says why at the first change, and editing and saving go
// on as before.
TEST_P(JournalEnds, NoStateDirectoryStopsNothingElse) {
  Options o = with_file(GetParam(), "alpha\n");
  o.files.push_back({".local/state", "a file where the directory would be\n"});
  o.env = {"XDG_STATE_HOME"};  // the home directory's then
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("x");
  ASSERT_TRUE(s.wait_for([&] { return s.message().rfind("Cannot keep a journal of text: ", 0) == 0; })) << s.dump();
  EXPECT_NE(s.message().find("Not a directory"), std::string::npos) << s.message();
  s.keys("yz");
  ASSERT_TRUE(s.wait_row_is(0, "xyzalpha")) << s.dump();
  ASSERT_TRUE(save_and_leave(s));
  EXPECT_EQ(file_bytes(s.dir() + "/text"), "xyzalpha\n");
  EXPECT_EQ(file_bytes(s.dir() + "/.local/state"), "a file where the directory would be\n");
}

// Sets a variable through M-X set, as a user does while editing.
::testing::AssertionResult set_variable(Session& s, const std::string& name, const std::string& value) {
  auto result = run_named(s, "set");
  if (!result) return result;
  if (!s.wait_for([&] { return s.message().rfind("Variable to set", 0) == 0; }))
    return ::testing::AssertionFailure() << "no variable prompt\n" << s.dump();
  s.type(name + "\r");
  if (!s.wait_for([&] { return s.message().rfind("Value:", 0) == 0; }))
    return ::testing::AssertionFailure() << "no value prompt\n" << s.dump();
  s.type(value + "\r");
  return settled(s);
}

// $journal turned off while editing takes the journal away at once, and
// nothing typed then is written; turned on again, the next change starts a
// journal from the whole text as it is, so that a kill then loses nothing.
TEST_P(JournalEnds, TurnedOffAndOnWhileEditing) {
  Session first(with_file(GetParam(), "alpha\n"));
  ASSERT_TRUE(shows_text_file(first)) << first.dump();
  first.keys("kept ");
  ASSERT_TRUE(settled(first));
  ASSERT_EQ(state_files(first, ".journal").size(), 1u);
  ASSERT_TRUE(set_variable(first, "$journal", "FALSE"));
  EXPECT_TRUE(state_files(first, ".journal").empty());
  first.keys("while off ");
  ASSERT_TRUE(first.wait_row_is(0, "kept while off alpha")) << first.dump();
  ASSERT_TRUE(settled(first));
  EXPECT_TRUE(state_files(first, ".journal").empty());
  ASSERT_TRUE(set_variable(first, "$journal", "TRUE"));
  first.keys("on again ");
  ASSERT_TRUE(first.wait_row_is(0, "kept while off on again alpha")) << first.dump();
  ASSERT_TRUE(settled(first));
  ASSERT_EQ(state_files(first, ".journal").size(), 1u);
  ASSERT_TRUE(killed_by(first, SIGKILL));

  Session second(again(first, GetParam()));
  ASSERT_TRUE(answer_recovery(second, "y"));
  ASSERT_TRUE(second.wait_row_is(0, "kept while off on again alpha")) << second.dump();
  ASSERT_TRUE(save_and_leave(second));
  EXPECT_EQ(file_bytes(first.dir() + "/text"), "kept while off on again alpha\n");
}

INSTANTIATE_TEST_SUITE_P(Terms, JournalEnds, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
