// Saves that must not lose a byte, as a user meets them: a folder the
// editor cannot write (the question, then a write in place that keeps the
// old text until the new one is safe, even on a full disk or when the
// editor is killed), temporary files left by a killed editor, a file that
// another program changed, and FIFOs, sockets and devices named as files.

#include "steps.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

// Where a user might keep a document: nested folders with blanks in them.
const std::string FOLDER = "Shared Projects/Quarterly report 2024/drafts";
const std::string DOCUMENT = "chapter one notes.txt";

// Waits long enough for a big file to be read and written by the
// sanitized build (and less than the time a test may take).
constexpr Millis BIG_WAIT = 60000ms;

// The names in dir, but the lock directory of the files being edited.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename() != "_xlk") names.insert(e.path().filename().string());
  return names;
}

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool message_starts(Session& s, std::string_view text, Millis timeout = WAIT) {
  return s.wait_for([&] { return s.message().rfind(text, 0) == 0; }, timeout);
}

bool message_ends(Session& s, std::string_view text, Millis timeout = WAIT) {
  return s.wait_for(
      [&] {
        std::string m = s.message();
        return m.size() >= text.size() && m.compare(m.size() - text.size(), text.size(), text) == 0;
      },
      timeout);
}

std::string text_of(int lines, const std::string& what) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + " of the " + what + "\n";
  return text;
}

// The pid of a process that has ended.
pid_t ended_pid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

bool running_as_root() { return geteuid() == 0; }

// The command that runs the editor from a shell script. Run as root, the
// editor keeps the user id but loses the superuser's privileges, so that
// permission bits hold for it as for any user.
std::string editor_command() {
  std::string editor = TAVIK_BINARY;
  if (running_as_root())
    editor = "setpriv --securebits=+noroot,+noroot_locked --inh-caps=-all --bounding-set=-all " + editor;
  return editor;
}

// The editor started by a shell script run in the test's directory, with
// XDG_STATE_HOME unset: its kept copies go to ~/.local/state/tavik.
Options shell_script(const std::string& term, const std::string& script, int cols) {
  Options o = on_term(term);
  o.cols = cols;
  o.program = "/bin/sh";
  o.args = {"-c", "unset XDG_STATE_HOME\n" + script};
  return o;
}

// `setup` first, then the editor on `arguments` (shell words, expanded by
// the shell); its pid goes to the file "pid".
Options through_shell(const std::string& term, const std::string& setup, const std::string& arguments,
                      int cols = 80) {
  return shell_script(term, setup + "\necho $$ > pid\nexec " + editor_command() + " " + arguments, cols);
}

// Shell commands that make the document from the file old.txt and name its
// folder in DRAFTS.
const std::string MAKE_DOCUMENT = "mkdir -p '" + FOLDER + "' && cp old.txt '" + FOLDER + "/" + DOCUMENT +
                                  "' && rm old.txt && export DRAFTS=\"$PWD/" + FOLDER + "\"";

// Opens the document the way a user types a long name with blanks: find-file,
// "$DRAFTS/" (expanded to the folder's absolute name), then the start of the
// name and a tab to complete it.
::testing::AssertionResult find_document(Session& s) {
  s.keys("^X^F");
  if (!message_starts(s, "Find file")) return ::testing::AssertionFailure() << "no prompt\n" << s.dump();
  s.type("$DRAFTS/");
  if (!message_ends(s, "/drafts/")) return ::testing::AssertionFailure() << "$DRAFTS not expanded\n" << s.dump();
  s.type("chap");
  s.keys("^I");
  return ::testing::AssertionSuccess();
}

std::string folder(const Session& s) { return s.dir() + "/" + FOLDER; }
std::string document(const Session& s) { return folder(s) + "/" + DOCUMENT; }
std::string kept_dir(const Session& s) { return s.dir() + "/.local/state/tavik"; }

