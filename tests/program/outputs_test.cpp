// Tests of what the program may write: outputs that are inputs, replay pictures, whole lines, full and odd files, signals and the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kReplayHead;
using testing_support::kToTheFarewell;
using testing_support::kToTheFlight;
using testing_support::ProgramResult;
using testing_support::ProgramRun;
using testing_support::Slurp;
using testing_support::TempFolder;

// A short flight given up with Esc, then "n": the farewell.
const std::string kFlight = kReplayHead + kToTheFarewell;
// Three hundred keys in flight: a record of some kilobytes.
const std::string kLongFlight = [] {
  // Begins with the keys that lead to the flight, so the 300 key lines added next are played in
  // the air rather than at a menu.
  std::string s = kReplayHead + kToTheFlight;
  // One such line is 9 bytes, so the loop adds 2700 bytes. That puts the replay past the 2000-byte
  // file size limit that one case sets for its outputs.
  for (int i = 0; i < 300; ++i) s += "1 key Up\n";
  // Esc gives the flight up, "n" answers the prompt that follows and Enter leaves the farewell, so
  // the run ends by itself.
  return s + "0 key Esc\n0 key \"n\"\n0 key Enter\n";
}();
// Every stop is prompt; a case that takes longer than this hung somewhere.
constexpr double kPrompt = 0.5;
// Reading a replay of a megabyte to refuse it: well under kPrompt when the
// game is built to be played, several times slower unoptimised under the
// sanitizers.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr double kRefusedAtLoad = 4 * kPrompt;
#else
// With NDEBUG defined and no address sanitizer the bound stays at 0.5 s; the other branch allows 4
// * 0.5 = 2 s.
constexpr double kRefusedAtLoad = kPrompt;
#endif

// What a folder holds: each entry's kind and bytes (a link's target).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keyed by name, so two snapshots compare equal whatever order the directory is listed in. The
  // listing is not recursive: a change inside a subfolder does not show here, and a case with
  // subfolders has to look into them in its own check.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // The link test has to come first, because is_regular_file() follows links. A link to r.replay
    // would otherwise be noted as a file with the replay's bytes, and replacing the link by a copy
    // would go unseen.
    if (e.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      // Reading is kept to regular files: opening a FIFO for reading could block the test until
      // somebody writes to it.
      out[name] = "file " + Slurp(e.path());
    } else {
      // Folders, FIFOs and sockets are noted by this one word, so what the comparison notices
      // about them is that they vanish or become a file or a link.
      out[name] = "other";
    }
  }
  return out;
}

// An empty text counts as whole, so a file that got nothing passes too. Where that matters the
// caller tests the size as well.
bool EndsWithWholeLine(const std::string& text) { return text.empty() || text.back() == '\n'; }

// One run of the game and what is expected of it. The tables fill the fields by position and write
// {} for those they skip, so a new field belongs at the end; put in the middle, it would shift the
// values after it. The functions are called in the order make, adjust, then err_in or the
// comparison with err, then check.
struct Case {
  // Goes into the trace of a failure, which is how a failing row of a table is found.
  const char* what;
  // Makes the case's files in the folder the game runs in (LOGO.DIZ is there already).
  std::function<void(const fs::path& dir)> make;
  // Passed to the game as they stand. Relative names count from the folder the game runs in,
  // unless the case sets LANDER_CALLER_FOLDER.
  std::vector<std::string> args;
  // The expected exit status also picks the time allowed: 5 s for 0 and 3, where the replay is
  // played, and kPrompt for the others.
  int status;
  // Standard error, whole; a text ending in "..." is its start only.
  std::string err;
  // Names of files that may change (the outputs the case allows); every
  // other file of the folder stays byte for byte as it was.
  std::vector<std::string> may_change = {};
  // Called once the arguments, folder and capture paths are set, so it can read them, as with
  // run.dir, or replace them.
  std::function<void(ProgramRun&)> adjust = {};
  // Called after the game has ended and the files of the folder have been compared, while the
  // folder still exists. It is the place to look for new files and to undo what make() did, such
  // as a held lock or closed permissions.
  std::function<void(const fs::path& dir, const ProgramResult& r)> check = {};
  // Standard error, whole, where it names the case's folder (in place of `err`).
  std::function<std::string(const fs::path& dir)> err_in = {};
};

void Replay(const fs::path& dir, const std::string& text) { testing_support::Spit(dir / "r.replay", text); }
// The bytes do not depend on the name. A game that truncated or wrote over the file would leave
// other bytes, which the snapshot comparison reports.
void Precious(const fs::path& dir, const std::string& name = "precious.txt") {
  testing_support::Spit(dir / name, "the player's own words\n");
}

// Runs tables of cases: RunCases makes a new folder for a case, RunCase fills it, starts the game
// and compares the files that were there before, and RunCases then judges status, messages and
// time. Tests that need another course use the program helpers directly.
class OutputsTest : public ::testing::Test {
 protected:
  // Needs an existing folder without a LOGO.DIZ, since copy_file refuses to overwrite. It judges
  // just the files that were there before the run; the rest is left to the caller through the
  // result.
  ProgramResult RunCase(const Case& c, const fs::path& dir) {
    fs::copy_file(testing_support::DataFolder() / "LOGO.DIZ", dir / "LOGO.DIZ");
    if (c.make) c.make(dir);
    // Taken after make(), so the files the case planted count as the state to keep.
    const auto before = Snapshot(dir);
    ProgramRun run;
    run.args = c.args;
    run.dir = dir;
    // The captures lie outside the case's folder, where they would otherwise count as files the
    // game had made.
    run.stdout_path = scratch_ / "stdout";
    run.stderr_path = scratch_ / "stderr";
    run.hang_seconds = 20;
    // Comes last so that a case's choice wins over the defaults above, such as /dev/full for
    // standard output. A changed run.dir does not move the comparison, which goes on using dir.
    if (c.adjust) c.adjust(run);
    ProgramResult r = testing_support::RunProgram(run);
    // Not const, because the lookup below uses operator[]. A file that was deleted gives an empty
    // string there, which differs from the stored text beginning with "file ", "link to " or
    // "other", so a deletion fails the test too.
    auto after = Snapshot(dir);
    // Walks the old names, so a file the game added is not reported here. Cases that forbid new
    // files test for that in check().
    for (const auto& [name, content] : before) {
      bool may = false;
      for (const std::string& m : c.may_change) may = may || m == name;
      if (may) continue;
      EXPECT_EQ(after[name], content) << name << " was changed";
    }
    return r;
  }

