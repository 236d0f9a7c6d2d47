// A second process of the machine for the file and profile tests, run from
// plat_kernel_child with its stdin and stdout on pipes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace plat_kernel_test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args, const char* program = "plat_kernel_child") {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = std::string(PLAT_TEST_MODULE_DIR) + "/" + program;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    Release();
    if (fromChild_ >= 0) ::close(fromChild_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // The next line the child writes, as a number; -1 when it wrote none.
  long ReadNumber() {
    std::string line;
    char c;
    while (::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
    return line.empty() ? -1 : std::stol(line);
  }
  // The same, but -1 when no whole line comes within ms milliseconds.
  long ReadNumberWithin(int ms) {
    std::string line;
    char c;
    for (;;) {
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, ms) != 1 || ::read(fromChild_, &c, 1) != 1) return -1;
      if (c == '\n') return line.empty() ? -1 : std::stol(line);
      line += c;
    }
  }
  pid_t pid() const { return pid_; }
  // Closes the child's stdin: a holding child lets go and ends.
  void Release() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // The exit code, or -1 when the child did not exit normally.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace plat_kernel_test
