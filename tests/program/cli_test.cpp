// Tests of the program as a whole from its command line: options, exit statuses, key sources and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ProgramResult;
using testing_support::ProgramRun;
using testing_support::Slurp;

// Starts the built game as a child process and checks what its caller can see: exit status,
// standard output, standard error and the files it leaves. Most tests put their input files in the
// fixture's folder with File and pass the arguments to Run, which fills a ProgramRun and waits for
// the result. Tests that need another binary, a bare environment or a signal in mid-run fill the
// ProgramRun themselves. Several replay tests share kSession, a whole game from the title to the
// last answer, so a change to its events reaches them together.
class CliTest : public ::testing::Test {
 protected:
  // Runs the game with `args`, standard input from `input`, in `cwd` (the data folder by default).
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "/dev/null", fs::path cwd = {}) {
    ProgramRun run;
    run.args = args;
    run.stdin_path = input;
    run.dir = cwd;
    return testing_support::RunProgram(run);
  }

  // A file in the test's folder.
  std::string File(const std::string& name, const std::string& text) { return folder_.Write(name, text); }

  // Must stay above dir_: members are initialized in the order they are declared, and dir_ is
  // bound to the path that folder_ holds. GoogleTest builds a new fixture object for every test,
  // so the tests do not share files.
  testing_support::TempFolder folder_{"lander-cli"};
  const fs::path& dir_ = folder_.path();
};

// Title key, "y", story key, a short flight that ends with Esc, then "n".
const std::string kSession =
    "lander-replay 1\n"
    "0 key \" \"\n"
    "0 type \"y\"\n"
    "0 key Enter\n"
    "0 key \" \"\n"
    "10 key Up\n"
    "20 key Left\n"
    "20 key Esc\n"
    "0 type \"n\"\n"
    "0 key Enter\n";

TEST_F(CliTest, HelpAndVersion) {
  ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The other tests here use the same idiom.
  EXPECT_EQ(help.out.rfind("usage: lander", 0), 0u);
  for (const char* option : {"--fps N", "--record FILE", "--replay FILE", "--headless", "--timedemo", "--trace FILE"}) {
    // The value's placeholder is part of the text searched for, so an option listed without its
    // FILE or N fails as well.
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(Run({"-h"}).out, help.out);

  ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Cuts out the first line with its newline. If there were no newline, npos + 1 would wrap to 0,
  // the cut would be empty and the comparison would fail.
  EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "lander 1.0.0\n");
}

