// The operating system on Windows: system.h filled in with Win32 calls, every name in UTF-8 through the wide-character ones.
#include "platform/system/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shobjidl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/system/graphics.h"
#include "platform/system/system_common.h"

// Windows 10 1803 and later; older systems refuse it and get the ordinary timer.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform::system {

namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* w, std::size_t size) {
  if (size == 0) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(size), s.data(), n, nullptr, nullptr);
  return s;
}

std::string Narrow(const std::wstring& w) { return Narrow(w.data(), w.size()); }

// The C runtime's number for a system error, where it has one: the player
// reads the same words for the same failure as on Linux.
int ErrnoOf(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
      return EINVAL;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return EIO;
    default:
      return 0;
  }
}

// The words for a system error: the C runtime's where it has a number for
// it, else the system's own message without its full stop and line end.
std::string Reason(DWORD err) {
  if (const int e = ErrnoOf(err)) return std::strerror(e);
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = n > 0 && text ? Narrow(text, n) : "error " + std::to_string(err);
  if (text) ::LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

// Every kind of sharing: as on Linux, a file one program has open can be
// read, written, renamed and removed by another.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  explicit operator bool() const { return h != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE r = h;
    h = INVALID_HANDLE_VALUE;
    return r;
  }
};

// Opens a name only to look at it: no reading or writing, a folder too.
HANDLE OpenToLook(const std::wstring& path, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                       nullptr);
}

// The whole path, "." and ".." worked out and the current folder put in front.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// Names differ on Windows only where their capitals do not.
std::string FoldedLeaf(const std::wstring& leaf) {
  std::wstring upper(leaf.size(), L'\0');
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, leaf.c_str(), static_cast<int>(leaf.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  return Narrow(n > 0 ? upper.substr(0, static_cast<std::size_t>(n)) : leaf);
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE h, std::string leaf) {
  if (::GetFileType(h) == FILE_TYPE_CHAR) return FileIdentity{0, 0, std::move(leaf), true};
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
  const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return FileIdentity{info.dwVolumeSerialNumber, index, std::move(leaf), false};
}

// A stream over a handle of ours; the handle is closed when it cannot be made.
std::FILE* StreamOf(HANDLE h, int flags, const char* mode, DWORD* err) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) {
    *err = ERROR_TOO_MANY_OPEN_FILES;
    ::CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = ::_fdopen(fd, mode);
  if (!f) {
    *err = ERROR_NOT_ENOUGH_MEMORY;
    ::_close(fd);
  }
  return f;
}

HANDLE OsHandle(Descriptor d) {
  if (d < 0) return INVALID_HANDLE_VALUE;
  const intptr_t h = ::_get_osfhandle(d);
  // -2: a standard stream of a program started without a console.
  if (h == -1 || h == -2) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(h);
}

bool IsNamedPipePath(const std::wstring& path) {
  return path.size() > 9 && IsSlash(path[0]) && IsSlash(path[1]) && path[2] == L'.' && IsSlash(path[3]) &&
         ::_wcsnicmp(path.c_str() + 4, L"pipe", 4) == 0 && IsSlash(path[8]);
}

// ---- The stop signals

std::atomic<int>* g_stop = nullptr;
HANDLE g_main_thread = nullptr;

// Set by a stop: a sleep or a wait for input ends at once.
HANDLE WakeEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

// The POSIX numbers the program ends with: 128 + the signal.
constexpr int kInterrupt = 2;  // SIGINT
constexpr int kHangUp = 1;     // SIGHUP
constexpr int kTerminate = 15;  // SIGTERM

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int sig = kInterrupt;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      sig = kInterrupt;
      break;
    case CTRL_CLOSE_EVENT:
      sig = kHangUp;
      break;
    default:  // logging off, shutting down
      sig = kTerminate;
      break;
  }
  int expected = 0;
  // Asked twice: the system's own handling ends the program now.
  if (!g_stop || !g_stop->compare_exchange_strong(expected, sig)) return FALSE;
  ::SetEvent(WakeEvent());
  // A read of standard input that waits is cut short; one that was about to
  // begin when the key came is caught by the tries that follow.
  for (int i = 0; i < 20; ++i) {
    if (g_main_thread) ::CancelSynchronousIo(g_main_thread);
    ::Sleep(25);
  }
  // The console is going away: the system ends the program as soon as this
  // returns, so the program is given its moment to end by itself first.
  if (sig != kInterrupt) ::Sleep(INFINITE);
  return TRUE;
}