  // Each case run and judged: its status, its standard error (whole, or its
  // start), its time, its own check, and nothing written beside the game's
  // folder.
  void RunCases(std::span<const Case> cases) {
    // The cases run one after another in this process, and a failed expectation in one does not
    // keep the later ones from running.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The game's folder inside a folder of the case's own, so that what
      // lands beside the game's folder (through ..) is the case's doing alone.
      TempFolder outer("lander-outputs-case");
      // The outer folder is made anew in each pass of the loop, so nothing a case leaves behind is
      // there for the next one.
      const fs::path dir = outer.path() / "game";
      fs::create_directory(dir);
      ProgramResult r = RunCase(c, dir);
      EXPECT_EQ(r.status, c.status);
      const std::string err = Slurp(scratch_ / "stderr");
      // Where a message holds the path of the temporary folder, the text is known once the folder
      // exists, so a function builds it; when it is given, `err` is not looked at.
      if (c.err_in) {
        EXPECT_EQ(err, c.err_in(dir));
      } else if (c.err.size() > 3 && c.err.substr(c.err.size() - 3) == "...") {
        // rfind with position 0 can match at the start alone, so this is a "begins with" test. For
        // "lander: cannot open a window..." the three dots are cut and the rest has to open the
        // output; what follows, such as the video library's own reason, is free.
        EXPECT_EQ(err.rfind(c.err.substr(0, c.err.size() - 3), 0), 0u) << err;
      } else {
        EXPECT_EQ(err, c.err);
      }
      // Status 0 or 3 means the run was played to its end and gets 5 s. Other statuses are
      // refusals at the start, which have to come within half a second.
      EXPECT_LT(r.seconds, c.status == 0 || c.status == 3 ? 5.0 : kPrompt);
      if (c.check) c.check(dir, r);
      // The outer folder holds the one entry "game", which the snapshot counts once whatever is
      // inside. A picture that got out as ../x.png would make the count 2.
      EXPECT_EQ(Snapshot(outer.path()).size(), 1u) << "something was written beside the game's folder";
    }
  }

  // Made anew for each test and shared by its cases, which is why the captures are read right
  // after a run, before the next one.
  TempFolder scratch_{"lander-outputs"};
};

// The table goes from refusals before the start to failures while the game runs. The expected
// status follows that: 2 for arguments or files that are refused, 1 for a window that cannot be
// opened, 3 for an output that failed midway, and 0 where a picture was declined but the game
// played on.
TEST_F(OutputsTest, NothingThePlayerDidNotNameAsAnOutputChanges) {
  // 251 letters and the 4 of ".png" make 255, the longest file name the usual Linux file systems
  // take. A temporary name formed by adding to this one would be too long.
  const std::string long_name = std::string(251, 'n') + ".png";
  // Root passes the permission check when /proc/self/status is opened for writing, so the failure
  // comes from the write and ends in status 3. Other users are turned away at the open, with
  // status 2.
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      // Outputs that are inputs or each other: refused before anything is written.
      {"the trace over the replay", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--trace", "r.replay"}, 2,
       "lander: --replay r.replay and --trace r.replay are the same file; nothing was written\n"},
      {"the record over the replay, spelled otherwise", [](const fs::path& d) { Replay(d, kFlight + "# kept\n"); },
       {"--headless", "--replay", "r.replay", "--record", "./r.replay"}, 2,
       "lander: --replay r.replay and --record ./r.replay are the same file; nothing was written\n"},
      {"record and trace into one file",
       [](const fs::path& d) {
         Replay(d, kFlight);
         // The shared output exists beforehand and is not in may_change, so opening it with
         // truncation before the names are compared would be noticed.
         Precious(d, "x");
       },
       {"--headless", "--replay", "r.replay", "--record", "x", "--trace", "x"}, 2,
       "lander: --record x and --trace x are the same file; nothing was written\n"},
      {"the trace over the title file", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--trace", "LOGO.DIZ"}, 2,
       "lander: --trace LOGO.DIZ and the title file LOGO.DIZ are the same file; nothing was written\n"},
      {"the trace through a symbolic link to the replay",
       [](const fs::path& d) {
         Replay(d, kFlight);
         // The names differ, so the two arguments are known for one file just by following the
         // link.
         fs::create_symlink("r.replay", d / "alias");
       },
       {"--headless", "--replay", "r.replay", "--trace", "alias"}, 2, "lander: --replay r.replay and --trace alias..."},
      {"the record through a hard link to the replay",
       [](const fs::path& d) {
         Replay(d, kFlight);
         // A hard link has no target to resolve: both names are equal entries for one inode, so
         // comparing paths, even resolved ones, would miss that they are one file.
         fs::create_hard_link(d / "r.replay", d / "hard");
       },
       {"--headless", "--replay", "r.replay", "--record", "hard"}, 2, "lander: --replay r.replay and --record hard..."},
      {"a new record and a dangling link to the same new name",
       [](const fs::path& d) {
         Replay(d, kFlight);
         // Neither name has a file behind it yet, so there is no inode to compare. The link's
         // target has to be worked out as a name to see that both outputs would create new.trace.
         fs::create_symlink("new.trace", d / "dangling");
       },
       {"--headless", "--replay", "r.replay", "--record", "dangling", "--trace", "new.trace"}, 2,
       "lander: --record dangling and --trace new.trace are the same file; nothing was written\n", {},
       {}, [](const fs::path& d, const ProgramResult&) { EXPECT_FALSE(fs::exists(d / "new.trace")); }},
      {"the trace as the screenshot folder",
       [](const fs::path& d) {
         Replay(d, kFlight);
         // The folder exists, so what is refused is the clash of the two options; the message
         // names it rather than saying that a folder cannot be written.
         fs::create_directory(d / "pictures");
       },
       {"--headless", "--replay", "r.replay", "--trace", "pictures", "--screenshot-dir", "pictures"}, 2,
       "lander: --trace pictures and the screenshot folder pictures are the same file; nothing was written\n"},
      // A replay's pictures: only new files, only in the current folder.
      {"a shot over an existing file",
       [](const fs::path& d) {
         Precious(d, "precious.png");
         // A picture that cannot be written costs a line on standard error and not the run: the
         // keys after it are still played and the status stays 0.
         Replay(d, kReplayHead + "0 shot precious.png\n" + kToTheFlight);
       },
       {"--headless", "--replay", "r.replay"}, 0,
       "lander: cannot write picture precious.png: a file of that name exists already\n"},
      {"a shot through a link planted at its name",
       [](const fs::path& d) {
         Precious(d);
         // Writing through this link would land in precious.txt. The snapshot holds both the link
         // with its target and the bytes of the file, so either being changed is seen.
         fs::create_symlink("precious.txt", d / "t.png");
         Replay(d, kReplayHead + "0 shot t.png\n");
       },
       {"--headless", "--replay", "r.replay"}, 0, "lander: cannot write picture t.png: a file of that name exists already\n"},
      {"a shot out of the folder through ..", [](const fs::path& d) { Replay(d, kReplayHead + "0 shot ../x.png\n"); },
       {"--headless", "--replay", "r.replay"}, 0,
       "lander: picture ../x.png not written: a replay writes its pictures only into the current folder "
       "(--allow-shot-paths lets it write elsewhere)\n",
       {}, {}, [](const fs::path& d, const ProgramResult&) { EXPECT_FALSE(fs::exists(d.parent_path() / "x.png")); }},
      {"a shot to an absolute name", [](const fs::path& d) { Replay(d, kReplayHead + "0 shot /proc/self/status\n"); },
       {"--headless", "--replay", "r.replay"}, 0,
       "lander: picture /proc/self/status not written: a replay writes its pictures only into the current folder "
       "(--allow-shot-paths lets it write elsewhere)\n"},
      {"an allowed absolute shot that is no picture's name",
       [](const fs::path& d) { Replay(d, kReplayHead + "0 shot /proc/self/status\n"); },
       {"--headless", "--allow-shot-paths", "--replay", "r.replay"}, 0,
       "lander: picture /proc/self/status not written: a replay's picture is a name ending in .png that does not "
       "start with a dot\n"},
      {"a shot of 255 characters", [&](const fs::path& d) { Replay(d, kReplayHead + "0 shot " + long_name + "\n"); },
       {"--headless", "--replay", "r.replay"}, 0, "", {}, {},
       [&](const fs::path& d, const ProgramResult&) { EXPECT_TRUE(fs::is_regular_file(d / long_name)); }},
      // Outputs made only once the run goes ahead.
      {"record and trace without a display",
       [](const fs::path& d) {
         // Both outputs exist and neither may change, so they must not be opened with truncation
         // before the window is there. The x11 driver without a DISPLAY in the environment makes
         // the window fail.
         Precious(d, "important.rec");
         Precious(d, "important.trace");
       },
       {"--record", "important.rec", "--trace", "important.trace"}, 1, "lander: cannot open a window...", {},
       [](ProgramRun& run) { run.only_env = {"PATH=/usr/bin:/bin", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}; }},
      {"a trace into a FIFO nobody reads",
       [](const fs::path& d) {
         Replay(d, kFlight);
         // A plain open for writing waits until a reader comes, and the short time bound for
         // status 2 would catch that. An ASSERT in such a lambda leaves the lambda and not the
         // test, so the game is still started afterwards.
         ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0644), 0);
       },
       {"--headless", "--replay", "r.replay", "--trace", "fifo"}, 2,
       "lander: fifo is a named pipe that nobody reads; start its reader first\n"},
      // Write errors: one message, the game goes on, status 3.
      {"a trace to a full device", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--trace", "/dev/full"}, 3,
       "lander: the trace /dev/full could not be written: No space left on device; the trace stops\n"},
      {"a trace to a file of the kernel's", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--trace", "/proc/self/status"}, root ? 3 : 2,
       root ? "lander: the trace /proc/self/status could not be written: Invalid argument; the trace stops\n"
            : "lander: /proc/self/status cannot be written: Permission denied\n"},
      {"the timedemo's line to a full standard output", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--timedemo", "--replay", "r.replay"}, 3,
       "lander: the timedemo's result could not be written to standard output: No space left on device\n", {},
       [](ProgramRun& run) { run.stdout_path = "/dev/full"; }},
      {"record and trace past the file size limit", [](const fs::path& d) { Replay(d, kLongFlight); },
       {"--headless", "--replay", "r.replay", "--record", "out.rec", "--trace", "out.trace"}, 3,
       "lander: the trace out.trace could not be written: File too large; the trace stops\n"
       "lander: the record out.rec could not be written: File too large; the record stops\n",
       {}, [](ProgramRun& run) { run.file_size_limit = 2000; },
       [](const fs::path& d, const ProgramResult&) {
         // The limit holds for each file by itself, so both outputs meet it and both messages are
         // expected.
         for (const char* name : {"out.rec", "out.trace"}) {
           const std::string text = Slurp(d / name);
           // The lower bound shows that the file was filled up to near the limit and not just cut
           // to nothing, which would pass the whole-line test below.
           EXPECT_GT(text.size(), 1000u) << name;
           EXPECT_LE(text.size(), 2000u) << name;
           // With a cut at exactly 2000 bytes the last line would as a rule be broken; the output
           // has to end with the last line that fits, so that it can still be read line by line.
           EXPECT_TRUE(EndsWithWholeLine(text)) << name << " ends inside a line";
         }
       }},
      {"a closed standard output", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--record", "out.rec"}, 0, "", {},
       [](ProgramRun& run) { run.stdout_closed = true; },
       [](const fs::path& d, const ProgramResult&) {
         const std::string rec = Slurp(d / "out.rec");
         // "0 end\n" is six characters long. The record closes with it when the game reaches its
         // end, so finding it there shows that the closed output did not stop the run early.
         EXPECT_EQ(rec.substr(rec.size() - 6), "0 end\n") << "the game went on to its end:\n" << rec;
       }},
      // The title file as a socket: the game's own words.
      {"LOGO.DIZ a socket",
       [](const fs::path& d) {
         // RunCase has already copied the title file here, and bind() fails with EADDRINUSE when
         // the path exists.
         fs::remove(d / "LOGO.DIZ");
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string path = (d / "LOGO.DIZ").string();
         // sun_path is a fixed array. Strictly less leaves room for the terminating zero that
         // strcpy writes; a long temporary folder fails here instead of overrunning the array.
         ASSERT_LT(path.size(), sizeof addr.sun_path);
         std::strcpy(addr.sun_path, path.c_str());
         // bind() creates the socket file, and the file stays when the descriptor is closed, so
         // the game finds a socket that nobody serves.
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
         ::close(s);
         Replay(d, kReplayHead + "0 end\n");
       },
       {"--headless", "--replay", "r.replay"}, 0, "", {}, {},
       [](const fs::path&, const ProgramResult& r) {
         // The stop belongs to the game's own output: it goes to standard output, the status is 0
         // and standard error stays empty.
         EXPECT_EQ(r.out, "\nLOGO.DIZ is not a regular file in module LANDER   at address 1000:04B0\n");
       }},
  };
  RunCases(cases);
}