// The help and the usage word for word: a change to either is a change the
// player reads, made on purpose here too.
TEST_F(CliTest, TheHelpAndTheUsageAreExactlyThese) {
  // The adjacent literals join into one string that is compared whole, so column spacing, blank
  // lines and the last newline count too.
  const std::string help =
    "usage: lander [OPTIONS]\n"
    "\n"
    "Steer the falling lander onto the rolling cart: Up thrusts, Left and Right\n"
    "move it sideways, Esc gives up the game. The title text LOGO.DIZ is read\n"
    "from the current directory, else from the game's installed data folder.\n"
    "\n"
    "Options:\n"
    "  --fps N          frames per second of the flight, 10 to 240 (default 60)\n"
    "  --record FILE    play from the keyboard and write every key taken to FILE\n"
    "  --replay FILE    take the keys from a replay file instead of the keyboard\n"
    "  --headless       no window, no sound, no waiting; needs --replay or\n"
    "                   redirected standard input\n"
    "  --timedemo       with --headless --replay: run as fast as possible and\n"
    "                   print the flight frames per second at the end\n"
    "  --trace FILE     write one JSON line for every flight frame to FILE\n"
    "  --resume         come back to the run the window left unfinished (kept\n"
    "                   in $XDG_STATE_HOME/lander/, default ~/.local/state/lander/)\n"
    "  --fullscreen     start on the whole screen\n"
    "  --scale N        window size as N times 640x480, 1 to 16 (default: the\n"
    "                   largest that fits the screen)\n"
    "  --mute           start with the bell off (Scroll Lock switches it)\n"
    "  --no-hold        the game goes on when the window loses the focus\n"
    "  --presenter=auto|card|framebuffer\n"
    "                   how the window draws: its own choice, the graphics card,\n"
    "                   or the CPU\n"
    "  --screenshot-dir DIR\n"
    "                   where Print Screen saves pictures (default: the pictures\n"
    "                   folder of user-dirs.dirs, else ~/Pictures, in Lander/)\n"
    "  --allow-shot-paths\n"
    "                   let a replay's shot events write outside the current\n"
    "                   folder (names with a folder part, absolute, through ..)\n"
    "  --config FILE    read the settings from FILE instead of the player's\n"
    "                   settings file (see Settings)\n"
    "  --no-config      read no settings file\n"
    "  --write-config   write the settings of this command line as a new settings\n"
    "                   file (never over one) and exit\n"
    "  -h, --help       print this help and exit\n"
    "  --version        print the version and exit\n"
    "Long options may be shortened to any unambiguous beginning; each option\n"
    "may be given once.\n"
    "\n"
    "Window keys:\n"
    "  Up, Left, Right  thrust and steer; Esc gives up the game\n"
    "  Alt+Enter        fullscreen on and off\n"
    "  Print Screen     save the picture (a new lander-NNNN.png, never over a file,\n"
    "                   in the pictures folder or --screenshot-dir); the menu key too\n"
    "  Pause            hold the game until the next key\n"
    "  Scroll Lock      the bell off and on\n"
    "  closing the window ends the game at once\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/lander/lander.conf (default ~/.config/lander/\n"
    "lander.conf) holds fullscreen, scale, mute, hold, presenter and\n"
    "screenshot-dir as NAME = VALUE lines, and under [keys] the player's own\n"
    "keys (W = Up, Space = Up, F12 = Picture); the command line wins over it.\n"
    "A line the game cannot use is named with its FILE:LINE and left out.\n"
    "\n"
    "Replay files start with the line \"lander-replay 1\"; every further line is\n"
    "GAP key NAME, GAP type \"TEXT\", GAP shot FILE.png or GAP end, where GAP is\n"
    "the number of asks of the keyboard that find no key before the event.\n"
    "A shot only makes a new file in the current folder (see --allow-shot-paths).\n"
    "\n"
    "When standard input is a file, a pipe or a socket, keys and typed lines are\n"
    "read from it and the game ends at its end.\n"
    "\n"
    "Exit status: 0 at every end of the game, 1 when the window cannot be opened,\n"
    "2 for a wrong option, a malformed replay, a file that cannot be opened or\n"
    "outputs that are the same file as an input or each other, 3 when the record,\n"
    "the trace or the printed result could not be written to the end (the game\n"
    "went on), 129, 130 and 143 after SIGHUP, SIGINT and SIGTERM.\n"
    "\n"
    "Report bugs to the Lander developers <lander@example.org>; a --record of the\n"
    "session and its --trace help to find them.\n";
  const std::string usage =
    "usage: lander [--fps N] [--record FILE] [--replay FILE] [--headless] [--timedemo] [--trace FILE]\n"
    "              [--resume]\n"
    "              [--fullscreen] [--scale N] [--mute] [--no-hold] [--presenter=auto|card|framebuffer]\n"
    "              [--screenshot-dir DIR] [--allow-shot-paths] [--config FILE | --no-config]\n"
    "       lander [WINDOW OPTIONS] [--config FILE] --write-config\n"
    "       lander --help | --version\n";
  ProgramResult r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, help);
  EXPECT_EQ(r.err, "");
  ProgramResult wrong = Run({"--bogus"});
  EXPECT_EQ(wrong.status, 2);
  // The message line and the usage together must be the whole of standard error;
  // WrongUseGivesAShortMessageAndStatus2 checks only that its messages come first and that a usage
  // follows somewhere.
  EXPECT_EQ(wrong.err, "lander: unknown option '--bogus'\n" + usage);
  EXPECT_EQ(wrong.out, "");
}