// What the console's code page was before the program's messages needed UTF-8.
UINT g_console_output_cp = 0;

void RestoreConsoleOutput() {
  if (g_console_output_cp != 0) ::SetConsoleOutputCP(g_console_output_cp);
}

}  // namespace

void InitialiseProcess(int& argc, char**& argv) {
  // A missing disk or drive is an error the game reports, not a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // One name for the taskbar, whatever folder the game is started from, so
  // that it groups the game's windows and pins them as one program.
  ::SetCurrentProcessExplicitAppUserModelID(L"Lander.Lander");
  // Bytes in and out as they are, never a CR added or taken away: the trace,
  // the record and every message are the same as on Linux.
  _fmode = _O_BINARY;
  for (std::FILE* f : {stdin, stdout, stderr}) {
    const int fd = ::_fileno(f);
    if (OsHandle(fd) != INVALID_HANDLE_VALUE) ::_setmode(fd, _O_BINARY);
  }
  // The messages are UTF-8; a console shows them so while the game runs.
  DWORD mode = 0;
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (err && err != INVALID_HANDLE_VALUE && ::GetConsoleMode(err, &mode)) {
    const UINT cp = ::GetConsoleOutputCP();
    if (cp != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
      g_console_output_cp = cp;
      std::atexit(RestoreConsoleOutput);
    }
  }
  // The arguments as the player typed them, in UTF-8 like every other name;
  // the C runtime's are in the code page of the moment, which loses letters.
  int n = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n)) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    args.clear();
    for (int i = 0; i < n; ++i) args.push_back(Narrow(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    pointers.clear();
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    argc = n;
    argv = pointers.data();
  }
}

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  const std::wstring full = FullPath(Wide(name));
  if (Handle h{OpenToLook(full)}) return IdentityOfHandle(h.h, {});
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) return std::nullopt;  // cannot be told; opening it will say why
  // A name not made yet: its folder's identity and the name it would get.
  std::size_t slash = full.size();
  while (slash > 0 && !IsSlash(full[slash - 1])) --slash;
  if (slash == 0 || slash == full.size()) return std::nullopt;
  std::wstring folder = full.substr(0, slash);
  // The root keeps its backslash ("C:\"); any other folder loses it.
  if (folder.size() > 1 && folder[folder.size() - 2] != L':') folder.pop_back();
  Handle f{OpenToLook(folder)};
  if (!f) return std::nullopt;
  return IdentityOfHandle(f.h, FoldedLeaf(full.substr(slash)));
}

bool StartsOutsideCurrentFolder(std::string_view path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || path.find(':') != std::string_view::npos);
}

bool LeadsUp(std::string_view part) {
  // Windows drops the dots and spaces that end a name, so "... " may be "..".
  if (part.find_first_not_of(". ") != std::string_view::npos) return false;
  return std::count(part.begin(), part.end(), '.') >= 2;
}

