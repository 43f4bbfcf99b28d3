// The operating system's seam on Windows held to its written contract: names in UTF-8 and without case, devices, the never-replacing rename, temporary files, bytes as they are, pipes, the program's own places.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/system/system.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
namespace sys = platform::system;
using testing_support::Slurp;
using testing_support::TempFolder;

// Builds a plain file and a folder, then asks WhatIsAt about each name. A name below a plain file
// or a missing folder counts as free, and "PLAIN" finds "plain" because capitals do not matter.
// NUL is passed bare, since it is a device and not an entry of the folder.
TEST(SystemNames, WhatIsAt) {
  TempFolder dir("lander-system");
  dir.Write("plain", "x");
  fs::create_directory(dir.path() / "folder");
  const struct {
    std::string name;
    sys::NameKind kind;
  } cases[] = {
      {dir / "plain", sys::NameKind::kPlainFile},      {dir / "folder", sys::NameKind::kDirectory},
      {dir / "free", sys::NameKind::kFree},            {dir / "plain/below", sys::NameKind::kFree},
      {dir / "missing/below", sys::NameKind::kFree},   {"NUL", sys::NameKind::kOther},
      {dir / "PLAIN", sys::NameKind::kPlainFile},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::WhatIsAt(c.name), c.kind) << c.name;
}

TEST(SystemFolders, MadeToldAndTakenBack) {
  TempFolder dir("lander-system");
  const std::string top = dir.path().string() + "/a";
  // The answer lists just the folders that this call created, outermost first: the temporary
  // folder already existed and is left out, and the trailing slash adds no fourth entry.
  EXPECT_EQ(sys::MakeFolders(top + "/b/c/"), (std::vector<std::string>{top, top + "/b", top + "/b/c"}));
  EXPECT_TRUE(sys::MakeFolders(top + "/b").empty());
  // The file makes b non-empty while c stays empty, so the same call removes c and must then
  // refuse b.
  dir.Write("a/b/file", "x");
  EXPECT_TRUE(sys::RemoveEmptyFolder(top + "/b/c"));
  EXPECT_FALSE(sys::RemoveEmptyFolder(top + "/b"));
  EXPECT_TRUE(fs::is_directory(top + "/b"));
}

TEST(SystemRead, SmallPlainFilesWithinTheirTime) {
  TempFolder dir("lander-system");
  dir.Write("small", "mute = yes\n");
  std::string bytes;
  // The returned Failure tests true when something went wrong, so EXPECT_FALSE here means the read
  // succeeded. The rename tests read the same way.
  EXPECT_FALSE(sys::ReadSmallPlainFile(dir / "small", 64, sys::kStartReadLimit, &bytes));
  EXPECT_EQ(bytes, "mute = yes\n");
  EXPECT_EQ(sys::ReadSmallPlainFile(dir / "missing", 64, sys::kStartReadLimit, &bytes).fault, sys::Fault::kMissing);
  EXPECT_EQ(sys::ReadSmallPlainFile("NUL", 64, sys::kStartReadLimit, &bytes).fault, sys::Fault::kNotPlainFile);
  bool done = false;
  // The work writes to a local through a reference, so a true answer has to mean that it finished
  // before RunWithin returned. The minute is an upper limit, not a wait.
  EXPECT_TRUE(sys::RunWithin(std::chrono::seconds(60), [&done] { done = true; }));
  EXPECT_TRUE(done);
}

