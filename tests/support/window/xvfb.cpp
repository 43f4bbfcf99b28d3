// Test support for window tests: a private Xvfb server, X helpers loaded at run time, child processes.
#include "support/window/xvfb.h"

#include "support/program.h"

#include "platform/ends/errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <png.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testing_support {

namespace {

// The child side of a fork: standard input from /dev/null, output to
// /dev/null unless given, dies with the test process.
void PrepareChild(int stdout_fd) {
  // The setting survives the exec that follows, so it also holds for the program started.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    // dup2 leaves the copy without close-on-exec, so a pipe end opened with O_CLOEXEC stays open
    // in the new program as descriptor 1.
    dup2(stdout_fd >= 0 ? stdout_fd : null, 1);
    dup2(null, 2);
  }
}

// The result points into the strings of `args`, which must outlive it and stay unchanged. The null
// pointer at the end is how execvp finds the end of the list.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as present even when its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool ProgramInstalled(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin:/bin" the start moves from 0 to 9 and then to 14, past the size of 13, which
  // ends the loop. Empty entries are skipped rather than read as the current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Folds a death by signal into -1, so callers need to look at one number only.
int WaitChild(pid_t pid, int timeout_ms) {
  bool signalled = false;
  const int status = WaitForChild(pid, timeout_ms, nullptr, &signalled);
  return signalled ? -1 : status;
}