NameKind WhatIsAt(const std::string& path) {
  const std::wstring w = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(w.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::kFree;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NameKind::kOther;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NameKind::kDirectory;
  if (IsNamedPipePath(FullPath(w))) return NameKind::kOther;
  // A device's name (NUL, CON) looks like a file's in any folder.
  Handle h{OpenToLook(w, FILE_FLAG_OPEN_REPARSE_POINT)};
  if (h && ::GetFileType(h.h) != FILE_TYPE_DISK) return NameKind::kOther;
  return NameKind::kPlainFile;
}

std::FILE* OpenPlainFileForReading(const std::string& path, Failure* why) {
  auto failed = [why](DWORD err) {
    const int e = ErrnoOf(err);
    Fault fault = Fault::kOther;
    if (e == ENOENT || e == ENOTDIR) fault = Fault::kMissing;
    if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION)
      fault = Fault::kDenied;
    // A named pipe whose every end is taken: it is no plain file either way.
    if (err == ERROR_PIPE_BUSY) fault = Fault::kNotPlainFile;
    Tell(why, {fault, Reason(err)});
    return nullptr;
  };
  const std::wstring w = Wide(path);
  // Backup semantics: a folder opens as well, so it can be told apart from a
  // file that may not be read. A named pipe without a free end fails at once;
  // it is never waited for.
  Handle h{::CreateFileW(w.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr)};
  if (!h) return failed(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool disk = ::GetFileType(h.h) == FILE_TYPE_DISK;
  if (disk && ::GetFileInformationByHandle(h.h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Tell(why, {Fault::kDirectory, std::strerror(EISDIR)});
    return nullptr;
  }
  if (!disk) {
    Tell(why, {Fault::kNotPlainFile, "not a regular file"});
    return nullptr;
  }
  DWORD err = 0;
  std::FILE* f = StreamOf(h.Release(), _O_RDONLY, "rb", &err);
  if (!f) return failed(err);
  return f;
}

std::FILE* OpenOutput(const std::string& path, Failure* why, bool* made) {
  if (made) *made = false;
  const std::wstring w = Wide(path);
  // OPEN_ALWAYS: made when missing, kept as it is when there.
  Handle h{::CreateFileW(w.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  // An open that found the file there says so in the last error, even on success.
  if (h && made) *made = ::GetLastError() != ERROR_ALREADY_EXISTS;
  if (!h) {
    const DWORD err = ::GetLastError();
    // A named pipe nobody serves, or whose every end is taken, has no reader to wait for.
    if (err == ERROR_PIPE_BUSY || (err == ERROR_FILE_NOT_FOUND && IsNamedPipePath(FullPath(w)))) {
      Tell(why, {Fault::kNoReader, Reason(err)});
      return nullptr;
    }
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (err == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      Tell(why, {Fault::kOther, std::strerror(EISDIR)});
      return nullptr;
    }
    Tell(why, {Fault::kOther, Reason(err)});
    return nullptr;
  }
  DWORD err = 0;
  std::FILE* f = StreamOf(h.Release(), _O_WRONLY, "wb", &err);
  if (!f) Tell(why, {Fault::kOther, Reason(err)});
  return f;
}

void EmptyIfPlainFile(std::FILE* out) {
  if (!out) return;
  const HANDLE h = OsHandle(::_fileno(out));
  if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK) return;
  LARGE_INTEGER start{};
  // Written over from the start all the same when it fails; the write says what is wrong.
  if (::SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) ::SetEndOfFile(h);
}

std::FILE* CreateTemporaryFile(const std::string& folder, std::string* name, std::string* reason) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned> counter{0};
  const std::string prefix = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
  DWORD err = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS); ++attempt) {
    // A name hard to guess; CREATE_NEW makes the file, and only it, whatever
    // anyone has put in the folder.
    std::uint64_t bits = (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
                         (static_cast<std::uint64_t>(counter++) * 0x9E3779B97F4A7C15ull);
    LARGE_INTEGER now;
    if (::QueryPerformanceCounter(&now)) bits ^= static_cast<std::uint64_t>(now.QuadPart) * 0xBF58476D1CE4E5B9ull;
    std::string temp = prefix + ".lander-";
    for (int i = 0; i < 10; ++i) {
      temp.push_back(kLetters[bits % (sizeof kLetters - 1)]);
      bits /= sizeof kLetters - 1;
    }
    const std::wstring w = Wide(temp);
    Handle h{::CreateFileW(w.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!h) {
      err = ::GetLastError();
      continue;
    }
    if (::GetFileType(h.h) != FILE_TYPE_DISK) {
      *reason = "its temporary file was tampered with";
      return nullptr;
    }
    std::FILE* f = StreamOf(h.Release(), _O_WRONLY, "wb", &err);
    if (!f) {
      ::DeleteFileW(w.c_str());
      break;
    }
    *name = std::move(temp);
    return f;
  }
  *reason = Reason(err);
  return nullptr;
}

Failure RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses any name that is taken, in the one step.
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0)) return {};
  const DWORD err = ::GetLastError();
  return {err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS ? Fault::kExists : Fault::kOther, Reason(err)};
}

Failure RenameReplacing(const std::string& from, const std::string& to) {
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  const DWORD err = ::GetLastError();
  return {err == ERROR_DIR_NOT_EMPTY || err == ERROR_ALREADY_EXISTS ? Fault::kExists : Fault::kOther, Reason(err)};
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

Failure LockForWriting(std::FILE* out) {
  const HANDLE h = out ? OsHandle(::_fileno(out)) : INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK) return {};
  // Windows' locks keep others from the bytes they cover, so the lock is
  // taken on one byte far past any end a record or trace reaches: another
  // game's lock there says the file is in use, and readers are not kept out.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return {};
  const DWORD err = ::GetLastError();
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return {Fault::kBusy, Reason(err)};
  return {};  // a file system that cannot lock is let be
}

