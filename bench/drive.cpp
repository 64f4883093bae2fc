// Benchmark driver: runs one editor on the slave side of a pseudo-terminal,
// types its keys, watches its screen (through libvterm) for marker texts and
// reports the wall time until the editor has exited, the peak resident memory
// of the editor process and the times of named moments in between.
//
//   drive [options] STEP... -- PROGRAM [ARG...]
//
// Options:
//   --rows N, --cols N    terminal size (default 24 x 80)
//   --timeout SECONDS     limit for each wait and for the exit (default 120)
//   --answer TEXT=KEYS    while waiting for the exit, type KEYS once if the
//                         screen shows TEXT (a prompt); reported as answered=1
//   --no-pty              run PROGRAM with its output thrown away, no terminal,
//                         no steps: just the wall time and peak memory
//   --screen FILE         write the last screen to FILE (for a failed run)
// Steps, run in order:
//   wait:TEXT             wait until TEXT is on the screen (rows joined, so a
//                         text wrapped at the right margin is found too)
//   gone:TEXT             wait until TEXT is no longer on the screen
//   row:N:TEXT            wait until screen row N (0 is the top) begins with
//                         TEXT
//   send:KEYS             type KEYS
//   mark:NAME             remember the time now as NAME
// KEYS and TEXT take the escapes \e (escape), \r, \n, \t, \\, \xHH and \cX
// (control-X).
//
// One result line goes to standard output:
//   status=ok wall=SECONDS maxrss_kib=N exit=CODE answered=0|1 NAME=SECONDS...
// where each NAME is the time of that mark from the start; on a failure
// status=timeout (with step=N) or status=error, and the screen goes to stderr.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Step {
  enum Kind { WAIT, GONE, ROW, SEND, MARK } kind;
  std::string text;
  int row = 0;  // for ROW
};

struct Answer {
  std::string prompt;
  std::string keys;
};

struct Options {
  int rows = 24;
  int cols = 80;
  double timeout = 120.0;
  bool no_pty = false;
  std::string screen_file;
  std::vector<Answer> answers;
  std::vector<Step> steps;
  std::vector<char*> program;  // null-terminated argv
};

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "drive: %s\nusage: drive [options] STEP... -- PROGRAM [ARG...]\n", why);
  std::exit(2);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns the backslash escapes of a step argument into the bytes they stand for.
std::string unescape(std::string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\\' || i + 1 == in.size()) {
      out += c;
      continue;
    }
    char e = in[++i];
    switch (e) {
      case 'e': out += '\033'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case 'c':
        if (i + 1 == in.size()) usage("\\c needs a character");
        out += char(in[++i] & 0x1f);
        break;
      case 'x': {
        int hi = i + 1 < in.size() ? hex_digit(in[i + 1]) : -1;
        int lo = i + 2 < in.size() ? hex_digit(in[i + 2]) : -1;
        if (hi < 0 || lo < 0) usage("\\x needs two hex digits");
        out += char(hi * 16 + lo);
        i += 2;
        break;
      }
      default: out += '\\'; out += e; break;
    }
  }
  return out;
}