class SaveSafety : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (running_as_root() && !fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "setpriv is needed to run the editor without the superuser's privileges";
  }

  // The editor on the document, in a folder it cannot write: a save cannot
  // replace the document, only overwrite it.
  static std::unique_ptr<Session> in_locked_folder(const std::string& term, const std::string& old,
                                                   int cols = 132) {
    Options o = through_shell(term, MAKE_DOCUMENT + " && chmod 555 '" + FOLDER + "'", "", cols);
    o.files = {{"old.txt", old}};
    auto s = std::make_unique<Session>(o);
    EXPECT_TRUE(wait_for_editor(*s)) << s->dump();
    EXPECT_TRUE(find_document(*s));
    return s;
  }
  static ModeLine document_mode_line(const Session& s, bool changed) {
    ModeLine m;
    m.buffer = DOCUMENT;
    m.file = document(s);
    m.changed = changed;
    return m;
  }
  // Types text into the document's buffer and saves it with ^X^S, no
  // question expected: waits for the buffer to show changed, then for the
  // message `wrote` and the buffer shown unchanged.
  static ::testing::AssertionResult type_and_save(Session& s, const std::string& text, const std::string& wrote) {
    s.type(text);
    // Until the editor has read the first key typed, the screen may still
    // show an earlier save's message and its mode line from before that
    // save: the key erases the message.
    if (!s.wait_for([&] { return s.message() != wrote; }) ||
        !s.wait_row_is(MODE_ROW, mode_line(document_mode_line(s, true), s.cols())))
      return ::testing::AssertionFailure() << "not changed\n" << s.dump();
    s.keys("^X^S");
    if (!s.wait_message(wrote) || !s.wait_row_is(MODE_ROW, mode_line(document_mode_line(s, false), s.cols())))
      return ::testing::AssertionFailure() << "not saved\n" << s.dump();
    return ::testing::AssertionSuccess();
  }
};

// ---- a folder the editor cannot write -------------------------------------------------

TEST_P(SaveSafety, LockedFolderAsksThenOverwritesInPlace) {
  std::string old = text_of(3, "old text");
  auto s = in_locked_folder(GetParam(), old);
  // (The folder takes no lock file either: a lock error stands in for the
  // count.)
  ASSERT_TRUE(s->wait_row_is(0, "line 1 of the old text")) << s->dump();
  struct stat before{};
  ASSERT_EQ(stat(document(*s).c_str(), &before), 0);

  s->type("new ");
  s->keys("^X^S");
  // The long path loses its front; the question keeps its end.
  ASSERT_TRUE(message_ends(*s, "/chapter one notes.txt safely: overwrite it in place [y/n]?")) << s->dump();
  EXPECT_EQ(s->message().rfind("Cannot replace ...", 0), 0u) << s->dump();
  s->type("n");
  ASSERT_TRUE(s->wait_message("[Aborted]")) << s->dump();
  EXPECT_EQ(contents_of(document(*s)), old);
  EXPECT_TRUE(s->wait_row_is(MODE_ROW, mode_line(document_mode_line(*s, true), s->cols()))) << s->dump();

  s->keys("^X^S");
  ASSERT_TRUE(message_ends(*s, " safely: overwrite it in place [y/n]?")) << s->dump();
  s->type("y");
  ASSERT_TRUE(s->wait_message("[Wrote 3 lines]")) << s->dump();
  EXPECT_TRUE(s->wait_row_is(MODE_ROW, mode_line(document_mode_line(*s, false), s->cols()))) << s->dump();
  EXPECT_EQ(contents_of(document(*s)), "new " + old);
  struct stat after{};
  ASSERT_EQ(stat(document(*s).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(names_in(folder(*s)), std::set<std::string>{DOCUMENT});
  EXPECT_EQ(names_in(kept_dir(*s)), std::set<std::string>{});

  // Asked once: the next save writes at once.
  ASSERT_TRUE(type_and_save(*s, "again ", "[Wrote 3 lines]"));
  EXPECT_EQ(contents_of(document(*s)), "new again " + old);
  s->keys("^X^C");
  EXPECT_TRUE(s->wait_exit()) << s->dump();
  chmod(folder(*s).c_str(), 0755);
}

// A save that cannot keep the old text does not start: the state directory
// is blocked by a file.
TEST_P(SaveSafety, NoPlaceForTheOldTextMeansNoSave) {
  std::string old = text_of(3, "old text");
  Options o = through_shell(GetParam(),
                            MAKE_DOCUMENT + " && chmod 555 '" + FOLDER + "' && mkdir -p .local && echo x > .local/state",
                            "", 132);
  o.files = {{"old.txt", old}};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(find_document(s));
  ASSERT_TRUE(s.wait_row_is(0, "line 1 of the old text")) << s.dump();
  s.type("new ");
  s.keys("^X^S");
  ASSERT_TRUE(message_ends(s, " safely: overwrite it in place [y/n]?")) << s.dump();
  s.type("y");
  std::string why = "Cannot keep the old text in " + s.dir() + "/.local/state: " + std::strerror(ENOTDIR) +
                    " (file unchanged)";
  ASSERT_TRUE(s.wait_message(why)) << s.dump();
  EXPECT_EQ(contents_of(document(s)), old);
  // Still changed, and still there to be written elsewhere.
  ModeLine m = document_mode_line(s, true);
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 132))) << s.dump();
  s.keys("^X^W");
  ASSERT_TRUE(message_starts(s, "Write file")) << s.dump();
  s.type(s.dir() + "/rescued-copy.txt");  // a blank would complete the name
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("[Wrote 3 lines]")) << s.dump();
  EXPECT_EQ(contents_of(s.dir() + "/rescued-copy.txt"), "new " + old);
  chmod(folder(s).c_str(), 0755);
}