// What an attacker's replay, an unlucky user's settings or a second game
// may do: picture names that are the player's settings, links on the way,
// closed standard descriptors, hostile user-dirs.dirs, a locked output.
TEST_F(OutputsTest, NothingOfThePlayersIsHarmedSecondRound) {
  const bool root = ::geteuid() == 0;
  // The end of the message shared by many cases. The caller puts "lander: picture NAME" in front
  // and chains several of them when a replay asks for several pictures.
  const std::string kNoPicture =
      " not written: a replay's picture is a name ending in .png that does not start with a dot\n";
  const std::string kNoFolder =
      " not written: a replay writes its pictures only into the current folder (--allow-shot-paths lets it write "
      "elsewhere)\n";
  // Plays a record back in its own folder. Text that had strayed into the record would be read as
  // replay lines, so status 0 shows that it holds events the reader accepts.
  auto replays = [](const fs::path& record) {
    ProgramRun again;
    again.dir = record.parent_path();
    again.args = {"--headless", "--replay", record.filename().string()};
    const ProgramResult r = testing_support::RunProgram(again);
    EXPECT_EQ(r.status, 0) << "the record does not replay:\n" << r.err;
  };
  auto home = [](ProgramRun& run) {
    // An empty XDG_CONFIG_HOME counts as unset, so the settings folder falls back to
    // $HOME/.config, which is inside the case's folder. The real user's files are thereby left out
    // of the run.
    run.env = {{"HOME", (run.dir / "home").string()}, {"XDG_CONFIG_HOME", ""}};
  };
  // Another game writing the file: its lock, held by this test.
  int held = -1;
  auto hold = [&held](const fs::path& file) {
    // O_CLOEXEC keeps the descriptor from passing to the game through exec. There is no O_CREAT,
    // so the file has to be made before hold() is called.
    held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the opened file, not to a name or user, so the game's own open of the
    // same file conflicts with it. It lasts until let_go() closes the descriptor.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
  };
  // Serves as a case's check, which runs after the game has ended, so the lock covers the whole
  // run. The variable is captured by reference and outlives the cases, since RunCases returns
  // before this test does.
  auto let_go = [&held](const fs::path&, const ProgramResult&) {
    ::close(held);
    held = -1;
  };
  // A vector and not an array, because one more case is added at the end when the test runs as
  // root.
  std::vector<Case> cases = {
      // A replay's pictures are PNG files by a plain name, never the player's settings.
      {"the player's settings as pictures",
       [](const fs::path& d) {
         // The folder is made so that a missing folder cannot be what keeps the picture from being
         // written.
         fs::create_directory(d / ".ssh");
         // The messages show the order of the two rules: .ssh/config breaks both, and it is the
         // one about folders that is named. The flight after the pictures shows that the refusals
         // do not end the replay.
         Replay(d, kReplayHead + "0 shot .gitconfig\n0 shot .ssh/config\n0 shot .bash_profile\n" + kToTheFarewell);
       },
       {"--headless", "--replay", "r.replay"}, 0,
       "lander: picture .gitconfig" + kNoPicture + "lander: picture .ssh/config" + kNoFolder +
           "lander: picture .bash_profile" + kNoPicture,
       {}, {},
       [](const fs::path& d, const ProgramResult&) {
         // These names did not exist before the run, so the snapshot comparison would say nothing
         // if the game made them.
         EXPECT_FALSE(fs::exists(d / ".gitconfig"));
         EXPECT_FALSE(fs::exists(d / ".ssh/config"));
         EXPECT_FALSE(fs::exists(d / ".bash_profile"));
       }},
      {"a name in any case, and no folder part by default",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         // The ending is compared without regard to case, so T.PNG is written. The others fail one
         // rule apiece: a folder part, a leading dot and an ending other than .png.
         Replay(d, kReplayHead + "0 shot T.PNG\n0 shot sub/t.png\n0 shot .t.png\n0 shot t.png.txt\n");
       },
       {"--headless", "--replay", "r.replay"}, 0,
       "lander: picture sub/t.png" + kNoFolder + "lander: picture .t.png" + kNoPicture + "lander: picture t.png.txt" +
           kNoPicture,
       {}, {},
       [](const fs::path& d, const ProgramResult&) {
         // A PNG file starts with one non-text byte followed by the letters PNG, so characters 1
         // to 3 tell a picture from an empty or foreign file.
         EXPECT_EQ(Slurp(d / "T.PNG").substr(1, 3), "PNG");
         EXPECT_TRUE(fs::is_empty(d / "sub"));
         EXPECT_FALSE(fs::exists(d / ".t.png"));
         EXPECT_FALSE(fs::exists(d / "t.png.txt"));
       }},
      {"folders allowed, but never a hidden name or one without .png",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         // Allowing folders lifts the rule about where, not the one about the name. It is the last
         // part of the path that is judged, so sub/.bash_profile is refused for its dot.
         Replay(d, kReplayHead + "0 shot sub/ok.png\n0 shot sub/.bash_profile\n0 shot sub/notes.txt\n");
       },
       {"--headless", "--allow-shot-paths", "--replay", "r.replay"}, 0,
       "lander: picture sub/.bash_profile" + kNoPicture + "lander: picture sub/notes.txt" + kNoPicture, {}, {},
       [](const fs::path& d, const ProgramResult&) {
         EXPECT_EQ(Slurp(d / "sub/ok.png").substr(1, 3), "PNG");
         // One entry means ok.png alone, without a temporary file left beside it.
         EXPECT_EQ(std::distance(fs::directory_iterator(d / "sub"), fs::directory_iterator{}), 1);
       }},
      // Allowed folders are walked without following a link.
      {"a linked folder on the way",
       [](const fs::path& d) {
         fs::create_directories(d / "victim");
         fs::create_directories(d / "sub/deeper");
         fs::create_directory_symlink("victim", d / "link");
         // A link's target counts from the folder the link stands in, so ../victim from sub is the
         // same victim folder as the first link's.
         fs::create_directory_symlink("../victim", d / "sub/link");
         // Tries a link as the first step and as a later one, and then real folders of the same
         // depth, which must still work. The messages name the path up to the link and not the
         // whole picture.
         Replay(d, kReplayHead + "0 shot link/escaped.png\n0 shot sub/link/escaped.png\n0 shot sub/deeper/ok.png\n");
       },
       {"--headless", "--allow-shot-paths", "--replay", "r.replay"}, 0,
       "lander: cannot write picture link/escaped.png: link is a symbolic link\n"
       "lander: cannot write picture sub/link/escaped.png: sub/link is a symbolic link\n",
       {}, {},
       [](const fs::path& d, const ProgramResult&) {
         // Both links lead here, so a single picture that had followed one of them would be found.
         EXPECT_TRUE(fs::is_empty(d / "victim"));
         EXPECT_EQ(Slurp(d / "sub/deeper/ok.png").substr(1, 3), "PNG");
       }},
      // Closed standard descriptors are not taken by the outputs.
      {"standard output closed, with a record", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--record", "out.rec"}, 0, "", {},
       [](ProgramRun& run) { run.closed_descriptors = {1}; },
       [replays](const fs::path& d, const ProgramResult&) {
         // open() gives the lowest free number, so with descriptor 1 closed the record could
         // become standard output, and what the game prints would be written into it.
         EXPECT_EQ(Slurp(d / "out.rec").find("Thank you"), std::string::npos) << "the farewell went into the record";
         replays(d / "out.rec");
       }},
      {"standard error closed, with a trace",
       [](const fs::path& d) { Replay(d, kReplayHead + "0 shot ../x.png\n" + kToTheFarewell); },
       {"--headless", "--replay", "r.replay", "--trace", "out.trace"}, 0, "", {},
       [](ProgramRun& run) { run.closed_descriptors = {2}; },
       [](const fs::path& d, const ProgramResult&) {
         const std::string trace = Slurp(d / "out.trace");
         // The same mix-up with descriptor 2: a trace opened under that number would receive the
         // refusal of ../x.png, which begins with "lander:".
         EXPECT_EQ(trace.find("lander:"), std::string::npos) << "a message went into the trace";
         EXPECT_TRUE(EndsWithWholeLine(trace));
       }},
      {"all three closed, with a record", [](const fs::path& d) { Replay(d, kFlight); },
       {"--headless", "--replay", "r.replay", "--record", "out.rec"}, 0, "", {},
       [](ProgramRun& run) { run.closed_descriptors = {0, 1, 2}; },
       [replays](const fs::path& d, const ProgramResult&) { replays(d / "out.rec"); }},
      // A hostile user-dirs.dirs is no pictures folder, and no hang.
      {"user-dirs.dirs a named pipe",
       [](const fs::path& d) {
         fs::create_directories(d / "home/.config");
         // Opening a FIFO for reading waits for a writer, and there is none. The run must still
         // end well, within the tighter bound in the check below.
         ASSERT_EQ(mkfifo((d / "home/.config/user-dirs.dirs").c_str(), 0644), 0);
         Replay(d, kReplayHead + "0 end\n");
       },
       {"--headless", "--replay", "r.replay"}, 0, "", {}, home,
       [](const fs::path&, const ProgramResult& r) { EXPECT_LT(r.seconds, kPrompt); }},
      {"user-dirs.dirs a link to /dev/zero",
       [](const fs::path& d) {
         fs::create_directories(d / "home/.config");
         // This file has no end, so reading it whole would neither finish nor stay within memory.
         fs::create_symlink("/dev/zero", d / "home/.config/user-dirs.dirs");
         Replay(d, kReplayHead + "0 end\n");
       },
       {"--headless", "--replay", "r.replay"}, 0, "", {}, home,
       [](const fs::path&, const ProgramResult& r) {
         EXPECT_LT(r.seconds, kPrompt);
         // 64 * 1024 KiB is 64 MiB. The bound on memory shows that reading stopped early, which
         // the time alone would not prove on a fast machine.
         EXPECT_LT(r.max_rss_kib, 64 * 1024);
       }},
      // A file another game writes is left to it.
      {"a record another game is writing",
       [&hold](const fs::path& d) {
         Replay(d, kFlight);
         Precious(d, "same.rec");
         // Locked after Precious has written the file, since hold() opens an existing one.
         hold(d / "same.rec");
       },
       {"--headless", "--replay", "r.replay", "--record", "same.rec"}, 2,
       "lander: same.rec is in use: another game is writing it; nothing was written\n", {}, {}, let_go},
      {"a trace another game is writing",
       [&hold](const fs::path& d) {
         Replay(d, kFlight);
         Precious(d, "same.trace");
         hold(d / "same.trace");
       },
       {"--headless", "--replay", "r.replay", "--record", "new.rec", "--trace", "same.trace"}, 2,
       "lander: same.trace is in use: another game is writing it; nothing was written\n", {}, {},
       [let_go](const fs::path& d, const ProgramResult& r) {
         // The lock is released before the expectations, as in the case above.
         let_go(d, r);
         // new.rec was free to be written, and yet it must not appear: one output in use refuses
         // the run before the other is made.
         EXPECT_FALSE(fs::exists(d / "new.rec")) << "the record was made all the same";
       }},
      // The environment's words shown, not obeyed.
      {"LANDER_PRESENTER with escape sequences", {}, {}, 1,
       "lander: cannot open a window: LANDER_PRESENTER must be auto, card or framebuffer, not \"\\x1B[2J\\x07\"\n"
       "(--headless --replay FILE plays without one)\n",
       {}, [](ProgramRun& run) { run.env = {{"LANDER_PRESENTER", "\x1b[2J\a"}}; }},
      // A picture the disk cannot take says why.
      {"a picture past the file size limit", [](const fs::path& d) { Replay(d, kReplayHead + "0 shot t.png\n"); },
       {"--headless", "--replay", "r.replay"}, 0, "lander: cannot write picture t.png: File too large\n", {},
       [](ProgramRun& run) { run.file_size_limit = 100; },
       [](const fs::path& d, const ProgramResult&) {
         // The count also covers a half-written t.png and a temporary file left under another
         // name.
         EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator{}), 2) << "only LOGO.DIZ and r.replay";
       }},
  };
  // Needed for two things: a process can give up its identity for nobody's as root, and the
  // snapshots around the run have to read a folder whose permissions are all taken away.
  if (root) {
    // Root looks into any folder; the game runs as nobody to meet a closed one.
    cases.push_back({"the current folder closed: the installed title file",
                     [](const fs::path& d) { fs::permissions(d, fs::perms::none); },
                     {"--headless"}, 0, "", {},
                     [](ProgramRun& run) {
                       run.as_nobody = true;
                       run.stdin_bytes = "";
                     },
                     [](const fs::path& d, const ProgramResult& r) {
                       // Permissions are given back once the game has ended, so the folder is an
                       // ordinary one again when it is removed.
                       fs::permissions(d, fs::perms::owner_all);
                       // The stop for a title file that cannot be used is printed on standard
                       // output, so nothing there means that a title file was found outside the
                       // closed folder.
                       EXPECT_EQ(r.out, "") << "the title was shown without an error stop";
                     }});
  }
  RunCases(cases);
}

