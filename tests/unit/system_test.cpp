// The operating system's seam held to its written contract: what a name is, a file's identity, the never-replacing rename, temporary files and the opens.
#include "platform/system/system.h"
#include "platform/system/graphics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
namespace sys = platform::system;
using testing_support::Slurp;

TEST(SystemNames, WhatIsAtLooksAtTheNameItselfNotWhereALinkLeads) {
  testing_support::TempFolder dir("lander-system");
  dir.Write("plain", "x");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir / "plain", dir.path() / "link");
  fs::create_symlink(dir / "nowhere", dir.path() / "dangling");
  // Made with the POSIX call, as std::filesystem has none that creates a pipe.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A link is kOther even when it leads to a plain file. A name below a plain file and one below a
  // missing folder both count as free, though neither could be created as things stand.
  const struct {
    std::string name;
    sys::NameKind kind;
  } cases[] = {
      {"plain", sys::NameKind::kPlainFile},     {"folder", sys::NameKind::kDirectory},
      {"link", sys::NameKind::kOther},          {"dangling", sys::NameKind::kOther},
      {"fifo", sys::NameKind::kOther},          {"free", sys::NameKind::kFree},
      {"plain/below", sys::NameKind::kFree},    {"missing/below", sys::NameKind::kFree},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::WhatIsAt(dir / c.name), c.kind) << c.name;
}

TEST(SystemIdentity, TwoSpellingsOfOneFileAreOneAndTwoFilesAreTwo) {
  testing_support::TempFolder dir("lander-system");
  dir.Write("a", "1");
  dir.Write("b", "2");
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink(dir / "a", dir.path() / "to-a");
  // The target is not made anywhere in this test, so the link and the name it leads to are
  // compared while neither has a file behind it.
  fs::create_symlink(dir / "made-later", dir.path() / "dangling");
  auto id = [&](const std::string& name) { return sys::IdentityOf(dir / name); };
  // Checked before the dereferences below. "new" is included because a name without a file must
  // have an identity too.
  ASSERT_TRUE(id("a") && id("b") && id("new"));
  EXPECT_EQ(*id("a"), *id("./a"));
  EXPECT_EQ(*id("a"), *id("sub/../a"));
  EXPECT_EQ(*id("a"), *id("to-a"));
  EXPECT_FALSE(*id("a") == *id("b"));
  // A name not made yet: its folder and the name it would get.
  EXPECT_EQ(*id("new"), *id("sub/../new"));
  EXPECT_FALSE(*id("new") == *id("other"));
  EXPECT_EQ(*id("dangling"), *id("made-later")) << "a dangling link writes the file it names";
  // The same last name in another folder is another file, so the folder has to be part of the
  // identity.
  EXPECT_FALSE(*id("new") == *id("sub/new"));
  EXPECT_FALSE(sys::IdentityOf(dir / "missing/deeper/x")) << "a folder that is not there cannot be told";
  const auto null = sys::IdentityOf("/dev/null");
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->device);
  EXPECT_FALSE(id("a")->device);
}

TEST(SystemRename, NoReplaceNeverTakesAnExistingNameAndReplacingDoes) {
  testing_support::TempFolder dir("lander-system");
  dir.Write("from", "new");
  dir.Write("taken", "precious");
  fs::create_symlink(dir / "nowhere", dir.path() / "dangling");

  // The dangling link is the harder case: a check that followed it would find nothing there and
  // take the name for free.
  for (const char* taken : {"taken", "dangling"}) {
    const sys::Failure refused = sys::RenameNoReplace(dir / "from", dir / taken);
    EXPECT_EQ(refused.fault, sys::Fault::kExists) << taken << ": " << refused.reason;
    EXPECT_EQ(Slurp(dir / "from"), "new") << "the source stays as it was";
  }
  EXPECT_EQ(Slurp(dir / "taken"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));
  // The link was not written through either: its target still does not exist.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));

  // A Failure converts to true when something went wrong, so EXPECT_FALSE on a call here means
  // that it succeeded.
  EXPECT_FALSE(sys::RenameNoReplace(dir / "from", dir / "free"));
  EXPECT_EQ(Slurp(dir / "free"), "new");
  EXPECT_EQ(sys::WhatIsAt(dir / "from"), sys::NameKind::kFree) << "the old name is gone";

  // "from" was moved away above, so now the source is missing. That is reported as kOther with a
  // reason, apart from the kExists of a taken name.
  const sys::Failure missing = sys::RenameNoReplace(dir / "from", dir / "again");
  EXPECT_EQ(missing.fault, sys::Fault::kOther);
  EXPECT_FALSE(missing.reason.empty());

  EXPECT_FALSE(sys::RenameReplacing(dir / "free", dir / "taken"));
  EXPECT_EQ(Slurp(dir / "taken"), "new");
  EXPECT_EQ(sys::WhatIsAt(dir / "free"), sys::NameKind::kFree);
}

