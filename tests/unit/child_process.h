// Running a piece of a test in a child process: to kill it halfway through
// a save, to give it a mount namespace of its own, to run it as a user
// without privileges, or to stop it when it hangs.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

// How a child ended, and what its body reported.
struct ChildResult {
  std::string report;  // what the body returned ("" when all was well)
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;      // the signal that ended it, 0 for none
};

// Runs body in a forked child and waits for it. The body returns "" when
// all is well, else what went wrong; the child ends with _exit, so nothing
// of the test framework runs twice. After time_limit_seconds (0: none) the
// child is killed with SIGALRM: a body that would hang the test ends it.
inline ChildResult run_in_child(const std::function<std::string()>& body, unsigned time_limit_seconds = 0) {
  ChildResult result;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    result.report = "pipe failed";
    return result;
  }
  pid_t child = fork();
  if (child < 0) {
    result.report = "fork failed";
    return result;
  }
  if (child == 0) {
    close(pipe_fds[0]);
    if (time_limit_seconds) alarm(time_limit_seconds);
    std::string report = body();
    if (!report.empty()) (void)!write(pipe_fds[1], report.data(), report.size());
    _exit(report.empty() ? 0 : 1);
  }
  close(pipe_fds[1]);
  char chunk[256];
  for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;) result.report.append(chunk, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (result.report.empty() && result.exit_code != 0)
    result.report = result.signal ? std::string("child killed by ") + strsignal(result.signal) : "child failed";
  return result;
}

// The unprivileged user "nobody", or nullptr when there is none.
inline const passwd* nobody_user() { return getpwnam("nobody"); }

// In a child: becomes the user nobody. "" on success.
inline std::string become_nobody() {
  const passwd* nobody = nobody_user();
  if (!nobody) return "there is no user nobody";
  if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
    return "cannot become nobody";
  return "";
}

// In a child: a mount namespace of its own (mounts made from here on vanish
// with the child) with a tmpfs of size_bytes mounted on dir. "" on success.
inline std::string mount_private_tmpfs(const std::string& dir, long size_bytes) {
  if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("mount tmpfs: ") + std::strerror(errno);
  return "";
}

// True when this process may give a child its own tmpfs (root with the
// right to mount, outside a container that forbids it).
inline bool can_mount_tmpfs(const std::string& dir) {
  if (geteuid() != 0) return false;
  ChildResult r = run_in_child([&] { return mount_private_tmpfs(dir, 1 << 20); });
  return r.report.empty();
}
