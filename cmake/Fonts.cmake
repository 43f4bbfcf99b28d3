# Code page 437 glyphs, converted at build time from the installed console fonts.
# (Filled in by the font converter; until then no generated source.)
set(LANDER_FONT_SOURCE "")
