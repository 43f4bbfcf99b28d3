// Measures a program from outside: run times and peak memory, the first picture on the X display, frame pacing and CPU.
//
//   lander_probe run [--runs N] [--dir DIR] [--out FILE] -- PROGRAM ARGS...
//       Runs the program N times, one after the other, and reports the
//       fastest and the median wall time, the median CPU time and the peak
//       resident memory of the runs (wait4's rusage of each child).
//   lander_probe firstpicture [--timeout S] [--idle S] [--settle S] [--dir DIR] -- PROGRAM ARGS...
//       Starts the program and watches the X display ($DISPLAY, a server
//       with a black root window) until anything on it is not black: the
//       time from the start of the process to its first picture. With
//       --idle, then waits --settle seconds and measures the program's CPU
//       over --idle seconds (a program waiting for a key). Stops it after,
//       with SIGTERM, and tells how long the program took to end (stop_s).
//   lander_probe frames [--seconds S] [--fifo PATH] [--fps N] [--timeout S] [--intervals FILE] [--dir DIR]
//                       -- PROGRAM ARGS...
//       Reads one line per shown frame from the program's standard output,
//       or from the named pipe PATH (made here, for the game's --trace), and
//       times the lines as they come: from the first line, S seconds of
//       frames, the program's CPU over exactly that stretch, and the frame
//       intervals against 1/N s (each one, in ms, to --intervals FILE when
//       given). Stops the program after.
//
// Every result is one KEY=VALUE line on standard output. The program's CPU
// is read from /proc/PID/task/*/schedstat (nanoseconds, all its threads).
// Every wait here is bounded; the program is stopped with SIGTERM, then
// SIGKILL if it does not end.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SleepFor(double s) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(s);
  ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

struct Options {
  int runs = 1;
  std::string dir, out, fifo, intervals;
  double timeout = 30.0, idle = 0.0, settle = 1.0, seconds = 10.0;
  int fps = 60;
  std::vector<char*> argv;  // the program and its arguments, null-terminated
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "lander_probe: %s\n", why.c_str());
  std::exit(2);
}

double ParseSeconds(const char* text, const char* option) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0.0 && v <= 3600.0)) Fail(std::string(option) + " needs seconds, 0 to 3600");
  return v;
}

int ParseInt(const char* text, const char* option, int lo, int hi) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi)
    Fail(std::string(option) + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(v);
}

Options ParseOptions(int argc, char** argv, int first) {
  Options o;
  int i = first;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) Fail("option " + arg + " needs a value");
    const char* v = argv[++i];
    if (arg == "--runs") o.runs = ParseInt(v, "--runs", 1, 1000);
    else if (arg == "--dir") o.dir = v;
    else if (arg == "--out") o.out = v;
    else if (arg == "--fifo") o.fifo = v;
    else if (arg == "--intervals") o.intervals = v;
    else if (arg == "--timeout") o.timeout = ParseSeconds(v, "--timeout");
    else if (arg == "--idle") o.idle = ParseSeconds(v, "--idle");
    else if (arg == "--settle") o.settle = ParseSeconds(v, "--settle");
    else if (arg == "--seconds") o.seconds = ParseSeconds(v, "--seconds");
    else if (arg == "--fps") o.fps = ParseInt(v, "--fps", 1, 1000);
    else Fail("unknown option " + arg);
  }
  if (i >= argc) Fail("no program given after --");
  for (; i < argc; ++i) o.argv.push_back(argv[i]);
  o.argv.push_back(nullptr);
  return o;
}

// Starts the program with standard input from /dev/null and standard
// output to `out_fd` (or /dev/null when it is -1).
pid_t Start(const Options& o, int out_fd) {
  const pid_t pid = fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) {
      std::fprintf(stderr, "lander_probe: cannot enter %s: %s\n", o.dir.c_str(), std::strerror(errno));
      _exit(127);
    }
    execvp(o.argv[0], o.argv.data());
    std::fprintf(stderr, "lander_probe: cannot run %s: %s\n", o.argv[0], std::strerror(errno));
    _exit(127);
  }
  return pid;
}

struct Ended {
  int status = -1;  // exit status, or 128 + signal
  rusage ru{};
  double stop_s = -1.0;  // from the SIGTERM to the end, when one was sent
};

