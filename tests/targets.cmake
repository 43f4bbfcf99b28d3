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

# Gives the executable `target` what the test `name` (<level>_<name>) needs.
function(lander_test_needs target name)
  foreach(source ${LANDER_TEST_SOURCES_${name}})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${source})
  endforeach()
  if(LANDER_TEST_LINKS_${name})
    target_link_libraries(${target} PRIVATE ${LANDER_TEST_LINKS_${name}})
  endif()
endfunction()