// Tries the display numbers in turn, starting a server on each free one, and returns the first
// that reports itself ready. When none does, the result is null and `why`, if given, gets the
// reason.
std::unique_ptr<Xvfb> Xvfb::Start(std::string* why, const std::string& screen) {
  if (!ProgramInstalled("Xvfb")) {
    if (why) *why = "Xvfb is not installed";
    return nullptr;
  }
  for (int n = 90; n < 190; ++n) {
    // A display in use, or left behind by a server that died, has its lock
    // file or its socket; those numbers are skipped.
    const std::string number = std::to_string(n);
    if (Exists("/tmp/.X" + number + "-lock") || Exists("/tmp/.X11-unix/X" + number)) continue;
    int ready[2];
    // Close-on-exec keeps both ends out of the server; it gets only the copy made for it below.
    if (pipe2(ready, O_CLOEXEC) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(ready[0]);
      close(ready[1]);
      break;
    }
    if (pid == 0) {
      PrepareChild(-1);
      const int fd = dup(ready[1]);  // without close-on-exec, for the server
      const std::vector<std::string> args = {"Xvfb", ":" + number, "-screen", "0", screen,
                                             "-nolisten", "tcp", "-displayfd", std::to_string(fd)};
      execvp("Xvfb", Argv(args).data());
      // _exit skips the exit handlers and buffered output that the child copied from the test
      // process. 127 is also what a shell gives for a command it cannot find.
      _exit(127);
    }
    // With this copy of the write end still open, the read below would not see end of file when
    // the server dies.
    close(ready[1]);
    // The server writes its display number when it takes connections, or
    // closes the pipe by dying (another one took the number first).
    std::string got;
    pollfd p{ready[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done) {
      // The 20 seconds are one budget for the whole message, so each poll gets only what is left
      // of them.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[16];
      const ssize_t r = read(ready[0], buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, std::size_t(r));
      // The number may arrive in pieces; the newline shows that it is complete.
      done = got.find('\n') != std::string::npos;
    }
    close(ready[0]);
    if (done) return std::unique_ptr<Xvfb>(new Xvfb(pid, ":" + number));
    // A server that did not get ready is killed and reaped before the next number is tried, so
    // that neither it nor a zombie is left over.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (why) *why = "Xvfb did not start on any display from :90 to :189";
  return nullptr;
}

Xvfb::~Xvfb() {
  // SIGTERM, unlike SIGKILL, lets the server remove its lock file and socket, which would make a
  // later Start skip this number.
  kill(pid_, SIGTERM);
  WaitChild(pid_, 5000);
}

// `argv` must hold at least the program's name. Returns 127 when the program cannot be executed,
// and -1 when no process could be made or a signal ended it. Without `output`, out[1] stays -1 and
// PrepareChild sends standard output to /dev/null.
int RunProgram(const std::vector<std::string>& argv, const std::string& display, std::string* output) {
  int out[2] = {-1, -1};
  if (output && pipe2(out, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    PrepareChild(out[1]);
    setenv("DISPLAY", display.c_str(), 1);
    execvp(argv[0].c_str(), Argv(argv).data());
    _exit(127);
  }
  if (output) {
    // The read loop ends only when no write end is left open, so the parent's own must go first.
    // Reading before waiting keeps a program that writes more than the pipe holds from blocking.
    close(out[1]);
    output->clear();
    char buf[4096];
    ssize_t r;
    while ((r = read(out[0], buf, sizeof buf)) > 0) output->append(buf, std::size_t(r));
    close(out[0]);
  }
  // With `output`, the 30 seconds start only once the program's standard output has been closed.
  return WaitChild(pid, 30000);
}

// The few libX11 functions the tests need, looked up when a client opens.
struct XlibApi {
  void* lib = nullptr;
  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XCloseDisplay) close_display = nullptr;
  decltype(&XGetImage) get_image = nullptr;
  decltype(&XGetWindowAttributes) get_attributes = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XSendEvent) send_event = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  decltype(&XQueryTree) query_tree = nullptr;
  decltype(&XFetchName) fetch_name = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XDefaultRootWindow) default_root = nullptr;
  decltype(&XSetInputFocus) set_input_focus = nullptr;
  decltype(&XStringToKeysym) string_to_keysym = nullptr;
  decltype(&XKeysymToKeycode) keysym_to_keycode = nullptr;
  decltype(&XDisplayKeycodes) display_keycodes = nullptr;
  decltype(&XGetKeyboardMapping) get_keyboard_mapping = nullptr;
  decltype(&XChangeKeyboardMapping) change_keyboard_mapping = nullptr;
  // The test extension, from its own library (no header of it is needed).
  void* xtst = nullptr;
  int (*fake_key)(Display*, unsigned int, int, unsigned long) = nullptr;
  int (*query_xtest)(Display*, int*, int*, int*, int*) = nullptr;

  bool Load() {
    lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto get = [this](auto& fn, const char* name) {
      // The cast takes its type from the member being filled, which has it from the Xlib header,
      // so each signature matches its declaration.
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    // The chain stops at the first name that is not found, so every pointer filled here is usable
    // once Load has returned true.
    return get(open_display, "XOpenDisplay") && get(close_display, "XCloseDisplay") &&
           get(get_image, "XGetImage") && get(get_attributes, "XGetWindowAttributes") &&
           get(intern_atom, "XInternAtom") && get(send_event, "XSendEvent") && get(sync, "XSync") &&
           get(set_error_handler, "XSetErrorHandler") && get(query_tree, "XQueryTree") &&
           get(fetch_name, "XFetchName") && get(free, "XFree") && get(default_root, "XDefaultRootWindow") &&
           get(set_input_focus, "XSetInputFocus") && get(string_to_keysym, "XStringToKeysym") &&
           get(keysym_to_keycode, "XKeysymToKeycode") && get(display_keycodes, "XDisplayKeycodes") &&
           get(get_keyboard_mapping, "XGetKeyboardMapping") && get(change_keyboard_mapping, "XChangeKeyboardMapping");
  }
  bool LoadTest() {
    if (fake_key) return true;
    if (!xtst) xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xtst) return false;
    fake_key = reinterpret_cast<decltype(fake_key)>(dlsym(xtst, "XTestFakeKeyEvent"));
    query_xtest = reinterpret_cast<decltype(query_xtest)>(dlsym(xtst, "XTestQueryExtension"));
    // fake_key doubles as the mark of a complete load, tested on entry, so it may stay set only
    // when both functions were found.
    if (!query_xtest) fake_key = nullptr;
    return fake_key != nullptr;
  }
  ~XlibApi() {
    if (xtst) dlclose(xtst);
    if (lib) dlclose(lib);
  }
};

