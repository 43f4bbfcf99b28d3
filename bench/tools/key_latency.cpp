// Key-to-picture latency as a player feels it: from a key press reaching the X server to the first changed picture in the X framebuffer.
//
//   lander_key_latency [--presses N] [--measure echo|column] [--steps LIST] [--colour RRGGBB]
//                      [--seed S] [--samples FILE] [--dir DIR] -- PROGRAM ARGS...
//
// Starts the program on $DISPLAY (a private Xvfb with no window manager),
// waits for its window and its first picture, then plays --steps: a comma
// list of KEYSYM:MS, each key pressed and released by XTest and followed by
// MS milliseconds of waiting (what brings the game to the screen measured;
// KEYSYM*N:MS presses it N times, back to back). Then N presses, each after
// a random pause, so that they fall at random phases of the program's frames:
//   echo    `y` at a line prompt: the first grab of the echo's region that
//           differs from the one before the press; BackSpace then takes the
//           echo away again and the picture must come back as it was.
//   column  Left and Right in turn: the first grab in which the leftmost
//           column of the colour --colour (the lander's body, 55ff55) has
//           moved the key's way. Everything else may change every frame (the
//           stars, the cart); only a sideways step moves that column. Up is
//           pressed now and then, between the measured presses, so that
//           the lander stays pinned under the ceiling.
// The time of a press is taken just before XTest's request is flushed; the
// time of the picture is the middle of the first grab (XShmGetImage of the
// region, from the root window: the X framebuffer) that shows it. Grabs
// follow each other 0.05 ms apart. A press that shows nothing within 500 ms
// is a miss. Results are KEY=VALUE lines on standard output; each press's
// latency in ms goes to --samples FILE. Every wait is bounded; the program is
// stopped with SIGTERM (SIGKILL after 5 s) at the end.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SleepFor(double s) {
  if (s <= 0) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(s);
  ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

pid_t g_child = 0;

void StopChild() {
  if (g_child <= 0) return;
  kill(g_child, SIGTERM);
  const double deadline = Now() + 5.0;
  int st = 0;
  while (waitpid(g_child, &st, WNOHANG) == 0) {
    if (Now() > deadline) {
      kill(g_child, SIGKILL);
      waitpid(g_child, &st, 0);
      break;
    }
    SleepFor(0.01);
  }
  g_child = 0;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "lander_key_latency: %s\n", why.c_str());
  StopChild();
  std::exit(2);
}

struct Step {
  KeySym sym;
  int times;
  double wait_s;
};

struct Options {
  int presses = 200;
  std::string measure = "column";
  std::vector<Step> steps;
  std::uint32_t colour = 0x55ff55;
  unsigned seed = 1;
  std::string samples, dir;
  std::vector<char*> argv;
};

std::vector<Step> ParseSteps(const std::string& list) {
  std::vector<Step> steps;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) Fail("--steps: '" + item + "' needs KEYSYM:MS");
    std::string name = item.substr(0, colon);
    int times = 1;
    if (const std::size_t star = name.find('*'); star != std::string::npos) {
      times = std::atoi(name.c_str() + star + 1);
      name.resize(star);
      if (times < 1 || times > 256) Fail("--steps: '" + item + "': KEYSYM*N needs N from 1 to 256");
    }
    const KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol) Fail("--steps: no key named '" + name + "'");
    const int ms = std::atoi(item.c_str() + colon + 1);
    if (ms < 0 || ms > 60000) Fail("--steps: '" + item + "': MS from 0 to 60000");
    steps.push_back({sym, times, ms / 1000.0});
  }
  return steps;
}

Options Parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) Fail(std::string(name) + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--presses") {
      o.presses = std::atoi(value("--presses").c_str());
      if (o.presses < 1 || o.presses > 100000) Fail("--presses needs 1 to 100000");
    } else if (a == "--measure") {
      o.measure = value("--measure");
      if (o.measure != "echo" && o.measure != "column") Fail("--measure needs echo or column");
    } else if (a == "--steps") {
      o.steps = ParseSteps(value("--steps"));
    } else if (a == "--colour") {
      o.colour = static_cast<std::uint32_t>(std::strtoul(value("--colour").c_str(), nullptr, 16)) & 0xffffff;
    } else if (a == "--seed") {
      o.seed = static_cast<unsigned>(std::strtoul(value("--seed").c_str(), nullptr, 10));
    } else if (a == "--samples") {
      o.samples = value("--samples");
    } else if (a == "--dir") {
      o.dir = value("--dir");
    } else {
      Fail("unknown option '" + a + "'");
    }
  }
  for (; i < argc; ++i) o.argv.push_back(argv[i]);
  if (o.argv.empty()) Fail("no program given after --");
  o.argv.push_back(nullptr);
  return o;
}

