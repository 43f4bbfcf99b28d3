// Test support: the game's own source files.
#include "support/sources.h"

#include <algorithm>
#include <fstream>

namespace testing_support {

namespace fs = std::filesystem;

// Walks the product folders under a root to list source files by extension, and hands a text file
// line by line to a caller's visitor. The listing is sorted because directory iteration promises
// no order.
std::vector<std::string> ProductSources(const fs::path& root, std::initializer_list<std::string_view> extensions) {
  std::vector<std::string> files;
  for (std::string_view top : kProductFolders) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      // The extension is compared whole and with its dot, so a caller passes ".h", not "h".
      const bool source = std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
      if (!entry.is_regular_file() || !source) continue;
      files.push_back(entry.path().lexically_relative(root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void ForEachLine(const fs::path& file, const std::function<void(int number, const std::string& line)>& visit) {
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) visit(number, line);
}

}  // namespace testing_support