TEST(SystemIdentity, Spellings) {
  TempFolder dir("lander-system");
  dir.Write("a", "1");
  dir.Write("b", "2");
  fs::create_directory(dir.path() / "sub");
  // Every call looks the name up afresh, so comparing id("a") with another spelling compares two
  // separate lookups.
  auto id = [&](const std::string& name) { return sys::IdentityOf(dir / name); };
  // "new" is never created, yet it must have an identity, because the later lines dereference the
  // result. Names that do not exist yet can be compared as long as their folder exists.
  ASSERT_TRUE(id("a") && id("b") && id("new"));
  EXPECT_EQ(*id("a"), *id("./a"));
  EXPECT_EQ(*id("a"), *id("sub/../a"));
  EXPECT_EQ(*id("a"), *id("sub\\..\\a"));
  EXPECT_EQ(*id("a"), *id("A"));
  EXPECT_FALSE(*id("a") == *id("b"));
  EXPECT_EQ(*id("new"), *id("sub/../new"));
  EXPECT_EQ(*id("new"), *id("NEW")) << "names differ only where their capitals do not";
  EXPECT_EQ(*id("new"), *id("new.")) << "a name's last dot falls away";
  EXPECT_FALSE(*id("new") == *id("other"));
  EXPECT_FALSE(*id("new") == *id("sub/new"));
  // Here the containing folder is missing too, so there is nothing to anchor the name to and no
  // identity comes back.
  EXPECT_FALSE(sys::IdentityOf(dir / "missing/deeper/x"));
  const auto null = sys::IdentityOf("NUL");
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->device);
  EXPECT_FALSE(id("a")->device);
  // Relative to the current folder.
  const fs::path old = fs::current_path();
  // The current folder belongs to the whole process. The checks that follow are EXPECTs, which
  // carry on after a failure, so the line that restores it is still reached.
  fs::current_path(dir.path());
  EXPECT_EQ(*sys::IdentityOf("a"), *id("a"));
  EXPECT_EQ(*sys::IdentityOf("fresh"), *id("fresh"));
  fs::current_path(old);
}

// The steps build on each other: each rename leaves the files that the next one needs, so their
// order matters.
TEST(SystemRename, NoReplaceAndReplacing) {
  TempFolder dir("lander-system");
  dir.Write("from", "new");
  dir.Write("taken", "precious");
  // A refusal must leave both sides as they were, which is why the source and the target are both
  // read back.
  const sys::Failure refused = sys::RenameNoReplace(dir / "from", dir / "taken");
  EXPECT_EQ(refused.fault, sys::Fault::kExists) << refused.reason;
  EXPECT_EQ(Slurp(dir / "from"), "new");
  EXPECT_EQ(Slurp(dir / "taken"), "precious");
  EXPECT_FALSE(sys::RenameNoReplace(dir / "from", dir / "free"));
  EXPECT_EQ(Slurp(dir / "free"), "new");
  EXPECT_EQ(sys::WhatIsAt(dir / "from"), sys::NameKind::kFree);
  // "from" was moved away just above, so this rename has no source. That is reported as kOther
  // with the reason in words, not as kMissing, which is what opening a missing file for reading
  // gives.
  const sys::Failure missing = sys::RenameNoReplace(dir / "from", dir / "again");
  EXPECT_EQ(missing.fault, sys::Fault::kOther);
  EXPECT_EQ(missing.reason, "No such file or directory");
  EXPECT_FALSE(sys::RenameReplacing(dir / "free", dir / "taken"));
  EXPECT_EQ(Slurp(dir / "taken"), "new");
  EXPECT_EQ(sys::WhatIsAt(dir / "free"), sys::NameKind::kFree);
  // A picture the player holds open in a viewer can still be replaced and removed.
  std::FILE* held = sys::OpenPlainFileForReading(dir / "taken", nullptr);
  ASSERT_NE(held, nullptr);
  dir.Write("newer", "newer");
  const sys::Failure held_failure = sys::RenameReplacing(dir / "newer", dir / "taken");
  // Windows may refuse it while the file is open (Wine does); once closed it is replaced.
  std::fclose(held);
  // If the first attempt succeeded, "newer" is already gone and a second rename would fail, so it
  // is repeated only after a refusal. Either way "taken" must end up with the new bytes.
  if (held_failure) { EXPECT_FALSE(sys::RenameReplacing(dir / "newer", dir / "taken")); }
  EXPECT_EQ(Slurp(dir / "taken"), "newer");
  // RemoveFile answers true for success, the reverse of the renames' Failure. The second call
  // finds nothing to remove and answers false.
  EXPECT_TRUE(sys::RemoveFile(dir / "taken"));
  EXPECT_FALSE(sys::RemoveFile(dir / "taken"));
}