// Third round: names given to ./play mean where it was typed, settings
// written read back the same, start reads that would wait, and outputs
// written over longer files.
TEST_F(OutputsTest, NothingOfThePlayersIsHarmedThirdRound) {
  // ./play runs the game in its data folder and says where it was typed:
  // here the case's folder stands for data/, and player/here for the player's.
  const auto typed = [](ProgramRun& run) { run.env = {{"LANDER_CALLER_FOLDER", (run.dir / "player/here").string()}}; };
  // Builds the two places a name could be taken to mean. The replay lies only in player/here, so
  // --replay t.replay works just when names count from there, and the README.md of the folder
  // itself must keep its bytes.
  const auto player = [](const fs::path& d, const std::string& replay = kFlight) {
    fs::create_directories(d / "player/here");
    testing_support::Spit(d / "player/here/t.replay", replay);
    Precious(d, "README.md");
  };
  // The first character is compared through substr, which gives an empty string for an empty file,
  // so a trace that was created but not filled fails as well.
  const auto is_trace = [](const fs::path& file) {
    const std::string text = Slurp(file);
    EXPECT_EQ(text.substr(0, 1), "{") << file;
    EXPECT_TRUE(EndsWithWholeLine(text)) << file;
  };
  // The same run in a fresh folder: what the outputs must hold.
  const auto fresh = [](const std::string& replay, const std::string& output) {
    // Gives the text one output should have. It rests on a replay leading to the same bytes in
    // whatever folder it is played, so record and trace may not depend on paths or the clock.
    TempFolder folder("lander-outputs-fresh");
    fs::copy_file(testing_support::DataFolder() / "LOGO.DIZ", folder.path() / "LOGO.DIZ");
    Replay(folder.path(), replay);
    ProgramRun run;
    run.dir = folder.path();
    run.args = {"--headless", "--replay", "r.replay", "--record", "out.rec", "--trace", "out.trace"};
    EXPECT_EQ(testing_support::RunProgram(run).status, 0);
    // The text is read before the temporary folder goes out of scope, so the caller gets a copy
    // and not a name that no longer exists.
    return Slurp(folder.path() / output);
  };
  const std::string kNoPicture =
      " not written: a replay's picture is a name ending in .png that does not start with a dot\n";
  std::vector<Case> cases = {
      // Every path option, in any form, means the folder where ./play was typed.
      {"a shortened --trace", [&](const fs::path& d) { player(d); },
       {"--headless", "--replay", "t.replay", "--tra", "../README.md"}, 0, "", {}, typed,
       [&](const fs::path& d, const ProgramResult&) { is_trace(d / "player/README.md"); }},
      {"the = forms of --record and --trace", [&](const fs::path& d) { player(d); },
       {"--headless", "--replay=t.replay", "--rec=out.rec", "--trace=out.trace"}, 0, "", {}, typed,
       [&](const fs::path& d, const ProgramResult&) {
         EXPECT_EQ(Slurp(d / "player/here/out.rec"), fresh(kFlight, "out.rec"));
         is_trace(d / "player/here/out.trace");
         // The game works in d, so a name taken from the working folder, not from where it was
         // typed, would have landed here.
         EXPECT_FALSE(fs::exists(d / "out.rec"));
       }},
      {"--write-config to --config", [&](const fs::path& d) { player(d); },
       {"--config", "my.conf", "--screenshot-dir", "shots", "--write-config"}, 0, "", {}, typed,
       [&](const fs::path& d, const ProgramResult& r) {
         const fs::path here = d / "player/here";
         EXPECT_EQ(r.out, "lander: the settings are written to " + (here / "my.conf").string() + "\n");
         // "shots" is stored as a full path, so the setting means the same folder wherever the
         // game is started later. The line end at the front of the search text makes the key stand
         // at the start of a line, so a commented-out line does not match.
         EXPECT_NE(Slurp(here / "my.conf").find("\nscreenshot-dir = \"" + (here / "shots").string() + "\"\n"),
                   std::string::npos);
         EXPECT_FALSE(fs::exists(d / "my.conf"));
       }},
      {"--conf= read where it was typed",
       [&](const fs::path& d) {
         player(d);
         testing_support::Spit(d / "player/here/my.conf", "scale = huge\n");
       },
       {"--conf=my.conf", "--headless", "--replay", "t.replay"}, 0, "", {}, typed, {},
       [](const fs::path& d) {
         return "lander: " + (d / "player/here/my.conf").string() +
                ":1: scale needs auto or a whole number from 1 to 16, not 'huge'\n";
       }},
      {"a caller folder that is relative", [&](const fs::path& d) { player(d); },
       {"--headless", "--replay", "t.replay", "--trace", "x.trace"}, 2,
       "lander: LANDER_CALLER_FOLDER must be an absolute folder, not 'player/here'\n...", {},
       [](ProgramRun& run) { run.env = {{"LANDER_CALLER_FOLDER", "player/here"}}; }},
      // What --write-config writes reads back as the same folder.
      {"a screenshot folder with ' ;' read back",
       [](const fs::path& d) {
         // The name has a space and a semicolon, which many settings formats take for the start of
         // a comment when it is not quoted.
         fs::create_directory(d / "shots ;x");
         Replay(d, kFlight);
       },
       {"--screenshot-dir", "shots ;x", "--config", "w.conf", "--write-config"}, 0, "", {}, {},
       [](const fs::path& d, const ProgramResult&) {
         // Read back, the folder is the very one: a trace there is refused as the screenshot folder.
         ProgramRun again;
         again.dir = d;
         again.args = {"--config", "w.conf", "--headless", "--replay", "r.replay", "--trace", "shots ;x"};
         // The second run serves as the reader of w.conf. If the name came back shortened, the
         // folder would be another one and the trace would not be refused for this reason.
         const ProgramResult r = testing_support::RunProgram(again);
         EXPECT_EQ(r.status, 2);
         EXPECT_EQ(r.err, "lander: --trace shots ;x and the screenshot folder " + (d / "shots ;x").string() +
                              " are the same file; nothing was written\n");
       }},
      // The settings file's words reach the terminal written out, and a key bound twice is named.
      {"a settings file with an escape sequence and a key bound twice",
       [](const fs::path& d) {
         Replay(d, kFlight);
         testing_support::Spit(d / "k.conf", "[keys]\n\x1b[2J\x1b]0;owned\a = Up\nW = Up\nW = Left\n");
       },
       {"--config", "k.conf", "--headless", "--replay", "r.replay"}, 0,
       "lander: k.conf:2: no key is called '\\x1B[2J\\x1B]0;owned\\x07' (keys by the names SDL gives them: W, Space, "
       "F12, Left Shift, Keypad 8 ...)\n"
       "lander: k.conf:4: W is bound already on line 3 (W = Up); this line's W = Left stands\n"},
      {"a screenshot folder with a line end", {},
       {"--screenshot-dir", "/srv/a\nfullscreen = yes", "--config", "w.conf", "--write-config"}, 2,
       "lander: --screenshot-dir '/srv/a\\nfullscreen = yes' holds a control character, which a settings file "
       "cannot hold; nothing was written\n",
       {}, {}, [](const fs::path& d, const ProgramResult&) { EXPECT_FALSE(fs::exists(d / "w.conf")); }},
      {"--write-config to a full standard output", {}, {"--config", "w.conf", "--write-config"}, 0,
       "lander: cannot write to standard output: No space left on device\n", {},
       [](ProgramRun& run) { run.stdout_path = "/dev/full"; },
       [](const fs::path& d, const ProgramResult&) { EXPECT_NE(Slurp(d / "w.conf").find("[keys]"), std::string::npos); }},
      {"--write-config to a name of a folder", {}, {"--config", "newdir/", "--write-config"}, 2,
       "lander: cannot write newdir/: that names a folder, not a file; nothing was written\n", {}, {},
       [](const fs::path& d, const ProgramResult&) { EXPECT_FALSE(fs::exists(d / "newdir")); }},
      {"a failed --write-config takes back its folders", {}, {"--config", "a/b/w.conf", "--write-config"}, 2,
       "lander: cannot write a/b/w.conf: File too large\n", {}, [](ProgramRun& run) { run.file_size_limit = 100; },
       [](const fs::path& d, const ProgramResult&) { EXPECT_FALSE(fs::exists(d / "a")); }},
      // --write-config with a current folder that is gone, or read-only on another file system.
      {"--write-config from a removed current folder", {}, {}, 0, "", {},
       [](ProgramRun& run) {
         // The path is made absolute from the case's folder, since the working folder is gone by
         // the time the game would resolve a relative one.
         const std::string conf = (run.dir / "w.conf").string();
         run.program = "/bin/sh";
         // For sh -c the first word after the script is $0 and the next is $1, here the game and
         // the settings file; passing them so needs no quoting of the paths. exec puts the game in
         // the shell's place, so the status and output are the game's own.
         run.args = {"-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" --config \"$1\" --write-config", LANDER_BINARY, conf};
       },
       [](const fs::path& d, const ProgramResult& r) {
         EXPECT_EQ(r.out, "lander: the settings are written to " + (d / "w.conf").string() + "\n");
         EXPECT_TRUE(fs::is_regular_file(d / "w.conf"));
       }},
      {"a relative screenshot folder from a removed current folder", {}, {}, 2,
       "lander: --screenshot-dir 'shots' names no folder from here (No such file or directory): give it as /... or "
       "~/...; nothing was written\n",
       {},
       [](ProgramRun& run) {
         const std::string conf = (run.dir / "w.conf").string();
         run.program = "/bin/sh";
         // The same removed folder, now with a relative name to store. There is nothing to
         // complete "shots" from, so the run is refused before w.conf is made.
         run.args = {"-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" --screenshot-dir shots --config \"$1\" "
                     "--write-config", LANDER_BINARY, conf};
       },
       [](const fs::path& d, const ProgramResult&) { EXPECT_FALSE(fs::exists(d / "w.conf")); }},
      {"--write-config from a read-only current folder of another file system", {}, {}, 0, "", {},
       [](ProgramRun& run) {
         // Has to come before the next line, which replaces the folder this path is built from.
         run.args = {"--config", (run.dir / "w.conf").string(), "--write-config"};
         // No file can be created there, so a temporary file has to be made beside w.conf and not
         // in the working folder. It is also another file system, from which a rename to w.conf
         // would fail.
         run.dir = "/proc";
       },
       [](const fs::path& d, const ProgramResult&) { EXPECT_TRUE(fs::is_regular_file(d / "w.conf")); }},
      // Outputs written over longer files hold what fresh ones would.
      {"a record and a trace over longer files",
       [](const fs::path& d) {
         Replay(d, kFlight);
         std::string old;
         // 5000 lines of 32 bytes make 160,000 bytes. If the game wrote over the start without
         // cutting the file, a tail of these lines would be left after its own text.
         for (int i = 0; i < 5000; ++i) old += "an older and longer file's line\n";
         testing_support::Spit(d / "out.rec", old);
         testing_support::Spit(d / "out.trace", old);
       },
       {"--headless", "--replay", "r.replay", "--record", "out.rec", "--trace", "out.trace"}, 0, "",
       {"out.rec", "out.trace"}, {},
       [&](const fs::path& d, const ProgramResult&) {
         EXPECT_EQ(Slurp(d / "out.rec"), fresh(kFlight, "out.rec"));
         EXPECT_EQ(Slurp(d / "out.trace"), fresh(kFlight, "out.trace"));
       }},
      // Allowed paths: ./ and ../ are written, a hidden name in a folder is not.
      {"./x.png and ../x.png allowed, sub/.x.png not",
       [](const fs::path& d) {
         // The game runs one folder further down, in "in", so ../x.png lands in the case's folder
         // and not beside it, where RunCases would count it as an escape.
         fs::create_directories(d / "in/sub");
         // The game's working folder needs a title file of its own, as the copy RunCase made is
         // one folder up.
         fs::copy_file(d / "LOGO.DIZ", d / "in/LOGO.DIZ");
         Replay(d / "in", kReplayHead + "0 shot ./x.png\n0 shot ../x.png\n0 shot sub/.x.png\n");
       },
       {"--headless", "--allow-shot-paths", "--replay", "r.replay"}, 0, "lander: picture sub/.x.png" + kNoPicture, {},
       [](ProgramRun& run) { run.dir /= "in"; },
       [](const fs::path& d, const ProgramResult&) {
         EXPECT_EQ(Slurp(d / "in/x.png").substr(1, 3), "PNG");
         EXPECT_EQ(Slurp(d / "x.png").substr(1, 3), "PNG");
         EXPECT_TRUE(fs::is_empty(d / "in/sub"));
       }},
  };
  // A plain file whose read waits (the kernel's log, once emptied): the start
  // says which file it could not read, and goes on or stops at once.
  const auto kernel_log_emptied = [] {
    // O_NONBLOCK lets the emptying stop with an error where a plain read would wait. Without the
    // right to open the log the answer is false, and the three cases that need it are not added.
    const int fd = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    // Reading this file uses its messages up. Once the loop ends there is nothing left, and a
    // reader without O_NONBLOCK waits until the kernel logs something new.
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
    return true;
  };
  // The emptying is repeated by each case right before its run, since the kernel may have logged a
  // message since the last time.
  const auto emptied = [kernel_log_emptied](const fs::path&) { ASSERT_TRUE(kernel_log_emptied()); };
  // The first call is the probe for whether this process may read the log at all.
  if (kernel_log_emptied()) {
    cases.push_back({"a settings file that waits at its read",
                     [emptied](const fs::path& d) {
                       Replay(d, kFlight);
                       fs::create_symlink("/proc/kmsg", d / "kmsg.conf");
                       // Emptied as the last step of the preparation, to leave as little time as
                       // possible for a new message before the game reads.
                       emptied(d);
                     },
                     {"--config", "kmsg.conf", "--headless", "--replay", "r.replay"}, 2,
                     "lander: settings file kmsg.conf: cannot be read: reading it would keep the game waiting\n"});
    cases.push_back({"a title file that waits at its read",
                     [emptied](const fs::path& d) {
                       Replay(d, kReplayHead + "0 end\n");
                       // A link cannot be made over an existing name, and RunCase has put the
                       // title file there.
                       fs::remove(d / "LOGO.DIZ");
                       fs::create_symlink("/proc/kmsg", d / "LOGO.DIZ");
                       emptied(d);
                     },
                     {"--headless", "--replay", "r.replay"}, 0, "", {}, {},
                     [](const fs::path&, const ProgramResult& r) {
                       // Unlike the settings file, which stops the start with status 2, an
                       // unreadable title file is the game's own error stop, told on standard
                       // output. The search ends after "module ", so the place named behind it is
                       // free.
                       EXPECT_NE(r.out.find("LOGO.DIZ could not be read: reading it would keep the game waiting in "
                                            "module "),
                                 std::string::npos)
                           << r.out;
                       // Tighter than the 5 s RunCases allows for status 0: waiting even a few
                       // seconds for the kernel's next message counts as a failure.
                       EXPECT_LT(r.seconds, kPrompt);
                     }});
    cases.push_back({"a user-dirs.dirs that waits at its read",
                     [emptied](const fs::path& d) {
                       Replay(d, kReplayHead + "0 end\n");
                       fs::create_directories(d / "home/.config");
                       fs::create_symlink("/proc/kmsg", d / "home/.config/user-dirs.dirs");
                       emptied(d);
                     },
                     {"--headless", "--replay", "r.replay"}, 0, "", {},
                     [](ProgramRun& run) { run.env = {{"HOME", (run.dir / "home").string()}, {"XDG_CONFIG_HOME", ""}}; },
                     [](const fs::path&, const ProgramResult& r) { EXPECT_LT(r.seconds, kPrompt); },
                     [](const fs::path& d) {
                       // The message is checked whole, with its path. This file merely suggests a
                       // folder for pictures, so the game tells of it and plays on.
                       return "lander: " + (d / "home/.config/user-dirs.dirs").string() +
                              " cannot be read: reading it would keep the game waiting\n";
                     }});
  }
  RunCases(cases);
}

