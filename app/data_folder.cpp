// Finds the installed data folder relative to the program file.
#include "app/data_folder.h"

#include <filesystem>

#include "platform/system/system.h"

// The install layout's way from the program's folder to the data folder
// (for a Debian layout: ../share/games/lander); the build sets it.
#ifndef LANDER_DATA_FROM_BIN
#define LANDER_DATA_FROM_BIN "../share/lander"
#endif

namespace app {

std::string DataFolderBeside(const std::string& program) {
  if (program.empty()) return {};
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  return (folder / LANDER_DATA_FROM_BIN).lexically_normal().string();
}

std::string InstalledDataFolder() { return DataFolderBeside(platform::system::ProgramFile()); }

}  // namespace app