TEST(SystemTemporary, EachTemporaryFileIsANewPlainFileInItsFolder) {
  testing_support::TempFolder dir("lander-system");
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name, reason;
    std::FILE* f = sys::CreateTemporaryFile(dir.path().string(), &name, &reason);
    ASSERT_NE(f, nullptr) << reason;
    // The close is checked as well, because buffered bytes may reach the file only then, and a
    // full disk would show up there.
    EXPECT_EQ(std::fputs("picture", f) >= 0 && std::fclose(f) == 0, true);
    EXPECT_EQ(fs::path(name).parent_path(), dir.path());
    EXPECT_EQ(Slurp(name), "picture");
    // A set drops duplicates, so three entries at the end mean three different names.
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 3u);

  std::string name, reason;
  EXPECT_EQ(sys::CreateTemporaryFile(dir / "missing", &name, &reason), nullptr);
  EXPECT_FALSE(reason.empty());
  // The three files of the loop and nothing else: the failed call left nothing in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(SystemOpen, ReadingTakesOnlyPlainFilesAndSaysWhatElseItFound) {
  testing_support::TempFolder dir("lander-system");
  dir.Write("plain", "text");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir / "nowhere", dir.path() / "dangling");
  // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
  // instead of giving a fault.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const struct {
    std::string name;
    sys::Fault fault;
  } cases[] = {
      {"missing", sys::Fault::kMissing},      {"dangling", sys::Fault::kMissing},
      {"plain/below", sys::Fault::kMissing},  {"folder", sys::Fault::kDirectory},
      {"fifo", sys::Fault::kNotPlainFile},    {"/dev/null", sys::Fault::kNotPlainFile},
  };
  for (const auto& c : cases) {
    sys::Failure why;
    // /dev/null is used as it stands, while the other names are put inside the test's folder.
    const std::string path = c.name[0] == '/' ? c.name : dir / c.name;
    std::FILE* f = sys::OpenPlainFileForReading(path, &why);
    EXPECT_EQ(f, nullptr) << c.name;
    // Reached only when the expectation above has failed, so that a wrongly opened file is not
    // left open.
    if (f) std::fclose(f);
    EXPECT_EQ(why.fault, c.fault) << c.name << ": " << why.reason;
  }
  sys::Failure why;
  std::FILE* f = sys::OpenPlainFileForReading(dir / "plain", &why);
  ASSERT_NE(f, nullptr) << why.reason;
  char text[8] = {};
  // Eight bytes are asked for and four come back, the length of "text".
  EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u) << "the open leaves the file blocking and readable";
  std::fclose(f);
}

TEST(SystemOpen, AnOutputIsEmptiedOnlyWhenAskedAndAPipeWithoutReaderIsRefused) {
  testing_support::TempFolder dir("lander-system");
  dir.Write("kept", "before");
  sys::Failure why;
  // Opening alone must leave the old content in place: a caller can still give up at this point
  // without having destroyed the file.
  std::FILE* out = sys::OpenOutput(dir / "kept", &why);
  ASSERT_NE(out, nullptr) << why.reason;
  EXPECT_EQ(Slurp(dir / "kept"), "before");
  // Has to come before the writing. Without it, "after" written over "before" from the start would
  // leave "aftere", the last letter of the longer old text.
  sys::EmptyIfPlainFile(out);
  std::fputs("after", out);
  // The close writes out the buffered text, so it must come before the file is read back.
  std::fclose(out);
  EXPECT_EQ(Slurp(dir / "kept"), "after");

  out = sys::OpenOutput(dir / "made", &why);
  ASSERT_NE(out, nullptr) << why.reason;
  std::fclose(out);
  EXPECT_EQ(sys::WhatIsAt(dir / "made"), sys::NameKind::kPlainFile);

  // No one has the pipe open for reading, and an ordinary open for writing would wait until
  // someone did. The refusal has its own fault, kNoReader.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(sys::OpenOutput(dir / "fifo", &why), nullptr);
  EXPECT_EQ(why.fault, sys::Fault::kNoReader);

  EXPECT_EQ(sys::OpenOutput(dir / "missing/x", &why), nullptr);
  // For an output a missing folder is kOther with the system's own words, where opening for
  // reading reports a missing path as kMissing.
  EXPECT_EQ(why.fault, sys::Fault::kOther);
  EXPECT_EQ(why.reason, "No such file or directory");
}

