// Every call the game makes to the operating system, behind one interface: files, renames that never replace, signals, standard input, the program and its user.
//
// What it holds: files and what they are, outputs, temporary files and
// renames that never replace, the stop signals, standard input, the
// program's own file, the user's home, and sleeping: what every port uses
// (what only the SDL window asks of the machine is in graphics.h). One file
// fills it in for each kind of system: system_posix.cpp
// (Linux, and the browser's runtime, which imitates it) and
// system_windows.cpp; what is the same on both is in system_common.cpp.
// Nothing else of the game includes a system header.
// Paths are UTF-8; a `reason` is the system's own words for a failure, as
// the player reads them after a colon ("No such file or directory").
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

// What kind of failure a call met, where the game tells kinds apart; each
// function says which kinds it gives. `reason` is set for every failure.
// kWouldWait: the call would have waited for the file (a kernel file such as
// /proc/kmsg that waits for its next line); kGaveUp: the file system did not
// answer in the time allowed (a stalled network mount).
enum class Fault {
  kNone, kMissing, kDenied, kExists, kNoReader, kDirectory, kNotPlainFile, kBusy, kWouldWait, kGaveUp, kOther
};
struct Failure {
  Fault fault = Fault::kNone;
  std::string reason;
  explicit operator bool() const { return fault != Fault::kNone; }
};

// ---- Files and names

// What parts a name's folders: '/', and on Windows '\\' as well.
#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "/\\";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif
// The separator the game puts between the folders of a name it makes
// itself, as the system's own programs write it: '/', on Windows '\\'.
inline constexpr char kFolderSeparator = kFolderSeparators.back();
// `leaf` in `folder`: one separator between them, none added after a folder
// that ends in one; `leaf` alone for an empty folder.
std::string InFolder(std::string_view folder, std::string_view leaf);
// Whether `path` starts anywhere but the current folder: at the root, or on
// Windows at a drive (any ':' there names a drive or a file's hidden part).
bool StartsOutsideCurrentFolder(std::string_view path);
// Whether one part of a name, between separators, leads up out of its
// folder: "..", and on Windows any part of dots and spaces only with two
// dots or more, which it may read so.
bool LeadsUp(std::string_view part);
// The game's names are UTF-8 everywhere; std::filesystem reads a char string
// in the system's code page instead (on Windows that loses every letter
// beyond ASCII), so they go in and out as char8_t.
inline std::filesystem::path PathOf(std::string_view utf8) { return std::u8string(utf8.begin(), utf8.end()); }
inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// What a name stands for on the disk, however it is spelled: two names of
// one file have equal identities. A name not made yet has its folder's
// identity and the name it would get there; links are followed, dangling
// ones too. `device`: a character device (/dev/null), which any number of
// outputs may share.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::string leaf;  // empty: the file exists
  bool device = false;
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.file == b.file && a.leaf == b.leaf;
  }
};
// Nothing when it cannot be told (a folder that cannot be looked into); opening the name then says why.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// What stands at a name itself, a link not followed (a link, dangling or
// not, is kOther). kFree also when the name cannot be looked at: writing to
// it then says why.
enum class NameKind { kFree, kPlainFile, kDirectory, kOther };
NameKind WhatIsAt(const std::string& path);

// What `path` names instead of a file, on a system where some names are
// never files wherever they stand: on Windows a device (NUL, CON, COM1, LPT1,
// also with an extension: CON.png), anything under \\.\ (a named pipe
// \\.\pipe\x, a device) and a file's hidden stream (a ':' after the
// drive, as in x.png:stream on NTFS). kFile for every other name, and for
// every name on POSIX, where such names are files like any other.
enum class NameUse { kFile, kDevice, kNamedPipe, kStream };
NameUse UseOfName(std::string_view path);
// What the player is told of a name of kind `use`, after "it is": "a device,
// not a file"; empty for kFile.
std::string NotAFile(NameUse use);

// Opens `path` for reading when it is a plain file, never waiting at the
// open (a named pipe without a writer) nor at a read: a read that would wait
// (a kernel file such as /proc/kmsg) fails with EAGAIN instead. Faults:
// kMissing (no such file, a dangling link, a folder part that is no folder),
// kDenied, kDirectory, kNotPlainFile (a pipe, a device, a socket), kOther.
std::FILE* OpenPlainFileForReading(const std::string& path, Failure* why);

