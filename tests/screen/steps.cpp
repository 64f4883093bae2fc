// Bodies of the shared screen-test helpers declared in steps.h.

#include "steps.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace screen {

Options on_term(const std::string& term) {
  Options o;
  o.term = term;
  return o;
}

// The one name both creates the file and becomes the editor's only argument, so the two cannot
// drift apart.
Options with_file(const std::string& term, const std::string& content, const std::string& name) {
  Options o = on_term(term);
  o.files = {{name, content}};
  o.args = {name};
  return o;
}

// Each of the two waits gets the full time, so a failure can take twice `wait`. The mode line is
// looked at only once the editor has come up.
bool shows_text_file(Session& s, Millis wait) {
  return wait_for_editor(s, wait) && s.wait_row(MODE_ROW, " text ", wait);
}

// The argument is built before a session exists, so DIR_TOKEN stands where name_in later puts the
// session's real directory.
std::string FilePath::argument() const { return absolute ? std::string(DIR_TOKEN) + "/" + relative : relative; }

std::string FilePath::name_in(const Session& s) const { return absolute ? s.dir() + "/" + relative : relative; }

std::size_t FilePath::length() const { return absolute ? dir_length() + 1 + relative.size() : relative.size(); }

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
std::string FilePath::last_component() const { return relative.substr(relative.rfind('/') + 1); }

namespace {

// A directory level of realistic names: a blank and a two-byte letter.
constexpr std::string_view DIRECTORY = "Übungen 2024/";
// A file name at least this long takes the blank and the UTF-8 letter too.
constexpr std::string_view FILE_NAME = "my café notes-abcdefghijklmnopqrstuvwxyz0123456789";
// realistic_path adds a directory level only while at least this many bytes stay free for the file
// name.
constexpr std::size_t SHORTEST_FILE_PART = 12;

// The first n bytes of FILE_NAME, never ending in a blank or inside the
// two-byte letter (either would make a name no user types).
std::string file_part(std::size_t n) {
  std::string name(FILE_NAME.substr(0, n));
  if (n > FILE_NAME.size()) name.append(n - FILE_NAME.size(), 'z');
  unsigned char last = static_cast<unsigned char>(name.back());
  // Cut at 3 bytes the name ends in a blank, and at 7 in the lead byte of the two-byte letter;
  // both become 'x', which keeps the length at n. A complete letter ends in a byte below 0xC0 and
  // stays. n must be at least 1, since back() needs a character.
  if (last == ' ' || last >= 0xC0) name.back() = 'x';
  return name;
}

}  // namespace

// The result's length() is exactly `length`, in bytes. For a relative path of 40, two 14-byte
// directory levels leave 12 bytes, which file_part fills.
FilePath realistic_path(std::size_t length, bool absolute) {
  FilePath path;
  path.absolute = absolute;
  std::size_t prefix = absolute ? dir_length() + 1 : 0;
  // A length equal to the prefix is refused too, as it leaves no byte for the file name.
  if (length <= prefix) throw std::invalid_argument("no absolute name is that short here");
  std::size_t body = length - prefix;
  while (body - path.relative.size() >= DIRECTORY.size() + SHORTEST_FILE_PART) path.relative += DIRECTORY;
  path.relative += file_part(body - path.relative.size());
  return path;
}

Options with_file(const std::string& term, const std::string& content, const FilePath& path) {
  Options o = on_term(term);
  o.files = {{path.relative, content}};
  o.args = {path.argument()};
  return o;
}

std::string typed_name(const std::string& name) {
  std::string keys;
  for (char c : name) {
    // A CTRL-Q goes before each blank, so "a b" becomes four keys.
    if (c == ' ') keys += '\x11';
    keys += c;
  }
  return keys;
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

std::string cursor_row(const Session& s) { return s.row_trimmed(s.cursor().row); }

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  // Short strings are easiest read whole.
  constexpr size_t WHOLE = 200;
  if (got.size() <= WHOLE && want.size() <= WHOLE)
    return "got " + testing::PrintToString(got) + ", want " + testing::PrintToString(want);
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  // When one string is a prefix of the other, i stops at the shorter size; substr at exactly
  // got.size() is valid and gives an empty string.
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at byte " + std::to_string(i) + ", got " + testing::PrintToString(got.substr(i, 40));
}

