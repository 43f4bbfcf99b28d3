// The layer rule: every include of the product between two folders is an edge the layer table of
// docs/design.md allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/sources.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Folder (with its slash) -> the folders it may include.
using LayerTable = std::map<std::string, std::set<std::string>>;

// The block after the marker line of the design page (docs/design.md): a row names a folder and
// the folders it may include; a line starting with a space goes on with the
// row above; words that do not end in a slash are comments.
LayerTable ReadLayerTable(const fs::path& page, std::string& error) {
  std::ifstream in(page);
  std::string line;
  while (std::getline(in, line) && line.find("<!-- the layer table") == std::string::npos) {
  }
  if (!std::getline(in, line) || line.rfind("```", 0) != 0) {
    error = page.string() + ": no fenced block after the layer table's marker line";
    return {};
  }
  LayerTable table;
  std::string row;
  bool heading = true;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) return table;
    if (heading) {  // "folder  may include"
      heading = false;
      continue;
    }
    std::istringstream words(line);
    std::string word;
    bool first = line.empty() || line[0] != ' ';
    while (words >> word) {
      if (word.back() != '/') continue;
      if (first) {
        row = word;
        table[row];
        first = false;
      } else if (!row.empty()) {
        table[row].insert(word);
      }
    }
  }
  error = page.string() + ": the layer table's block is not closed";
  return {};
}

// "a/b/" of "a/b/c.h"; "" for a file at the top.
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Every fault of the tree under root against the table, one line each.
std::vector<std::string> CheckLayers(const fs::path& root, const LayerTable& table) {
  std::vector<std::string> faults;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::set<std::string> folders_seen;
  for (const std::string& file : testing_support::ProductSources(root, {".h", ".cpp"})) {
    const std::string from = FolderOf(file);
    folders_seen.insert(from);
    testing_support::ForEachLine(root / file, [&](int number, const std::string& line) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) return;
      const std::string target = match[1];
      const std::string where = file + ":" + std::to_string(number) + ": #include \"" + target + "\"";
      if (!fs::is_regular_file(root / target)) {
        faults.push_back(where + ": no such file from the top of the tree");
        return;
      }
      const std::string to = FolderOf(target);
      if (to == from) return;
      auto row = table.find(from);
      if (row == table.end() || !row->second.count(to))
        faults.push_back(where + ": " + from + " -> " + to + " is not in the layer table");
    });
  }
  for (const auto& folder : folders_seen)
    if (!table.count(folder)) faults.push_back(folder + " holds product source but has no row in the layer table");
  return faults;
}