void CloseFolderHandle(std::intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

bool WalkWithoutLinks(const std::string& folder, std::intptr_t* handle, std::string* name, std::string* reason) {
  // Each folder on the way is opened as itself (a link or junction is not
  // followed but seen) and held open without leave to delete or rename it
  // until the next one is held, the last one for as long as this lives.
  std::string walked;
  std::size_t start = 0;
  if (folder.size() >= 2 && folder[1] == ':') {
    walked = folder.substr(0, 2) + "/";
    start = 2;
  } else if (!folder.empty() && (folder[0] == '/' || folder[0] == '\\')) {
    walked = "/";
  }
  Handle held;
  while (start <= folder.size()) {
    std::size_t end = folder.find_first_of(kFolderSeparators, start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    walked += (walked.empty() || walked.back() == '/' ? "" : "/") + part;
    Handle next{::CreateFileW(Wide(walked).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr)};
    if (!next) {
      *reason = Reason(::GetLastError());
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(next.h, &info)) {
      *reason = Reason(::GetLastError());
      return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      *reason = walked + " is a symbolic link";
      return false;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *reason = std::strerror(ENOTDIR);
      return false;
    }
    if (held) ::CloseHandle(held.Release());
    held.h = next.Release();
  }
  *name = walked.empty() ? "." : walked;
  *handle = held ? reinterpret_cast<std::intptr_t>(held.Release()) : -1;
  return true;
}

namespace {

// Standard error kept for the player (UnseenMessages), and how much of it has been shown.
HANDLE g_unseen = INVALID_HANDLE_VALUE;
std::uint64_t g_unseen_shown = 0;

// A descriptor of the C runtime that has a handle behind it (a program
// started without a stream has -2 there).
bool HasHandle(int d) {
  const intptr_t h = ::_get_osfhandle(d);
  return h != -1 && h != -2 && h != 0;
}

// A file of its own in the temporary folder, gone when the program ends,
// that takes what is written to standard error while nobody would read it.
int OpenUnseenMessages() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD n = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (n == 0 || n >= folder.size()) return -1;
  folder.resize(n);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::wstring name = folder + L"lander-messages-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64() + static_cast<unsigned>(attempt));
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    HANDLE kept = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &kept, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      ::CloseHandle(h);
      return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(h);
      ::CloseHandle(kept);
      return -1;
    }
    g_unseen = kept;
    return fd;
  }
  return -1;
}

}  // namespace

int OpenClosedStandardDescriptors() {
  // The game is a Windows program: it has no console of its own, so none
  // flashes up beside its window. Started from a command prompt, it writes
  // to that prompt's console, as a console program would (what is
  // redirected stays redirected); started from Explorer, with no console,
  // what it says on standard error is kept for the player's message box.
  bool attached = false;
  if (!HasHandle(1) || !HasHandle(2)) attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  constexpr DWORD kStd[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  int closed = 0;
  for (int d = 0; d <= 2; ++d) {
    if (HasHandle(d)) continue;
    int fd = -1;
    bool none = false;
    if (d > 0 && attached) {
      // The console's own screen. Its keyboard stays the prompt's: the
      // game's keys come from its window.
      const HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) ::CloseHandle(h);
      }
    } else if (d == 2) {
      fd = OpenUnseenMessages();
    }
    if (fd < 0) {
      // Nothing to write to, or no input given: NUL, as a device, so that a
      // number the standard streams have never reaches a file the game opens later.
      fd = ::_wopen(L"NUL", d == 0 ? (_O_RDONLY | _O_BINARY) : (_O_WRONLY | _O_BINARY));
      none = true;
    }
    if (fd < 0) continue;
    if (fd != d) {
      ::_dup2(fd, d);
      ::_close(fd);
    }
    // The system's own idea of the stream too (GetStdHandle), which the C
    // runtime of a Windows program leaves alone.
    ::SetStdHandle(kStd[d], reinterpret_cast<HANDLE>(::_get_osfhandle(d)));
#ifndef _UCRT
    // A program started without the stream has its C stream marked as having
    // no descriptor at all (-2), and every write to it fails: it has one now.
    std::FILE* stream = d == 0 ? stdin : d == 1 ? stdout : stderr;
    stream->_file = d;
    std::clearerr(stream);
#endif
    if (none) closed |= 1 << d;
  }
  return closed;
}