// Waits for the program to end for up to `grace` seconds; then SIGTERM, and
// SIGKILL if that does not end it either.
Ended Stop(pid_t pid, double grace) {
  Ended e;
  int st = 0;
  auto reap = [&](double within) {
    const double until = Now() + within;
    for (;;) {
      const pid_t r = wait4(pid, &st, WNOHANG, &e.ru);
      if (r == pid) return true;
      if (r < 0 && errno != EINTR) return true;
      if (Now() >= until) return false;
      SleepFor(0.002);
    }
  };
  if (!reap(grace)) {
    const double asked = Now();
    kill(pid, SIGTERM);
    const bool ended = reap(5.0);
    if (ended) e.stop_s = Now() - asked;
    if (!ended) {
      kill(pid, SIGKILL);
      reap(5.0);
    }
  }
  e.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
  return e;
}

// CPU time of all the program's threads so far, in seconds.
double CpuOf(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0.0;
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* t = readdir(d)) {
      if (t->d_name[0] == '.') continue;
      if (std::FILE* f = std::fopen((tasks + "/" + t->d_name + "/schedstat").c_str(), "r")) {
        unsigned long long ns = 0;
        if (std::fscanf(f, "%llu", &ns) == 1) total += static_cast<double>(ns) * 1e-9;
        std::fclose(f);
      }
    }
    closedir(d);
  }
  return total;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

int Run(const Options& o) {
  std::vector<double> walls, cpus;
  long maxrss = 0;
  int status = 0;
  for (int r = 0; r < o.runs; ++r) {
    int out_fd = -1;
    if (!o.out.empty() && r == o.runs - 1) {
      out_fd = open(o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out_fd < 0) Fail(o.out + ": " + std::strerror(errno));
    }
    const double t0 = Now();
    const pid_t pid = Start(o, out_fd);
    if (out_fd >= 0) close(out_fd);
    const Ended e = Stop(pid, o.timeout);
    walls.push_back(Now() - t0);
    cpus.push_back(Seconds(e.ru.ru_utime) + Seconds(e.ru.ru_stime));
    maxrss = std::max(maxrss, e.ru.ru_maxrss);
    if (e.status != 0) status = e.status;
  }
  std::printf("runs=%d\nwall_min_s=%.6f\nwall_median_s=%.6f\ncpu_median_s=%.6f\nmaxrss_kb=%ld\nstatus=%d\n", o.runs,
              *std::min_element(walls.begin(), walls.end()), Median(walls), Median(cpus), maxrss, status);
  return 0;
}

// True when some pixel of the root window is not black.
bool ShowsSomething(Display* dpy) {
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes wa{};
  XGetWindowAttributes(dpy, root, &wa);
  XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  const unsigned long mask = img->red_mask | img->green_mask | img->blue_mask;
  bool found = false;
  if (img->bits_per_pixel == 32) {
    for (int y = 0; y < img->height && !found; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + static_cast<long>(y) * img->bytes_per_line);
      for (int x = 0; x < img->width; ++x)
        if (row[x] & mask) {
          found = true;
          break;
        }
    }
  } else {
    for (int y = 0; y < img->height && !found; ++y)
      for (int x = 0; x < img->width; ++x)
        if (XGetPixel(img, x, y) & mask) {
          found = true;
          break;
        }
  }
  XDestroyImage(img);
  return found;
}

int FirstPicture(const Options& o) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) Fail("cannot open the X display (is DISPLAY set?)");
  if (ShowsSomething(dpy)) Fail("the display is not black before the program starts (start Xvfb with -br)");
  const double t0 = Now();
  const pid_t pid = Start(o, -1);
  double seen = -1.0;
  while (Now() - t0 < o.timeout) {
    if (ShowsSomething(dpy)) {
      seen = Now() - t0;
      break;
    }
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      XCloseDisplay(dpy);
      Fail("the program ended before it showed anything");
    }
    SleepFor(0.001);
  }
  XCloseDisplay(dpy);
  if (seen < 0) {
    Stop(pid, 0.0);
    Fail("nothing was shown within the timeout");
  }
  std::printf("first_picture_s=%.6f\n", seen);
  if (o.idle > 0.0) {
    SleepFor(o.settle);
    const double c0 = CpuOf(pid), w0 = Now();
    SleepFor(o.idle);
    const double c1 = CpuOf(pid), w1 = Now();
    std::printf("idle_wall_s=%.6f\nidle_cpu_s=%.6f\nidle_cpu_pct=%.4f\n", w1 - w0, c1 - c0,
                100.0 * (c1 - c0) / (w1 - w0));
  }
  const Ended e = Stop(pid, 0.0);
  std::printf("maxrss_kb=%ld\nstatus=%d\nstop_s=%.6f\n", e.ru.ru_maxrss, e.status, e.stop_s);
  return 0;
}