TEST(SystemTemporary, NewPlainFiles) {
  TempFolder dir("lander-system");
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name, reason;
    std::FILE* f = sys::CreateTemporaryFile(dir.path().string(), &name, &reason);
    ASSERT_NE(f, nullptr) << reason;
    // The file is closed before it is read back, because the bytes may sit in the stream's buffer
    // until then, and a failed write may show only in fclose.
    EXPECT_TRUE(std::fputs("pic\nture", f) >= 0 && std::fclose(f) == 0);
    EXPECT_EQ(fs::path(name).parent_path(), dir.path());
    EXPECT_EQ(Slurp(name), "pic\nture") << "no CR added";
    // The earlier files are still there when the next is made, so a repeated name would shrink the
    // set below three.
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 3u);
  std::string name, reason;
  EXPECT_EQ(sys::CreateTemporaryFile(dir / "missing", &name, &reason), nullptr);
  EXPECT_EQ(reason, "No such file or directory");
  // Still three entries: the failed call left nothing behind in the parent folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(SystemOpen, Reading) {
  TempFolder dir("lander-system");
  // The literal is split because a hex escape swallows every hex digit after it, and c is one. The
  // file holds six bytes: a, CR, LF, b, 0x1A, c. A text-mode read would fold CR LF into LF and
  // stop at 0x1A, giving three.
  dir.Write("plain", "a\r\nb\x1a" "c");
  fs::create_directory(dir.path() / "folder");
  const struct {
    std::string name;
    sys::Fault fault;
  } cases[] = {
      {dir / "missing", sys::Fault::kMissing},   {dir / "plain/below", sys::Fault::kMissing},
      {dir / "folder", sys::Fault::kDirectory},  {"NUL", sys::Fault::kNotPlainFile},
      {dir / "nofolder/x", sys::Fault::kMissing},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a fault left by one case cannot pass for the next one's.
    sys::Failure why;
    std::FILE* f = sys::OpenPlainFileForReading(c.name, &why);
    EXPECT_EQ(f, nullptr) << c.name;
    if (f) std::fclose(f);
    EXPECT_EQ(why.fault, c.fault) << c.name << ": " << why.reason;
    EXPECT_FALSE(why.reason.empty());
  }
  sys::Failure why;
  std::FILE* f = sys::OpenPlainFileForReading(dir / "plain", &why);
  ASSERT_NE(f, nullptr) << why.reason;
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, f), 6u) << "bytes as they are: CR and Ctrl+Z kept";
  std::fclose(f);
  // The second way of opening, read byte by byte through GetByte, must give the same six bytes.
  f = sys::OpenForReading(dir / "plain");
  ASSERT_NE(f, nullptr);
  int n = 0;
  while (sys::GetByte(f) != EOF) ++n;
  EXPECT_EQ(n, 6);
  std::fclose(f);
}