// A region of the root window grabbed through shared memory: the X framebuffer.
class Grabber {
 public:
  Grabber(Display* d, int x, int y, int w, int h) : d_(d), x_(x), y_(y) {
    const int screen = DefaultScreen(d);
    image_ = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                             nullptr, &shm_, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image_ || image_->bits_per_pixel != 32) Fail("the X server needs a 24-bit screen with 32-bit pixels");
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * h, IPC_CREAT | 0600);
    if (shm_.shmid < 0) Fail(std::string("shmget: ") + std::strerror(errno));
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    shm_.readOnly = False;
    if (shm_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(d, &shm_)) Fail("XShmAttach failed");
    XSync(d, False);
  }
  ~Grabber() {
    XShmDetach(d_, &shm_);
    XSync(d_, False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;

  void Grab() {
    if (!XShmGetImage(d_, DefaultRootWindow(d_), image_, x_, y_, AllPlanes)) Fail("XShmGetImage failed");
  }
  int width() const { return image_->width; }
  int height() const { return image_->height; }
  std::uint32_t At(int x, int y) const {
    return reinterpret_cast<const std::uint32_t*>(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line)[x] &
           0xffffff;
  }
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> p;
    p.reserve(static_cast<std::size_t>(width()) * height());
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) p.push_back(At(x, y));
    return p;
  }
  bool Same(const std::vector<std::uint32_t>& p) const {
    std::size_t i = 0;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        if (At(x, y) != p[i++]) return false;
    return true;
  }
  // The leftmost column holding `colour`, and the rows it spans; nullopt without it.
  struct Box {
    int left, top, bottom;
  };
  std::optional<Box> Find(std::uint32_t colour) const {
    std::optional<Box> box;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        if (At(x, y) == colour) {
          if (!box) box = Box{x, y, y};
          box->left = std::min(box->left, x);
          box->bottom = y;
          break;
        }
    return box;
  }

 private:
  Display* d_;
  int x_, y_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
};

struct Target {
  ::Window id = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest mapped window on the root: the program's (there is no window manager).
std::optional<Target> FindWindow(Display* d) {
  ::Window root_ret = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return std::nullopt;
  std::optional<Target> best;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    if (a.width < 320 || a.height < 200) continue;
    if (best && a.width * a.height <= best->w * best->h) continue;
    best = Target{children[i], a.x, a.y, a.width, a.height};
  }
  if (children) XFree(children);
  return best;
}

void Key(Display* d, KeySym sym, bool down) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (!code) Fail("the X server has no key for a keysym");
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  XFlush(d);
}