// The first loop of the table (a -> b -> ... -> a), or empty.
std::vector<std::string> FindLoop(const LayerTable& table) {
  std::map<std::string, int> state;  // 1 on the way, 2 done
  std::vector<std::string> path;
  std::vector<std::string> loop;
  std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    auto row = table.find(folder);
    if (row != table.end()) {
      for (const auto& next : row->second) {
        if (state[next] == 1) {
          loop.assign(std::find(path.begin(), path.end(), next), path.end());
          loop.push_back(next);
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    path.pop_back();
    state[folder] = 2;
    return false;
  };
  for (const auto& [folder, edges] : table)
    if (state[folder] == 0 && visit(folder)) break;
  return loop;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

TEST(Layers, EveryIncludeOfTheProductIsAnEdgeOfTheDesignPagesTable) {
  std::string error;
  const LayerTable table = ReadLayerTable(fs::path(LANDER_SOURCE_DIR) / "docs" / "design.md", error);
  ASSERT_EQ(error, "");
  ASSERT_TRUE(table.count("app/") && table.count("platform/values/")) << "the table was not read";
  const auto faults = CheckLayers(LANDER_SOURCE_DIR, table);
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(Layers, TheDesignPagesTableRunsOneWay) {
  std::string error;
  const LayerTable table = ReadLayerTable(fs::path(LANDER_SOURCE_DIR) / "docs" / "design.md", error);
  ASSERT_EQ(error, "");
  const auto loop = FindLoop(table);
  std::string shown;
  for (const auto& folder : loop) shown += (shown.empty() ? "" : " -> ") + folder;
  EXPECT_TRUE(loop.empty()) << "the layer table has a loop: " << shown;
}

// The table with each top folder and all its subfolders as one: "game/" for
// game/ and any folder under it.
LayerTable TopFolders(const LayerTable& table) {
  auto top = [](const std::string& folder) { return folder.substr(0, folder.find('/') + 1); };
  LayerTable tops;
  for (const auto& [folder, edges] : table) {
    auto& row = tops[top(folder)];
    for (const auto& to : edges)
      if (top(to) != top(folder)) row.insert(top(to));
  }
  return tops;
}

TEST(Layers, TheTopFoldersRunOneWay) {
  // A folder below another one's subfolder would bring a top folder back
  // round to itself (game/ over flight/ over a vocabulary under game/).
  std::string error;
  const LayerTable table = ReadLayerTable(fs::path(LANDER_SOURCE_DIR) / "docs" / "design.md", error);
  ASSERT_EQ(error, "");
  const auto loop = FindLoop(TopFolders(table));
  std::string shown;
  for (const auto& folder : loop) shown += (shown.empty() ? "" : " -> ") + folder;
  EXPECT_TRUE(loop.empty()) << "the top folders include each other: " << shown;

  LayerTable nested = {{"game/", {"flight/", "game/vocabulary/"}}, {"flight/", {"game/vocabulary/"}},
                       {"game/vocabulary/", {}}};
  EXPECT_EQ(FindLoop(TopFolders(nested)), (std::vector<std::string>{"flight/", "game/", "flight/"}));
}

// The checker itself, on a small tree: a downward include passes; an upward
// one, an unknown folder, an include of a file that is not there and a
// table with a loop are each caught.
class LayersFixture : public ::testing::Test {
 protected:
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((temp_.path() / file).parent_path());
    std::ofstream(temp_.path() / file) << text;
  }
  std::vector<std::string> Check(const std::string& table_text) {
    Write("design.md", "# x\n<!-- the layer table -->\n```\nfolder  may include\n" + table_text + "```\n");
    std::string error;
    const LayerTable table = ReadLayerTable(temp_.path() / "design.md", error);
    EXPECT_EQ(error, "");
    return CheckLayers(temp_.path(), table);
  }
  TempFolder temp_;
};

TEST_F(LayersFixture, CatchesAnIncludeAgainstTheTable) {
  Write("app/main.cpp", "#include \"game/chain.h\"\n#include \"app/main.h\"\n");
  Write("app/main.h", "");
  Write("game/chain.h", "#include <string>\n#include \"platform/values/v.h\"\n");
  Write("platform/values/v.h", "");
  const std::string table =
      "app/             game/\n"
      "game/            platform/values/\n"
      "platform/values/ (nothing)\n";
  EXPECT_EQ(Lines(Check(table)), "");

  // The row going on over two lines reads as one.
  EXPECT_EQ(Lines(Check("app/ game/\ngame/\n  platform/values/\nplatform/values/\n")), "");

  Write("platform/values/v.h", "#include \"game/chain.h\"\n");
  EXPECT_EQ(Lines(Check(table)),
            "platform/values/v.h:1: #include \"game/chain.h\": platform/values/ -> game/ is not in the layer table\n");

  Write("platform/values/v.h", "#include \"game/gone.h\"\n");
  EXPECT_EQ(Lines(Check(table)), "platform/values/v.h:1: #include \"game/gone.h\": no such file from the top of the tree\n");

  Write("platform/values/v.h", "");
  Write("effects/fade.h", "");
  EXPECT_EQ(Lines(Check(table)), "effects/ holds product source but has no row in the layer table\n");
}

TEST_F(LayersFixture, FindsALoopInTheTable) {
  std::string error;
  Write("design.md", "<!-- the layer table -->\n```\nfolder\na/ b/\nb/ c/\nc/ a/\nd/\n```\n");
  const LayerTable table = ReadLayerTable(temp_.path() / "design.md", error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(FindLoop(table), (std::vector<std::string>{"a/", "b/", "c/", "a/"}));
  Write("design.md", "<!-- the layer table -->\n```\nfolder\na/ b/ c/\nb/ c/\nc/\n```\n");
  EXPECT_TRUE(FindLoop(ReadLayerTable(temp_.path() / "design.md", error)).empty());
}

}  // namespace
