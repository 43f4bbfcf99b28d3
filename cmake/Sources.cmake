# The core's sources, the one list the desktop build and the page's build
# both compile: the game, the machine beneath it with the headless presenter,
# and the Session that puts a run together. Each build adds its own port and
# program around it (the desktop its data folder and about text, the page its
# presenter and its PNG writer instead of libpng's).
function(lander_core_sources root out)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/game/*.cpp
    ${root}/state/*.cpp
    ${root}/flight/*.cpp
    ${root}/effects/*.cpp
    ${root}/platform/machine/*.cpp
    ${root}/platform/display/*.cpp
    ${root}/platform/input/*.cpp
    ${root}/platform/files/*.cpp
    ${root}/platform/names/*.cpp
    ${root}/platform/ends/*.cpp
    ${root}/platform/values/*.cpp
    ${root}/platform/host/*.cpp)
  # The operating system behind one seam: one file for each kind of system
  # (the browser's runtime imitates a POSIX one), beside what they share.
  list(APPEND sources ${root}/platform/system/system_common.cpp)
  if(WIN32)
    list(APPEND sources ${root}/platform/system/system_windows.cpp)
  else()
    list(APPEND sources ${root}/platform/system/system_posix.cpp)
  endif()
  list(APPEND sources ${root}/app/session.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
