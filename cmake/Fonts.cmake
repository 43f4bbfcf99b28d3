# Code page 437 glyphs, converted at build time from the installed console fonts.
#
# The 8x16 glyphs come from console-data's complete code page 437 font; the
# 8x14 and 8x8 ones from console-setup-linux's VGA-style fonts, looked up by
# Unicode, in the order listed (the first font that truly has a character
# gives it). Nothing from those packages is kept in the source tree.
find_package(ZLIB REQUIRED)

set(LANDER_CONSOLE_FONT_DIR "/usr/share/consolefonts" CACHE PATH "Where the console fonts are installed")

set(_lander_font16 default8x16.psf.gz)
set(_lander_fonts14 FullGreek-VGA14.psf.gz FullCyrSlav-VGA14.psf.gz Uni2-VGA14.psf.gz
    Uni1-VGA14.psf.gz Lat15-VGA14.psf.gz)
set(_lander_fonts8 FullGreek-VGA8.psf.gz FullCyrSlav-VGA8.psf.gz Uni2-VGA8.psf.gz
    Uni1-VGA8.psf.gz Lat15-VGA8.psf.gz)

set(_lander_font_files "")
set(_lander_font_missing "")
foreach(_name IN LISTS _lander_font16 _lander_fonts14 _lander_fonts8)
  set(_path "${LANDER_CONSOLE_FONT_DIR}/${_name}")
  if(EXISTS "${_path}")
    list(APPEND _lander_font_files "${_path}")
  else()
    list(APPEND _lander_font_missing "${_path}")
  endif()
endforeach()
if(_lander_font_missing)
  list(JOIN _lander_font_missing "\n  " _missing_text)
  message(FATAL_ERROR
    "The game's text needs the console fonts, and these are missing:\n  ${_missing_text}\n"
    "Install the Debian packages console-data and console-setup-linux "
    "(tools/deps.sh does it), or point LANDER_CONSOLE_FONT_DIR at the fonts.")
endif()

add_executable(lander_fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen.cpp ${CMAKE_SOURCE_DIR}/platform/display/cp437.cpp)
target_include_directories(lander_fontgen PRIVATE ${CMAKE_SOURCE_DIR})
# GCC 12 at -O3 warns falsely about memcmp bounds inside std::map<std::vector> compares.
target_compile_options(lander_fontgen PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overread>)
target_link_libraries(lander_fontgen PRIVATE ZLIB::ZLIB)

list(TRANSFORM _lander_fonts14 PREPEND "${LANDER_CONSOLE_FONT_DIR}/")
list(TRANSFORM _lander_fonts8 PREPEND "${LANDER_CONSOLE_FONT_DIR}/")
set(LANDER_FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/font_data.cpp")
# Built for Windows, the converter runs under Wine, where a rename does not
# replace an existing file: the old tables go first.
set(_lander_font_clear)
if(WIN32)
  set(_lander_font_clear COMMAND ${CMAKE_COMMAND} -E rm -f "${LANDER_FONT_SOURCE}")
endif()
add_custom_command(
  OUTPUT "${LANDER_FONT_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  ${_lander_font_clear}
  COMMAND lander_fontgen --out "${LANDER_FONT_SOURCE}"
          --reference "${LANDER_CONSOLE_FONT_DIR}/${_lander_font16}"
          --rows 14 ${_lander_fonts14}
          --rows 8 ${_lander_fonts8}
  DEPENDS lander_fontgen ${_lander_font_files}
  COMMENT "Converting the console fonts to code page 437 glyph tables"
  VERBATIM)

# The glyph tables alone, for a build that compiles the game with another
# compiler (the browser's): not part of `all`, so only lander_core asks for
# them in an ordinary build.
add_custom_target(lander_font_data DEPENDS "${LANDER_FONT_SOURCE}")