TEST_F(CliTest, WrongUseGivesAShortMessageAndStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The cases cover both ways of giving a value, "--fps 5" and "--fps=241", with 241 just above
  // the range. "6O" ends in the letter O, and the message must quote the value as it was typed. An
  // empty value, as in "--replay=", counts as a missing one.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--fps", "5"}, "--fps needs a whole number from 10 to 240, not '5'"},
      {{"--fps=241"}, "--fps needs a whole number from 10 to 240, not '241'"},
      {{"--fps", "6O"}, "--fps needs a whole number from 10 to 240, not '6O'"},
      {{"--fps"}, "option --fps needs a value"},
      {{"--replay="}, "option --replay needs a value"},
      {{"--help=yes"}, "option --help takes no value"},
      {{"--timedemo", "--headless"}, "--timedemo needs --headless and --replay"},
      {{"--timedemo", "--replay", "x.rep"}, "--timedemo needs --headless and --replay"},
      {{"--headless"}, "--headless needs --replay FILE or redirected standard input"},
  };
  for (const Case& c : cases) {
    // The trace shows only the first argument, so the three cases that start with a separate
    // "--fps" look alike here; the error text printed on a failure tells them apart.
    SCOPED_TRACE(c.args[0]);
    // /dev/null is a character device, not a file, pipe or socket, so it does not count as
    // redirected input. That is why "--headless" alone is refused in the last case.
    ProgramResult r = Run(c.args);  // standard input /dev/null: the keyboard
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("lander: " + c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage: lander"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliTest, BadReplaysAreRefusedBeforeAnythingRuns) {
  std::string bad = File("bad.rep", "lander-replay 1\n0 key Up\n3 jump\n");
  ProgramResult r = Run({"--headless", "--replay", bad});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, bad + ":3: unknown event \"jump\" (expected key, type, shot or end)\n");
  EXPECT_EQ(r.out, "");

  ProgramResult missing = Run({"--headless", "--replay", (dir_ / "none.rep").string()});
  EXPECT_EQ(missing.status, 2);
  // Errors about the replay begin with its path, while the one about the record below begins with
  // "lander: ".
  EXPECT_EQ(missing.err, (dir_ / "none.rep").string() + ": cannot be read: No such file or directory\n");

  ProgramResult folder = Run({"--headless", "--replay", dir_.string()});
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("cannot be read: Is a directory"), std::string::npos) << folder.err;

  // The replay is a good one here, so the refusal can come only from the record's path.
  ProgramResult unwritable = Run({"--headless", "--replay", File("ok.rep", kSession), "--record", "/nonexistent/r.rep"});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_EQ(unwritable.err, "lander: /nonexistent/r.rep cannot be written: No such file or directory\n");
}

