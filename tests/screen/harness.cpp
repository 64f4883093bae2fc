// Screen-test harness: the program runs on the slave side of a pty, the
// harness holds the master and a libvterm screen fed with all output.

#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace screen {

namespace fs = std::filesystem;

namespace {

std::string encode_utf8(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Keep the raw output for a scan for sanitizer reports, up to this size.
constexpr size_t OUTPUT_KEPT = 4 << 20;

// Every test runs in HOME_PART under a new directory made from this.
constexpr std::string_view ROOT_TEMPLATE = "/tmp/tavik-screen-XXXXXX";
constexpr std::string_view HOME_PART = "/home";
constexpr std::string_view STATE_PART = "/state";

// Function-key letters of the key notation and the terminal capabilities
// (terminfo names) that send them, in order of preference.
struct FunctionKey {
  char letter;
  std::vector<const char*> caps;
};

const std::vector<FunctionKey>& function_keys() {
  static const std::vector<FunctionKey> table = {
      {'P', {"kcuu1"}},          {'N', {"kcud1"}},
      {'B', {"kcub1"}},          {'F', {"kcuf1"}},
      {'<', {"khome", "ka1"}},   {'>', {"kend", "kll", "kc1"}},
      {'V', {"knp", "kb2"}},     {'Z', {"kpp"}},
      {'C', {"kich1"}},          {'D', {"kdch1"}},
      {'1', {"kf1"}},            {'2', {"kf2"}},
      {'3', {"kf3"}},            {'4', {"kf4"}},
      {'5', {"kf5"}},            {'6', {"kf6"}},
      {'7', {"kf7"}},            {'8', {"kf8"}},
      {'9', {"kf9"}},            {'0', {"kf0", "kf10"}},
  };
  return table;
}

// The string of one terminfo capability, through tput; empty when missing.
std::string terminal_string(const std::string& term, const char* cap) {
  static std::map<std::string, std::string> cache;
  std::string key = term + '\0' + cap;
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  std::string command = "tput -T '" + term + "' " + cap + " 2>/dev/null";
  std::string value;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) value.append(buffer, got);
    if (pclose(pipe) != 0) value.clear();
  }
  cache[key] = value;
  return value;
}

std::string function_key(char letter, const std::string& term) {
  for (const FunctionKey& fk : function_keys()) {
    if (fk.letter != letter) continue;
    for (const char* cap : fk.caps) {
      std::string s = terminal_string(term, cap);
      if (!s.empty()) return s;
    }
  }
  throw std::invalid_argument(std::string("terminal ") + term + " has no key FN" + letter);
}

// One key at keys[i] (advancing i): a control character or a plain one.
void one_key(std::string_view keys, size_t& i, bool lower_letters, std::string& out) {
  char c = keys[i];
  if (c == '^' && i + 1 < keys.size()) {
    unsigned char k = static_cast<unsigned char>(keys[i + 1]);
    out += static_cast<char>(std::toupper(k) ^ 0x40);
    i += 2;
    return;
  }
  if (lower_letters) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out += c;
  i += 1;
}

std::string hex(unsigned long v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lx", v);
  return buffer;
}

std::string signal_name(int sig) {
  const char* name = strsignal(sig);
  return std::to_string(sig) + " (" + (name ? name : "?") + ")";
}

void write_output(const char* bytes, size_t len, void* user) {
  // Replies of the emulator (answers to terminal queries) go back to the
  // program as input.
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t done = ::write(fd, bytes, len);
    if (done <= 0) break;
    bytes += done;
    len -= static_cast<size_t>(done);
  }
}


// In the child, on the terminal: starts the program as a shell starts a job
// (its own process group, in the terminal's foreground), writes its process
// id into report, waits for it and ends as it ended.
[[noreturn]] void run_as_job(char** argv, char** envp, int report) {
  pid_t job = fork();
  if (job < 0) _exit(126);
  if (job == 0) {
    setpgid(0, 0);
    // Taking the foreground from the background needs SIGTTOU ignored.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(job, job);
  if (::write(report, &job, sizeof job) != sizeof job) _exit(126);
  close(report);
  int status = 0;
  while (waitpid(job, &status, 0) < 0)
    if (errno != EINTR) _exit(126);
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}
}  // namespace