TEST(SystemOpen, Output) {
  TempFolder dir("lander-system");
  dir.Write("kept", "before");
  sys::Failure why;
  // Opening does not empty an existing file. Its old bytes stay until EmptyIfPlainFile is called,
  // so a caller that wants a fresh file must make that call before writing.
  std::FILE* out = sys::OpenOutput(dir / "kept", &why);
  ASSERT_NE(out, nullptr) << why.reason;
  EXPECT_EQ(Slurp(dir / "kept"), "before");
  sys::EmptyIfPlainFile(out);
  std::fputs("after\n", out);
  std::fclose(out);
  EXPECT_EQ(Slurp(dir / "kept"), "after\n");

  out = sys::OpenOutput(dir / "made", &why);
  ASSERT_NE(out, nullptr) << why.reason;
  std::string reason;
  // WriteWhole goes to the descriptor beneath the stream and bypasses its buffer. Nothing has been
  // written through `out` itself, so no buffered bytes can land out of order.
  EXPECT_TRUE(sys::WriteWhole(sys::DescriptorOf(out), "line\n", &reason)) << reason;
  EXPECT_EQ(sys::KindOf(sys::DescriptorOf(out)), sys::StreamKind::kPlainFile);
  std::fclose(out);
  EXPECT_EQ(Slurp(dir / "made"), "line\n");

  EXPECT_EQ(sys::OpenOutput(dir / "missing/x", &why), nullptr);
  // A missing folder is kOther for output, whereas OpenPlainFileForReading reports kMissing for
  // the same kind of name.
  EXPECT_EQ(why.fault, sys::Fault::kOther);
  EXPECT_EQ(why.reason, "No such file or directory");
  fs::create_directory(dir.path() / "folder");
  EXPECT_EQ(sys::OpenOutput(dir / "folder", &why), nullptr);
  EXPECT_EQ(why.reason, "Is a directory");
  // No server has created this pipe, so the open fails with a fault of its own, kNoReader.
  EXPECT_EQ(sys::OpenOutput("\\\\.\\pipe\\lander-nobody-serves-this", &why), nullptr);
  EXPECT_EQ(why.fault, sys::Fault::kNoReader);
  out = sys::OpenOutput("NUL", &why);
  ASSERT_NE(out, nullptr) << why.reason;
  EXPECT_EQ(sys::KindOf(sys::DescriptorOf(out)), sys::StreamKind::kDevice);
  sys::EmptyIfPlainFile(out);
  std::fclose(out);
}

TEST(SystemNames, Utf8) {
  TempFolder dir("lander-system");
  // The names in UTF-8 byte for byte: a path's narrow string is in the ANSI
  // code page, so `dir / name` would not keep them.
  const auto in_dir = [&dir](const std::string& leaf) { return dir.path().string() + "/" + leaf; };
  const std::string name = in_dir("\xc3\xa9t\xc3\xa9 \xe2\x98\x83.txt");  // "été ☃.txt"
  sys::Failure why;
  std::FILE* out = sys::OpenOutput(name, &why);
  ASSERT_NE(out, nullptr) << why.reason;
  std::fclose(out);
  // The wide literal spells the same name in UTF-16, so this check does not depend on the UTF-8
  // conversion under test.
  EXPECT_TRUE(fs::exists(dir.path() / L"\u00e9t\u00e9 \u2603.txt"));
  EXPECT_EQ(sys::WhatIsAt(name), sys::NameKind::kPlainFile);
  // An existing file's identity has an empty leaf: the file itself identifies it, not its
  // spelling.
  EXPECT_TRUE(sys::IdentityOf(name) && sys::IdentityOf(name)->leaf.empty());
  const std::string new_name = in_dir("\xc3\xa9t\xc3\xa9 new");
  // Neither name exists yet, so the names themselves are compared, and ignoring case must reach
  // beyond ASCII: C3 89 against C3 A9.
  EXPECT_EQ(*sys::IdentityOf(new_name), *sys::IdentityOf(in_dir("\xc3\x89T\xc3\x89 NEW"))) << "É is é's capital";
  EXPECT_FALSE(sys::RenameNoReplace(name, new_name));
  EXPECT_TRUE(fs::exists(dir.path() / L"\u00e9t\u00e9 new"));
  EXPECT_TRUE(sys::RemoveFile(new_name));
}

