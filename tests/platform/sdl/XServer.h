#pragma once
// An Xvfb server of a test's own, on the first free display; display is -1 when Xvfb is
// missing or did not start. Ended with the object, or with the test program when that
// dies first; its standard streams go to /dev/null.
#include "platform/win32/Win32Kernel.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace testing_support {

// The exit status, or -1 when the process has not ended within the limit (it is then killed).
inline int waitForExit(pid_t child, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 20) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    Sleep(20);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

class XServer {
 public:
  XServer() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // The server must not outlive the test program, nor hold what it inherited from it:
      // ctest waits for the end of the test's output pipe, so a server left holding it after
      // a crash would keep ctest waiting past its time-out.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(0);  // the test program ended before the line above
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
      dup2(fds[1], 3);
      for (int other = 4; other < 1024; ++other) close(other);
      const std::string fd = "3";
      // No reset when the last client goes: tests connect and disconnect again and again,
      // and a connection made during a reset fails.
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number comes as digits and a newline, possibly in two writes; the pipe stays open
    // until the newline, or Xvfb's second write would end it with SIGPIPE.
    std::string text;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') text += c;
    close(fds[0]);
    if (!text.empty()) display_ = std::atoi(text.c_str());
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      waitForExit(pid_, 10000);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Kills the server at once, as a crash or a closed remote session does.
  void killNow() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitForExit(pid_, 10000);
    pid_ = -1;
  }

  int display() const { return display_; }
  pid_t pid() const { return pid_; }
  std::string name() const { return ":" + std::to_string(display_); }

 private:
  pid_t pid_ = -1;
  int display_ = -1;
};

}  // namespace testing_support
