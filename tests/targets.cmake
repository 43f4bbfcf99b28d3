# What each test builds with beyond the core and the tests' support, said
# once for the Linux build (tests/CMakeLists.txt) and the Windows build
# (tests/wine/CMakeLists.txt): the program's own sources it compiles
# (LANDER_TEST_SOURCES_<level>_<name>, from the top of the tree) and the
# targets it links (LANDER_TEST_LINKS_<level>_<name>). A test named nowhere
# here links the core alone; the tests of window/ link the window's support
# by their level.

# The command line is the program's own, outside the core.
set(LANDER_TEST_SOURCES_unit_options_test app/options.cpp)
# So is the settings file, with its INI reader and the window's key names.
set(LANDER_TEST_SOURCES_unit_settings_test app/options.cpp app/settings.cpp)
set(LANDER_TEST_LINKS_unit_settings_test lander_sdl lander_sdl2 lander_inih)
# SDL is linked only where SDL is tested: the window's pieces, its key and pad translators.
set(LANDER_TEST_LINKS_unit_sdl_draw_path_test lander_sdl lander_sdl2)
set(LANDER_TEST_LINKS_unit_sdl_keys_test lander_sdl lander_sdl2)
set(LANDER_TEST_LINKS_unit_sdl_pad_test lander_sdl lander_sdl2)
set(LANDER_TEST_LINKS_unit_sdl_window_size_test lander_sdl lander_sdl2)
# The page's key mapping is plain C++; it is checked against the window's.
set(LANDER_TEST_SOURCES_unit_web_keys_test platform/web/web_keys.cpp)
set(LANDER_TEST_LINKS_unit_web_keys_test lander_sdl lander_sdl2)

# The libretro core's pieces, with the frontend's interface, and the core
# itself, built before the test so that it is loaded as a frontend loads it.
add_library(lander_libretro_pieces INTERFACE)
file(GLOB libretro_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/libretro/*.cpp)
target_sources(lander_libretro_pieces INTERFACE ${libretro_sources})
target_include_directories(lander_libretro_pieces INTERFACE ${LIBRETRO_INCLUDE_DIR})
target_link_libraries(lander_libretro_pieces INTERFACE ${CMAKE_DL_LIBS})
target_compile_definitions(lander_libretro_pieces INTERFACE LANDER_LIBRETRO_CORE="$<TARGET_FILE:lander_libretro>"
  LANDER_CORE_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/lander")
add_dependencies(lander_libretro_pieces lander_libretro)
# A core built with the sanitizers loads only into a program that has
# their runtime (our own frontend's test), not into RetroArch.
if(LANDER_SANITIZE)
  target_compile_definitions(lander_libretro_pieces INTERFACE LANDER_SANITIZED_CORE)
endif()
set(LANDER_TEST_LINKS_program_libretro_core_test lander_libretro_pieces)
set(LANDER_TEST_LINKS_window_libretro_retroarch_test lander_libretro_pieces)
# The key table is checked against the window's.
set(LANDER_TEST_LINKS_unit_libretro_keys_test lander_libretro_pieces lander_sdl lander_sdl2)

# Gives the executable `target` what the test `name` (<level>_<name>) needs.
function(lander_test_needs target name)
  foreach(source ${LANDER_TEST_SOURCES_${name}})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${source})
  endforeach()
  if(LANDER_TEST_LINKS_${name})
    target_link_libraries(${target} PRIVATE ${LANDER_TEST_LINKS_${name}})
  endif()
endfunction()