Options parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) usage((std::string(name) + " needs a value").c_str());
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") {
      ++i;
      break;
    } else if (a == "--rows") {
      o.rows = std::atoi(value("--rows").c_str());
    } else if (a == "--cols") {
      o.cols = std::atoi(value("--cols").c_str());
    } else if (a == "--timeout") {
      o.timeout = std::atof(value("--timeout").c_str());
    } else if (a == "--no-pty") {
      o.no_pty = true;
    } else if (a == "--screen") {
      o.screen_file = value("--screen");
    } else if (a == "--answer") {
      std::string v = value("--answer");
      size_t eq = v.find('=');
      if (eq == std::string::npos) usage("--answer needs TEXT=KEYS");
      o.answers.push_back({unescape(v.substr(0, eq)), unescape(v.substr(eq + 1))});
    } else if (a.starts_with("wait:")) {
      o.steps.push_back({Step::WAIT, unescape(a.substr(5))});
    } else if (a.starts_with("gone:")) {
      o.steps.push_back({Step::GONE, unescape(a.substr(5))});
    } else if (a.starts_with("row:")) {
      std::string_view rest = a.substr(4);
      size_t colon = rest.find(':');
      if (colon == 0 || colon == std::string_view::npos) usage("row: needs N:TEXT");
      int row = std::atoi(std::string(rest.substr(0, colon)).c_str());
      o.steps.push_back({Step::ROW, unescape(rest.substr(colon + 1)), row});
    } else if (a.starts_with("send:")) {
      o.steps.push_back({Step::SEND, unescape(a.substr(5))});
    } else if (a.starts_with("mark:")) {
      o.steps.push_back({Step::MARK, std::string(a.substr(5))});
    } else {
      usage(("unknown argument " + std::string(a)).c_str());
    }
  }
  if (i >= argc) usage("no program given");
  for (; i < argc; ++i) o.program.push_back(argv[i]);
  o.program.push_back(nullptr);
  if (o.rows < 2 || o.cols < 10) usage("terminal too small");
  return o;
}

void print_result(const char* status, double wall, const rusage& ru, int wait_status,
                  bool answered, const std::vector<std::pair<std::string, double>>& marks,
                  int failed_step) {
  int code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
             : WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : -1;
  std::printf("status=%s wall=%.4f maxrss_kib=%ld exit=%d answered=%d", status, wall,
              ru.ru_maxrss, code, answered ? 1 : 0);
  if (failed_step >= 0) std::printf(" step=%d", failed_step);
  for (const auto& [name, t] : marks) std::printf(" %s=%.6f", name.c_str(), t);
  std::printf("\n");
}

// Runs a program without a terminal: the reference commands (dd) go here.
int run_plain(const Options& o) {
  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("drive: fork");
    return 1;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(o.program[0], o.program.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) < 0) {
    std::perror("drive: wait4");
    return 1;
  }
  double wall = now() - start;
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  print_result(ok ? "ok" : "error", wall, ru, status, false, {}, -1);
  return ok ? 0 : 1;
}

// The pseudo-terminal session: the master side, the emulated screen and the
// child process.
struct Session {
  int master = -1;
  pid_t pid = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool closed = false;  // the slave side is gone: the editor has exited
  int rows = 0;
  int cols = 0;
};

// The terminal's own replies (device attributes, cursor position reports)
// go back to the program as a real terminal would send them.
void reply_to_program(const char* bytes, size_t len, void* user) {
  auto* s = static_cast<Session*>(user);
  while (len > 0) {
    ssize_t put = write(s->master, bytes, len);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += put;
    len -= size_t(put);
  }
}

void type_keys(Session& s, const std::string& keys) {
  reply_to_program(keys.data(), keys.size(), &s);
}

// The screen's text, rows joined without separators; cells that are not
// plain ASCII read as '?'.
std::string screen_text(const Session& s) {
  std::string text;
  text.reserve(size_t(s.rows) * size_t(s.cols));
  for (int row = 0; row < s.rows; ++row) {
    for (int column = 0; column < s.cols; ++column) {
      VTermScreenCell cell;
      VTermPos pos{row, column};
      if (!vterm_screen_get_cell(s.screen, pos, &cell)) {
        text += ' ';
        continue;
      }
      uint32_t ch = cell.chars[0];
      text += ch == 0 ? ' ' : ch < 128 ? char(ch) : '?';
    }
  }
  return text;
}

void dump_screen(const Session& s, FILE* to) {
  std::string text = screen_text(s);
  for (int row = 0; row < s.rows; ++row) {
    std::string line = text.substr(size_t(row) * size_t(s.cols), size_t(s.cols));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(to, "|%s\n", line.c_str());
  }
}