TEST_F(CliTest, AHeadlessReplayPlaysToTheFarewellAndTheTimedemoReports) {
  std::string session = File("s.rep", kSession);
  ProgramResult r = Run({"--headless", "--replay", session});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Thank you"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");

  std::string trace = (dir_ / "trace.jsonl").string();
  // The same session again, now with the report and a trace, so that two separate counts of the
  // flight frames can be compared.
  ProgramResult demo = Run({"--headless", "--replay", session, "--timedemo", "--trace", trace});
  EXPECT_EQ(demo.status, 0);
  // The last line: "N flight frames in S.SSS seconds: F.F frames per second".
  unsigned long long frames = 0;
  double secs = -1, rate = -1;
  char tail[64] = {};
  // The output ends in a newline at size - 1, so the search starts one character before it and
  // finds the newline ahead of the last line. For "a\nb\n" it starts at 2, finds 1 and cuts from
  // 2, which gives "b\n". With a single line npos + 1 is 0 and the whole output is kept.
  std::string last = demo.out.substr(demo.out.rfind('\n', demo.out.size() - 2) + 1);
  // A result of 4 means that the two counts of words and numbers around them matched and all four
  // values were read. The set in the last conversion includes the newline, so tail also shows that
  // the line ends right after "second"; its width of 63 leaves room for the closing zero in
  // tail[64].
  ASSERT_EQ(std::sscanf(last.c_str(), "%llu flight frames in %lf seconds: %lf frames per %63[a-z\n]", &frames, &secs,
                        &rate, tail),
            4)
      << demo.out;
  EXPECT_STREQ(tail, "second\n");
  // A loose lower bound: the gaps before the three flight keys add up to 10 + 20 + 20 = 50 empty
  // asks, and the test does not fix the exact number of frames.
  EXPECT_GT(frames, 30u);
  EXPECT_GE(secs, 0.0);
  std::string lines = Slurp(trace);
  EXPECT_EQ(static_cast<unsigned long long>(std::count(lines.begin(), lines.end(), '\n')), frames)
      << "every flight frame is in the trace";
}

// Goes round once: a replay is recorded, the record is replayed, and the traces of both runs must
// agree byte for byte.
TEST_F(CliTest, ARecordOfAReplayIsTheSameSession) {
  std::string session = File("s.rep", kSession);
  std::string record = (dir_ / "again.rep").string();
  std::string trace1 = (dir_ / "t1").string(), trace2 = (dir_ / "t2").string();
  ASSERT_EQ(Run({"--headless", "--replay", session, "--record", record, "--trace", trace1}).status, 0);
  std::string recorded = Slurp(record);
  EXPECT_EQ(recorded.rfind("lander-replay 1\n", 0), 0u);
  // The three flight events must come back next to each other with their gaps unchanged, since a
  // gap decides when in the flight a key arrives.
  EXPECT_NE(recorded.find("10 key Up\n20 key Left\n20 key Esc\n"), std::string::npos) << recorded;
  ASSERT_EQ(Run({"--headless", "--replay", record, "--trace", trace2}).status, 0);
  EXPECT_EQ(Slurp(trace2), Slurp(trace1));
  // Two empty traces would also be equal, so the comparison above proves something only with this
  // check.
  EXPECT_FALSE(Slurp(trace1).empty());
}

TEST_F(CliTest, KeysAndLinesFromRedirectedStandardInput) {
  ProgramResult r = Run({"--headless"}, File("in.txt", " y, n\nN\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Thank you"), std::string::npos) << r.out;

  // The window is not needed either when standard input is a file.
  ProgramResult cut = Run({"--headless"}, File("short.txt", " "));
  // The single space serves the title's key wait, and the input is over when the menu asks for a
  // line. That is the error stop, which still exits with 0. The exact comparison also shows that
  // no prompt for a key follows when nobody is at the keyboard.
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out, "\nInput past end of file in module LANDER   at address 1000:03E0\n");

  ProgramResult record = Run({"--record", (dir_ / "r.rep").string()}, File("in2.txt", " n\n"));
  EXPECT_EQ(record.status, 2);
  EXPECT_NE(record.err.find("--record writes the keys of the keyboard"), std::string::npos);
}

TEST_F(CliTest, AMissingTitleFileIsTheErrorStopWithExitStatus0) {
  // The build's own game falls back on the sources' title text; a copy of
  // it out of its build folder has none anywhere.
  ProgramRun copy;
  // The copy runs with dir_ as its current folder, which holds no LOGO.DIZ at this point.
  copy.program = dir_ / "elsewhere" / "lander";
  fs::create_directory(dir_ / "elsewhere");
  fs::copy_file(LANDER_BINARY, copy.program);
  copy.args = {"--headless"};
  copy.stdin_path = File("in.txt", "x");
  copy.dir = dir_;
  ProgramResult r = testing_support::RunProgram(copy);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\nFile not found in module LANDER   at address 1000:0350\n");
  // From here the usual binary runs in dir_. The current folder comes first in the search, so the
  // directory of that name stops the title although this binary has a title text to fall back on.
  fs::create_directory(dir_ / "LOGO.DIZ");
  ProgramResult folder = Run({"--headless"}, File("in.txt", "x"), dir_);
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(folder.out, "\nLOGO.DIZ is a directory in module LANDER   at address 1000:04B0\n");
}

