# The tests run under Wine: every unit and screen test of the core, built
# for Windows too (the Windows build's tests/wine/CMakeLists.txt) and run
# by the Linux build's suite (tests/CMakeLists.txt), one ctest each, and the
# seam's own Windows test. A test is left out only here, saying why.

# Tests that start programs or use POSIX's own file kinds and rights
# (FIFOs, links, permissions, /proc, pipes into a forked child); the Windows
# side of those is system_windows_test.
set(posix_only "starts programs or uses POSIX's own file kinds and rights")
set(LANDER_WINE_LEAVES_OUT_unit_data_folder_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_unit_picture_target_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_unit_settings_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_screens_soak_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_unit_stdin_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_unit_system_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_unit_text_file_test ${posix_only})
set(LANDER_WINE_LEAVES_OUT_unit_sdl_window_size_test "opens windows, which the Wine test does under Xvfb")
set(source_tree_only "only reads the source tree, the same on any system")
set(LANDER_WINE_LEAVES_OUT_unit_layers_test ${source_tree_only})
set(LANDER_WINE_LEAVES_OUT_unit_system_seam_test ${source_tree_only})

# Every test of unit/ and screens/ under `tests_dir` not left out above, as
# level/name, and the seam's Windows test, into `out`.
function(lander_wine_units tests_dir out)
  file(GLOB sources CONFIGURE_DEPENDS ${tests_dir}/unit/*_test.cpp ${tests_dir}/screens/*_test.cpp)
  set(units)
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(level ${folder} NAME)
    get_filename_component(base ${source} NAME_WE)
    if(NOT DEFINED LANDER_WINE_LEAVES_OUT_${level}_${base})
      list(APPEND units ${level}/${base})
    endif()
  endforeach()
  list(APPEND units wine/system_windows_test)
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Cases that hold Linux's own ways, left out on Windows (a gtest filter each).
set(LANDER_WINDOWS_SKIP_unit_screenshots_test
  # The pictures folder of XDG's user-dirs.dirs: Windows has its known folder.
  PlayerPictureFolder.FollowsUserDirsElsePictures)
set(LANDER_WINDOWS_SKIP_unit_trace_test
  # Reads the trace again through /proc/self/fd.
  TraceTest.EveryLineIsOnItsWayOutAsSoonAsTheFrameEnds)