TEST(SystemInput, PipesAndFiles) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  // The descriptor takes over read_end, so closing fd closes the handle as well. Only write_end
  // needs its own CloseHandle.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sys::KindOf(fd), sys::StreamKind::kPipe);
  // The pipe is empty but its writer is still open, so a read now would block.
  EXPECT_EQ(sys::InputReadiness(fd), sys::Readiness::kNotYet);
  DWORD n = 0;
  ASSERT_TRUE(::WriteFile(write_end, "ab\r\n", 4, &n, nullptr));
  EXPECT_EQ(sys::InputReadiness(fd), sys::Readiness::kReady);
  // Must return at once because four bytes are waiting. This thread is also the only writer, so a
  // wait on an empty pipe would never end.
  sys::WaitForInput(fd);
  char buffer[8];
  sys::ReadResult r = sys::Read(fd, buffer, sizeof buffer);
  EXPECT_EQ(r.status, sys::ReadStatus::kData);
  EXPECT_EQ(r.bytes, 4u);
  ::CloseHandle(write_end);
  // With the writer gone a read no longer blocks but reports the end, so an ended pipe counts as
  // ready.
  EXPECT_EQ(sys::InputReadiness(fd), sys::Readiness::kReady) << "the end is ready to be read";
  r = sys::Read(fd, buffer, sizeof buffer);
  EXPECT_EQ(r.status, sys::ReadStatus::kEnd);
  ::_close(fd);
  EXPECT_EQ(sys::KindOf(fd), sys::StreamKind::kClosed);
  EXPECT_EQ(sys::KindOf(-1), sys::StreamKind::kClosed);

  TempFolder dir("lander-system");
  dir.Write("keys", "xy");
  std::FILE* f = sys::OpenPlainFileForReading(dir / "keys", nullptr);
  ASSERT_NE(f, nullptr);
  const int ffd = sys::DescriptorOf(f);
  EXPECT_EQ(sys::InputReadiness(ffd), sys::Readiness::kReady);
  r = sys::Read(ffd, buffer, sizeof buffer);
  EXPECT_EQ(r.bytes, 2u);
  r = sys::Read(ffd, buffer, sizeof buffer);
  EXPECT_EQ(r.status, sys::ReadStatus::kEnd);
  std::fclose(f);
}

TEST(SystemProgram, ItsFileHomeAndPictures) {
  const std::string self = sys::ProgramFile();
  ASSERT_FALSE(self.empty());
  // ProgramFile gives UTF-8. Passing it as a u8string makes the path decode it as such, where a
  // plain string would be taken in the ANSI code page.
  EXPECT_TRUE(fs::exists(fs::path(std::u8string(self.begin(), self.end())))) << self;
  EXPECT_EQ(self.substr(self.size() - 4), ".exe");
  EXPECT_FALSE(sys::HomeFolder().empty());
  // Written as Windows writes them, so that every message names them so.
  const std::string pictures = sys::PicturesFolder();
  EXPECT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.find('/'), std::string::npos) << pictures;
  EXPECT_NE(pictures.back(), '\\') << pictures;
  const std::string settings = sys::SettingsFolder();
  // Seven characters: the backslash and the six letters of the folder's name.
  EXPECT_EQ(settings.substr(settings.size() - 7), "\\Lander") << settings;
  EXPECT_EQ(settings.find('/'), std::string::npos) << settings;
  int argc = 1;
  char arg0[] = "x";
  char* args[] = {arg0, nullptr};
  char** argv = args;
  // Both variables are changed in place: argv no longer points at the made-up array, and the new
  // one ends in a null pointer at argv[argc].
  sys::InitialiseProcess(argc, argv);
  EXPECT_GE(argc, 1);
  EXPECT_NE(argv, args) << "the arguments come from the wide command line";
  EXPECT_EQ(argv[argc], nullptr);
}