namespace {
// A window that went away between two requests is a failed capture, not the
// end of the test process (Xlib's own handler would exit).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

// When the library or the display cannot be opened, the object still exists; the methods test
// display_ first and then return false or do nothing.
XClient::XClient(const std::string& display) : api_(std::make_unique<XlibApi>()) {
  if (!api_->Load()) return;
  // Xlib keeps one error handler for the whole process, so this one also serves other connections
  // made through the same library.
  api_->set_error_handler(IgnoreXError);
  display_ = api_->open_display(display.c_str());
}

XClient::~XClient() {
  // Done in the destructor's body because the members, and with api_ the loaded library, are
  // destroyed after it.
  if (display_) api_->close_display(static_cast<Display*>(display_));
}

void XClient::Sync() {
  if (display_) api_->sync(static_cast<Display*>(display_), False);
}

// Fills `out` row by row from the top, each pixel as 0xRRGGBB. A false result leaves `out` as it
// was, since it is written only after both requests have succeeded.
bool XClient::CaptureWindow(unsigned long window, Capture& out) {
  if (!display_) return false;
  Display* d = static_cast<Display*>(display_);
  XWindowAttributes attrs;
  if (!api_->get_attributes(d, window, &attrs)) return false;
  XImage* image = api_->get_image(d, window, 0, 0, unsigned(attrs.width), unsigned(attrs.height), AllPlanes, ZPixmap);
  if (!image) return false;
  out.width = attrs.width;
  out.height = attrs.height;
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  // Each colour channel by its mask, whatever the server's pixel layout.
  auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
    // A mask of 0 has no set bit, and the search below would not end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Scales the channel to 0..255. A 5-bit red with mask 0xF800 gives shift 11 and max 31, so 31
    // becomes 255 and 16 becomes 16 * 255 / 31 = 131.
    const unsigned long max = mask >> shift;
    return std::uint32_t(((pixel & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // XGetPixel, like XDestroyImage below, is a macro that calls through pointers in the image
      // itself, so XlibApi need not look it up.
      const unsigned long p = XGetPixel(image, x, y);
      out.pixels[std::size_t(y) * out.width + x] = channel(p, image->red_mask) << 16 |
                                                   channel(p, image->green_mask) << 8 |
                                                   channel(p, image->blue_mask);
    }
  XDestroyImage(image);
  return true;
}

// Sends the message a window manager sends for its close button, leaving the program to decide
// what to do. True says that the event was sent, not that the window closed.
bool XClient::RequestClose(unsigned long window) {
  if (!display_) return false;
  Display* d = static_cast<Display*>(display_);
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = api_->intern_atom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(api_->intern_atom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  const bool sent = api_->send_event(d, window, False, NoEventMask, &e) != 0;
  api_->sync(d, False);
  return sent;
}

namespace {

// Searches `parent` and `depth` levels of its children for a mapped window titled `title`.
bool FindTitled(XlibApi& api, Display* d, Window parent, const std::string& title, int depth, Window& found) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!api.query_tree(d, parent, &root, &up, &children, &count)) return false;
  bool hit = false;
  for (unsigned int i = 0; i < count && !hit; ++i) {
    char* name = nullptr;
    if (api.fetch_name(d, children[i], &name) && name) {
      XWindowAttributes attrs;
      // The title must match in full. IsViewable also requires that the window's ancestors are
      // mapped, so a window inside a hidden one does not count.
      hit = title == name && api.get_attributes(d, children[i], &attrs) && attrs.map_state == IsViewable;
      api.free(name);
      if (hit) found = children[i];
    }
    if (!hit && depth > 0) hit = FindTitled(api, d, children[i], title, depth - 1, found);
  }
  // A hit ends the loop through its condition instead of returning from inside it, so the list is
  // freed in that case too.
  if (children) api.free(children);
  return hit;
}

}  // namespace

namespace {

// A key the keyboard map lacks (an accented letter on a US map) is put on a
// key code that has nothing, for good: the client reads the new map before
// the key press that follows it, so the key means the same whenever the
// client looks at it.
KeyCode BindSpareKey(XlibApi& api, Display* d, KeySym sym) {
  int low = 0, high = 0, per = 0;
  api.display_keycodes(d, &low, &high);
  KeySym* map = api.get_keyboard_mapping(d, KeyCode(low), high - low + 1, &per);
  if (!map) return 0;
  KeyCode spare = 0;
  for (int code = high; code >= low && !spare; --code) {
    bool empty = true;
    // The map is one flat array with `per` symbols for each code, starting at `low`. With low 8
    // and per 7, the symbols of code 10 begin at index 14.
    for (int i = 0; i < per; ++i) empty &= map[(code - low) * per + i] == NoSymbol;
    if (empty) spare = KeyCode(code);
  }
  api.free(map);
  if (!spare) return 0;
  KeySym both[2] = {sym, sym};  // the same with and without Shift
  api.change_keyboard_mapping(d, spare, 2, both, 1);
  // Waits until the server has handled the new mapping, so the key press sent afterwards comes
  // after it.
  api.sync(d, False);
  return spare;
}

}  // namespace

bool XClient::FindWindow(const std::string& title, unsigned long& window) {
  if (!display_) return false;
  Display* d = static_cast<Display*>(display_);
  Window found = 0;
  // Depth 2 covers three levels below the root window, which also reaches a window that a window
  // manager has put inside a frame.
  if (!FindTitled(*api_, d, api_->default_root(d), title, 2, found)) return false;
  window = found;
  return true;
}

bool XClient::Focus(unsigned long window) {
  if (!display_) return false;
  Display* d = static_cast<Display*>(display_);
  // If the window goes away later, the focus passes to its parent. An error from the server, as
  // for a window that is not viewable, goes to IgnoreXError and does not change the result.
  api_->set_input_focus(d, window, RevertToParent, CurrentTime);
  api_->sync(d, False);
  return true;
}

// LoadTest shows only that the client library is there; the query asks whether the server has the
// extension too.
bool XClient::CanPressKeys() const {
  if (!display_ || !api_->LoadTest()) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  return api_->query_xtest(static_cast<Display*>(display_), &event, &error, &major, &minor) != 0;
}

// Turns the whole name into key codes before pressing anything, so a part that cannot be resolved
// returns false with no key left held down.
bool XClient::PressKey(const std::string& name) {
  if (!CanPressKeys()) return false;
  Display* d = static_cast<Display*>(display_);
  // "ctrl+shift+x": the modifiers held down around the key itself.
  std::vector<unsigned int> codes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = name.find('+', start);
    std::string part = name.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus != std::string::npos && part.empty()) part = "+";  // "+" itself, or "ctrl++"
    if (part == "ctrl") part = "Control_L";
    if (part == "shift") part = "Shift_L";
    if (part == "alt") part = "Alt_L";
    const KeySym sym = api_->string_to_keysym(part.c_str());
    if (sym == NoSymbol) return false;
    // The code says nothing of Shift: a symbol on the shifted level of a key needs "shift" in the
    // name as well.
    KeyCode code = api_->keysym_to_keycode(d, sym);
    if (!code) code = BindSpareKey(*api_, d, sym);
    if (!code) return false;
    codes.push_back(code);
    if (plus == std::string::npos || plus + 1 >= name.size()) break;
    start = plus + 1;
  }
  for (unsigned int code : codes) api_->fake_key(d, code, True, CurrentTime);
  // Released in reverse order, so the modifiers are still down when the key itself goes up: for
  // "ctrl+x", Control down, x down, x up, Control up.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) api_->fake_key(d, *it, False, CurrentTime);
  api_->sync(d, False);
  return true;
}

