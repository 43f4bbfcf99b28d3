// Tests of file 1: line ends, code 0, Ctrl+Z, the end test, and every way opening or reading can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ends/errors.h"
#include "platform/files/text_file.h"
#include "platform/values/texts_and_numbers.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::RuntimeError;
using platform::TextFile;

// Each test gets a folder of its own, so a file written by one test is not there for the next.
class TextFileTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"lander-textfile"};
  // Refers into folder_, which therefore has to stay declared first: members are initialised in
  // the order of their declaration.
  const fs::path& dir_ = folder_.path();

  // Binary mode and the explicit size put every byte on disk as given, including codes 0 and bare
  // line ends. A second call with the same name replaces the earlier file.
  std::string Write(const std::string& content, const std::string& name = "LOGO.DIZ") {
    std::string path = (dir_ / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
  }

  // Every line as the title's read loop takes them: the end test before each read.
  static std::vector<std::string> ReadAll(TextFile& file) {
    // An empty file gives an empty list, because ReadLine is not reached. Calling it at the end
    // would throw instead of returning an empty line.
    std::vector<std::string> lines;
    while (!file.AtEnd()) lines.push_back(file.ReadLine());
    return lines;
  }

  // The error number, and the message, of what `f` throws; 0 when nothing.
  template <typename F>
  static std::pair<int, std::string> ErrorOf(F f) {
    // Only RuntimeError is turned into a result. Anything else leaves this function and fails the
    // test.
    try {
      f();
    } catch (const RuntimeError& e) {
      return {e.code(), e.what()};
    }
    return {0, ""};
  }

};

