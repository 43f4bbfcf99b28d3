# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers.
#
# The -posix compilers: their C++ runtime has std::thread and std::mutex (on
# winpthreads), which the game's pacer and window use. Libraries are looked
# for only in the target's own folders: Debian's /usr/x86_64-w64-mingw32 (zlib)
# and LANDER_WINDOWS_DEPS, where tools/windows_deps.sh installs SDL2 and
# libpng built for Windows. Programs the build runs (the font converter, the
# tests' discovery) go through tools/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LANDER_WINDOWS_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LANDER_WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANDER_WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LANDER_WINDOWS_TRIPLET}-windres)
set(CMAKE_AR ${LANDER_WINDOWS_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LANDER_WINDOWS_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT LANDER_WINDOWS_DEPS)
  if(DEFINED ENV{LANDER_WINDOWS_DEPS})
    set(LANDER_WINDOWS_DEPS "$ENV{LANDER_WINDOWS_DEPS}")
  else()
    get_filename_component(LANDER_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows/deps" ABSOLUTE)
  endif()
endif()
# try_compile projects read this file again; they get the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANDER_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${LANDER_WINDOWS_TRIPLET} ${LANDER_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(_lander_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_lander_source}/tools/wine-run")