// Replays past the bounds on pictures and typed text are refused when they are read.
TEST_F(OutputsTest, ReplaysBeyondThePictureAndTypingBoundsAreRefusedAtOnce) {
  std::string shots = kReplayHead;
  for (int i = 0; i < 257; ++i) shots += "0 shot s" + std::to_string(i) + ".png\n";
  std::string typed = kReplayHead;
  for (int i = 0; i < 17; ++i) typed += "0 type \"" + std::string(65000, 'a') + "\"\n";
  struct Bound {
    const char* what;
    std::string text;
    std::string err;
  };
  const Bound bounds[] = {
      {"257 pictures", shots, "r.replay:258: too many pictures (at most 256 shot events)\n"},
      {"17 lines of 65,000 typed keys", typed,
       "r.replay:18: too much typed text: more than 1048576 keys in all the type events together\n"},
  };
  // Run without RunCases, as the time allowed here depends on the build. No title file is needed,
  // because the replay is refused before the game starts.
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.what);
    TempFolder folder("lander-outputs-bound");
    ProgramRun run;
    run.dir = folder.path();
    testing_support::Spit(folder.path() / "r.replay", b.text);
    run.args = {"--headless", "--replay", "r.replay"};
    ProgramResult r = testing_support::RunProgram(run);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, b.err);
    EXPECT_LT(r.seconds, kRefusedAtLoad);
    // The one entry is r.replay. The first 256 pictures were within the bound and still must not
    // be written, which shows that the whole replay is judged before any of it is played.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 1) << "no picture";
  }
}

