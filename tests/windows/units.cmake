# The core's unit and screen tests that are built for Windows too (the
# Windows build's tests/windows/CMakeLists.txt) and run under Wine by the
# Linux build's suite (tests/CMakeLists.txt), one ctest each. Left out:
# tests that start programs or use POSIX's own file kinds and rights
# (FIFOs, links, permissions, /proc, pipes into a forked child):
# data_folder, picture_target, settings, soak, stdin, system, text_file;
# the Windows side of those is system_windows_test. sdl_window_size opens
# windows, which the Wine test does under Xvfb. layers and system_seam only
# read the source tree, the same on any system.
set(LANDER_WINDOWS_UNITS
  unit/font_test unit/frame_fill_test unit/icon_test unit/keyboard_test
  unit/kept_run_test unit/line_editor_test unit/line_wait_test unit/machine_reset_test unit/options_test
  unit/pacer_test
  unit/pc_keyboard_test unit/picture_test unit/replay_test unit/screen_state_test unit/screenshots_test
  unit/sdl_draw_path_test unit/sdl_keys_test unit/sdl_pad_test unit/session_start_test
  unit/sharp_scale_test unit/text_cells_test unit/text_file_stops_test
  unit/texts_and_numbers_test unit/trace_test unit/wait_loop_test unit/web_keys_test
  screens/errorstop_test screens/fade_test screens/flight_test screens/game_test
  screens/inputline_test screens/menu_test screens/recorded_sessions_test screens/scene_test
  screens/resume_test screens/score_test screens/title_test
  windows/system_windows_test)

# Cases that hold Linux's own ways, left out on Windows (a gtest filter each).
set(LANDER_WINDOWS_SKIP_unit_screenshots_test
  # The pictures folder of XDG's user-dirs.dirs: Windows has its known folder.
  PlayerPictureFolder.FollowsUserDirsElsePictures)
set(LANDER_WINDOWS_SKIP_unit_trace_test
  # Reads the trace again through /proc/self/fd.
  TraceTest.EveryLineIsOnItsWayOutAsSoonAsTheFrameEnds)