// Killed with SIGKILL while it overwrites a big file in place: the old
// text is still to be had, in the file or in the kept copy that the
// message named.
TEST_P(SaveSafety, KilledWhileOverwritingInPlaceKeepsTheOldText) {
  std::string old;
  old.reserve(32 << 20);
  for (int i = 0; old.size() < (32u << 20); ++i)
    old += "line " + std::to_string(i) + " of the old text, long enough to make a big file quickly\n";
  auto s = in_locked_folder(GetParam(), old, 160);
  ASSERT_TRUE(s->wait_row_is(0, "line 0 of the old text, long enough to make a big file quickly", BIG_WAIT))
      << s->dump();
  s->type("x");
  s->keys("^X^S");
  ASSERT_TRUE(message_ends(*s, " safely: overwrite it in place [y/n]?")) << s->dump();
  s->type("y");
  std::string kept_prefix = "[Writing in place; old text kept in " + kept_dir(*s) + "/";
  // A busy machine may show the end of the save before the test sees its
  // middle: then there is nothing to kill, and the file must be whole.
  ASSERT_TRUE(s->wait_for(
      [&] { return s->message().rfind(kept_prefix, 0) == 0 || s->message().rfind("[Wrote ", 0) == 0; }, BIG_WAIT))
      << s->dump();
  pid_t pid = std::stoi(contents_of(s->dir() + "/pid"));
  if (s->message().rfind(kept_prefix, 0) == 0) {
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(s->wait_exit(BIG_WAIT)) << s->dump();
    EXPECT_EQ(s->term_signal(), SIGKILL);
    EXPECT_EQ(s->faults(), "program died by signal 9 (" + std::string(strsignal(SIGKILL)) + ")\n");
    s->expect_faults();
  }

  std::string now = contents_of(document(*s));
  std::set<std::string> kept = names_in(kept_dir(*s));
  if (now != old) {
    // The file was being written (or is done): if it is not the new text
    // whole, the old text must be in the copy.
    if (now != "x" + old) {
      ASSERT_EQ(kept.size(), 1u) << "the file is torn and no old text was kept";
      EXPECT_TRUE(contents_of(kept_dir(*s) + "/" + *kept.begin()) == old) << "the kept copy is not the old text";
    }
  }
  for (const std::string& k : kept) {
    std::string name = k;
    // Named after the file, so that a user can tell whose text it is.
    EXPECT_NE(name.find("%" + DOCUMENT + "." + std::to_string(pid) + ".kept"), std::string::npos) << name;
  }
  chmod(folder(*s).c_str(), 0755);
}