// libvterm takes only the first mode of a private mode change that names
// several ("ESC [ ? 1006 ; 1000 h", as terminal descriptions write the mouse
// on and off); such a change is passed on as one sequence per mode. A
// sequence cut off at the end of the bytes waits in carry for the rest.
std::string one_mode_per_sequence(std::string& carry, std::string_view bytes) {
  std::string in = carry + std::string(bytes);
  carry.clear();
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    if (in.compare(i, 3, "\x1b[?") != 0) {
      if (in.size() - i < 3 && in[i] == '\x1b' && std::string_view("\x1b[?").starts_with(std::string_view(in).substr(i))) {
        carry = in.substr(i);
        break;
      }
      out += in[i++];
      continue;
    }
    size_t end = i + 3;
    while (end < in.size() && (std::isdigit(static_cast<unsigned char>(in[end])) || in[end] == ';')) ++end;
    if (end == in.size()) {
      carry = in.substr(i);
      break;
    }
    std::string params = in.substr(i + 3, end - i - 3);
    char final = in[end];
    if ((final == 'h' || final == 'l') && params.find(';') != std::string::npos) {
      std::stringstream modes(params);
      for (std::string mode; std::getline(modes, mode, ';');) out += "\x1b[?" + mode + final;
    } else {
      out += in.substr(i, end + 1 - i);
    }
    i = end + 1;
  }
  return out;
}

std::string stty_string(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return "tcgetattr failed: " + std::string(std::strerror(errno));
  std::string s = hex(t.c_iflag) + ':' + hex(t.c_oflag) + ':' + hex(t.c_cflag) + ':' + hex(t.c_lflag);
  for (int i = 0; i < NCCS; ++i) s += ':' + hex(t.c_cc[i]);
  return s;
}

std::string key_bytes(std::string_view keys, const std::string& term) {
  std::string out;
  size_t i = 0;
  while (i < keys.size()) {
    if (keys.substr(i, 2) == "M-" && i + 2 < keys.size()) {
      out += '\x1b';
      i += 2;
      one_key(keys, i, true, out);
    } else if (keys.substr(i, 2) == "FN" && i + 2 < keys.size()) {
      if (keys[i + 2] == '^')
        throw std::invalid_argument("no terminal sends FN^ keys: " + std::string(keys.substr(i)));
      out += function_key(keys[i + 2], term);
      i += 3;
    } else {
      one_key(keys, i, false, out);
    }
  }
  return out;
}

std::string mode_line(const ModeLine& m, int cols) {
  char fill = m.current ? '=' : ' ';
  std::string s;
  s += fill;                          // truncated file
  s += m.changed ? '*' : fill;        // changed
  s += fill;                          // narrowed: two marks
  s += fill;
  s += " Tarnwright 4.04 ";
  if (m.first_column > 0) s += "[<" + std::to_string(m.first_column) + "]";
  s += "(" + m.modes + ") ";
  s += std::string(2, fill) + " " + m.buffer + " " + std::string(2, fill);
  if (!m.file.empty()) s += " File: " + m.file + " ";
  size_t width = static_cast<size_t>(cols);
  if (s.size() > width) return s.substr(0, width - 1) + "$";
  return s + std::string(width - s.size(), fill);
}

bool wait_for_editor(Session& s, Millis timeout) {
  return s.wait_row(s.rows() - 2, " Tarnwright", timeout);
}

std::size_t dir_length() { return std::string_view(ROOT_TEMPLATE).size() + std::string_view(HOME_PART).size(); }