int Frames(const Options& o) {
  int read_fd = -1, child_out = -1;
  if (!o.fifo.empty()) {
    unlink(o.fifo.c_str());
    if (mkfifo(o.fifo.c_str(), 0600) != 0) Fail(o.fifo + ": " + std::strerror(errno));
    // Read and write: the program's open for writing never blocks, and the
    // pipe does not read as ended between its writes.
    read_fd = open(o.fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (read_fd < 0) Fail(o.fifo + ": " + std::strerror(errno));
  } else {
    int p[2];
    if (pipe(p) != 0) Fail(std::string("pipe: ") + std::strerror(errno));
    read_fd = p[0];
    child_out = p[1];
    fcntl(read_fd, F_SETFL, O_NONBLOCK);
  }
  fcntl(read_fd, F_SETFD, FD_CLOEXEC);
  const double started = Now();
  const pid_t pid = Start(o, child_out);
  if (child_out >= 0) close(child_out);

  std::vector<double> times;
  double c0 = 0.0, c1 = 0.0;
  bool done = false, ended = false;
  char buf[65536];
  while (!done && !ended) {
    const double now = Now();
    if (times.empty() && now - started > o.timeout) break;
    pollfd pfd{read_fd, POLLIN, 0};
    const int r = poll(&pfd, 1, 100);
    if (r < 0 && errno != EINTR) break;
    if (r > 0) {
      const ssize_t n = read(read_fd, buf, sizeof buf);
      const double t = Now();
      if (n == 0) ended = true;
      for (ssize_t k = 0; k < n; ++k) {
        if (buf[k] != '\n') continue;
        if (times.empty()) c0 = CpuOf(pid);
        times.push_back(t);
        if (t - times.front() >= o.seconds) {
          c1 = CpuOf(pid);
          done = true;
          break;
        }
      }
    }
    siginfo_t info{};
    if (!done && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      ended = true;
  }
  const Ended e = Stop(pid, done ? 3.0 : 0.0);
  close(read_fd);
  if (!o.fifo.empty()) unlink(o.fifo.c_str());
  if (!done) {
    std::printf("frames=%zu\nstatus=%d\n", times.size() > 0 ? times.size() - 1 : 0, e.status);
    Fail(times.empty() ? "no frame line came within the timeout" : "the program ended before the measuring was done");
  }

  const double period = 1.0 / o.fps;
  const double wall = times.back() - times.front();
  const std::size_t n = times.size() - 1;
  std::FILE* listing = o.intervals.empty() ? nullptr : std::fopen(o.intervals.c_str(), "w");
  if (!o.intervals.empty() && !listing) Fail(o.intervals + ": " + std::strerror(errno));
  std::vector<double> dev;
  dev.reserve(n);
  double sum = 0.0;
  std::size_t within = 0;
  for (std::size_t k = 1; k < times.size(); ++k) {
    const double iv = times[k] - times[k - 1];
    if (listing) std::fprintf(listing, "%.4f\n", 1000.0 * iv);
    sum += iv;
    dev.push_back(std::fabs(iv - period));
    if (std::fabs(iv - period) <= 0.002) ++within;
  }
  if (listing) std::fclose(listing);
  std::sort(dev.begin(), dev.end());
  const double p95 = dev[std::min(n - 1, static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1)];
  std::printf("frames=%zu\nwall_s=%.6f\ncpu_s=%.6f\ncpu_pct=%.4f\ninterval_mean_ms=%.4f\nwithin_2ms_pct=%.2f\n"
              "dev_p95_ms=%.4f\ndev_max_ms=%.4f\nmaxrss_kb=%ld\nstatus=%d\n",
              n, wall, c1 - c0, 100.0 * (c1 - c0) / wall, 1000.0 * sum / static_cast<double>(n),
              100.0 * static_cast<double>(within) / static_cast<double>(n), 1000.0 * p95, 1000.0 * dev.back(),
              e.ru.ru_maxrss, e.status);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("usage: lander_probe run|firstpicture|frames [OPTIONS] -- PROGRAM ARGS...");
  signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  const Options o = ParseOptions(argc, argv, 2);
  std::fflush(stdout);
  if (mode == "run") return Run(o);
  if (mode == "firstpicture") return FirstPicture(o);
  if (mode == "frames") return Frames(o);
  Fail("unknown mode " + mode + " (run, firstpicture or frames)");
}
