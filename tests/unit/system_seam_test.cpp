// The operating system is reached only through platform/system: no other file of the game includes a system header or names a /proc path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/sources.h"

namespace {

namespace fs = std::filesystem;

// The headers that belong to the operating system rather than to C++, SDL
// or libpng: only platform/system includes them. A name ending in '/' is
// a whole folder of headers.
constexpr std::string_view kSystemHeaders[] = {
    "unistd.h", "fcntl.h", "poll.h", "pwd.h", "dirent.h", "signal.h", "csignal", "sys/", "windows.h", "io.h",
    "getopt.h",
};

// The calls of the C library that reach the system without a header of
// its own: the environment, the command line's reader, memory and process
// streams. Named as a whole word, in code or a comment.
constexpr std::string_view kSystemCalls[] = {
    "getenv", "_wgetenv", "secure_getenv", "setenv", "putenv", "getopt", "getopt_long",
    "open_memstream", "fmemopen", "popen", "_popen", "isatty", "fileno",
};

// The game's own folders are scanned (testing_support::kProductFolders);
// tests, benchmarks and tools may use the system as they like.
constexpr std::string_view kSeamFolder = "platform/system";

// The header a line includes with <...>, or empty.
std::string_view AngleInclude(std::string_view line) {
  auto skip_blanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (line.empty() || line.front() != '#') return {};
  line.remove_prefix(1);
  skip_blanks();
  constexpr std::string_view kInclude = "include";
  if (line.substr(0, kInclude.size()) != kInclude) return {};
  line.remove_prefix(kInclude.size());
  skip_blanks();
  if (line.empty() || line.front() != '<') return {};
  const std::size_t close = line.find('>');
  return close == std::string_view::npos ? std::string_view{} : line.substr(1, close - 1);
}

// True when `line` names a path under /proc (in code or in a comment: a
// comment that names one tells the reader the file depends on it).
bool NamesProc(std::string_view line) {
  for (std::size_t at = line.find("/proc"); at != std::string_view::npos; at = line.find("/proc", at + 1)) {
    const std::size_t after = at + 5;
    if (after == line.size() || line[after] == '/' || line[after] == '"') return true;
  }
  return false;
}

// The first of kSystemCalls that `line` names as a whole word, or empty.
std::string_view NamedCall(std::string_view line) {
  auto word_char = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  for (std::size_t at = 0; at < line.size();) {
    if (!word_char(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && word_char(line[end])) ++end;
    const std::string_view word = line.substr(at, end - at);
    for (std::string_view call : kSystemCalls)
      if (word == call) return call;
    at = end;
  }
  return {};
}

// What is wrong with one line, or empty.
std::string Offence(std::string_view line) {
  const std::string_view header = AngleInclude(line);
  for (std::string_view banned : kSystemHeaders) {
    const bool folder = banned.back() == '/';
    if (folder ? header.substr(0, banned.size()) == banned : header == banned)
      return "includes <" + std::string(header) + ">";
  }
  if (NamesProc(line)) return "names a /proc path";
  if (const std::string_view call = NamedCall(line); !call.empty()) return "calls " + std::string(call);
  return {};
}

// Every offence in the sources under `folders` of `root`, as "file:line: what", skipping `spared`.
std::vector<std::string> Offences(const fs::path& root, std::string_view spared, std::size_t* files_read) {
  std::vector<std::string> found;
  for (const std::string& relative : testing_support::ProductSources(root, {".cpp", ".h", ".cc", ".hpp", ".c"})) {
    if (!spared.empty() && relative.rfind(std::string(spared) + "/", 0) == 0) continue;
    ++*files_read;
    testing_support::ForEachLine(root / relative, [&](int number, const std::string& line) {
      if (std::string what = Offence(line); !what.empty())
        found.push_back(relative + ":" + std::to_string(number) + ": " + what);
    });
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(SystemSeam, TellsASystemHeaderOrAProcPathFromEverythingElse) {
  struct Case {
    std::string_view line;
    bool offends;
  };
  const Case cases[] = {
      {"#include <unistd.h>", true},
      {"  #  include <sys/stat.h>", true},
      {"#include <sys/types.h>  // for off_t", true},
      {"#include <csignal>", true},
      {"#include <signal.h>", true},
      {"#include <poll.h>", true},
      {"#include <pwd.h>", true},
      {"#include <dirent.h>", true},
      {"#include <fcntl.h>", true},
      {"#include <windows.h>", true},
      {R"(  std::FILE* f = std::fopen("/proc/self/status", "re");)", true},
      {"// read from /proc/self/exe", true},
      {R"(opendir("/proc"))", true},
      {"#include <cstdio>", false},
      {"#include <SDL.h>", false},
      {"#include <png.h>", false},
      {"#include <system_error>", false},
      {"#include <filesystem>", false},
      {"#include <getopt.h>", true},
      {R"(  const char* v = std::getenv("HOME");)", true},
      {"  FILE* f = open_memstream(&data, &size);", true},
      {"  while ((c = getopt_long(argc, argv, \"h\", table, nullptr)) != -1)", true},
      {"// read with getopt", true},
      {R"(  platform::system::EnvironmentVariable("HOME");)", false},
      {"  int my_getenv_count = 0;", false},
      {"  reader.getopts();", false},
      {R"(#include "platform/system/system.h")", false},
      {"// the process ends", false},
      {"// see /processes for more", false},
      {"x = a / proc;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!Offence(c.line).empty(), c.offends) << c.line;
}

TEST(SystemSeam, NoFileOutsideTheSystemFolderReachesTheSystem) {
  const fs::path root = LANDER_SOURCE_DIR;
  for (std::string_view folder : testing_support::kProductFolders)
    ASSERT_TRUE(fs::is_directory(root / folder)) << folder << " is not in the tree";
  std::size_t files_read = 0;
  const std::vector<std::string> found = Offences(root, kSeamFolder, &files_read);
  std::string listed;
  for (const std::string& f : found) listed += "  " + f + "\n";
  EXPECT_TRUE(found.empty()) << "the operating system is reached only through " << kSeamFolder << "/system.h:\n"
                             << listed;
  EXPECT_GT(files_read, 50u) << "the walk read too few of the game's sources";
}

TEST(SystemSeam, TheScanSeesTheSeamsOwnSystemCalls) {
  // The same scan with nothing spared finds the POSIX file's headers and
  // /proc paths: it reads the files it claims to.
  const fs::path root = LANDER_SOURCE_DIR;
  std::size_t files_read = 0;
  const std::vector<std::string> found = Offences(root, {}, &files_read);
  const std::string seam_file = std::string(kSeamFolder) + "/system_posix.cpp:";
  auto found_in_seam = [&](std::string_view what) {
    return std::any_of(found.begin(), found.end(), [&](const std::string& f) {
      return f.rfind(seam_file, 0) == 0 && f.find(what) != std::string::npos;
    });
  };
  EXPECT_TRUE(found_in_seam("<unistd.h>"));
  EXPECT_TRUE(found_in_seam("/proc"));
  EXPECT_TRUE(found_in_seam("calls getenv"));
}

}  // namespace