// A small file system that is full: the save fails before a byte changes.
// On one terminal type: nothing here depends on it.
TEST(SaveSafetyFullDisk, LeavesTheFileAsItWas) {
  if (!running_as_root()) GTEST_SKIP() << "mounting a small file system needs root";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to run the editor without privileges";
  // The editor gets a mount namespace of its own through unshare, with a
  // 64 KiB tmpfs on the folder; the test reads the file through the
  // editor's /proc/PID/root.
  if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is needed";
  std::string old = text_of(100, "old text");
  // In the editor's namespace: a 64 KiB tmpfs on the folder, the document
  // in it, a file filling the rest, the folder closed.
  std::string inside = "mount -t tmpfs -o size=65536 tmpfs \"$1\" && cp old.txt \"$1/" + DOCUMENT + "\" && " +
                       "(dd if=/dev/zero of=\"$1/filler\" bs=4096 2>/dev/null; true) && chmod 555 \"$1\" && " +
                       "export DRAFTS=\"$1\" && exec " + editor_command();
  Options o = shell_script(TERMS.front(),
                           "mkdir -p '" + FOLDER + "' && echo $$ > pid && exec unshare --mount --propagation private " +
                               "sh -c '" + inside + "' sh \"$PWD/" + FOLDER + "\"",
                           132);
  o.files = {{"old.txt", old}};
  Session s(o);
  if (!wait_for_editor(s)) {
    if (!s.running()) GTEST_SKIP() << "cannot mount a tmpfs here:\n" << s.dump();
    FAIL() << s.dump();
  }
  ASSERT_TRUE(find_document(s));
  ASSERT_TRUE(s.wait_row_is(0, "line 1 of the old text")) << s.dump();
  pid_t pid = std::stoi(contents_of(s.dir() + "/pid"));
  std::string seen = "/proc/" + std::to_string(pid) + "/root" + document(s);
  ASSERT_EQ(contents_of(seen), old);
  // Twenty thousand more bytes than the disk can take.
  s.keys("M-<");
  for (int i = 0; i < 5; ++i) s.type(std::string(4000, 'n') + "\r");
  ASSERT_TRUE(s.wait_row(0, "nnnn")) << s.dump();
  s.keys("^X^S");
  ASSERT_TRUE(message_ends(s, " safely: overwrite it in place [y/n]?")) << s.dump();
  s.type("y");
  ASSERT_TRUE(s.wait_message("Cannot reserve space: No space left on device (file unchanged)")) << s.dump();
  EXPECT_TRUE(contents_of(seen) == old) << contents_of(seen).size() << " bytes";
  EXPECT_EQ(names_in(kept_dir(s)), std::set<std::string>{});
  EXPECT_TRUE(s.wait_row(MODE_ROW, "*")) << s.dump();  // still changed
  s.keys("^X^C");
  ASSERT_TRUE(message_ends(s, "Leave anyway [y/n]?")) << s.dump();
  s.type("y");
  EXPECT_TRUE(s.wait_exit()) << s.dump();
}

// ---- temporary files ------------------------------------------------------------------

// A killed editor's temporary file beside the document goes with the next
// save; a live editor's stays.
TEST_P(SaveSafety, StaleTemporaryFileGoesWithTheNextSave) {
  std::string old = text_of(2, "old text");
  std::string stale = "." + DOCUMENT + ".tavik-" + std::to_string(ended_pid());
  std::string live = "." + DOCUMENT + ".tavik-1";
  Options o = through_shell(GetParam(),
                            MAKE_DOCUMENT + " && echo partial > '" + FOLDER + "/" + stale + "' && echo partial > '" +
                                FOLDER + "/" + live + "'",
                            "", 132);
  o.files = {{"old.txt", old}};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(find_document(s));
  ASSERT_TRUE(s.wait_message("[Read 2 lines]")) << s.dump();
  EXPECT_EQ(names_in(folder(s)), (std::set<std::string>{DOCUMENT, stale, live}));
  s.type("new ");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 2 lines]")) << s.dump();
  EXPECT_EQ(contents_of(document(s)), "new " + old);
  EXPECT_EQ(names_in(folder(s)), (std::set<std::string>{DOCUMENT, live}));
}

// ---- changed on disk ------------------------------------------------------------------

TEST_P(SaveSafety, ChangedOnDiskAsksBeforeOverwriting) {
  Options o = through_shell(GetParam(), MAKE_DOCUMENT, "", 132);
  o.files = {{"old.txt", "old text\n"}};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(find_document(s));
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  s.type("mine ");
  ASSERT_TRUE(s.wait_row_is(0, "mine old text")) << s.dump();
  // Another program writes the file (a new file in its place).
  write_file(folder(s) + "/other", "their text\n");
  fs::rename(folder(s) + "/other", document(s));

  s.keys("^X^S");
  ASSERT_TRUE(message_ends(s, "chapter one notes.txt changed on disk since it was read; save anyway [y/n]?"))
      << s.dump();
  s.type("n");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  EXPECT_EQ(contents_of(document(s)), "their text\n");
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(document_mode_line(s, true), s.cols()))) << s.dump();

  s.keys("^X^S");
  ASSERT_TRUE(message_ends(s, " changed on disk since it was read; save anyway [y/n]?")) << s.dump();
  s.type("y");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_EQ(contents_of(document(s)), "mine old text\n");

  // Its own save is no change: no question the next time.
  ASSERT_TRUE(type_and_save(s, "more ", "[Wrote 1 line]"));
  EXPECT_EQ(contents_of(document(s)), "mine more old text\n");

  // A file deleted since is simply written again.
  fs::remove(document(s));
  ASSERT_TRUE(type_and_save(s, "back ", "[Wrote 1 line]"));
  EXPECT_EQ(contents_of(document(s)), "mine more back old text\n");
}

