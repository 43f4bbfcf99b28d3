// Finds the data folder relative to the program file.
#include "app/data_folder.h"

#include <filesystem>
#include <string>

#include "platform/system/system.h"

// The install layout's way from the program's folder to the data folder
// (for a Debian layout: ../share/games/lander); the build sets it.
#ifndef LANDER_DATA_FROM_BIN
#define LANDER_DATA_FROM_BIN "../share/lander"
#endif
// The folder the build puts the program in and the source tree's data
// folder; the build sets them, so that a game started from its build folder
// reads the title text beside its sources.
#ifndef LANDER_BUILD_PROGRAM_DIR
#define LANDER_BUILD_PROGRAM_DIR ""
#define LANDER_SOURCE_DATA_DIR ""
#endif

namespace app {

using platform::system::PathOf;
using platform::system::Utf8Of;

std::string DataFolderBeside(const std::string& program) {
  if (program.empty()) return {};
  const std::filesystem::path folder = PathOf(program).parent_path();
  return Utf8Of((folder / LANDER_DATA_FROM_BIN).lexically_normal());
}

std::string DataFolderOf(const std::string& program) {
  // The same folder, not the same name: a build folder moved, removed or
  // copied elsewhere, and every installed program, never look into the
  // sources.
  std::error_code ec;
  const std::filesystem::path build_dir = PathOf(LANDER_BUILD_PROGRAM_DIR);
  if (!program.empty() && !build_dir.empty() &&
      std::filesystem::equivalent(PathOf(program).parent_path(), build_dir, ec) && !ec) {
    return LANDER_SOURCE_DATA_DIR;
  }
  return DataFolderBeside(program);
}

std::string InstalledDataFolder() {
  const std::string self = platform::system::ProgramFile();
  if (self.empty()) return {};
  return DataFolderOf(self);
}

}  // namespace app