std::string UnseenMessages() {
  if (g_unseen == INVALID_HANDLE_VALUE) return {};
  std::fflush(stderr);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(g_unseen, &size) || static_cast<std::uint64_t>(size.QuadPart) <= g_unseen_shown) return {};
  const std::uint64_t start = g_unseen_shown, end = static_cast<std::uint64_t>(size.QuadPart);
  const bool cut = end - start > kMaxUnseenMessages;
  std::string text(static_cast<std::size_t>(cut ? kMaxUnseenMessages : end - start), '\0');
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(start);
  at.OffsetHigh = static_cast<DWORD>(start >> 32);
  DWORD got = 0;
  const bool read = ::ReadFile(g_unseen, text.data(), static_cast<DWORD>(text.size()), &got, &at) != 0;
  // The read moved the file's place, which standard error shares: back to its end.
  LARGE_INTEGER zero{};
  ::SetFilePointerEx(g_unseen, zero, nullptr, FILE_END);
  g_unseen_shown = end;
  if (!read) return {};
  text.resize(got);
  if (cut) {
    const std::size_t last = text.rfind('\n');
    text.resize(last == std::string::npos ? 0 : last + 1);
  }
  return text;
}

std::vector<std::string> MakeFolders(const std::string& path) {
  // The missing folders, the innermost first, then made from the outermost in.
  namespace fs = std::filesystem;
  std::vector<fs::path> missing;
  std::error_code ec;
  fs::path p = fs::path(Wide(path));
  while (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  for (int depth = 0; depth < 4096 && p.has_relative_path(); ++depth) {
    // Only a name that is plainly not there is missing; anything else stops the walk.
    if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) break;
    missing.push_back(p);
    p = p.parent_path();
  }
  std::vector<std::string> made;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!::CreateDirectoryW(it->c_str(), nullptr)) break;
    made.push_back(Narrow(it->c_str(), std::wcslen(it->c_str())));
  }
  return made;
}

bool RemoveEmptyFolder(const std::string& path) { return ::RemoveDirectoryW(Wide(path).c_str()) != 0; }

std::FILE* OpenForReading(const std::string& path) { return ::_wfopen(Wide(path).c_str(), L"rb"); }
std::FILE* OpenForAppending(const std::string& path) { return ::_wfopen(Wide(path).c_str(), L"ab"); }

StreamKind KindOf(Descriptor d) {
  const HANDLE h = OsHandle(d);
  if (h == INVALID_HANDLE_VALUE) return StreamKind::kClosed;
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK:
      return StreamKind::kPlainFile;
    case FILE_TYPE_PIPE:
      // Sockets look like pipes here; the game treats both alike.
      return StreamKind::kPipe;
    case FILE_TYPE_CHAR:
      return StreamKind::kDevice;
    default:
      return ::GetLastError() == NO_ERROR ? StreamKind::kOther : StreamKind::kClosed;
  }
}

Descriptor DescriptorOf(std::FILE* stream) {
  const int fd = stream ? ::_fileno(stream) : -1;
  return fd >= 0 ? fd : kNoDescriptor;
}

bool WriteWhole(Descriptor d, std::string_view bytes, std::string* reason) {
  const HANDLE h = OsHandle(d);
  if (h == INVALID_HANDLE_VALUE) {
    *reason = std::strerror(EBADF);
    return false;
  }
  std::size_t done = 0;
  DWORD err = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) {
      err = ::GetLastError();
      break;
    }
    if (n == 0) {
      err = ERROR_WRITE_FAULT;
      break;
    }
    done += n;
  }
  if (done == bytes.size()) return true;
  if (done > 0 && ::GetFileType(h) == FILE_TYPE_DISK) {
    // Part of the bytes went in: the file is cut back to where they began.
    LARGE_INTEGER zero{}, end{};
    if (::SetFilePointerEx(h, zero, &end, FILE_CURRENT) && end.QuadPart >= static_cast<LONGLONG>(done)) {
      LARGE_INTEGER start;
      start.QuadPart = end.QuadPart - static_cast<LONGLONG>(done);
      if (::SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) ::SetEndOfFile(h);
    }
  }
  *reason = Reason(err != 0 ? err : ERROR_WRITE_FAULT);
  return false;
}