// Reads what the program has written, waiting at most until the deadline for
// the first byte, then everything already waiting. Returns false at the
// deadline with nothing read.
bool pump(Session& s, double deadline) {
  char buffer[65536];
  bool got = false;
  for (;;) {
    double left = deadline - now();
    int wait_ms = got ? 0 : left <= 0 ? 0 : int(left * 1000) + 1;
    pollfd p{s.master, POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return got;
    }
    if (r == 0) return got;
    ssize_t n = read(s.master, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // EIO: every slave descriptor is closed
      s.closed = true;
      return true;
    }
    vterm_input_write(s.vt, buffer, size_t(n));
    got = true;
  }
}

// Whether the screen is as a waiting step wants it.
bool step_done(const Session& s, const Step& step) {
  std::string text = screen_text(s);
  switch (step.kind) {
    case Step::WAIT: return text.find(step.text) != std::string::npos;
    case Step::GONE: return text.find(step.text) == std::string::npos;
    case Step::ROW: {
      if (step.row < 0 || step.row >= s.rows) return false;
      std::string_view row(text.data() + size_t(step.row) * size_t(s.cols), size_t(s.cols));
      return row.starts_with(step.text);
    }
    default: return true;
  }
}

bool start_session(Session& s, const Options& o) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.cols);
  s.rows = o.rows;
  s.cols = o.cols;
  s.vt = vterm_new(o.rows, o.cols);
  vterm_set_utf8(s.vt, 1);
  vterm_output_set_callback(s.vt, reply_to_program, &s);
  s.screen = vterm_obtain_screen(s.vt);
  vterm_screen_reset(s.screen, 1);
  s.pid = forkpty(&s.master, nullptr, nullptr, &ws);
  if (s.pid < 0) {
    std::perror("drive: forkpty");
    return false;
  }
  if (s.pid == 0) {
    execvp(o.program[0], o.program.data());
    std::fprintf(stderr, "drive: cannot run %s: %s\n", o.program[0], std::strerror(errno));
    _exit(127);
  }
  return true;
}

int run_pty(const Options& o) {
  Session s;
  double start = now();
  if (!start_session(s, o)) return 1;

  std::vector<std::pair<std::string, double>> marks;
  int failed_step = -1;
  for (size_t i = 0; i < o.steps.size() && failed_step < 0; ++i) {
    const Step& step = o.steps[i];
    if (step.kind == Step::SEND) {
      type_keys(s, step.text);
    } else if (step.kind == Step::MARK) {
      marks.emplace_back(step.text, now() - start);
    } else {
      double deadline = now() + o.timeout;
      while (!step_done(s, step)) {
        if (s.closed || !pump(s, deadline)) {
          failed_step = int(i);
          break;
        }
      }
    }
  }

  // Wait for the exit, answering a prompt once if one shows up.
  bool answered = false;
  double deadline = now() + o.timeout;
  while (failed_step < 0 && !s.closed) {
    if (!answered) {
      std::string text = screen_text(s);
      for (const Answer& a : o.answers) {
        if (text.find(a.prompt) != std::string::npos) {
          type_keys(s, a.keys);
          answered = true;
          break;
        }
      }
    }
    if (!pump(s, deadline)) failed_step = int(o.steps.size());
  }

  if (failed_step >= 0) kill(s.pid, SIGKILL);
  int status = 0;
  rusage ru{};
  while (wait4(s.pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  double wall = now() - start;

  if (failed_step >= 0) {
    std::fprintf(stderr, "drive: step %d not reached; screen:\n", failed_step);
    dump_screen(s, stderr);
  }
  if (!o.screen_file.empty()) {
    if (FILE* f = std::fopen(o.screen_file.c_str(), "w")) {
      dump_screen(s, f);
      std::fclose(f);
    }
  }
  print_result(failed_step >= 0 ? "timeout" : "ok", wall, ru, status, answered, marks,
               failed_step);
  close(s.master);
  vterm_free(s.vt);
  return failed_step >= 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  return o.no_pty ? run_plain(o) : run_pty(o);
}