// How long the game gives a file it reads at its start (the settings, the
// title text, user-dirs.dirs) to answer: a disk that has to spin up, or a
// machine so busy that a new thread waits seconds for its turn (seen past 10 s
// under Wine with every core loaded), is well inside it; a stalled network
// mount is given up on.
inline constexpr std::chrono::milliseconds kStartReadLimit{30000};
// Runs `work` on a thread of its own and waits for it at most `limit`. True
// when it finished; false when it did not, and then it goes on alone (it must
// own everything it touches) and `after_given_up` runs once it finishes.
bool RunWithin(std::chrono::milliseconds limit, std::function<void()> work, std::function<void()> after_given_up = {});
// OpenPlainFileForReading, given up (kGaveUp) when the open takes longer than `limit`.
std::FILE* OpenPlainFileForReadingWithin(const std::string& path, std::chrono::milliseconds limit, Failure* why);
// The bytes of the plain file `path` into `bytes`, at most `max_bytes` + 1 of
// them (so a larger file shows as larger), within `limit`. The faults of
// OpenPlainFileForReading, and kWouldWait, kGaveUp, kOther for the read.
Failure ReadSmallPlainFile(const std::string& path, std::size_t max_bytes, std::chrono::milliseconds limit,
                           std::string* bytes);

// Opens `path` for writing without emptying it, making it when missing (read
// and write for all, less the umask). A named pipe nobody reads is refused at
// once (kNoReader) instead of waited for; once open, writes wait for the
// reader as usual. Any other failure is kOther. `made`, when given, is set
// to whether this open made the file.
std::FILE* OpenOutput(const std::string& path, Failure* why, bool* made = nullptr);
// Empties `out` when it is a plain file; a pipe or a device has nothing to
// empty. A failure is left for the writes that follow to tell.
void EmptyIfPlainFile(std::FILE* out);

// Makes a new plain file in `folder`, open for writing, under a name nobody
// can have put anything at beforehand, with what any new file gets (read and
// write for all, less the umask); its name into `name`. Nothing, with the
// reason and nothing left behind, when it cannot.
std::FILE* CreateTemporaryFile(const std::string& folder, std::string* name, std::string* reason);
// Gives the file `from` the name `to` only if nothing has that name, in one
// step: whatever stands there is left alone (kExists). Afterwards `from` is
// gone on success and untouched on failure (kExists, kOther).
Failure RenameNoReplace(const std::string& from, const std::string& to);
// Gives the file `from` the name `to`, in one step taking the place of a
// file there; kExists when a folder that is not empty is in the way, kOther
// for any other failure.
Failure RenameReplacing(const std::string& from, const std::string& to);
// Sends what `out` holds to the disk itself, so that it outlives the
// machine going down; false when it could not be.
bool SyncToDisk(std::FILE* out);
// Removes the file `path`; false when it cannot (it is not there, say).
bool RemoveFile(const std::string& path);
// Makes the folder `path` and those above it that are missing; a failure is
// left for writing into it to tell. The folders it made, the outermost first.
std::vector<std::string> MakeFolders(const std::string& path);
// Removes the folder `path` when it is empty; false when it cannot.
bool RemoveEmptyFolder(const std::string& path);
// Opens any file for reading its bytes as they are, as fopen(path, "rb")
// does; nothing, with errno set, when it cannot.
std::FILE* OpenForReading(const std::string& path);
// Opens any file for writing at its end, made when missing, as fopen(path,
// "ab") does; nothing, with errno set, when it cannot.
std::FILE* OpenForAppending(const std::string& path);
// The next byte of `f` as getc gives it, without taking the stream's lock:
// the stream belongs to one thread.
inline int GetByte(std::FILE* f) {
#ifdef _WIN32
  return _getc_nolock(f);
#else
  return getc_unlocked(f);
#endif
}

// Takes an advisory lock on the plain file under `out` for as long as it
// stays open, so that a second game asked to write it can tell it is in
// use; never waits. kBusy when another open of the file holds it (another
// game writing it). A pipe or a device is not locked (any number of
// outputs may share /dev/null); a file system that cannot lock is let be.
Failure LockForWriting(std::FILE* out);

