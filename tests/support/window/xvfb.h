// Test support for window tests: a private Xvfb server, X helpers loaded at run time, child processes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/presenter.h"
#include "support/waits.h"

namespace testing_support {

// True when `program` is found on the PATH.
bool ProgramInstalled(const std::string& program);

// An X server of our own, 1280x1024 at 24 bits unless asked otherwise,
// reachable only through its local socket. It goes away with the object, or
// with the test process.
class Xvfb {
 public:
  // Starts `Xvfb :N` on the first free display N from 90 up and waits until
  // it takes connections. nullptr with `why` when it cannot. A smaller
  // `screen` ("800x600x24") makes the game's window smaller and cheaper to draw.
  static std::unique_ptr<Xvfb> Start(std::string* why, const std::string& screen = "1280x1024x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":90" and the like, for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

// One X server for every test of a suite, since starting one takes a while:
// Start in SetUpTestSuite, Stop in TearDownTestSuite. Without Xvfb
// installed it starts nothing, and the tests skip (see Ready).
class SuiteServer {
 public:
  void Start(const std::string& screen = "1280x1024x24");
  void Stop();
  explicit operator bool() const { return server_ != nullptr; }
  Xvfb* operator->() const { return server_.get(); }
  // Why the server did not start.
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<Xvfb> server_;
  std::string error_;
};

// A picture read back from the X server: 0x00RRGGBB words, row by row.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

struct XlibApi;

// A connection to an X display through libX11 loaded at run time, so that
// no test links with X. Every call fails softly (false) when X is missing.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return display_ != nullptr; }
  // What the window shows now (its inside, without any frame).
  bool CaptureWindow(unsigned long window, Capture& out);
  // The shown (mapped) window whose title is `title`, among the top windows
  // and their children; false while there is none.
  bool FindWindow(const std::string& title, unsigned long& window);
  // Gives `window` the keyboard focus, as a click on it would.
  bool Focus(unsigned long window);
  // Presses and releases a key through the X server's test extension, as
  // a player's keyboard would: "Up", "Print", "y", "Return", "shift+Tab" (the
  // X key names, with ctrl+, shift+, alt+ before them). False when the
  // extension or the key is missing.
  bool PressKey(const std::string& name);
  bool CanPressKeys() const;
  // The request a window manager sends when the close button is clicked.
  bool RequestClose(unsigned long window);
  // Waits until the server has handled everything asked of it.
  void Sync();

 private:
  std::unique_ptr<XlibApi> api_;
  void* display_ = nullptr;
};

// The X window and Xlib connection of the process's SDL window, when SDL
// shows it on X11.
bool FindSdlX11Window(unsigned long& window, void*& display);

// Makes the X requests already sent on `display` (an Xlib Display*, such as
// SDL's own connection) take effect before returning.
void SyncDisplay(void* display);

// A forked child running `body` (its return value is the exit status), with
// a line-based conversation: the child reads the parent's lines from
// `Link::in` and answers on `Link::out`.
class ChildProcess {
 public:
  struct Link {
    int in;
    int out;
    // One line from the parent, without its end; false when the parent is gone.
    bool ReadLine(std::string& line, int timeout_ms = -1) const;
    void WriteLine(const std::string& line) const;
  };
  template <typename Body>
  explicit ChildProcess(Body body) {
    Start([&body](const Link& link) { return body(link); });
  }
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Send(const std::string& line);
  // The child's next line; false when it ended or said nothing in time.
  bool Receive(std::string& line, int timeout_ms = int(kPatience.count()),
               const std::source_location& where = std::source_location::current());
  // Its exit status (-1: killed after the timeout, or ended by a signal).
  int Wait(int timeout_ms = int(kPatience.count()));

 private:
  template <typename F>
  void Start(F run);
  void StartWith(int (*trampoline)(void*, const Link&), void* body);
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
};

template <typename F>
void ChildProcess::Start(F run) {
  StartWith([](void* f, const Link& link) { return (*static_cast<F*>(f))(link); }, &run);
}

// A program started in the background for a test: its arguments, the
// environment it gets on top of the test's, its working directory, and the
// files its standard output and error go to (/dev/null when empty).
// Standard input is /dev/null. It dies with the test process.
struct ProgramSpec {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> env;
  std::string dir;
  std::string stdout_path;
  std::string stderr_path;
  std::vector<int> closed_descriptors;  // closed in the program (1: >&-)
};
// Its process id, or -1 when it could not be started.
pid_t StartProgram(const ProgramSpec& spec);

// Reads a PNG file into 0x00RRGGBB words; false with `why` when it cannot.
bool ReadPng(const std::string& path, Capture& out, std::string* why = nullptr);

// Runs a program (found on the PATH) with DISPLAY set, standard input from
// /dev/null, and returns its exit status (-1 when it could not run).
int RunProgram(const std::vector<std::string>& argv, const std::string& display, std::string* output = nullptr);

// Waits at most `timeout_ms` for the child `pid` to end; its exit status, or
// -1 when it is still running (it is then killed) or ended by a signal.
int WaitChild(pid_t pid, int timeout_ms);

// A key as the window tests write it in their lines: "n" for a key without
// a text, "b" for a break, else "t" and the codes of its text ("t0,72" is Up).
std::string Encode(const platform::KeyEvent& key);

// Pumps the presenter's events as the pacer does: a stop it reports (a
// closed window, a stop signal) ends the program with ProgramExit.
platform::PumpReport PumpOrEnd(platform::Presenter& presenter, platform::Keyboard& keyboard,
                               platform::Clock::time_point deadline, bool wake_on_key);

}  // namespace testing_support