// ---- FIFOs, sockets and devices -------------------------------------------------------

// A listening socket bound to path (kept open by the object).
struct BoundSocket {
  explicit BoundSocket(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~BoundSocket() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
};

struct SpecialCase {
  const char* name;
  // Shell commands that make the special file, and its name as shell words.
  std::string make;
  std::string argument;
  std::string shown;       // the name as the message shows it
  std::string write_keys;  // typed at "Write file: " to name it
};

const std::vector<SpecialCase>& special_cases() {
  // Short names on the command line, as "mkfifo p; tavik p" has it.
  static const std::vector<SpecialCase> cases = {
      {"Fifo", "mkdir -p '" + FOLDER + "' && mkfifo '" + FOLDER + "/build.pipe' && cd '" + FOLDER + "'",
       "build.pipe", "build.pipe", "build.pipe^M"},
      // The same by its absolute name, blanks and all.
      {"FifoByLongName",
       "mkdir -p '" + FOLDER + "' && mkfifo '" + FOLDER + "/build.pipe' && export DRAFTS=\"$PWD/" + FOLDER + "\"",
       "\"$DRAFTS/build.pipe\"", "/drafts/build.pipe", "$DRAFTS/build.pipe^M"},
      {"Zero", "true", "/dev/zero", "/dev/zero", "/dev/zero^M"},
  };
  return cases;
}

class SpecialFiles : public ::testing::TestWithParam<TermCase> {};

// Named on the command line, found or written: never read or written, the
// editor never waits, the buffer is empty and in VIEW mode.
TEST_P(SpecialFiles, AreNotTextAndNeverHoldTheEditorUp) {
  const auto& [term, index] = GetParam();
  const SpecialCase& c = special_cases()[index];
  Options o = through_shell(term, c.make, c.argument, 132);
  Session s(o);
  ASSERT_TRUE(message_ends(s, c.shown + " is not a regular file")) << s.dump();
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(VIEW)")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "") << s.dump();
  s.type("x");
  ASSERT_TRUE(s.wait_message("[Key illegal in VIEW mode]")) << s.dump();

  // Writing a buffer to it is refused just as well, at once.
  s.keys("^XB");
  ASSERT_TRUE(message_starts(s, "Use buffer")) << s.dump();
  s.type("scratch");
  s.keys("^M");
  ASSERT_TRUE(s.wait_row(MODE_ROW, " scratch ")) << s.dump();
  s.type("some text");
  s.keys("^X^W");
  ASSERT_TRUE(message_starts(s, "Write file")) << s.dump();
  s.keys(c.write_keys);
  ASSERT_TRUE(message_ends(s, c.shown + " is not a regular file")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(message_ends(s, "Leave anyway [y/n]?")) << s.dump();
  s.type("y");
  EXPECT_TRUE(s.wait_exit()) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialFiles, every_term_and_case(special_cases().size()),
                         CaseName<special_cases>());

TEST_P(SaveSafety, SocketIsNotText) {
  // Bound before the editor starts, so in a directory of its own, removed
  // however the test ends.
  struct Place {
    Place() {
      if (mkdtemp(name)) made = true;
    }
    ~Place() {
      std::error_code ec;
      if (made) fs::remove_all(name, ec);
    }
    char name[32] = "/tmp/tavik-socket-XXXXXX";
    bool made = false;
  } place;
  ASSERT_TRUE(place.made);
  BoundSocket sock(std::string(place.name) + "/control socket");
  ASSERT_GE(sock.fd, 0);
  Session s(through_shell(GetParam(), std::string("cd ") + place.name, "'control socket'", 132));
  ASSERT_TRUE(s.wait_message("control socket is not a regular file")) << s.dump();
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(VIEW)")) << s.dump();
  s.keys("^X^C");
  EXPECT_TRUE(s.wait_exit()) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, SaveSafety, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
