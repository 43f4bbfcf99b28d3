// The operating system on Linux and in the browser's imitation of it: system.h filled in with POSIX calls.
#include "platform/system/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/system/graphics.h"
#include "platform/system/memory_output.h"
#include "platform/system/system_common.h"

namespace platform::system {

namespace {

Failure FailureOf(Fault fault, int err) { return {fault, std::strerror(err)}; }

std::string Unslashed(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string FolderPart(const std::string& path) {
  const std::string p = Unslashed(path);
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string LeafPart(const std::string& path) {
  const std::string p = Unslashed(path);
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Clears O_NONBLOCK, set only so that the open could not wait.
void Blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The permissions a new file gets from fopen: rw for everyone, less the umask.
// The kernel tells the umask without changing it; only where it does not is
// it read by setting it, once, which other threads could see for a moment.
mode_t NewFileMode() {
  static const mode_t mask = [] {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[128];
      unsigned m = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &m) == 1;
      std::fclose(f);
      if (found) return static_cast<mode_t>(m);
    }
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return 0666 & ~mask;
}

std::atomic<int>* g_stop = nullptr;

extern "C" void OnStopSignal(int sig) {
  int expected = 0;
  if (!g_stop->compare_exchange_strong(expected, sig)) {
    // Asked twice: whatever keeps the program from noticing, end it now.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40 && !path.empty(); ++hops) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return FileIdentity{st.st_dev, st.st_ino, {}, S_ISCHR(st.st_mode)};
    if (errno != ENOENT) return std::nullopt;  // cannot be told; opening it will say why
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // A dangling link: the file it names is the one that would be written.
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
      target.resize(static_cast<std::size_t>(n));
      path = target[0] == '/' ? target : FolderPart(path) + "/" + target;
      continue;
    }
    const std::string folder = FolderPart(path);
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, LeafPart(path), false};
  }
  return std::nullopt;
}

bool StartsOutsideCurrentFolder(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool LeadsUp(std::string_view part) { return part == ".."; }

NameKind WhatIsAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return NameKind::kFree;
  if (S_ISDIR(st.st_mode)) return NameKind::kDirectory;
  if (S_ISREG(st.st_mode)) return NameKind::kPlainFile;
  return NameKind::kOther;
}

std::FILE* OpenPlainFileForReading(const std::string& path, Failure* why) {
  auto failed = [why](int err) {
    Fault fault = Fault::kOther;
    // A dangling link, or a name whose folder part is not a folder: there is
    // no such file to read, as far as the game can tell.
    if (err == ENOENT || err == ENOTDIR) fault = Fault::kMissing;
    if (err == EACCES || err == EPERM) fault = Fault::kDenied;
    // A socket cannot be opened at all; it is no plain file either way.
    if (err == ENXIO) fault = Fault::kNotPlainFile;
    Tell(why, FailureOf(fault, err));
    return nullptr;
  };
  // O_NONBLOCK: a FIFO with no writer must not hang the program at the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return failed(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) {
      Tell(why, {Fault::kDirectory, std::strerror(EISDIR)});
    } else {
      Tell(why, {Fault::kNotPlainFile, "not a regular file"});
    }
    return nullptr;
  }
  // The descriptor stays non-blocking: a plain file can still wait at a read
  // (/proc/kmsg waits for the kernel's next line), and such a read fails
  // with EAGAIN instead of holding the game.
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    return failed(err);
  }
  return f;
}

std::FILE* OpenOutput(const std::string& path, Failure* why, bool* made) {
  // An existing file first, else a new one: which of the two, is told.
  bool created = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
    created = fd >= 0;
    // A dangling link (its file is made where it points, as ever) or a file
    // made meanwhile by another: opened as it is.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  }
  if (made) *made = created;
  if (fd < 0) {
    const int err = errno;
    Tell(why, FailureOf(err == ENXIO ? Fault::kNoReader : Fault::kOther, err));
    return nullptr;
  }
  // The pipe has its reader: from now on a write waits for it like any other.
  Blocking(fd);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    Tell(why, FailureOf(Fault::kOther, errno));
    ::close(fd);
  }
  return f;
}

void EmptyIfPlainFile(std::FILE* out) {
  struct stat st;
  if (out && ::fstat(::fileno(out), &st) == 0 && S_ISREG(st.st_mode)) {
    if (::ftruncate(::fileno(out), 0) != 0) {
      // Written over from the start all the same; the write says what is wrong.
    }
  }
}