// A folder held open while this lives, reached one folder at a time from
// the start of its name without following any link on the way: a link
// anywhere is refused, naming it. `Name()` is a name for that very folder
// for the calls above (CreateTemporaryFile, RenameNoReplace, WhatIsAt ...
// of Name() + "/" + a leaf), whatever is renamed or linked on the way
// meanwhile. Move-only.
class FolderWithoutLinks {
 public:
  FolderWithoutLinks() = default;
  ~FolderWithoutLinks();
  FolderWithoutLinks(FolderWithoutLinks&& other) noexcept;
  FolderWithoutLinks& operator=(FolderWithoutLinks&& other) noexcept;
  FolderWithoutLinks(const FolderWithoutLinks&) = delete;
  FolderWithoutLinks& operator=(const FolderWithoutLinks&) = delete;
  // False with the reason ("link is a symbolic link", "No such file or
  // directory") when any folder on the way is a link or cannot be opened.
  bool Open(const std::string& folder, std::string* reason);
  const std::string& Name() const { return name_; }

 private:
  std::intptr_t handle_ = -1;
  std::string name_;
};

// ---- Standard input and output

// A descriptor as the C runtime numbers them: 0 is standard input, 1
// standard output. An opaque handle otherwise; kNoDescriptor is none.
using Descriptor = int;
inline constexpr Descriptor kStandardInput = 0;
inline constexpr Descriptor kStandardOutput = 1;
inline constexpr Descriptor kNoDescriptor = -1;

// Opens /dev/null (or what stands for it) onto each of descriptors 0, 1
// and 2 that is closed, so that the next file the game opens cannot take
// its number and receive its console text or messages. Call first of all,
// before anything is opened. Bit d of the result is set when descriptor d
// was closed and now goes nowhere. On Windows, where the game has no console
// of its own, an output without a stream first goes to the console the game
// was started from, when there is one (that is no closed one), and standard
// error with no console is kept for UnseenMessages.
int OpenClosedStandardDescriptors();

// What a descriptor is joined to. A terminal, /dev/null and any other
// device are kDevice; kClosed: it is not open.
enum class StreamKind { kClosed, kPlainFile, kPipe, kSocket, kDevice, kOther };
StreamKind KindOf(Descriptor d);

// The descriptor under a C stream; kNoDescriptor for a stream without one (a memory stream).
Descriptor DescriptorOf(std::FILE* stream);

// Writes all of `bytes` to `d`, going on after signals. When it takes only
// part of them (a full disk, the file size limit), a plain file is cut back
// to where they began and false comes with the reason.
bool WriteWhole(Descriptor d, std::string_view bytes, std::string* reason);

// A read's outcome: bytes, the end of the input, a signal that came first,
// no data yet on a descriptor someone made non-blocking, a failure (with
// the reason), or a read given up on (ReadWithin).
enum class ReadStatus { kData, kEnd, kInterrupted, kNotReady, kFailed, kGaveUp };
struct ReadResult {
  ReadStatus status = ReadStatus::kEnd;
  std::size_t bytes = 0;
  std::string reason;
};
// Reads up to `size` bytes of what `d` has, waiting for some.
ReadResult Read(Descriptor d, void* buffer, std::size_t size);
// Reads up to `size` bytes of the stream `f` (one of OpenPlainFileForReading)
// as fread does, given up after `limit` (kGaveUp, with the reason): the
// stream is then this function's, closed once the read returns at last, and
// the caller forgets it. kNotReady: the read would wait.
ReadResult ReadWithin(std::FILE* f, void* buffer, std::size_t size, std::chrono::milliseconds limit);

// Whether a read of `d` would return at once (with data, the end or an
// error), found without waiting; kInterrupted: a signal came while looking.
enum class Readiness { kReady, kNotYet, kInterrupted };
Readiness InputReadiness(Descriptor d);
// Waits until a read of `d` would return at once, or a signal comes.
void WaitForInput(Descriptor d);

// ---- Signals

// From now on Ctrl+C in the terminal, a kill and a closed terminal only store
// their signal's number as POSIX numbers them (SIGINT 2, SIGTERM 15, SIGHUP 1)
// in `stop`, and cut a blocking read or sleep short; a second one while
// `stop` is still set ends the process at once, as that signal does by
// default. `stop` must live as long as the program.
void CatchStopSignals(std::atomic<int>& stop);
// A write to a closed pipe or past the file size limit then fails with an error instead of ending the program.
void IgnoreOutputSignals();

