// Fuzzer of the text output: any bytes printed at any cursor in every mode, with mode switches and colours between.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/display/text_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  static fuzz::ReusedScreen screen;
  platform::ScreenState* s = &screen.Fresh();
  long bells = 0;
  const auto bell = [&bells] { ++bells; };

  // Operations, each a byte: below 0xF0 a text of that many bytes; then a
  // Locate, a colour, a mode with its pages, a long run of one character,
  // and characters one by one.
  auto locate = [&] {
    const platform::ModeInfo& info = s->Info();
    platform::Locate(*s, 1 + in.Next() % info.rows, 1 + in.Next() % info.columns);
  };
  platform::SetScreenMode(*s, fuzz::ModeOf(in.Next()));
  screen.NoteMode();
  locate();
  while (!in.Empty()) {
    const std::uint8_t op = in.Next();
    std::string text;
    if (op == 0xF0) {
      locate();
      continue;
    }
    if (op == 0xF1) {
      platform::SetColor(*s, in.Next() % 16);
      continue;
    }
    if (op == 0xF2) {
      const platform::ScreenMode mode = fuzz::ModeOf(in.Next());
      const int pages = platform::InfoOf(mode).pages;
      const int active = in.Next() % pages;
      platform::SetScreenMode(*s, mode, active, in.Next() % pages);
      screen.NoteMode();
      fuzz::CheckCursor(*s, "after a mode switch");
      continue;
    }
    if (op == 0xF3) {
      const std::uint8_t c = in.Next();
      text.assign(std::size_t{in.Next()} * 64 + 1, static_cast<char>(c));
    } else if (op == 0xF4) {
      // The single characters of the line input and the error stop.
      const std::string chars = in.Take(in.Next());
      for (char c : chars) {
        platform::PutChar(*s, static_cast<unsigned char>(c));
        fuzz::CheckCursor(*s, "after PutChar");
      }
      continue;
    } else {
      text = in.Take(op);
    }

    const long bells_before = bells;
    long codes7 = 0;
    for (char c : text) codes7 += c == '\a';
    platform::PrintText(*s, text, bell);
    fuzz::CheckCursor(*s, "after PrintText");
    // Every text ends with a new line: column 1, and a row inside the text
    // window below its top row (a new line from the top row goes to row 2,
    // one from the window's bottom row or the screen's last row scrolls).
    LANDER_FUZZ_CHECK(s->cursor_col == 1, "PrintText left the cursor at column %d", s->cursor_col);
    LANDER_FUZZ_CHECK(s->cursor_row >= 2 && s->cursor_row <= s->window_bottom,
                      "PrintText left the cursor at row %d", s->cursor_row);
    LANDER_FUZZ_CHECK(bells - bells_before == codes7, "%ld bells for %ld codes 7", bells - bells_before, codes7);
  }
  const platform::ModeInfo& info = s->Info();
  LANDER_FUZZ_CHECK(s->window_top == 1 && s->window_bottom == info.rows - 1, "the text window moved to %d..%d",
                    s->window_top, s->window_bottom);
  for (int page = 0; page < info.pages; ++page) fuzz::CheckColours(*s, page);
  return 0;
}