// What differs between systems, on Linux: every name is a file's (CON.png and
// a:b are names like any other), names are joined with '/', a text file's
// lines end in LF, and the texts' words are filled in, an unknown one kept.
TEST(SystemWords, LinuxNamesJoinsLineEndsAndWords) {
  for (const char* name : {"CON", "CON.png", "nul", "COM1", "x.png:s", "a:b/c", "//./pipe/x"})
    EXPECT_EQ(sys::UseOfName(name), sys::NameUse::kFile) << name;
  EXPECT_EQ(sys::NotAFile(sys::NameUse::kFile), "");
  // The separator is added only where it is needed: the root already ends in one, and an empty
  // folder gets none, since "/x.png" would then point into the root.
  EXPECT_EQ(sys::InFolder("/home/p", "x.png"), "/home/p/x.png");
  EXPECT_EQ(sys::InFolder("/", "x.png"), "/x.png");
  EXPECT_EQ(sys::InFolder("", "x.png"), "x.png");
  EXPECT_EQ(sys::WithTextFileLineEnds("a\nb\n"), "a\nb\n");
  EXPECT_EQ(sys::InSystemWords("from {data-folder}."), "from the game's installed data folder.");
  // Three cases in one text: an unknown word keeps its braces, a known one is replaced, and a
  // brace that is never closed is copied as it is.
  EXPECT_EQ(sys::InSystemWords("{no-such-word} {folder-forms} {"), "{no-such-word} /... or ~/... {");
  EXPECT_EQ(sys::UnseenMessages(), "") << "a closed standard error on Linux is /dev/null";
}

}  // namespace