Session::Session(Options options)
    : term_(options.term), utf8_(options.utf8), rows_(options.rows), cols_(options.cols) {
  std::string root_template(ROOT_TEMPLATE);
  if (!mkdtemp(root_template.data())) throw std::runtime_error("mkdtemp failed");
  root_ = root_template;
  dir_ = root_ + std::string(HOME_PART);
  logs_ = root_ + "/logs";
  fs::create_directory(dir_);
  fs::create_directory(logs_);
  state_dir_ = root_ + std::string(STATE_PART) + "/tavik";
  for (const auto& [name, content] : options.files) {
    fs::path path = fs::path(dir_) / name;
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) throw std::runtime_error("cannot write test file " + path.string());
  }
  for (std::string& arg : options.args)
    for (std::size_t at = arg.find(DIR_TOKEN); at != std::string::npos; at = arg.find(DIR_TOKEN, at + dir_.size()))
      arg.replace(at, DIR_TOKEN.size(), dir_);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  modes_before_ = stty_string(slave_);
  tcgetattr(slave_, &termios_before_);

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, utf8_ ? 1 : 0);
  vterm_output_set_callback(vt_, write_output, &master_);
  vts_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.bell = [](void* user) {
      ++static_cast<Session*>(user)->bells_;
      return 1;
    };
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_MOUSE) static_cast<Session*>(user)->mouse_mode_ = value->number;
      return 1;
    };
    return c;
  }();
  vterm_screen_set_callbacks(vts_, &callbacks, this);
  vterm_screen_reset(vts_, 1);

  std::string program = options.program.empty() ? std::string(TAVIK_BINARY) : options.program;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());

  // The environment: the caller's, less what would let the machine's own
  // settings in, plus the test's HOME and TERM and the sanitizer logs.
  std::vector<std::string> env_text;
  std::string asan = "log_path=" + logs_ + "/asan";
  std::string ubsan = "log_path=" + logs_ + "/ubsan:print_stacktrace=1";
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    auto is = [&](std::string_view name) { return v.substr(0, name.size() + 1) == std::string(name) + "="; };
    if (is("HOME") || is("TERM") || is("LINES") || is("COLUMNS") || is("PWD") || is("XDG_STATE_HOME")) continue;
    // The locale is the test's: the machine's own would decide whether the
    // text is UTF-8.
    if (is("LANG") || is("LANGUAGE") || v.substr(0, 3) == "LC_") continue;
    if (is("ASAN_OPTIONS")) { asan = std::string(v.substr(13)) + ":" + asan; continue; }
    if (is("UBSAN_OPTIONS")) { ubsan = std::string(v.substr(14)) + ":" + ubsan; continue; }
    env_text.emplace_back(v);
  }
  env_text.push_back("HOME=" + dir_);
  // The editor's private state (kept copies, edit journals) goes beside the
  // test's directory, not into it and never into the user's own.
  env_text.push_back("XDG_STATE_HOME=" + root_ + std::string(STATE_PART));
  env_text.push_back("PWD=" + dir_);
  env_text.push_back("TERM=" + term_);
  env_text.push_back(utf8_ ? "LC_ALL=C.UTF-8" : "LC_ALL=C");
  env_text.push_back("ASAN_OPTIONS=" + asan);
  env_text.push_back("UBSAN_OPTIONS=" + ubsan);
  for (const std::string& change : options.env) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env_text, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env_text.push_back(change);
  }

  std::vector<char*> argv, envp;
  for (auto& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);

  int job_pipe[2] = {-1, -1};
  if (options.as_job && pipe2(job_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Child: the slave becomes the controlling terminal and stdin, stdout
    // and stderr. The parent keeps its own copy of the slave open, so its
    // modes can be read after the child has gone.
    if (login_tty(slave_) != 0) _exit(126);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    if (options.as_job) run_as_job(argv.data(), envp.data(), job_pipe[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (options.as_job) {
    close(job_pipe[1]);
    pid_t job = -1;
    ssize_t got;
    do got = ::read(job_pipe[0], &job, sizeof job);
    while (got < 0 && errno == EINTR);
    close(job_pipe[0]);
    if (got != sizeof job) throw std::runtime_error("the job did not start");
    job_pid_ = job;
  }
}

bool Session::stopped() const {
  std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state follows the command name, which is in parentheses.
  std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

void Session::reset_modes() {
  if (tcsetattr(slave_, TCSANOW, &termios_before_) != 0)
    ADD_FAILURE() << "tcsetattr failed: " << std::strerror(errno);
}

Session::~Session() {
  if (pid_ > 0 && !exited_) {
    reap(false);
    if (!exited_) {
      killed_ = true;
      if (job_pid_ > 0) kill(job_pid_, SIGKILL);
      kill(pid_, SIGKILL);
      reap(true);
    }
  }
  if (report_faults_) {
    std::string f = faults();
    if (!f.empty()) ADD_FAILURE() << f << "\nScreen:\n" << dump();
  }
  if (vt_) vterm_free(vt_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Session::reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (got == pid_) {
    exited_ = true;
    wait_status_ = status;
    modes_after_ = stty_string(slave_);
  }
}

void Session::hang_up() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
}

bool Session::pump(Millis wait) {
  if (master_ < 0) {
    // Hung up: only time passes.
    if (wait > 0ms) poll(nullptr, 0, static_cast<int>(wait.count()));
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0 || !(p.revents & POLLIN)) return false;
  bool any = false;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    any = true;
    std::string fed = one_mode_per_sequence(mode_carry_, std::string_view(buffer, static_cast<size_t>(got)));
    vterm_input_write(vt_, fed.data(), fed.size());
    if (output_.size() < OUTPUT_KEPT) output_.append(buffer, static_cast<size_t>(got));
  }
  return any;
}

void Session::raw(std::string_view bytes) {
  if (master_ < 0) {
    ADD_FAILURE() << "typing at a terminal that was hung up";
    return;
  }
  // Writes in pieces, reading output in between, so that neither side of
  // the pty can fill up and block the other.
  while (!bytes.empty()) {
    ssize_t done = ::write(master_, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<size_t>(done));
    } else if (errno == EAGAIN || errno == EINTR) {
      pump(10ms);
      reap(false);
      if (exited_) return;
    } else {
      ADD_FAILURE() << "write to pty failed: " << std::strerror(errno);
      return;
    }
  }
}

void Session::type(std::string_view text) { raw(text); }

// The emulator writes what the terminal would send into its output
// callback, which goes to the program; the program's output is read first,
// so that the emulator knows the modes it set.
void Session::paste(std::string_view text) {
  while (pump(0ms)) {
  }
  vterm_keyboard_start_paste(vt_);
  raw(text);
  vterm_keyboard_end_paste(vt_);
}

bool Session::bracketed_paste() {
  while (pump(0ms)) {
  }
  // What the emulator would send at the start of a paste, caught instead of
  // sent.
  std::string sent;
  vterm_output_set_callback(
      vt_, [](const char* bytes, size_t len, void* user) { static_cast<std::string*>(user)->append(bytes, len); },
      &sent);
  vterm_keyboard_start_paste(vt_);
  vterm_keyboard_end_paste(vt_);
  vterm_output_set_callback(vt_, write_output, &master_);
  return !sent.empty();
}

void Session::click(int row, int col, int button) {
  while (pump(0ms)) {
  }
  // The emulator would send a report in its own default form.
  if (mouse_mode_ == 0) return;
  vterm_mouse_move(vt_, row, col, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, button, true, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, button, false, VTERM_MOD_NONE);
}

void Session::wheel(int row, int col, bool up) {
  while (pump(0ms)) {
  }
  if (mouse_mode_ == 0) return;
  vterm_mouse_move(vt_, row, col, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, up ? 4 : 5, true, VTERM_MOD_NONE);
}

void Session::keys(std::string_view names) { raw(key_bytes(names, term_)); }

bool Session::wait_for(const std::function<bool()>& condition, Millis timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (pump(0ms)) {
    }
    if (condition()) return true;
    reap(false);
    if (exited_) {
      while (pump(0ms)) {
      }
      return condition();
    }
    auto left = std::chrono::ceil<Millis>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pump(std::min(left, Millis(50)));
  }
}

bool Session::wait_row(int r, std::string_view text, Millis timeout) {
  return wait_for([&] { return row(r).find(text) != std::string::npos; }, timeout);
}

bool Session::wait_row_is(int r, std::string_view text, Millis timeout) {
  std::string want(text);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  return wait_for([&] { return row_trimmed(r) == want; }, timeout);
}

bool Session::wait_message(std::string_view text, Millis timeout) {
  return wait_row_is(rows_ - 1, text, timeout);
}

bool Session::wait_screen(std::string_view text, Millis timeout) {
  return wait_for(
      [&] {
        for (int r = 0; r < rows_; ++r)
          if (row(r).find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
}

bool Session::wait_cursor(Cursor at, Millis timeout) {
  return wait_for([&] { return cursor() == at; }, timeout);
}

bool Session::wait_exit(Millis timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    reap(false);
    if (exited_) break;
    auto left = std::chrono::ceil<Millis>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pump(std::min(left, Millis(50)));
  }
  while (pump(0ms)) {
  }
  return true;
}

void Session::settle(Millis quiet, Millis timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!pump(quiet)) return;
  }
}

namespace {

// Row r of an emulator's screen, exactly cols characters: a blank for an
// empty cell, "?" for a character outside ASCII.
std::string screen_row(VTermScreen* screen, int r, int cols) {
  std::string text(static_cast<size_t>(cols), ' ');
  for (int c = 0; c < cols; ++c) {
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(screen, VTermPos{r, c}, &cell)) continue;
    uint32_t ch = cell.chars[0];
    if (ch == 0 || ch == static_cast<uint32_t>(-1)) continue;
    text[static_cast<size_t>(c)] = ch < 128 ? static_cast<char>(ch) : '?';
  }
  return text;
}

}  // namespace

