// Tests of standard input as the key source: what counts as redirected, bytes for PollKey, lines for InputLine.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ends/stop_signals.h"
#include "platform/input/stdin_stream.h"
#include "support/screens_check.h"

namespace {

using screens_check::Shows;

// Bytes given one by one from a string, with the look-ahead a pipe reader has.
class StringStream : public platform::InputStream {
 public:
  // The whole input is fixed here, so a test meets the end of input at a known byte and never has
  // to wait for one.
  explicit StringStream(std::string data) : data_(std::move(data)) {}
  std::optional<unsigned char> ReadByte() override {
    // The end repeats: pos_ stops at the size, so another call past the end answers nullopt again.
    if (pos_ >= data_.size()) return std::nullopt;
    return static_cast<unsigned char>(data_[pos_++]);
  }
  std::optional<unsigned char> PeekByte() override {
    if (pos_ >= data_.size()) return std::nullopt;
    // pos_ stays where it is, so the next ReadByte gives this same byte.
    return static_cast<unsigned char>(data_[pos_]);
  }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Owns one descriptor and closes it when the test's scope ends, also when an ASSERT leaves the
// test early. Keep each number in a single Fd, as a copy would close it a second time.
struct Fd {
  int fd = -1;
  ~Fd() {
    // Skips -1, which is both what a failed open gives and what a test stores after closing the
    // descriptor by hand.
    if (fd >= 0) close(fd);
  }
};

TEST(StdinKind, FilesPipesAndSocketsAreRedirectedTerminalsAndDevicesAreTheKeyboard) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Both ends get an owner before the next ASSERT can return from the test.
  Fd pr{pipe_fds[0]}, pw{pipe_fds[1]};
  int sock_fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sock_fds), 0);
  Fd s0{sock_fds[0]}, s1{sock_fds[1]};
  char tmpl[] = "/tmp/lander-stdin-XXXXXX";
  Fd file{mkstemp(tmpl)};
  // The name goes at once while the open descriptor keeps the file alive, so nothing stays behind
  // in /tmp, however the test ends.
  unlink(tmpl);
  Fd null{open("/dev/null", O_RDONLY)};
  Fd zero{open("/dev/zero", O_RDONLY)};
  // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
  Fd pty{posix_openpt(O_RDWR | O_NOCTTY)};
  ASSERT_GE(pty.fd, 0);
  // The other side of the pair can be opened only once it is granted and unlocked, so both calls
  // come before the open of ptsname.
  ASSERT_EQ(grantpt(pty.fd), 0);
  ASSERT_EQ(unlockpt(pty.fd), 0);
  Fd tty{open(ptsname(pty.fd), O_RDWR | O_NOCTTY)};
  ASSERT_GE(tty.fd, 0);
  ASSERT_TRUE(isatty(tty.fd));

  EXPECT_TRUE(platform::InputIsRedirected(pr.fd));
  EXPECT_TRUE(platform::InputIsRedirected(s0.fd));
  EXPECT_TRUE(platform::InputIsRedirected(file.fd));
  EXPECT_FALSE(platform::InputIsRedirected(null.fd)) << "a desktop launcher gives /dev/null";
  EXPECT_FALSE(platform::InputIsRedirected(zero.fd));
  EXPECT_FALSE(platform::InputIsRedirected(tty.fd));
  EXPECT_FALSE(platform::InputIsRedirected(-1)) << "a closed standard input";

  EXPECT_TRUE(platform::OutputIsRedirected(pw.fd));
  EXPECT_TRUE(platform::OutputIsRedirected(file.fd));
  // Input and output differ here: a socket counts as redirected when read from, but not when
  // written to.
  EXPECT_FALSE(platform::OutputIsRedirected(s1.fd)) << "a session journal is no reader of the screen";
  EXPECT_FALSE(platform::OutputIsRedirected(null.fd));
  EXPECT_FALSE(platform::OutputIsRedirected(tty.fd));
}

TEST(FdInputStream, ReadsByteByByteAcrossBuffersAndLooksAhead) {
  std::string data = "ab\r\n";
  data += std::string(70000, 'x');  // more than one buffer
  // A zero byte at the very end: the comparison below goes by length, 4 + 70000 + 1 bytes, so a
  // reader that took it for a terminator would come out one short.
  data.push_back('\0');
  std::FILE* tmp = std::tmpfile();
  std::fwrite(data.data(), 1, data.size(), tmp);
  // Writes out what stdio still buffers and puts the file offset back to 0. The stream under test
  // reads the descriptor itself and would otherwise begin at the end.
  std::rewind(tmp);
  platform::FdInputStream file(fileno(tmp));
  std::string got;
  // The loop below must still deliver this 'a' as its first byte, which shows that looking ahead
  // uses nothing up.
  EXPECT_EQ(file.PeekByte(), 'a');
  while (auto b = file.ReadByte()) got.push_back(static_cast<char>(*b));
  EXPECT_EQ(got, data);
  EXPECT_FALSE(file.ReadByte().has_value());
  EXPECT_FALSE(file.PeekByte().has_value());
  std::fclose(tmp);
}

TEST(FdInputStream, APipeWhoseWriterHasGoneIsAtItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Fd r{fds[0]};
  ASSERT_EQ(write(fds[1], "z", 1), 1);
  // Closed before the first read: the byte already written stays in the pipe, and the read after
  // it finds the end instead of blocking.
  close(fds[1]);
  platform::FdInputStream in(r.fd);
  EXPECT_EQ(in.ReadByte(), 'z');
  EXPECT_FALSE(in.ReadByte().has_value());
}

