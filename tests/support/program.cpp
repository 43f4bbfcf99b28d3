// Test support: starting the built program with its standard streams and environment.
#include "support/program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<char*> Argv(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

StartedProgram StartProgram(const ProgramRun& run, const TempFolder* scratch) {
  StartedProgram started;
  started.out_path = !run.stdout_path.empty() ? run.stdout_path : scratch ? *scratch / "stdout" : "/dev/null";
  started.err_path = !run.stderr_path.empty() ? run.stderr_path : scratch ? *scratch / "stderr" : "/dev/null";
  std::vector<std::string> argv_s = {run.program.empty() ? std::string(LANDER_BINARY) : run.program};
  argv_s.insert(argv_s.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env_s;
  if (run.only_env) {
    env_s = *run.only_env;
  } else {
    for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
  }
  for (const auto& [name, value] : run.env) {
    const std::string prefix = name + "=";
    std::erase_if(env_s, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    env_s.push_back(prefix + value);
  }
  auto argv = Argv(argv_s);
  auto envp = Argv(env_s);
  const fs::path dir = run.dir.empty() ? DataFolder() : run.dir;

  int pipe_fds[2] = {-1, -1};
  if (run.stdin_bytes && pipe(pipe_fds) != 0) return started;
  // A pipe whose reading end is closed before the program writes anything.
  int closed_out[2] = {-1, -1};
  if (run.stdout_closed) {
    if (pipe(closed_out) != 0) return started;
    ::close(closed_out[0]);
  }
  std::fflush(nullptr);
  started.started = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGPIPE, SIG_DFL);
    const int in = run.stdin_bytes ? pipe_fds[0] : ::open(run.stdin_path.c_str(), O_RDONLY);
    const int out =
        run.stdout_closed ? closed_out[1] : ::open(started.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(started.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    if (run.stdin_bytes) ::close(pipe_fds[1]);
    for (const int d : run.closed_descriptors) ::close(d);
    // Root reads every folder; as nobody a mode-000 folder is closed to the program.
    if (run.as_nobody && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                              ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(126);
    }
    if (run.file_size_limit) {
      const rlimit limit{static_cast<rlim_t>(*run.file_size_limit), static_cast<rlim_t>(*run.file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    // An alarm outlives exec: a program that hangs is ended by it.
    ::alarm(static_cast<unsigned>(run.hang_seconds));
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  started.pid = pid;
  if (run.stdout_closed) ::close(closed_out[1]);
  if (run.stdin_bytes) {
    ::close(pipe_fds[0]);
    // A program that ends before it has read all of a pipe must not take the test down with it.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const std::string& bytes = *run.stdin_bytes;
    std::size_t sent = 0;
    while (pid > 0 && sent < bytes.size()) {
      const ssize_t n = ::write(pipe_fds[1], bytes.data() + sent, bytes.size() - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the program has ended and closed its end
      sent += static_cast<std::size_t>(n);
    }
    ::close(pipe_fds[1]);
    sigaction(SIGPIPE, &old, nullptr);
  }
  return started;
}

int WaitForChild(pid_t pid, int timeout_ms, rusage* usage, bool* signalled) {
  rusage ignored{};
  if (!usage) usage = &ignored;
  int st = 0;
  // The process descriptor becomes readable when the child ends: the wait
  // blocks on it instead of looking again and again.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    close(pidfd);
    if (ready <= 0) {
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, usage);
      return -1;
    }
    if (wait4(pid, &st, 0, usage) != pid) return -1;
  } else {
    // An old kernel without process descriptors: look now and then.
    const double end = Now() + timeout_ms / 1000.0;
    for (;;) {
      const pid_t r = wait4(pid, &st, WNOHANG, usage);
      if (r == pid) break;
      if (r < 0 && errno != EINTR) return -1;
      if (Now() > end) {
        kill(pid, SIGKILL);
        wait4(pid, &st, 0, usage);
        return -1;
      }
      usleep(2000);
    }
  }
  if (signalled) *signalled = WIFSIGNALED(st);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

ProgramResult WaitProgram(const StartedProgram& started, int hang_seconds) {
  ProgramResult r;
  if (started.pid <= 0) return r;
  rusage usage{};
  r.status = WaitForChild(started.pid, hang_seconds * 1000, &usage);
  r.seconds = Now() - started.started;
  r.max_rss_kib = usage.ru_maxrss;
  // Only a file holds what was written (a device such as /dev/full never ends).
  std::error_code ec;
  if (fs::is_regular_file(started.out_path, ec)) r.out = Slurp(started.out_path);
  if (fs::is_regular_file(started.err_path, ec)) r.err = Slurp(started.err_path);
  return r;
}

ProgramResult RunProgram(const ProgramRun& run) {
  TempFolder scratch("lander-run");
  return WaitProgram(StartProgram(run, &scratch), run.hang_seconds);
}

}  // namespace testing_support