::testing::AssertionResult run_step(Session& s, const Step& step, Millis wait) {
  // The keys go out once, then row, cursor and message are awaited in turn, each with the full
  // time. A negative row, ANY_CURSOR or an empty message skips its check, whereas an empty text
  // with a row of 0 or more demands a blank row.
  s.keys(step.keys);
  if (step.row >= 0 && !s.wait_row_is(step.row, step.text, wait))
    return ::testing::AssertionFailure() << "after " << step.keys << ": row " << step.row << " should read \""
                                         << step.text.substr(0, 80) << "\"\n"
                                         << s.dump();
  if (step.cursor != ANY_CURSOR && !s.wait_cursor(step.cursor, wait))
    return ::testing::AssertionFailure() << "after " << step.keys << ": cursor should be at " << step.cursor.row
                                         << "," << step.cursor.col << "\n"
                                         << s.dump();
  if (!step.message.empty() && !s.wait_message(step.message, wait))
    return ::testing::AssertionFailure() << "after " << step.keys << ": message should read \"" << step.message
                                         << "\"\n"
                                         << s.dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult run_steps(Session& s, const std::vector<Step>& steps, Millis wait) {
  for (const Step& step : steps) {
    ::testing::AssertionResult result = run_step(s, step, wait);
    // Later steps build on the state this one should have reached, so the first failure ends the
    // run.
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult run_cursor_steps(Session& s, const std::vector<CursorStep>& steps) {
  for (const CursorStep& step : steps) {
    s.keys(step.keys);
    if (!s.wait_cursor(step.cursor)) return ::testing::AssertionFailure() << "after " << step.keys << "\n" << s.dump();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult saved_as(Session& s, const std::string& want, Millis wait) {
  return saved_as(s, FilePath{"text"}, want, wait);
}

::testing::AssertionResult saved_as(Session& s, const FilePath& path, const std::string& want, Millis wait) {
  s.keys("^X^S");
  // The file is read only after the message starts with "[Wrote ", since an earlier read could
  // find the old content.
  if (!s.wait_for([&] { return s.message().rfind("[Wrote ", 0) == 0; }, wait))
    return ::testing::AssertionFailure() << "no \"[Wrote\" message\n" << s.dump();
  std::string got = s.read_file(path.relative);
  if (got != want) return ::testing::AssertionFailure() << "saved file differs: " << difference(got, want);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult run_named(Session& s, const std::string& name, int message_row) {
  // A negative row means the last row of the screen as it is now.
  if (message_row < 0) message_row = s.rows() - 1;
  s.keys("M-X");
  // The name is typed only once the prompt stands there. Success means only that the name and
  // Return were sent; the caller checks what the command did.
  if (!s.wait_row_is(message_row, ":"))
    return ::testing::AssertionFailure() << "no \":\" prompt on row " << message_row << "\n" << s.dump();
  s.type(name);
  s.keys("^M");
  return ::testing::AssertionSuccess();
}

}  // namespace screen


namespace screen {

// argv[0] must be a path, because execv does not search PATH. The status keeps its initial value
// when a pipe or fork fails or a signal ends the program.
Captured run_captured(const std::vector<std::string>& argv) {
  Captured result;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // This runs in the child, so the test's own environment keeps its TERM.
    unsetenv("TERM");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent must drop its write ends, or read would never report the end of the output and the
  // loop would not finish.
  close(out[1]);
  close(err[1]);
  // Both pipes are drained together, so that neither can fill up and stop
  // the program.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts as well, because a pipe closed with nothing left to read may report it
      // without POLLIN; the read then returns 0 and closes that end. poll ignores the negative
      // descriptor left behind.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace screen


namespace screen {

InstalledCopy::InstalledCopy(const std::vector<std::pair<std::string, std::string>>& share_files) {
  namespace fs = std::filesystem;
  char root_template[] = "/tmp/tavik-installed-XXXXXX";
  // mkdtemp writes the final name into its argument, hence the writable array.
  if (!mkdtemp(root_template)) throw std::runtime_error("mkdtemp failed");
  root_ = root_template;
  fs::create_directories(root_ + "/bin");
  program_ = root_ + "/bin/tavik";
  // copy_file carries the permissions over, so the copy can be executed.
  fs::copy_file(TAVIK_BINARY, program_);
  if (share_files.empty()) return;
  fs::create_directories(root_ + "/share/tavik");
  // The share directory is flat: write_file creates no directories, so a name must not contain
  // one.
  for (const auto& [name, content] : share_files) write_file(root_ + "/share/tavik/" + name, content);
}

InstalledCopy::~InstalledCopy() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ec);
}

}  // namespace screen