TEST(FdInputStream, AWaitingReaderRunsItsWaitUntilDataComes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Fd r{fds[0]}, w{fds[1]};
  int waits = 0;
  // The wait itself is what writes, so the test never blocks.
  platform::FdInputStream in(r.fd, [&] {
    // The first two waits write nothing, so the reader has to come back and wait again. The third
    // supplies the byte and closes the writing end, which lets the last read of the test find the
    // end.
    if (++waits == 3) {
      ASSERT_EQ(write(w.fd, "k", 1), 1);
      close(w.fd);
      // Keeps the destructor of w from closing the number again, when it might already belong to
      // another file.
      w.fd = -1;
    }
  });
  EXPECT_EQ(in.ReadByte(), 'k');
  EXPECT_EQ(waits, 3);
  EXPECT_FALSE(in.ReadByte().has_value());
}

TEST(FdInputStream, AStopSignalWhileWaitingEndsTheProgram) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Fd r{fds[0]}, w{fds[1]};
  // Must come before the read: without a handler, the SIGINT raised by the wait would kill the
  // test process.
  platform::InstallStopSignalHandlers();
  platform::FdInputStream in(r.fd, [] { raise(SIGINT); });
  const int status = testing_support::ExitStatusOf([&] { in.ReadByte(); });
  // The flag and the handler are process-wide, so both are put back before the tests that follow.
  platform::g_stop_signal = 0;
  signal(SIGINT, SIG_DFL);
  // 128 plus 2, the number of SIGINT, as shells report a program ended by that signal.
  EXPECT_EQ(status, 130);
}

class RedirectedTest : public ::testing::Test {
 protected:
  void Feed(std::string data) {
    // The fixture keeps the stream, so it is still there for every read the test makes after Feed
    // returns.
    stream_ = std::make_unique<StringStream>(std::move(data));
    tm.ReadFrom(*stream_);
  }
  platform::Machine& m() { return tm.m(); }
  testing_support::TestMachine tm;
  std::unique_ptr<StringStream> stream_;
};

TEST_F(RedirectedTest, PollKeyTakesOneByteAsACharacterAndEndsAtTheEnd) {
  // The length is given because a string built from the bare literal would stop at the zero byte
  // and lose the H.
  Feed(std::string("y\x1B\0H", 4));
  EXPECT_EQ(m().PollKey(), "y");
  EXPECT_EQ(m().PollKey(), "\x1B");
  EXPECT_EQ(m().PollKey(), std::string(1, '\0')) << "one byte per call, never a two-byte key";
  EXPECT_EQ(m().PollKey(), "H");
  // Gives the ending something to close, checked by FileIsOpen below.
  testing_support::FileOf(m()).Open(std::string(LANDER_SOURCE_DIR) + "/data/LOGO.DIZ");
  const int status = testing_support::ExitStatusOf([&] { m().PollKey(); });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(m().FileIsOpen()) << "ended as EndProgram ends";
  // Five calls but four bytes: the call that met the end of input adds no ask.
  EXPECT_EQ(m().asks(), 4u) << "every byte is one ask of the keyboard, as every key is";
}

TEST_F(RedirectedTest, InputLineReadsLinesEndedByCrLfOrCrLf) {
  // CR LF is one ending, but LF CR is two: the LF ends "four" and the CR then ends an empty line.
  // "five" has no ending at all and is still a line.
  Feed("one\rtwo\nthree\r\nfour\n\rfive");
  for (const char* want : {"one", "two", "three", "four", "", "five"}) EXPECT_EQ(m().InputLine(), want);
  try {
    m().InputLine();
    ADD_FAILURE() << "no error at the end";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::kInputPastEnd);
  }
}

TEST_F(RedirectedTest, InputLineAppliesTheItemRulesAndEchoesTheLine) {
  m().SetScreenMode(platform::Mode640x480);
  m().SetColor(3);
  // The comma in the first line splits it into two items where one is wanted, so the line is
  // refused and asked for again. In the second the comma is inside quotes, so it belongs to the
  // item, and the quotes are dropped from the result but not from the echo.
  Feed("  y, n\n\"a, b\"\n");
  m().Locate(15, 37);
  EXPECT_EQ(m().InputLine(), "a, b");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 15, 37, "  y, n", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 17, 1, "Redo from start", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 18, 1, "\"a, b\"", 3));
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_row, 19);
}

TEST_F(RedirectedTest, ALineLongerThanTheEditorsLimitIsCut) {
  // The 45 characters past the limit are thrown away up to the line's end, so they do not turn up
  // as the start of the next line.
  Feed(std::string(300, 'q') + "\nnext\n");
  EXPECT_EQ(m().InputLine(), std::string(255, 'q'));
  EXPECT_EQ(m().InputLine(), "next");
}

TEST_F(RedirectedTest, AWholeGameFromAPipeEndsWhenTheInputEnds) {
  // The current folder belongs to the whole process, so it stays changed for tests that run after
  // this one.
  std::filesystem::current_path(std::filesystem::path(LANDER_SOURCE_DIR) / "data");
  // A key for the title, then "n" at the menu: the farewell.
  Feed(" n\n");
  game::GameState g;
  auto outcome = screens_check::RunGame(g, tm);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(outcome.error.has_value());
  EXPECT_NE(tm.ConsoleText().find("Thank you"), std::string::npos) << tm.ConsoleText();

  // Input that ends at the Continue prompt stops with error 62.
  testing_support::TestMachine other;
  StringStream short_input(" ");
  other.ReadFrom(short_input);
  game::GameState g2;
  auto cut = screens_check::RunGame(g2, other);
  EXPECT_EQ(cut.error, platform::kInputPastEnd);
  // The error is reported through cut.error and the console, while the status stays 0.
  EXPECT_EQ(cut.status, 0);
  EXPECT_NE(other.ConsoleText().find("Input past end of file in module LANDER"), std::string::npos);
}

}  // namespace