// Names that are never files on Windows, wherever they stand, and names that are.
TEST(SystemNames, DevicesPipesAndStreamsAreNoFiles) {
  const struct {
    // Device names match in either case, in any folder, and with an extension or a space before
    // the dot, as in "aux .png". The whole stem must match, so console.png, COM10 and
    // nul-points.conf are files. The bytes C2 B9 are a superscript one, which counts as a digit
    // after COM.
    const char* name;
    sys::NameUse use;
  } cases[] = {
      {"NUL", sys::NameUse::kDevice},          {"con", sys::NameUse::kDevice},
      {"COM1", sys::NameUse::kDevice},         {"lpt9", sys::NameUse::kDevice},
      {"CON.png", sys::NameUse::kDevice},      {"aux .png", sys::NameUse::kDevice},
      {"sub\\NUL.txt", sys::NameUse::kDevice}, {"C:/x/prn", sys::NameUse::kDevice},
      {"CONOUT$", sys::NameUse::kDevice},      {"COM\xC2\xB9", sys::NameUse::kDevice},
      {"\\\\.\\pipe\\x", sys::NameUse::kNamedPipe}, {"//./PIPE/x", sys::NameUse::kNamedPipe},
      {"\\\\.\\C:", sys::NameUse::kDevice},     {"\\\\?\\GLOBALROOT\\x", sys::NameUse::kDevice},
      {"x.png:s", sys::NameUse::kStream},      {"sub\\x.png:ads.png", sys::NameUse::kStream},
      {"C:\\x:y", sys::NameUse::kStream},      {"\\\\?\\C:\\x:y", sys::NameUse::kStream},
      {"lander-0001.png", sys::NameUse::kFile}, {"console.png", sys::NameUse::kFile},
      {"COM10", sys::NameUse::kFile},          {"nul-points.conf", sys::NameUse::kFile},
      {"C:\\shots\\x.png", sys::NameUse::kFile},
      {"C:x.png", sys::NameUse::kFile},        {"\\\\?\\C:\\long\\x.png", sys::NameUse::kFile},
      {"\\\\server\\share\\x.png", sys::NameUse::kFile}, {"\\\\?\\UNC\\server\\share\\x", sys::NameUse::kFile},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::UseOfName(c.name), c.use) << c.name;
  EXPECT_EQ(sys::NotAFile(sys::NameUse::kDevice), "a device, not a file");
}

// The names the game makes, the text files it writes and its words are Windows' own.
TEST(SystemWords, BackslashesCrLfAndWindowsWords) {
  // A separator is added only when the folder does not already end in one. Either slash counts as
  // an ending, and forward slashes already there are kept.
  EXPECT_EQ(sys::InFolder("C:\\shots", "lander-0001.png"), "C:\\shots\\lander-0001.png");
  EXPECT_EQ(sys::InFolder("C:\\", "x.png"), "C:\\x.png");
  EXPECT_EQ(sys::InFolder("C:/shots/", "x.png"), "C:/shots/x.png");
  EXPECT_EQ(sys::WithTextFileLineEnds("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(sys::InSystemWords("{folder-forms}"), "C:\\... or ~\\...");
  // Only the first 28 characters are compared, exactly the length of the expected path, so text
  // after it is left open.
  EXPECT_EQ(sys::InSystemWords("{settings-file}").substr(0, 28), "%APPDATA%\\Lander\\lander.conf");
  // The tests' standard error is read (ctest takes it): nothing is kept back.
  std::fputs("", stderr);
  EXPECT_EQ(sys::UnseenMessages(), "");
}

TEST(SystemSleep, SleepsUntilItsDeadline) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(30);
  sys::SleepUntil(deadline);
  const auto woke = std::chrono::steady_clock::now();
  // A wake up to one millisecond early is accepted. There is no upper bound, since a busy machine
  // may wake the thread late.
  EXPECT_GE(woke, deadline - std::chrono::milliseconds(1));
  sys::SleepUntil(start);  // past: at once
}

TEST(SystemStop, CtrlCIsStoredAndASleepEndsEarly) {
  // Static because the handler keeps using it after this test returns, and atomic because Windows
  // runs console handlers on a thread of their own.
  static std::atomic<int> stop{0};
  sys::CatchStopSignals(stop);
  // The event goes to every process sharing the console. Without a console the first call fails,
  // so one is allocated and the call repeated before the test gives up.
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) && !(::AllocConsole() && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))) GTEST_SKIP() << "no console to send Ctrl+C in";
  const auto start = std::chrono::steady_clock::now();
  sys::SleepUntil(start + std::chrono::seconds(5));
  // The handler's thread may store the value slightly after the sleep ends, so it is polled for up
  // to 200 times 10 ms, about two seconds.
  for (int i = 0; i < 200 && stop.load() == 0; ++i) ::Sleep(10);
  EXPECT_EQ(stop.load(), 2);
  // An uninterrupted sleep would take five seconds, so staying under four shows that it was cut
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