std::string Session::utf8_row(int r) const {
  std::string text;
  if (r < 0 || r >= rows_) return std::string(static_cast<size_t>(cols_), ' ');
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(vts_, VTermPos{r, c}, &cell) || cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // the second column of a wide one
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) text += encode_utf8(cell.chars[i]);
  }
  return text;
}

std::string shown_as(std::string_view printed) {
  const int cols = static_cast<int>(printed.size()) + 1;
  VTerm* vt = vterm_new(1, cols);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, printed.data(), printed.size());
  std::string text = screen_row(screen, 0, cols);
  vterm_free(vt);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Session::row(int r) const {
  if (r < 0 || r >= rows_) return std::string(static_cast<size_t>(cols_), ' ');
  if (utf8_) return utf8_row(r);
  return screen_row(vts_, r, cols_);
}

std::string Session::row_trimmed(int r) const {
  std::string text = row(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Cursor Session::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

bool Session::reverse(int r, int c) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(vts_, VTermPos{r, c}, &cell)) return false;
  return cell.attrs.reverse != 0;
}

namespace {

int colour_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a colour given as red, green and blue: never sent here
}

}  // namespace

int Session::foreground(int r, int c) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(vts_, VTermPos{r, c}, &cell)) return -1;
  return colour_index(cell.fg, true);
}

