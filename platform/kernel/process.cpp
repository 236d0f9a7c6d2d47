// CreateProcess over posix_spawn; a reaper thread per process signals its
// handle when it ends.
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "kernel_internal.h"
#include "platform/internal/handles.h"
#include "platform/internal/host.h"
#include "platform/internal/process_hooks.h"
#include "platform/internal/shared_objects.h"
#include "platform/text.h"
#include "platform/security.h"

// Starts host programs for the CreateProcess family and reports how they end. The A and W entry
// points convert their strings and meet in Launch, which resolves the program, builds argv and the
// environment, spawns the child and hands out a handle to a ProcessObject. A detached thread
// running Reap waits for the child and publishes its exit code, which GetExitCodeProcess and waits
// on the handle then see. Successful launches are also kept in a list, under its own lock, that
// can be read back and cleared.
extern char** environ;

namespace {

// State shared by the handle and the reaper thread. The pid is set before the reaper starts and
// doesn't change afterwards; finished and exitCode change together when the child ends.
class ProcessObject : public plat::WaitableObject {
 public:
  ProcessObject() : WaitableObject(plat::KindProcess) {}
  bool IsSignaled(DWORD) const override { return finished; }
  // Nothing is consumed by a wait: an ended process stays signaled for every later waiter.
  void Acquire(DWORD) override {}
  pid_t pid = -1;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  // Exit code reported when a signal ends the child. TerminateProcess replaces it; a child killed
  // by other means reports 1.
  DWORD killCode = 1;
};

std::mutex g_launchLock;
// Allocated once and never freed, so static destruction at exit can't take it from a thread still
// using it. Callers hold g_launchLock.
std::vector<plat::ProcessLaunch>& Launches() {
  static auto* v = new std::vector<plat::ProcessLaunch>;
  return *v;
}

// Takes the shared_ptr by value, so the object outlives a caller that closes its handle before the
// child ends.
void Reap(std::shared_ptr<ProcessObject> p) {
  int status = 0;
  // A signal can interrupt waitpid without the child having ended, so EINTR repeats the wait.
  while (::waitpid(p->pid, &status, 0) < 0 && errno == EINTR) {
  }
  plat::ChangeWaitState([&] {
    // A normal exit wins even if TerminateProcess was called just before it. The host keeps only
    // the low 8 bits of an exit status, so a child that exits with 259 is reported as 3.
    DWORD code = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : p->killCode;
    p->exitCode = code;
    p->finished = true;
  });
}

// The environment block as "NAME=value" strings.
std::vector<std::string> EnvironmentOf(LPVOID block, bool unicode) {
  std::vector<std::string> out;
  if (!block) {
    for (char** e = environ; *e; ++e) out.emplace_back(*e);
    return out;
  }
  if (unicode) {
    // An empty string ends the block: "A=1", "B=2" and a final extra null give two entries, and a
    // block that starts with a null gives none.
    for (auto* p = static_cast<const char16_t*>(block); *p; p += std::char_traits<char16_t>::length(p) + 1)
      out.push_back(plat::ToUtf8(p));
  } else {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1)
      out.push_back(plat::ToUtf8(plat::Decode8(CP_ACP, p)));
  }
  // The child stays on this machine and in this run.
  plat::SharedRunId();
  // A caller's own block may leave these out, so this process's values are added to it; a variable
  // that isn't set here is skipped.
  for (const char* keep : {"PLATFORM_ROOT", "PLATFORM_RUN_ID", "PLATFORM_CLOCK_SCALE"}) {
    const char* v = std::getenv(keep);
    if (v) out.push_back(std::string(keep) + "=" + v);
  }
  return out;
}