// Translates the spec into a ProgramRun and passes it to the overload that takes one, keeping only
// the process id. An empty argv gives -1, as there is no program to name.
pid_t StartProgram(const ProgramSpec& spec) {
  if (spec.argv.empty()) return -1;
  ProgramRun run;
  run.program = spec.argv[0];
  run.args.assign(spec.argv.begin() + 1, spec.argv.end());
  run.env = spec.env;
  // An empty folder in the spec means the test process's own current folder.
  run.dir = spec.dir.empty() ? std::filesystem::current_path() : std::filesystem::path(spec.dir);
  run.stdout_path = spec.stdout_path;
  run.stderr_path = spec.stderr_path;
  run.closed_descriptors = spec.closed_descriptors;
  run.hang_seconds = 600;
  return testing_support::StartProgram(run, nullptr).pid;
}

bool ReadPng(const std::string& path, Capture& out, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng's simplified interface needs the structure zeroed and its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (why) *why = path + ": " + image.message;
    return false;
  }
  // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format. libpng converts
  // other layouts, such as palette or grey, to these three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    if (why) *why = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  out.width = int(image.width);
  out.height = int(image.height);
  out.pixels.resize(std::size_t(out.width) * out.height);
  // Packs the bytes 255, 128, 0 into 0xFF8000, the same layout CaptureWindow gives, so a file and
  // a window can be compared directly.
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

