// The game's data folder, found from where the program itself lies.
#pragma once

#include <string>

namespace app {

// The data folder that belongs to the program file `program` (absolute):
// its folder joined with the install layout's way from the program folder
// to the data folder, so a prefix moved elsewhere as a whole still works.
std::string DataFolderBeside(const std::string& program);

// The data folder for the program file `program`: the source tree's data/
// when the program is the one in its own build folder (the very folder the
// build made, not a copy or an installed program), else DataFolderBeside.
std::string DataFolderOf(const std::string& program);

// The same for the running program's own file; empty when the system
// cannot tell where that is.
std::string InstalledDataFolder();

}  // namespace app