TEST_F(CliTest, SigtermAndSighupEndWith143And129AndLeaveACompleteRecord) {
  // The expected status is 128 plus the signal's number: 128 + 15 = 143 for SIGTERM and 128 + 1 =
  // 129 for SIGHUP.
  for (const auto& [sig, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(sig);
    // A replay that asks for a very long time, and a record into a FIFO: the
    // record's first line is written after the handlers are in, so once it is
    // read the signal is the game's to handle. The FIFO has its reader before
    // the game starts (a FIFO nobody reads is refused), and a writer of the
    // test's own until the game's first line is there, so that the reader
    // does not see the end before the game has opened it.
    std::string endless = File("endless.rep", "lander-replay 1\n999999999 key Up\n");
    // Both rounds use the same folder and mkfifo fails on a name that exists, so the signal's
    // number goes into the name.
    fs::path fifo = dir_ / ("record.fifo" + std::to_string(sig));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the test itself opens the writing
    // end only afterwards. The flag is cleared again below so that fgets waits for the game's
    // output.
    const int rfd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rfd, 0);
    const int keep = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(keep, 0);
    ::fcntl(rfd, F_SETFL, ::fcntl(rfd, F_GETFL) & ~O_NONBLOCK);
    testing_support::TempFolder scratch("lander-cli-run");
    ProgramRun run;
    run.args = {"--headless", "--replay", endless, "--record", fifo.string()};
    const auto started = testing_support::StartProgram(run, scratch);
    // The stream takes over rfd, so fclose below closes the descriptor too and it must not be
    // closed separately.
    std::FILE* rec = ::fdopen(rfd, "rb");
    ASSERT_NE(rec, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, rec), nullptr);
    EXPECT_STREQ(line, "lander-replay 1\n");
    ::close(keep);
    // The test's own writing end has to be closed by now: the reading loop below ends only when no
    // writer is left, which is then when the game lets go of the FIFO.
    kill(started.pid, sig);
    std::string rest;
    while (std::fgets(line, sizeof line, rec)) rest += line;
    std::fclose(rec);
    ProgramResult r = testing_support::WaitProgram(started);
    EXPECT_EQ(r.status, status);
    // Nothing but the end, with the empty asks before it.
    ASSERT_GE(rest.size(), 6u) << rest;
    EXPECT_EQ(rest.substr(rest.size() - 5), " end\n") << rest;
    // The first character that is not a digit must be the space of " end\n", which is 5 characters
    // long. In "1234 end\n", 9 characters, that is index 4 = 9 - 5. A recorded key would put other
    // characters earlier and fail.
    EXPECT_EQ(rest.find_first_not_of("0123456789"), rest.size() - 5) << rest;
  }
}

TEST_F(CliTest, WithoutADisplayTheWindowFailsClearly) {
  ProgramRun run;
  // This list replaces the whole environment, so DISPLAY is not set, and naming the x11 driver
  // keeps SDL from choosing another one that could open a window.
  run.only_env = std::vector<std::string>{"PATH=/usr/bin:/bin", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
  ProgramResult r = testing_support::RunProgram(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("lander: cannot open a window: ", 0), 0u) << r.err;
  // The first and the last place found are the same only if the text occurs once. Both would be
  // npos if it were absent, which the check above rules out.
  EXPECT_EQ(r.err.find("cannot open a window"), r.err.rfind("cannot open a window")) << "said once: " << r.err;
}

}  // namespace