ReadResult Read(Descriptor d, void* buffer, std::size_t size) {
  const HANDLE h = OsHandle(d);
  if (h == INVALID_HANDLE_VALUE) return {ReadStatus::kFailed, 0, std::strerror(EBADF)};
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (::ReadFile(h, buffer, want, &n, nullptr)) {
    if (n > 0) return {ReadStatus::kData, n, {}};
    return {ReadStatus::kEnd, 0, {}};
  }
  const DWORD err = ::GetLastError();
  // The writer has gone: the end of the input.
  if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return {ReadStatus::kEnd, 0, {}};
  // Cut short by a stop.
  if (err == ERROR_OPERATION_ABORTED) return {ReadStatus::kInterrupted, 0, {}};
  // A pipe someone set not to wait.
  if (err == ERROR_NO_DATA) return {ReadStatus::kNotReady, 0, {}};
  return {ReadStatus::kFailed, 0, Reason(err)};
}

Readiness InputReadiness(Descriptor d) {
  const HANDLE h = OsHandle(d);
  if (h == INVALID_HANDLE_VALUE) return Readiness::kReady;
  switch (::GetFileType(h)) {
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      // A pipe that cannot be looked into has ended or failed: the read says which.
      if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return Readiness::kReady;
      return available > 0 ? Readiness::kReady : Readiness::kNotYet;
    }
    case FILE_TYPE_CHAR:
      // A console has input waiting when its handle is signalled; any other device answers at once.
      return ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT ? Readiness::kNotYet : Readiness::kReady;
    default:
      // A file always has its next bytes, or its end, at once.
      return Readiness::kReady;
  }
}

void WaitForInput(Descriptor d) {
  const HANDLE h = OsHandle(d);
  const bool console = h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR;
  // A pipe cannot be waited on: it is looked into every few milliseconds,
  // which costs the processor nothing worth telling, until data or a stop comes.
  while (InputReadiness(d) == Readiness::kNotYet) {
    if (g_stop && g_stop->load() != 0) return;
    if (console) {
      const HANDLE both[] = {h, WakeEvent()};
      ::WaitForMultipleObjects(2, both, FALSE, INFINITE);
      return;
    }
    if (::WaitForSingleObject(WakeEvent(), 10) == WAIT_OBJECT_0) return;
  }
}

void CatchStopSignals(std::atomic<int>& stop) {
  static_assert(std::atomic<int>::is_always_lock_free, "the handler writes the flag");
  g_stop = &stop;
  WakeEvent();
  // The thread that reads standard input, so that a stop can cut its wait short.
  if (!g_main_thread) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &g_main_thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
  }
  // Ctrl+C and Ctrl+Break in the console, and the console closed.
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void IgnoreOutputSignals() {
  // Windows has no such signals: a write to a closed pipe or a full disk
  // fails with an error already.
}

std::string ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return Narrow(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string found;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
    found = Narrow(path, std::wcslen(path));
  ::CoTaskMemFree(path);
  return found;
}

}  // namespace

std::string HomeFolder() {
  if (std::string profile = KnownFolder(FOLDERID_Profile); !profile.empty()) return profile;
  if (const wchar_t* home = ::_wgetenv(L"USERPROFILE"); home && *home) return Narrow(home, std::wcslen(home));
  return {};
}