void Tap(Display* d, KeySym sym) {
  Key(d, sym, true);
  Key(d, sym, false);
  XSync(d, False);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// A window that goes away between the listing and the look at it (SDL's
// helper windows, the program's own end) is no error of ours.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

constexpr double kMissAfter = 0.5;
constexpr double kGrabGap = 0.00005;

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  Display* d = XOpenDisplay(nullptr);
  if (!d) Fail("cannot open the display (is DISPLAY set?)");
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) Fail("the X server has no XTest");
  if (!XShmQueryExtension(d)) Fail("the X server has no MIT-SHM");
  XSetErrorHandler(IgnoreXError);

  g_child = fork();
  if (g_child < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (g_child == 0) {
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    execvp(o.argv[0], o.argv.data());
    _exit(127);
  }

  // The window, then its first picture that is not all black.
  std::optional<Target> win;
  const double deadline = Now() + 30.0;
  while (!(win = FindWindow(d))) {
    if (Now() > deadline || waitpid(g_child, nullptr, WNOHANG) == g_child) Fail("the program opened no window");
    SleepFor(0.01);
  }
  XSetInputFocus(d, win->id, RevertToParent, CurrentTime);
  {
    Grabber whole(d, win->x, win->y, win->w, win->h);
    for (;;) {
      whole.Grab();
      const bool shows = [&] {
        for (int y = 0; y < whole.height(); y += 4)
          for (int x = 0; x < whole.width(); x += 4)
            if (whole.At(x, y) != 0) return true;
        return false;
      }();
      if (shows) break;
      if (Now() > deadline) Fail("the window stayed black");
      SleepFor(0.01);
    }
  }
  SleepFor(0.5);
  for (const Step& s : o.steps) {
    for (int i = 0; i < s.times; ++i) {
      Tap(d, s.sym);
      SleepFor(0.002);
    }
    SleepFor(s.wait_s);
  }

  std::mt19937 random(o.seed);
  std::uniform_real_distribution<double> pause(0.020, 0.020 + 1.0 / 60.0 * 3.0);
  std::vector<double> latencies, grabs;
  int misses = 0, wrong = 0;
  auto measure = [&](Grabber& g, KeySym sym, const auto& changed) -> std::optional<double> {
    SleepFor(pause(random));
    const double t0 = Now();
    Key(d, sym, true);
    std::optional<double> shown;
    for (;;) {
      SleepFor(kGrabGap);
      const double a = Now();
      g.Grab();
      const double b = Now();
      grabs.push_back(b - a);
      if (changed()) {
        shown = (a + b) / 2 - t0;
        break;
      }
      if (b - t0 > kMissAfter) break;
    }
    Key(d, sym, false);
    return shown;
  };

  if (o.measure == "echo") {
    // Where the echo appears: the rows that one `y` changes.
    // One `y` and BackSpace first: the prompt shows its edit cursor from
    // the first key on, so only from then does BackSpace give back the same picture.
    Tap(d, XK_y);
    SleepFor(0.1);
    Tap(d, XK_BackSpace);
    SleepFor(0.3);
    Grabber whole(d, win->x, win->y, win->w, win->h);
    whole.Grab();
    const std::vector<std::uint32_t> before = whole.Pixels();
    Tap(d, XK_y);
    SleepFor(0.3);
    whole.Grab();
    int top = -1, bottom = -1, left = whole.width(), right = -1;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x)
        if (whole.At(x, y) != before[static_cast<std::size_t>(y) * whole.width() + x]) {
          if (top < 0) top = y;
          bottom = y;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    if (top < 0) Fail("`y` changed nothing on the screen: no line prompt?");
    Tap(d, XK_BackSpace);
    SleepFor(0.3);
    whole.Grab();
    if (!whole.Same(before)) {
      int n = 0, t = -1, b = -1;
      for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
          if (whole.At(x, y) != before[static_cast<std::size_t>(y) * whole.width() + x]) {
            ++n;
            if (t < 0) t = y;
            b = y;
          }
      Fail("BackSpace did not take the echo away (" + std::to_string(n) + " pixels differ, rows " + std::to_string(t) +
           " to " + std::to_string(b) + "; the echo was in rows " + std::to_string(top) + " to " +
           std::to_string(bottom) + ")");
    }
    top = std::max(0, top - 8);
    bottom = std::min(whole.height() - 1, bottom + 8);
    left = std::max(0, left - 16);
    right = std::min(whole.width() - 1, right + 16);
    Grabber g(d, win->x + left, win->y + top, right - left + 1, bottom - top + 1);
    g.Grab();
    const std::vector<std::uint32_t> base = g.Pixels();
    for (int i = 0; i < o.presses; ++i) {
      const auto t = measure(g, XK_y, [&] { return !g.Same(base); });
      if (t) latencies.push_back(*t);
      else ++misses;
      Tap(d, XK_BackSpace);
      const double until = Now() + 2.0;
      do {
        SleepFor(0.001);
        g.Grab();
      } while (!g.Same(base) && Now() < until);
      if (!g.Same(base)) Fail("BackSpace did not take the echo away");
    }
  } else {
    // The rows of the lander once it is pinned under the ceiling.
    Grabber whole(d, win->x, win->y, win->w, win->h);
    whole.Grab();
    const auto found = whole.Find(o.colour);
    if (!found) Fail("no picture of the colour to follow");
    const int top = std::max(0, found->top - 24), bottom = std::min(whole.height() - 1, found->bottom + 24);
    Grabber g(d, win->x, win->y + top, win->w, bottom - top + 1);
    double last_up = 0.0;
    for (int i = 0; i < o.presses; ++i) {
      if (Now() - last_up > 0.25) {
        // Thrust again before gravity comes back, well clear of the next press.
        Tap(d, XK_Up);
        last_up = Now();
        SleepFor(0.04);
      }
      g.Grab();
      const auto start = g.Find(o.colour);
      if (!start) Fail("the followed colour left the picture (a crash?)");
      const bool left = i % 2 == 0;
      bool moved_wrong = false;
      const auto t = measure(g, left ? XK_Left : XK_Right, [&] {
        const auto now = g.Find(o.colour);
        if (!now || now->left == start->left) return false;
        moved_wrong = (now->left < start->left) != left;
        return true;
      });
      if (!t) ++misses;
      else if (moved_wrong) ++wrong;
      else latencies.push_back(*t);
    }
  }
  StopChild();
  XCloseDisplay(d);

  if (!o.samples.empty()) {
    if (FILE* f = std::fopen(o.samples.c_str(), "w")) {
      for (double t : latencies) std::fprintf(f, "%.3f\n", t * 1000);
      std::fclose(f);
    }
  }
  std::printf("presses=%d\nmeasured=%zu\nmisses=%d\nwrong_way=%d\n", o.presses, latencies.size(), misses, wrong);
  if (!latencies.empty()) {
    std::printf("median_ms=%.2f\np90_ms=%.2f\nmin_ms=%.2f\nmax_ms=%.2f\n", Percentile(latencies, 0.5) * 1000,
                Percentile(latencies, 0.9) * 1000, Percentile(latencies, 0.0) * 1000, Percentile(latencies, 1.0) * 1000);
  }
  std::printf("grab_median_ms=%.3f\nwindow=%dx%d\n", Percentile(grabs, 0.5) * 1000, win->w, win->h);
  return latencies.size() * 10 >= static_cast<std::size_t>(o.presses) * 9 ? 0 : 1;
}