namespace {

// The count includes the descriptor that the directory walk itself holds open. It is there in each
// count, so two counts can be compared but one alone is too high by it.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// Work that ends in time is waited for; work that does not is left to
// itself, and what it leaves is cleared away once it ends.
TEST(SystemRunWithin, WaitsForWorkThatEndsAndGivesUpOnWorkThatDoesNot) {
  // A plain local taken by reference is enough here, because a true answer means that the work has
  // finished. The 60 seconds are a limit, not a delay.
  int done = 0;
  EXPECT_TRUE(sys::RunWithin(std::chrono::seconds(60), [&done] { done = 1; }));
  EXPECT_EQ(done, 1);

  // Work that was given up on goes on after the call returns, so its lambdas hold their own copies
  // of the future and the shared promise instead of references to this test's locals.
  auto let_go = std::make_shared<std::promise<void>>();
  auto cleared = std::make_shared<std::promise<void>>();
  std::shared_future<void> held = let_go->get_future().share();
  // The work cannot end before set_value below lets it go, so the 20 milliseconds run out however
  // fast or slow the machine is.
  EXPECT_FALSE(sys::RunWithin(std::chrono::milliseconds(20), [held] { held.wait(); },
                              [cleared] { cleared->set_value(); }));
  let_go->set_value();
  // The third argument of RunWithin ran after the late end of the work. The wait has a limit, so a
  // clean-up that never comes fails the test instead of hanging it.
  EXPECT_EQ(cleared->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST(SystemRead, ASmallPlainFileIsReadWholeAndAnythingElseSaysWhy) {
  testing_support::TempFolder folder("lander-system");
  const fs::path dir = folder.path();
  testing_support::Spit(dir / "small", "mute = yes\n");
  testing_support::Spit(dir / "large", std::string(100, 'x'));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Taken once the test's files are made and compared at the end, so it covers the reads that
  // succeed as well as the refusals.
  const std::size_t before = OpenDescriptors();
  std::string bytes;
  EXPECT_FALSE(sys::ReadSmallPlainFile(dir / "small", 64, sys::kStartReadLimit, &bytes));
  EXPECT_EQ(bytes, "mute = yes\n");
  // A file over the limit is no failure: of its 100 bytes 65 are returned, and the caller has to
  // compare the size with its limit of 64.
  EXPECT_FALSE(sys::ReadSmallPlainFile(dir / "large", 64, sys::kStartReadLimit, &bytes));
  EXPECT_EQ(bytes.size(), 65u) << "one byte more than asked tells a larger file";
  const struct {
    const char* name;
    sys::Fault fault;
  } refused[] = {{"missing", sys::Fault::kMissing}, {"fifo", sys::Fault::kNotPlainFile}, {".", sys::Fault::kDirectory}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(sys::ReadSmallPlainFile(dir / r.name, 64, sys::kStartReadLimit, &bytes).fault, r.fault);
    sys::Failure why;
    // The variant that hands back an open stream must refuse the same names for the same reasons.
    EXPECT_EQ(sys::OpenPlainFileForReadingWithin(dir / r.name, sys::kStartReadLimit, &why), nullptr);
    EXPECT_EQ(why.fault, r.fault);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(SystemFolders, MakeFoldersTellsWhatItMadeAndAnEmptyFolderGoes) {
  testing_support::TempFolder folder("lander-system");
  const std::string top = (folder.path() / "a").string();
  // The folders come outermost first, and the slash at the end adds no entry of its own. "a" is
  // listed too, as the test's folder starts empty.
  EXPECT_EQ(sys::MakeFolders(top + "/b/c/"), (std::vector<std::string>{top, top + "/b", top + "/b/c"}));
  EXPECT_TRUE(fs::is_directory(top + "/b/c"));
  EXPECT_TRUE(sys::MakeFolders(top + "/b").empty()) << "nothing was missing";
  testing_support::Spit(top + "/b/file", "x");
  // The list is empty here and also when nothing was missing, so a caller cannot tell the two
  // apart by the list and has to look at the folder itself.
  EXPECT_TRUE(sys::MakeFolders(top + "/b/file/d").empty()) << "a file is in the way";
  EXPECT_TRUE(sys::RemoveEmptyFolder(top + "/b/c"));
  // "b/c" has just been removed, so the plain file alone is what keeps this folder.
  EXPECT_FALSE(sys::RemoveEmptyFolder(top + "/b")) << "a folder with a file in it stays";
  EXPECT_TRUE(fs::is_directory(top + "/b"));
}

// A relative HOME would move with the current folder: it is ignored, as a
// relative XDG_CONFIG_HOME is.
TEST(SystemProgram, ARelativeHomeIsIgnored) {
  const char* old = std::getenv("HOME");
  // Copied now, because the changes to the environment below may invalidate the pointer from
  // getenv. Afterwards old only tells whether HOME was set at all.
  const std::string keep = old ? old : "";
  ::unsetenv("HOME");
  // What is answered without HOME depends on the account running the test, so it is recorded and
  // used as the expected value for the relative HOME.
  const std::string from_database = sys::HomeFolder();
  ::setenv("HOME", "relative/home", 1);
  EXPECT_EQ(sys::HomeFolder(), from_database);
  ::setenv("HOME", "/srv/home", 1);
  EXPECT_EQ(sys::HomeFolder(), "/srv/home");
  // An unset HOME and an empty one are different, so a variable that was not there is removed
  // again and not set to "".
  if (old) {
    ::setenv("HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// Folders walked on the way to a picture, accepted or refused, and the
// window's shared-memory checks, however many, leave no descriptor open.
TEST(SystemDescriptors, NothingTheGameOpensToLookStaysOpen) {
  testing_support::TempFolder folder("lander-system");
  fs::create_directories(folder.path() / "a/b");
  // The target is relative to the link's own folder, so "link/b" leads to the same existing folder
  // as "a/b", and only the link on the way can be the reason for the refusal.
  fs::create_directory_symlink("a", folder.path() / "link");
  const std::size_t before = OpenDescriptors();
  // Repeated so that even one descriptor lost per round adds up to a clear difference of a
  // hundred.
  for (int i = 0; i < 100; ++i) {
    sys::FolderWithoutLinks held;
    std::string why;
    EXPECT_TRUE(held.Open((folder.path() / "a/b").string(), &why)) << why;
    sys::FolderWithoutLinks refused;
    EXPECT_FALSE(refused.Open((folder.path() / "link/b").string(), &why));
    // Moved out and back again: the descriptor must change owner each time and be closed once,
    // when the round ends. An owner lost in a move would raise the count.
    sys::FolderWithoutLinks moved = std::move(held);
    held = std::move(moved);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  // An ordinary local variable on the stack, which is not shared memory, so each check must say
  // no.
  int local = 0;
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(sys::InSharedMemory(&local));
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(SystemSleep, SleepsUntilItsDeadline) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(30);
  sys::SleepUntil(deadline);
  // Only waking too early is an error. There is no upper bound, since a busy machine may wake the
  // test late.
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  sys::SleepUntil(start);  // past: at once
  sys::SleepUntil(std::chrono::steady_clock::time_point{});  // the clock's very start: at once
}

}  // namespace