// The old temporary name of a picture was NAME.tmp-PID: a link planted there
// (by a process that then becomes the game) must not be followed, nor
// anything at the picture's own name.
TEST_F(OutputsTest, ALinkPlantedAtThePicturesTemporaryNameIsNotFollowed) {
  TempFolder folder("lander-outputs-race");
  const fs::path d = folder.path();
  fs::copy_file(testing_support::DataFolder() / "LOGO.DIZ", d / "LOGO.DIZ");
  Precious(d);
  // The picture is asked for a little into the run, and without a folder part, so that it is
  // written beside the planted links.
  Replay(d, kReplayHead + "10 shot t.png\n");
  const std::string precious = Slurp(d / "precious.txt");
  // exec keeps the process number, so a child that later becomes the game knows the number a
  // temporary name would be built from. That is why this test forks by itself.
  const pid_t pid = fork();
  if (pid == 0) {
    // The link at this process's own temporary names, then the game in its place.
    const std::string pid_text = std::to_string(::getpid());
    // Covers the old name both plain and with a leading dot.
    for (const std::string& temp : {"t.png.tmp-" + pid_text, ".t.png.tmp-" + pid_text}) {
      // _exit leaves at once and runs no destructors, so a child that fails here does not clean up
      // the folder the parent still uses. 126 marks a failure in the preparation and 127, below,
      // one of the exec itself.
      if (::symlink("precious.txt", (d / temp).c_str()) != 0) ::_exit(126);
    }
    // The replay and its picture are given by bare names, so the game has to start in the folder
    // with the links.
    if (::chdir(d.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execl(LANDER_BINARY, LANDER_BINARY, "--headless", "--replay", "r.replay", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  // Besides a failed game, this catches the child's 126 and 127, which mean that the game was not
  // run. A failure prints the raw wait status.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(Slurp(d / "precious.txt"), precious);
  // symlink_status looks at the entry itself. The plain is_regular_file(path) would follow a link
  // and accept one that leads to precious.txt.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "t.png"))) << "the picture is a file of its own";
  EXPECT_EQ(Slurp(d / "t.png").substr(1, 3), "PNG");
  // Nothing of the game's temporary files is left.
  for (const auto& e : fs::directory_iterator(d)) {
    // A match at position 0 means that the name begins with ".lander-". The links planted by the
    // child begin otherwise and may stay.
    EXPECT_EQ(e.path().filename().string().rfind(".lander-", 0), std::string::npos) << e.path();
  }
}

// An 8 GiB title file of nothing: a signal that comes while it is read ends
// the game at once, not when the reading is done.
TEST_F(OutputsTest, ASignalWhileAHugeTitleFileIsReadEndsTheGameAtOnce) {
  TempFolder folder("lander-outputs-sparse");
  const fs::path d = folder.path();
  {
    const int fd = ::open((d / "LOGO.DIZ").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the size without writing data, so the file takes next to no disk space and
    // reads as zeros. off_t{8} makes the shift a 64-bit one where off_t is, as 8 << 30 does not
    // fit an int.
    ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);
    ::close(fd);
  }
  Replay(d, kReplayHead + "0 end\n");
  ProgramRun run;
  run.dir = d;
  run.args = {"--headless", "--replay", "r.replay"};
  // Starts the game without waiting for it, since the signal has to come while it runs;
  // WaitProgram collects the result later.
  const auto started = testing_support::StartProgram(run, scratch_);
  ASSERT_GT(started.pid, 0);
  // Once it has read 64 MiB it is in the middle of the file.
  const std::string io = "/proc/" + std::to_string(started.pid) + "/io";
  // Counts what the game's read calls have returned so far, taken from rchar in its io file under
  // /proc. That counter includes reads served from memory, which matters for a file without blocks
  // on disk.
  long long read = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends when enough is read or after 20 s, so a game that does not read the file fails the test
  // and does not hold it up.
  while (read < (64ll << 20) && std::chrono::steady_clock::now() < give_up) {
    const std::string text = Slurp(io);
    const auto at = text.find("rchar: ");
    // 7 is the length of "rchar: ", and stoll stops at the line end behind the number. When the
    // line is missing, the last known value stays.
    if (at != std::string::npos) read = std::stoll(text.substr(at + 7));
    std::this_thread::yield();
  }
  // 64 MiB is 1/128 of the file, so by far the greater part is still ahead when the signal is
  // sent.
  ASSERT_GE(read, 64ll << 20) << "the game never read its title file";
  // The clock is read before the signal goes out, so the measured time covers its delivery, the
  // end of the game and the wait for it.
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(started.pid, SIGINT);
  ProgramResult r = testing_support::WaitProgram(started, 20);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  // 130 is 128 plus 2, the number of SIGINT, the status a shell gives for a program ended by it.
  EXPECT_EQ(r.status, 130);
  EXPECT_LT(seconds, kPrompt);
}

// The command line: numbers with leading zeros, an option given twice,
// --help wherever it stands, and control characters shown, not obeyed.
TEST_F(OutputsTest, TheCommandLineReadsAndRefusesAsPlayersExpect) {
  // One folder serves the whole table, as none of the lines asks for an output.
  TempFolder folder("lander-outputs-cli");
  fs::copy_file(testing_support::DataFolder() / "LOGO.DIZ", folder.path() / "LOGO.DIZ");
  Replay(folder.path(), kReplayHead + "0 end\n");
  struct Line {
    std::vector<std::string> args;
    int status;
    std::string err_start;  // empty: nothing on standard error
    // Left empty, it asks for nothing: the comparison below is then between two empty strings.
    // Just the help lines set it.
    std::string out_start = "";
  };
  // Shows the order in which the options are judged: --help wins over the unknown --bogus and over
  // --fps 1, which is below the least value of 10. A shortened name is accepted when it fits one
  // option, so --rep works while --re fits three.
  const Line lines[] = {
      {{"--headless", "--replay", "r.replay", "--fps", "0060"}, 0, ""},
      {{"--headless", "--replay", "r.replay", "--fps=060"}, 0, ""},
      {{"--headl", "--rep", "r.replay"}, 0, ""},
      {{"--headless", "--replay", "r.replay", "--fps", "60", "--fps", "70"}, 2,
       "lander: option --fps is given more than once\n"},
      {{"--headless", "--headless", "--replay", "r.replay"}, 2, "lander: option --headless is given more than once\n"},
      {{"--re", "r.replay"}, 2, "lander: option '--re' is ambiguous: it could be --replay, --record, --resume\n"},
      {{"--bogus", "--fps", "1", "--help"}, 0, "", "usage: lander"},
      {{"extra", "-h"}, 0, "", "usage: lander"},
      {{"--fps", "\x1b[2J\a"}, 2, "lander: --fps needs a whole number from 10 to 240, not '\\x1B[2J\\x07'\n"},
      {{"--replay", "bad\nname"}, 2, "bad\\nname: cannot be read: No such file or directory\n"},
      {{"--scale", "0"}, 2, "lander: --scale needs a whole number from 1 to 16, not '0'\n"},
      {{"--presenter=gpu"}, 2, "lander: --presenter needs auto, card or framebuffer, not 'gpu'\n"},
  };
  for (const Line& l : lines) {
    // The second word is added if there is one, as "--presenter=gpu" is a single argument.
    SCOPED_TRACE(l.args[0] + " " + (l.args.size() > 1 ? l.args[1] : ""));
    ProgramRun run;
    run.dir = folder.path();
    run.args = l.args;
    ProgramResult r = testing_support::RunProgram(run);
    EXPECT_EQ(r.status, l.status);
    // An empty start needs a branch of its own, since each text begins with the empty string and
    // the comparison below would let any message pass.
    if (l.err_start.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.substr(0, l.err_start.size()), l.err_start) << r.err;
    }
    EXPECT_EQ(r.out.substr(0, l.out_start.size()), l.out_start);
    // The messages show the byte as the four characters \x1B. The raw byte itself must not be in
    // them, as a terminal would carry out what follows it.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control character reached the terminal";
  }
  // The help names the window's keys and where bugs go.
  ProgramRun help;
  help.args = {"--help"};
  const ProgramResult h = testing_support::RunProgram(help);
  // Looks for the parts by themselves, so the wording and layout around them can change without
  // touching this test.
  for (const char* part : {"Window keys:", "Print Screen", "Alt+Enter", "Report bugs", "--screenshot-dir DIR",
                           "--allow-shot-paths", "--scale N", "--mute", "--no-hold", "--fullscreen", "--presenter"}) {
    EXPECT_NE(h.out.find(part), std::string::npos) << part;
  }
}

}  // namespace