namespace {

// A known folder as Windows writes it, without a separator at its end.
std::string FolderOfKnown(REFKNOWNFOLDERID id) {
  std::string folder = KnownFolder(id);
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// How the player's texts name what is Windows' own: its folders, its
// consoles, its backslashes.
constexpr SystemWord kWords[] = {
    {"data-folder", "the folder of lander.exe"},
    {"pictures-default",
     "(default: the folder\n"
     "                   Lander in your Pictures folder)"},
    {"settings-file", "%APPDATA%\\Lander\\lander.conf (%APPDATA% typed into Explorer's\naddress bar opens it)"},
    {"stop-statuses",
     "129 when the console is closed, 130 after Ctrl+C or Ctrl+Break, 143\n"
     "when Windows logs off or shuts down."},
    {"folder-forms", "C:\\... or ~\\..."},
    {"pictures-default-comment",
     "# Where the picture key saves pictures: a folder, C:\\... or ~\\... (~ is\n"
     "# your user folder). Left out: the folder Lander in your Pictures folder.\n"},
    {"shot-dir-example", "~\\Pictures\\Lander"},
    {"state-folder", "%LOCALAPPDATA%\\Lander"},
};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `a` and `b` have the same ASCII letters, capitals or not.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Whether the part of a name before its first dot, blanks at its end left
// out, is one of the names Windows keeps for its devices in every folder.
bool IsDeviceLeaf(std::string_view leaf) {
  std::string_view base = leaf.substr(0, leaf.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameName(base, device)) return true;
  if (base.size() < 4 || !(SameName(base.substr(0, 3), "COM") || SameName(base.substr(0, 3), "LPT"))) return false;
  const std::string_view number = base.substr(3);
  // A digit, or a superscript one, two or three in UTF-8.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::span<const SystemWord> SystemWords() { return kWords; }
std::string_view TextFileLineEnd() { return "\r\n"; }

std::string SettingsFolder() {
  const std::string roaming = FolderOfKnown(FOLDERID_RoamingAppData);
  return roaming.empty() ? std::string() : InFolder(roaming, "Lander");
}

std::string PicturesFolder() { return FolderOfKnown(FOLDERID_Pictures); }

NameUse UseOfName(std::string_view path) {
  std::string_view rest = path;
  // \\.\ and \\?\ lead into the system's own names: its devices and pipes,
  // and with \\?\ a drive's or a share's files by their long names.
  if (rest.size() >= 4 && IsSeparator(rest[0]) && IsSeparator(rest[1]) && (rest[2] == '.' || rest[2] == '?') &&
      IsSeparator(rest[3])) {
    const std::string_view after = rest.substr(4);
    const bool drive = after.size() >= 2 && IsLetter(after[0]) && after[1] == ':';
    const bool share = after.size() >= 4 && SameName(after.substr(0, 3), "UNC") && IsSeparator(after[3]);
    if (rest[2] == '?' && (drive || share)) {
      rest = share ? after.substr(4) : after;
    } else {
      const bool pipe = after.size() >= 5 && SameName(after.substr(0, 4), "pipe") && IsSeparator(after[4]);
      return pipe ? NameUse::kNamedPipe : NameUse::kDevice;
    }
  }
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  // Past the drive, a ':' names a stream inside a file (x.png:hidden).
  if (rest.find(':') != std::string_view::npos) return NameUse::kStream;
  std::size_t leaf = rest.size();
  while (leaf > 0 && !IsSeparator(rest[leaf - 1])) --leaf;
  return IsDeviceLeaf(rest.substr(leaf)) ? NameUse::kDevice : NameUse::kFile;
}

std::string StateFolder() {
  const std::string local = FolderOfKnown(FOLDERID_LocalAppData);
  return local.empty() ? std::string() : InFolder(local, "Lander");
}

bool SyncToDisk(std::FILE* out) { return out && std::fflush(out) == 0 && ::_commit(::_fileno(out)) == 0; }

bool HasGraphicsDevice() {
  // Every Windows draws through its display adapter's driver.
  return true;
}

bool InSharedMemory(const void*) {
  // A window's pixels are never shared with an X server here.
  return false;
}

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return;
  // A waitable timer keeps to the tick of the system's finest timer rather
  // than the default 15.6 ms; a stop wakes the sleep.
  struct Timer {
    HANDLE h;
    Timer() {
      h = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
      if (!h) h = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    ~Timer() {
      if (h) ::CloseHandle(h);
    }
  };
  thread_local Timer timer;
  const auto hundreds = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(left);
  LARGE_INTEGER due;
  due.QuadPart = -std::max<long long>(1, hundreds.count());  // negative: from now
  if (timer.h && ::SetWaitableTimer(timer.h, &due, 0, nullptr, nullptr, FALSE)) {
    const HANDLE both[] = {timer.h, WakeEvent()};
    ::WaitForMultipleObjects(2, both, FALSE, INFINITE);
    return;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  ::WaitForSingleObject(WakeEvent(), static_cast<DWORD>(std::min<long long>(ms, 0x7FFFFFFF)));
}

}  // namespace platform::system