int Session::background(int r, int c) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(vts_, VTermPos{r, c}, &cell)) return -1;
  return colour_index(cell.bg, false);
}

std::string Session::dump() const {
  std::ostringstream out;
  Cursor at = cursor();
  for (int r = 0; r < rows_; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "%3d", r);
    out << number << (reverse(r, 0) ? "#" : "|") << row_trimmed(r) << "\n";
  }
  out << "cursor " << at.row << "," << at.col;
  return out.str();
}

void Session::scribble(std::string_view bytes) {
  while (pump(0ms)) {
  }
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void Session::resize(int rows, int cols) {
  // What was printed before the change belongs to the old size.
  while (pump(0ms)) {
  }
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  vterm_set_size(vt_, rows, cols);
  // Terminals differ in what they keep of the old screen; the emulator keeps
  // nothing, so that no wait can be met by the remains of the old screen
  // (its bottom rows moved up, cut to the new width), only by what the
  // program draws at the new size.
  constexpr std::string_view BLANK = "\x1b[H\x1b[2J";
  vterm_input_write(vt_, BLANK.data(), BLANK.size());
  rows_ = rows;
  cols_ = cols;
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) ADD_FAILURE() << "TIOCSWINSZ failed: " << std::strerror(errno);
}

bool Session::running() {
  reap(false);
  return !exited_;
}

int Session::exit_status() {
  reap(false);
  if (!exited_ || !WIFEXITED(wait_status_)) return -1;
  return WEXITSTATUS(wait_status_);
}

int Session::term_signal() {
  reap(false);
  if (!exited_ || !WIFSIGNALED(wait_status_)) return 0;
  return WTERMSIG(wait_status_);
}

std::string Session::read_file(const std::string& name) const {
  std::ifstream file(dir_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Session::faults() {
  std::string found;
  reap(false);
  if (exited_ && !killed_ && WIFSIGNALED(wait_status_))
    found += "program died by signal " + signal_name(WTERMSIG(wait_status_)) + "\n";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(logs_, ec)) {
    std::ifstream file(entry.path());
    std::ostringstream text;
    text << file.rdbuf();
    found += "sanitizer report " + entry.path().filename().string() + ":\n" + text.str() + "\n";
  }
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    if (output_.find(mark) != std::string::npos)
      found += std::string("the program printed a sanitizer report (\"") + mark + "\")\n";
  }
  return found;
}

}  // namespace screen