bool FindSdlX11Window(unsigned long& window, void*& display) {
  SDL_Window* w = nullptr;
  // Takes the window with the lowest id below 64; an id without a window gives null and the search
  // goes on.
  for (Uint32 id = 0; id < 64 && !w; ++id) w = SDL_GetWindowFromID(id);
  if (!w) return false;
  SDL_SysWMinfo wm;
  // SDL requires the caller's version in the structure before SDL_GetWindowWMInfo is called.
  SDL_VERSION(&wm.version);
  // The window details are in a union, and its x11 part is valid only when the subsystem is X11.
  if (!SDL_GetWindowWMInfo(w, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  window = wm.info.x11.window;
  display = wm.info.x11.display;
  return true;
}

// Waits until the server has handled what was sent on a display the caller opened; the display
// stays the caller's. Loading a library that is already in the process yields the same copy, and
// unloading it here only gives back this one reference.
void SyncDisplay(void* display) {
  if (!display) return;
  XlibApi api;
  if (api.Load()) api.sync(static_cast<Display*>(display), False);
}

bool ChildProcess::Link::ReadLine(std::string& line, int timeout_ms) const {
  line.clear();
  for (;;) {
    pollfd p{in, POLLIN, 0};
    // The timeout starts anew for each byte. On false, `line` holds whatever had arrived by then.
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char c;
    // One byte at a time, because a Link has no buffer: anything read past the newline would be
    // lost to the next call.
    if (read(in, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
}

void ChildProcess::Link::WriteLine(const std::string& line) const {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from where it stopped; an error
    // drops the rest.
    const ssize_t w = write(out, text.data() + done, text.size() - done);
    if (w <= 0) return;
    done += std::size_t(w);
  }
}

// The body runs in a forked copy of the test process, without an exec, so it sees memory as it was
// at the fork, and what it returns becomes the exit status. `down` carries lines to the child and
// `up` carries them back.
void ChildProcess::StartWith(int (*trampoline)(void*, const Link&), void* body) {
  int down[2], up[2];
  if (pipe2(down, O_CLOEXEC) != 0) return;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  // Text still in stdio buffers would be copied into the child and written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The child gives up the parent's ends. Holding its own copy of down[1] would keep it from
    // seeing end of file when the parent closes that pipe.
    close(down[1]);
    close(up[0]);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    const int status = trampoline(body, Link{down[0], up[1]});
    // _exit does not flush stdio, so the body's buffered output is written out here.
    std::fflush(nullptr);
    _exit(status);
  }
  close(down[0]);
  close(up[1]);
  if (pid < 0) {
    close(down[1]);
    close(up[0]);
    return;
  }
  pid_ = pid;
  to_child_ = down[1];
  from_child_ = up[0];
}

ChildProcess::~ChildProcess() {
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
  if (pid_ > 0) {
    // Killed before the wait, so waitpid does not block on a child that is still running. After
    // Wait, pid_ is -1 and this step is skipped.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Send(const std::string& line) {
  if (to_child_ < 0) return;
  Link{-1, to_child_}.WriteLine(line);
}

bool ChildProcess::Receive(std::string& line, int timeout_ms, const std::source_location& where) {
  if (from_child_ < 0) return false;
  const auto start = WaitClock::now();
  const bool came = Link{from_child_, -1}.ReadLine(line, timeout_ms);
  // A short wait is one that should answer nothing (a held child); only the long ones are noted.
  if (timeout_ms >= 10000) NoteWait(where, WaitClock::now() - start, std::chrono::milliseconds(timeout_ms), came);
  return came;
}

int ChildProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const int status = WaitChild(pid_, timeout_ms);
  // The child counts as dealt with whatever the result was, so a second Wait returns -1 at once.
  pid_ = -1;
  return status;
}

platform::PumpReport PumpOrEnd(platform::Presenter& presenter, platform::Keyboard& keyboard,
                               platform::Clock::time_point deadline, bool wake_on_key) {
  platform::PumpReport report = presenter.Pump(keyboard, deadline, wake_on_key);
  // A stop request becomes the exception that ends a program, with the requested status in it, so
  // ExitStatusOf can catch it.
  if (report.stop) throw platform::ProgramExit{*report.stop};
  return report;
}

std::string Encode(const platform::KeyEvent& k) {
  if (k.kind == platform::KeyEvent::kNoText) return "n";
  if (k.kind == platform::KeyEvent::kBreak) return "b";
  std::string s = "t";
  // The size test puts a comma before each value but the first: the bytes 65 and 13 give "t65,13".
  for (unsigned char c : k.text) s += (s.size() > 1 ? "," : "") + std::to_string(c);
  return s;
}

void SuiteServer::Start(const std::string& screen) {
  Stop();
  // Without Xvfb both server_ and error_ stay empty, which differs from a failed start, where
  // error_ holds the reason.
  if (!ProgramInstalled("Xvfb")) return;
  server_ = Xvfb::Start(&error_, screen);
}

void SuiteServer::Stop() {
  server_.reset();
  error_.clear();
}

}  // namespace testing_support
