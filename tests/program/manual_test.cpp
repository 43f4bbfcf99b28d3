// The manual page against the program: it lints clean and names every option --help lists, in its synopsis and its options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/program.h"

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::Slurp;

// The page is read from the source tree, through a path the build defines, so the test needs no
// installed copy.
const std::string kManual = std::string(LANDER_SOURCE_DIR) + "/data/man/lander.6";

// The options the help's "Options:" block lists, each at the start of a row.
std::set<std::string> HelpOptions() {
  ProgramRun run;
  run.args = {"--help"};
  const auto result = RunProgram(run);
  EXPECT_EQ(result.status, 0);
  std::set<std::string> names;
  std::istringstream in(result.out);
  bool in_options = false;
  // Exactly two blanks, then perhaps "-h, ", then the long name; the rows that continue a
  // description are indented further and do not match. The name ends at the first character that
  // is neither a letter nor a dash, so "--presenter=auto" gives "--presenter".
  const std::regex row(R"(^  (?:-h, )?(--[a-z][a-z-]*))");
  for (std::string line; std::getline(in, line);) {
    if (line == "Options:") {
      in_options = true;
      continue;
    }
    // Stops at the empty line after the block, which keeps the sections on window keys and
    // settings out.
    if (in_options && line.empty()) break;
    std::smatch m;
    if (in_options && std::regex_search(line, m, row)) names.insert(m[1]);
  }
  return names;
}

// The options named in one section of the page (".SH NAME" to the next).
std::set<std::string> ManualOptions(const std::string& section) {
  const std::string page = Slurp(kManual);
  const std::size_t start = page.find(".SH " + section + "\n");
  EXPECT_NE(start, std::string::npos) << section;
  // The expectation above only notes the failure and goes on, and substr would throw for a start
  // of npos.
  if (start == std::string::npos) return {};
  // In the last section end is npos; end - start is then still larger than what is left, and
  // substr cuts it at the end of the page.
  const std::size_t end = page.find("\n.SH ", start + 1);
  const std::string text = page.substr(start, end - start);
  std::set<std::string> names;
  // The page writes a dash as a backslash and a dash, so --no-hold stands there as \-\-no\-hold.
  // The group holds no\-hold, and the loop below drops the backslashes.
  const std::regex option(R"(\\-\\-([a-z](?:[a-z]|\\-)*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    std::string name = "--" + (*it)[1].str();
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '\\') continue;
      plain += name[i];
    }
    names.insert(plain);
  }
  return names;
}

std::string Joined(const std::set<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += n + " ";
  return s;
}

TEST(Manual, NamesEveryOptionTheHelpListsInItsSynopsisAndItsOptions) {
  const std::set<std::string> help = HelpOptions();
  // The help lists 18 options. Without this floor, a help that no longer parses could give an
  // empty set that equals two other empty ones.
  ASSERT_GE(help.size(), 18u) << Joined(help);
  EXPECT_EQ(ManualOptions("OPTIONS"), help) << "help: " << Joined(help);
  EXPECT_EQ(ManualOptions("SYNOPSIS"), help) << "help: " << Joined(help);
}

TEST(Manual, NamesTheSettingsFileAndWhatThePackageShips) {
  const std::string page = Slurp(kManual);
  const std::size_t files = page.find(".SH FILES");
  ASSERT_NE(files, std::string::npos);
  // The search starts at the section's heading, so a mention earlier in the page does not count.
  EXPECT_NE(page.find("lander/lander.conf", files), std::string::npos);
  const std::size_t see_also = page.find(".SH SEE ALSO");
  ASSERT_NE(see_also, std::string::npos);
  // The README and the developers' pages the package installs (debian/lander.docs), by their
  // installed names.
  EXPECT_NE(page.find("/usr/share/doc/lander/README.md", see_also), std::string::npos);
  EXPECT_NE(page.find("/usr/share/doc/lander/docs/formats.md", see_also), std::string::npos);
  // Pins the list of installed documents, because the two paths above are right only as long as it
  // names them.
  EXPECT_EQ(Slurp(std::string(LANDER_SOURCE_DIR) + "/debian/lander.docs"), "README.md\ndocs\n");
}

TEST(Manual, LintsClean) {
  if (std::system("command -v mandoc >/dev/null 2>&1") != 0) GTEST_SKIP() << "mandoc is not installed";
  ProgramRun run;
  run.program = "/bin/sh";
  // With sh -c the first word after the script becomes $0, so the path arrives whole even with
  // blanks in it. exec makes the status mandoc's own, and 2>&1 brings its messages into the output
  // that must be empty.
  run.args = {"-c", "exec mandoc -Tlint -Wall \"$0\" 2>&1", kManual};
  const auto result = RunProgram(run);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
