// Helpers for the screen tests: scripted games, a run to the program's end, and text-cell checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/chain.h"
#include "platform/ends/errors.h"
#include "platform/display/font.h"
#include "support/script.h"

namespace screens_check {

// How a run ended: the exit status, and the error that stopped it, if any.
struct Outcome {
  int status = -1;
  std::optional<int> error;  // run-time error number
};

// Runs the chain of screens from the title until the program ends. A
// run-time error goes through the error stop, as the program's main does.
inline Outcome RunGame(game::GameState& g, testing_support::TestMachine& tm,
                       flight::FlightObserver* observer = nullptr) {
  Outcome out;
  out.status = tm.session().Play([&](game::GameState&, platform::Machine& m) { game::RunChain(g, m, observer); });
  out.error = tm.session().error_stopped();
  return out;
}

// A test that runs in the game's data folder, where LOGO.DIZ is read.
class InDataFolder : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::current_path(std::filesystem::path(LANDER_SOURCE_DIR) / "data"); }
};

// One run of the game in the data folder: its state, its machine and its script.
class GameRun : public InDataFolder {
 protected:
  game::GameState g;
  testing_support::TestMachine tm;
  testing_support::ScriptSource& script() { return tm.script(); }
  Outcome Run(flight::FlightObserver* observer = nullptr) { return RunGame(g, tm, observer); }
};

// Script pieces, each for one screen's asks.
inline void PassTitle(testing_support::ScriptSource& s) { s.Char(' '); }
inline void Answer(testing_support::ScriptSource& s, const std::string& line) { s.Type(line + "\r"); }
// Title key, "y" at the menu, a key on the story screen: the game begins.
inline void StartFirstGame(testing_support::ScriptSource& s) {
  PassTitle(s);
  Answer(s, "y");
  s.Char(' ');
}
inline void StartAnotherGame(testing_support::ScriptSource& s) {
  Answer(s, "y");
  s.Char(' ');
}
// No keys while three descents fall and crash (about 145 frames each); the
// asks left over are taken by the GAME OVER wait, which the key then ends.
inline void LoseGame(testing_support::ScriptSource& s) {
  s.Idle(3 * 200);
  s.Char(' ');
}
// The name at the prompt, then the key that leaves the score table.
inline void EnterName(testing_support::ScriptSource& s, const std::string& name) {
  Answer(s, name);
  s.Char(' ');
}

// Ends the run at the first ask of the keyboard at which `stop` holds, so a
// test can look at the screen while a wait is on; otherwise the script plays.
class StopWhen : public platform::KeySource {
 public:
  StopWhen(testing_support::TestMachine& tm, std::function<bool()> stop) : tm_(tm), stop_(std::move(stop)) {
    tm_.UseSource(*this);
  }
  ~StopWhen() override { tm_.UseSource(tm_.script()); }
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor what) override {
    if (stop_()) throw platform::ProgramExit{0};
    tm_.script().OnAsk(keyboard, what);
  }

 private:
  testing_support::TestMachine& tm_;
  std::function<bool()> stop_;
};

// Counts what the flight reports.
struct FlightLog : flight::FlightObserver {
  std::vector<game::GameState> rounds;  // at every NewRound
  std::vector<std::string> outcomes;    // every frame's outcome but "fly"
  std::vector<game::GameState> at_outcome;
  long frames = 0;
  void OnNewRound(const game::GameState& g) override { rounds.push_back(g); }
  void OnFrame(const game::GameState& g, const char* outcome) override {
    ++frames;
    if (std::string_view(outcome) != "fly") {
      outcomes.emplace_back(outcome);
      at_outcome.push_back(g);
    }
  }
  long Count(std::string_view outcome) const {
    long n = 0;
    for (const auto& o : outcomes) n += o == outcome;
    return n;
  }
};

// True when the text cells from (row, col) on `page` show `text`: each
// glyph's pixels in `colour` and the rest of its cell black.
inline ::testing::AssertionResult CellsShow(const platform::ScreenState& s, int page, int row, int col,
                                            std::string_view text, int colour) {
  const auto& info = s.Info();
  const int h = info.cell_height;
  const std::uint8_t* pixels = s.pages[static_cast<std::size_t>(page)].data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    const std::uint8_t* glyph = platform::Glyph(h, static_cast<std::uint8_t>(text[i]));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int px = (c - 1) * 8 + x;
        const int py = (row - 1) * h + y;
        const int want = (glyph[y] & (0x80 >> x)) ? colour : 0;
        const int got = pixels[py * info.width + px];
        if (got != want) {
          return ::testing::AssertionFailure()
                 << "row " << row << " col " << c << " ('" << text[i] << "'): pixel (" << px << ", "
                 << py << ") is " << got << ", expected " << want;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Shows(const platform::ScreenState& s, int row, int col, std::string_view text,
                                        int colour) {
  return CellsShow(s, s.visual_page, row, col, text, colour);
}

// The colour numbers of one pixel row of the visual page.
inline int PixelAt(const platform::ScreenState& s, int x, int y) {
  return s.VisualPage()[y * s.Info().width + x];
}

}  // namespace screens_check