TEST_F(TextFileTest, LineEndRules) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    // Contents with a code 0 are built with their length, as in std::string("a\0b\0\r\n", 6),
    // since the plain literal would end at the first 0.
    std::string content;
    Lines lines;
  };
  // A CR ends a line and takes one LF after it along, even with codes 0 between them. An LF met
  // inside a line is kept, and so is a CR right after it. In CR, code 0, CR, text, the first CR
  // ends "a", the code 0 begins a line that the second CR ends empty, and "b" follows.
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"last line without a line end", "one\r\ntwo", {"one", "two"}},
      {"empty file", "", {}},
      {"empty lines keep their place", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"LF only: one line that holds them", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
      {"CR right after a kept LF stays too", "a\n\rb\r\n", {"a\n\rb"}},
      {"LF CR LF: all kept", "a\n\r\nb\r", {"a\n\r\nb"}},
      {"CR CR: an empty line", "a\r\rb", {"a", "", "b"}},
      {"CR LF LF: the second LF starts the next line", "a\r\n\nb\r", {"a", "\nb"}},
      {"code 0 is dropped", std::string("a\0b\0\r\n", 6), {"ab"}},
      // A code 0 is still a character to read: after the last line end it
      // makes one more, empty, line.
      {"code 0 after the last line end", std::string("ab\r\n\0", 5), {"ab", ""}},
      {"only code 0: one empty line", std::string("\0\0", 2), {""}},
      {"CR, code 0, LF ends the line as CR LF does", std::string("a\r\0\nb\r\n", 7), {"a", "b"}},
      {"CR, codes 0, LF too", std::string("a\r\0\0\0\nb", 7), {"a", "b"}},
      {"LF, code 0, CR: all kept", std::string("a\n\0\rb\r", 6), {"a\n\rb"}},
      // Codes 0 after a CR that no LF follows begin the next line, as any
      // code 0 after a line end does.
      {"CR, code 0, then text", std::string("a\r\0b\r", 5), {"a", "b"}},
      {"CR, code 0 at the end", std::string("a\r\0", 3), {"a", ""}},
      {"CR, code 0, Ctrl+Z", std::string("a\r\0\x1A" "b", 5), {"a", ""}},
      {"CR, code 0, CR", std::string("a\r\0\rb", 5), {"a", "", "b"}},
      {"Ctrl+Z ends the data", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl+Z first: nothing", "\x1A" "abc\r\n", {}},
      {"Ctrl+Z after a line end", "one\r\n\x1A", {"one"}},
      {"other control codes stay", "\a\t\f\x1B\r\n", {"\a\t\f\x1B"}},
      {"bytes from 128 up stay", "\xB0\xDB\xFF\r\n", {"\xB0\xDB\xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFile file;
    file.Open(Write(c.content));
    EXPECT_EQ(ReadAll(file), c.lines);
    EXPECT_TRUE(file.AtEnd());
    // Reading past the end is an error, and it must not disturb the end test that follows it.
    EXPECT_EQ(ErrorOf([&] { file.ReadLine(); }).first, platform::kInputPastEnd);
    EXPECT_TRUE(file.AtEnd()) << "stays at the end";
  }
}

TEST_F(TextFileTest, ALongLineKeepsItsFirst32767CharactersAndTheNextLineFollows) {
  // 1000 characters over the limit: they are read and dropped up to the line end, or the second
  // ReadLine would return them in place of "next".
  std::string long_line(platform::kMaxText + 1000, 'x');
  // Marks the start, to show that the first characters are kept and not the last.
  long_line[0] = 'A';
  TextFile file;
  file.Open(Write(long_line + "\r\nnext\r\n"));
  std::string first = file.ReadLine();
  ASSERT_EQ(first.size(), platform::kMaxText);
  EXPECT_EQ(first[0], 'A');
  EXPECT_EQ(file.ReadLine(), "next");
  EXPECT_TRUE(file.AtEnd());
}

TEST_F(TextFileTest, MissingFilesAreFileNotFound) {
  std::string missing = (dir_ / "LOGO.DIZ").string();
  std::string dangling = (dir_ / "dangling").string();
  // The link itself exists but its target does not, so opening it fails as for a missing file.
  ASSERT_EQ(symlink((dir_ / "nowhere").c_str(), dangling.c_str()), 0);
  // Uses a plain file as a folder. The system reports this differently from a missing name, yet
  // the reader has to give the same error.
  std::string through_a_file = Write("x", "plain") + "/LOGO.DIZ";
  for (const std::string& path : {missing, dangling, through_a_file}) {
    TextFile file;
    auto [code, message] = ErrorOf([&] { file.Open(path); });
    EXPECT_EQ(code, platform::kFileNotFound) << path;
    EXPECT_EQ(message, "File not found") << path;
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST_F(TextFileTest, ADirectoryOrAPipeNamedLikeTheFileIsRefusedWithItsOwnMessage) {
  std::string folder = (dir_ / "LOGO.DIZ").string();
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  TextFile file;
  auto [code, message] = ErrorOf([&] { file.Open(folder); });
  EXPECT_EQ(code, 75);
  EXPECT_EQ(message, folder + " is a directory");
  EXPECT_FALSE(file.IsOpen());

  // A FIFO without a writer must neither hang the open nor be read.
  std::string fifo = (dir_ / "FIFO.DIZ").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  auto [fifo_code, fifo_message] = ErrorOf([&] { file.Open(fifo); });
  EXPECT_EQ(fifo_code, 75);
  EXPECT_EQ(fifo_message, fifo + " is not a regular file");

  // A device would open and deliver zeros without ever reaching an end, so it has to be refused by
  // its type.
  auto [dev_code, dev_message] = ErrorOf([&] { file.Open("/dev/zero"); });
  EXPECT_EQ(dev_code, 75);
  EXPECT_EQ(dev_message, "/dev/zero is not a regular file");
}

TEST_F(TextFileTest, AnUnreadableFileSaysPermissionDenied) {
  // Permission bits do not stop root, so the open below would succeed and the test would fail for
  // no reason.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = Write("x\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  TextFile file;
  auto [code, message] = ErrorOf([&] { file.Open(path); });
  EXPECT_EQ(code, 70);
  EXPECT_EQ(message, path + " cannot be read: permission denied");
}

TEST_F(TextFileTest, AReadErrorIsAnErrorStopNotAnEnd) {
  // /proc/self/mem is a regular file whose first page cannot be read (EIO).
  TextFile file;
  file.Open("/proc/self/mem");
  // Open has succeeded, and the failure appears only here, because the end test has to read to
  // find out whether a character is left. It must throw and not report an end.
  auto [code, message] = ErrorOf([&] { file.AtEnd(); });
  EXPECT_EQ(code, 57);
  // Searching from position 0 only makes this a test of the start of the message. What follows the
  // colon is not compared.
  EXPECT_EQ(message.rfind("/proc/self/mem could not be read: ", 0), 0u) << message;
}

TEST_F(TextFileTest, CloseTwiceAndReopenStartAgainAtTheFirstCharacter) {
  std::string path = Write("a\r\nb\x1A");
  TextFile file;
  file.Close();  // closed: nothing happens
  file.Open(path);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"a", "b"}));
  file.Close();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  // A read loop over a closed file therefore runs zero times, while a direct ReadLine stops with
  // 52, a different error from reading past the end.
  EXPECT_TRUE(file.AtEnd()) << "a closed file has nothing to read";
  EXPECT_EQ(ErrorOf([&] { file.ReadLine(); }).first, 52);
  file.Open(path);
  // Leaves "b" unread, so the next Open has a position in the middle of the file to forget.
  EXPECT_EQ(file.ReadLine(), "a");
  // Opening again without a close starts over too.
  file.Open(path);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TextFileTest, BigFilesReadQuickly) {
  // Not a timing test: a quadratic or unbuffered reader would take minutes here.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "line " + std::to_string(i) + "\r\n";
  TextFile file;
  file.Open(Write(many));
  auto lines = ReadAll(file);
  ASSERT_EQ(lines.size(), 100000u);
  EXPECT_EQ(lines.back(), "line 99999");

  // One line of 10,485,760 characters, far beyond the text limit. The first read returns 32767 of
  // them and has to pass over all the rest to reach the line end.
  file.Open(Write(std::string(10 << 20, 'z') + "\r\nend"));
  EXPECT_EQ(file.ReadLine().size(), platform::kMaxText);
  EXPECT_EQ(file.ReadLine(), "end");
}

}  // namespace