// Common path of the CreateProcess calls. Each check that fails sets the last error and returns
// before a process exists, and info is filled in only after a successful spawn.
BOOL Launch(LPCWSTR app, LPCWSTR cmdLine, DWORD flags, LPVOID env, LPCWSTR dir, const char16_t* desktop,
            HANDLE token, LPPROCESS_INFORMATION info) {
  std::vector<std::u16string> args = plat::SplitCommandLine(cmdLine ? cmdLine : u"");
  // A non-empty app names the program and the command line supplies only arguments; otherwise the
  // first argument is the program too.
  std::u16string program = app && *app ? std::u16string(app) : args.empty() ? u"" : args[0];
  if (program.empty() || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::ProcessLaunch launch;
  DWORD error = ERROR_FILE_NOT_FOUND;
  if (!plat::MapPath(program, launch.program, error) || ::access(launch.program.c_str(), X_OK) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (dir && *dir && !plat::MapPath(dir, launch.workingDir, error)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // The child needs an argv[0] even when only app was given.
  if (args.empty()) args.push_back(program);
  for (const auto& a : args) launch.argv.push_back(plat::ToUtf8(a));
  launch.flags = flags;
  launch.desktop = desktop ? desktop : u"";
  launch.token = token;
  if (token) {
    WCHAR user[256] = {};
    // If the token can't be read the launch goes on, with tokenUser left empty.
    if (PlatSecurityTokenInfo(token, user, 256, &launch.tokenSession)) launch.tokenUser = user;
  }
  plat::SharedRunId();  // fixes the run before the child copies the environment
  std::vector<std::string> envs = EnvironmentOf(env, (flags & CREATE_UNICODE_ENVIRONMENT) != 0);

  // These arrays borrow the buffers of launch.argv and envs, so neither may be changed until
  // posix_spawn returns. The null pointers end the lists.
  std::vector<char*> argv, envp;
  for (auto& a : launch.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory change happens in the child; this process keeps its own working directory.
  if (!launch.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.workingDir.c_str());
  auto p = std::make_shared<ProcessObject>();
  int r = posix_spawn(&p->pid, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) {
    SetLastError(r == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Started only after the spawn has stored the pid that Reap waits for.
  std::thread(Reap, p).detach();
  {
    std::lock_guard<std::mutex> guard(g_launchLock);
    // Failed launches have returned by now, so the list holds only children that started.
    Launches().push_back(launch);
  }
  info->hProcess = plat::RegisterHandle(p);
  // There is no thread object behind the new process, so callers get a null thread handle and an
  // id made up for the occasion.
  info->hThread = nullptr;
  info->dwProcessId = DWORD(p->pid);
  info->dwThreadId = plat::NewThreadId();
  return TRUE;
}

std::u16string WideA(LPCSTR s) {
  return s ? plat::Decode8(CP_ACP, s) : std::u16string();
}

}  // namespace

namespace plat {

// Returns a copy, so the caller can walk it while other threads launch.
std::vector<ProcessLaunch> ProcessLaunches() {
  std::lock_guard<std::mutex> guard(g_launchLock);
  return Launches();
}

void ClearProcessLaunches() {
  std::lock_guard<std::mutex> guard(g_launchLock);
  Launches().clear();
}

// Splits on spaces and tabs outside quotes, which are dropped: a "b c" d gives a, b c and d. A
// pair of quotes alone gives an empty argument, and an unclosed quote runs to the end of the line.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> out;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        // 2n backslashes + quote: n backslashes, quote toggles; 2n+1: n and a quote.
        arg.append(slashes / 2, u'\\');
        // Three backslashes and a quote give one backslash and a literal quote; two give one
        // backslash and a quote that opens or closes.
        if (slashes % 2) {
          arg += u'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          // Inside quotes, a doubled quote stands for one literal quote and the quoting stays on.
          arg += u'"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, u'\\');
        // Backslashes not followed by a quote are literal, as in C:\dir. The blank test is
        // repeated because the run may have ended at a separator.
        if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) arg += line[i++];
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

}  // namespace plat

BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                           DWORD flags, LPVOID env, LPCWSTR dir, LPSTARTUPINFOW si,
                           LPPROCESS_INFORMATION info) {
  return Launch(app, cmdLine, flags, env, dir, si ? si->lpDesktop : nullptr, nullptr, info);
}

BOOL WINAPI CreateProcessA(LPCSTR app, LPSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                           DWORD flags, LPVOID env, LPCSTR dir, LPSTARTUPINFOA si,
                           LPPROCESS_INFORMATION info) {
  std::u16string a = WideA(app), c = WideA(cmdLine), d = WideA(dir),
                 desk = WideA(si ? si->lpDesktop : nullptr);
  // The original pointers are tested, not the converted strings, so that null stays distinct from
  // empty. The strings live until Launch returns.
  return Launch(app ? a.c_str() : nullptr, cmdLine ? c.c_str() : nullptr, flags, env,
                dir ? d.c_str() : nullptr, si && si->lpDesktop ? desk.c_str() : nullptr, nullptr, info);
}

BOOL WINAPI CreateProcessAsUserA(HANDLE hToken, LPCSTR app, LPSTR cmdLine, LPSECURITY_ATTRIBUTES,
                                 LPSECURITY_ATTRIBUTES, BOOL, DWORD flags, LPVOID env, LPCSTR dir,
                                 LPSTARTUPINFOA si, LPPROCESS_INFORMATION info) {
  WCHAR user[256];
  if (!PlatSecurityTokenInfo(hToken, user, 256, nullptr)) return FALSE;  // not a token
  std::u16string a = WideA(app), c = WideA(cmdLine), d = WideA(dir),
                 desk = WideA(si ? si->lpDesktop : nullptr);
  return Launch(app ? a.c_str() : nullptr, cmdLine ? c.c_str() : nullptr, flags, env,
                dir ? d.c_str() : nullptr, si && si->lpDesktop ? desk.c_str() : nullptr, hToken, info);
}

// Programs here have no message queue to wait for: a live or ended process
// counts as idle at once.
DWORD WINAPI WaitForInputIdle(HANDLE hProcess, DWORD) {
  if (!plat::LookupHandleAs<ProcessObject>(hProcess, plat::KindProcess)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return 0;
}

BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
  auto p = plat::LookupHandleAs<ProcessObject>(h, plat::KindProcess);
  if (!p || !code) {
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Taken under the wait mutex; until the reaper has run, the code is STILL_ACTIVE.
  std::lock_guard<std::mutex> guard(plat::WaitMutex());
  *code = p->exitCode;
  return TRUE;
}

// Only requests the end: the handle becomes signaled later, when the reaper has collected the
// child. For a process already marked finished it succeeds and leaves the exit code alone.
BOOL WINAPI TerminateProcess(HANDLE h, UINT exitCode) {
  auto p = plat::LookupHandleAs<ProcessObject>(h, plat::KindProcess);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(plat::WaitMutex());
  if (!p->finished) {
    // Stored before the signal goes out, so the reaper finds this code when it sees the death.
    p->killCode = exitCode;
    ::kill(p->pid, SIGKILL);
  }
  return TRUE;
}

// The id stays readable after the process has ended; 0 means failure.
DWORD WINAPI GetProcessId(HANDLE h) {
  auto p = plat::LookupHandleAs<ProcessObject>(h, plat::KindProcess);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return DWORD(p->pid);
}