// ---- The program and its user

// Called first of all, with main's arguments: standard input, output and
// error pass bytes unchanged, and the arguments are UTF-8 like every other
// name. Where both are so already (Linux, the browser) it does nothing.
void InitialiseProcess(int& argc, char**& argv);

// The value of the environment variable `name`; empty when it is not set.
std::string EnvironmentVariable(const char* name);
// The running program's own file, absolute, links resolved; empty when the system cannot tell.
std::string ProgramFile();
// The user's home folder: $HOME when it is absolute (a relative one would
// move with the current folder, and is ignored as a relative
// XDG_CONFIG_HOME is), else the user database's entry; empty when neither tells.
std::string HomeFolder();
// The folder the game keeps the player's settings in: on Linux
// $XDG_CONFIG_HOME/lander when that is an absolute folder, else
// ~/.config/lander; on Windows %APPDATA%\Lander. Empty when nothing tells.
std::string SettingsFolder();
// The folder of the user's own settings by the freedesktop rule, on any
// system: `xdg_config_home` ($XDG_CONFIG_HOME) when it is absolute, a
// relative one being no folder of the player's; else `home`/.config; empty
// when neither tells.
std::string ConfigFolder(const std::string& home, std::string_view xdg_config_home);
// The folder the game keeps what it must remember between runs in (the run
// left unfinished): on Linux $XDG_STATE_HOME/lander when that is an absolute
// folder, else ~/.local/state/lander; on Windows %LOCALAPPDATA%\Lander.
// Empty when nothing tells.
std::string StateFolder();
// The freedesktop rule for it, on any system: `xdg_state_home` when it is
// absolute (a relative one is no folder of the player's), else
// `home`/.local/state; empty when neither tells.
std::string StateHome(const std::string& home, std::string_view xdg_state_home);
// The folder the system itself keeps for the user's pictures, as the system
// writes it (on Windows with '\\'); empty where the user's own settings say
// instead (on Linux the user-dirs file, which the game reads).
std::string PicturesFolder();
// The user's own settings' pictures folder, where those say it
// (PicturesFolder empty): the value of XDG_PICTURES_DIR in the user-dirs.dirs
// `file`, read the way xdg-user-dirs reads it: XDG_PICTURES_DIR="$HOME/..."
// or "/...", a backslash taking the next character as it is, the last such
// line winning. Nothing when the file has no usable line, names `home`
// itself (xdg-user-dirs' "no such folder") or cannot be read; `unread` is
// told why when the read would wait or was given up (kWouldWait, kGaveUp),
// which the player should hear of, a missing file being no news.
std::optional<std::string> PicturesFromUserDirs(const std::string& file, const std::string& home, Failure* unread);
// The most of user-dirs.dirs that is read; the file is a few hundred bytes.
inline constexpr std::size_t kMaxUserDirs = 64 * 1024;

// ---- The system's own words

// The game's texts for the player (the help, the settings file it writes)
// name what differs from system to system by a word in braces: {name}. Each
// system's file holds the one table of what they stand for there (where the
// settings file is, the pictures folder, the stop signals, how a folder is
// written); `text` with every such word filled in. A word the table does not
// have stays as it is.
std::string InSystemWords(std::string_view text);
// `text` with the line ends of a text file the player reads and edits on
// this system: "\n" as it is, on Windows "\r\n" (what Notepad shows as lines).
std::string WithTextFileLineEnds(std::string_view text);

// ---- Messages nobody would see

// What was written to standard error since the last call, when nobody would
// read it there: a Windows program started with no console and nothing
// redirected (from Explorer) keeps it for the player to be shown instead.
// At most kMaxUnseenMessages bytes of it, cut at a line's end. Empty
// everywhere else, and on POSIX, where a closed standard error is /dev/null.
inline constexpr std::size_t kMaxUnseenMessages = 8 * 1024;
std::string UnseenMessages();

// ---- Time

// Sleeps until `deadline` of std::chrono::steady_clock; a signal may end the sleep early.
void SleepUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace platform::system