std::FILE* CreateTemporaryFile(const std::string& folder, std::string* name, std::string* reason) {
  std::string temp = folder + "/.lander-XXXXXX";
  // mkstemp creates the file, and only it, under a name nobody could know.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  // What was opened must be that plain file, ours alone.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
    ::close(fd);
    *reason = "its temporary file was tampered with";
    return nullptr;
  }
  // mkstemp makes the file private; the file gets what any new file gets.
  ::fchmod(fd, NewFileMode());
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    *reason = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  *name = std::move(temp);
  return f;
}

Failure RenameNoReplace(const std::string& from, const std::string& to) {
  int err = 0;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  err = errno;
  // A file system without that kind of rename: a hard link refuses an
  // existing name as well.
  if (err != EINVAL && err != ENOSYS) return FailureOf(err == EEXIST ? Fault::kExists : Fault::kOther, err);
#endif
  // The C library has no such rename: the hard link on its own.
  err = ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (err != 0) return FailureOf(err == EEXIST ? Fault::kExists : Fault::kOther, err);
  // The old name still stands beside the new one.
  ::unlink(from.c_str());
  return {};
}

Failure RenameReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    // Only a folder that is not empty can stand in the way.
    return FailureOf(err == EEXIST ? Fault::kExists : Fault::kOther, err);
  }
  return {};
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

Failure LockForWriting(std::FILE* out) {
  struct stat st;
  if (!out || ::fstat(::fileno(out), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // flock: the lock belongs to this open of the file, so a second game's
  // open of it, even by another name, finds it taken.
  while (::flock(::fileno(out), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return FailureOf(Fault::kBusy, errno);
    return {};  // a file system without locks: written as before
  }
  return {};
}

void CloseFolderHandle(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

bool WalkWithoutLinks(const std::string& folder, std::intptr_t* handle, std::string* name, std::string* reason) {
  // Each name is looked up in the folder opened before it, without
  // following a link: nothing renamed or linked meanwhile can lead elsewhere.
  int fd = ::open(!folder.empty() && folder[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  std::string walked = !folder.empty() && folder[0] == '/' ? "/" : "";
  std::size_t start = 0;
  while (start < folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    walked += (walked.empty() || walked.back() == '/' ? "" : "/") + part;
    const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    if (next < 0) {
      struct stat st;
      if (::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        *reason = walked + " is a symbolic link";
      } else {
        *reason = std::strerror(err);
      }
      ::close(fd);
      return false;
    }
    ::close(fd);
    fd = next;
  }
  // The kernel's name for the opened folder itself.
  const std::string held_name = "/proc/self/fd/" + std::to_string(fd);
  struct stat held, named;
  if (::fstat(fd, &held) != 0 || ::stat(held_name.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
      held.st_dev != named.st_dev) {
    ::close(fd);
    *reason = "the system gives no name for an opened folder (/proc is not mounted)";
    return false;
  }
  *name = held_name;
  *handle = fd;
  return true;
}

int OpenClosedStandardDescriptors() {
  int closed = 0;
  for (int d = 0; d <= 2; ++d) {
    if (::fcntl(d, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken: this one, the ones below being open.
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0) continue;
    if (fd != d) {
      ::dup2(fd, d);
      ::close(fd);
    }
    closed |= 1 << d;
  }
  return closed;
}

std::vector<std::string> MakeFolders(const std::string& path) {
  // The missing folders, the innermost first, then made from the outermost in.
  std::vector<std::string> missing;
  std::string p = Unslashed(path);
  for (int depth = 0; depth < 4096 && !p.empty(); ++depth) {
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 || errno != ENOENT) break;
    missing.push_back(p);
    const std::string up = FolderPart(p);
    if (up == p || up == "." || up == "/") break;
    p = up;
  }
  std::vector<std::string> made;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0) break;
    made.push_back(*it);
  }
  return made;
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
std::FILE* OpenForAppending(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

StreamKind KindOf(Descriptor d) {
  struct stat st {};
  if (::fstat(d, &st) != 0) return StreamKind::kClosed;
  if (S_ISREG(st.st_mode)) return StreamKind::kPlainFile;
  if (S_ISFIFO(st.st_mode)) return StreamKind::kPipe;
  if (S_ISSOCK(st.st_mode)) return StreamKind::kSocket;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return StreamKind::kDevice;
  return StreamKind::kOther;
}

Descriptor DescriptorOf(std::FILE* stream) {
  const int fd = stream ? ::fileno(stream) : -1;
  return fd >= 0 ? fd : kNoDescriptor;
}

bool WriteWhole(Descriptor d, std::string_view bytes, std::string* reason) {
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(d, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    err = n < 0 ? errno : EIO;
    break;
  }
  if (done == bytes.size()) return true;
  if (done > 0) {
    // Part of the bytes went in: a plain file is cut back to where they began.
    struct stat st;
    if (::fstat(d, &st) == 0 && S_ISREG(st.st_mode)) {
      const off_t end = ::lseek(d, 0, SEEK_CUR);
      if (end >= static_cast<off_t>(done)) {
        const off_t start = end - static_cast<off_t>(done);
        if (::ftruncate(d, start) == 0) ::lseek(d, start, SEEK_SET);
      }
    }
  }
  *reason = std::strerror(err != 0 ? err : EIO);
  return false;
}

ReadResult Read(Descriptor d, void* buffer, std::size_t size) {
  const ssize_t n = ::read(d, buffer, size);
  if (n > 0) return {ReadStatus::kData, static_cast<std::size_t>(n), {}};
  if (n == 0) return {ReadStatus::kEnd, 0, {}};
  const int err = errno;
  if (err == EINTR) return {ReadStatus::kInterrupted, 0, {}};
  if (err == EAGAIN || err == EWOULDBLOCK) return {ReadStatus::kNotReady, 0, {}};
  return {ReadStatus::kFailed, 0, std::strerror(err)};
}

Readiness InputReadiness(Descriptor d) {
  pollfd p{d, POLLIN, 0};
  const int ready = ::poll(&p, 1, 0);
  if (ready == 0) return Readiness::kNotYet;
  if (ready < 0 && errno == EINTR) return Readiness::kInterrupted;
  // Ready, or poll itself failed: the read says what is wrong.
  return Readiness::kReady;
}

void WaitForInput(Descriptor d) {
  pollfd p{d, POLLIN, 0};
  ::poll(&p, 1, -1);
}

void CatchStopSignals(std::atomic<int>& stop) {
  static_assert(std::atomic<int>::is_always_lock_free, "the handler writes the flag");
  g_stop = &stop;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking read of standard input returns at once so the
  // stop is noticed.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal asks for the same end as a kill.
  sigaction(SIGHUP, &sa, nullptr);
}

void IgnoreOutputSignals() {
  // Each write then says what went wrong instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void InitialiseProcess(int&, char**&) {
  // Bytes and arguments are as the game wants them already.
}

std::string ProgramFile() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.string();
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string SettingsFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string config = ConfigFolder(HomeFolder(), xdg ? xdg : "");
  return config.empty() ? std::string() : config + "/lander";
}

std::string StateFolder() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const std::string state = StateHome(HomeFolder(), xdg ? xdg : "");
  return state.empty() ? std::string() : state + "/lander";
}

bool SyncToDisk(std::FILE* out) { return out && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0; }

std::string PicturesFolder() { return {}; }

std::FILE* OpenMemoryOutput(char** data, std::size_t* size) { return open_memstream(data, size); }

NameUse UseOfName(std::string_view) {
  // Every name is a file's: devices and pipes are files of their kind, told by what stands there.
  return NameUse::kFile;
}

namespace {

// How the player's texts name what is Linux's own.
constexpr SystemWord kWords[] = {
    {"data-folder", "the game's installed data folder"},
    {"pictures-default",
     "(default: the pictures\n"
     "                   folder of user-dirs.dirs, else ~/Pictures, in Lander/)"},
    {"settings-file", "$XDG_CONFIG_HOME/lander/lander.conf (default ~/.config/lander/\nlander.conf)"},
    {"stop-statuses", "129, 130 and 143 after SIGHUP, SIGINT and SIGTERM."},
    {"folder-forms", "/... or ~/..."},
    {"pictures-default-comment",
     "# Where the picture key saves pictures: a folder, /... or ~/... Left out: the\n"
     "# pictures folder of user-dirs.dirs, else ~/Pictures, in Lander/.\n"},
    {"shot-dir-example", "~/Pictures/Lander"},
    {"state-folder", "$XDG_STATE_HOME/lander/, default ~/.local/state/lander/"},
};

}  // namespace

std::span<const SystemWord> SystemWords() { return kWords; }
std::string_view TextFileLineEnd() { return "\n"; }
std::string UnseenMessages() { return {}; }

bool HasGraphicsDevice() {
  if (::access("/dev/nvidia0", F_OK) == 0) return true;
  DIR* dri = ::opendir("/dev/dri");
  if (!dri) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0) found = true;
  }
  ::closedir(dri);
  return found;
}

bool InSharedMemory(const void* address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool shared = false;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long low = 0, high = 0;
    char path[256] = "";
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %255s", &low, &high, path) < 2) continue;
    if (at >= low && at < high) {
      shared = std::strncmp(path, "/SYSV", 5) == 0;
      break;
    }
  }
  std::fclose(maps);
  return shared;
}

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  // steady_clock reads the monotonic clock, so its time is that clock's.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  if (ns <= 0) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  // A signal cuts the sleep short; the caller looks at the stop flag and the clock again.
  ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace platform::system
