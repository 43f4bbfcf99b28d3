// How a game controller's d-pad, left stick and buttons become PC key texts: a table onto the one PC keyboard.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/input/pc_keyboard.h"

namespace platform {

// The controller's buttons and axes by the desktop window's game-controller
// numbers (SDL's, checked there); the page's gamepad is a table onto them.
inline constexpr int kPadA = 0;
inline constexpr int kPadB = 1;
inline constexpr int kPadBack = 4;
inline constexpr int kPadStart = 6;
inline constexpr int kPadUp = 11;
inline constexpr int kPadDown = 12;
inline constexpr int kPadLeft = 13;
inline constexpr int kPadRight = 14;
inline constexpr int kPadLeftX = 0;
inline constexpr int kPadLeftY = 1;

// The key text of a button, as its PC key gives it without modifiers: the
// d-pad gives the four arrow keys, A and Start Enter, B and Back Esc; every
// other button none.
std::optional<KeyEvent> MapPadButton(int button);

// The controllers' events in the order they come, turned into keys for the
// queue. The left stick pushed past its dead zone is an arrow key pressed,
// and let back in it, released. A held direction (d-pad or stick) repeats
// like a held key, after half a second and then 30 times a second; a
// button press does not repeat, so holding A at a "press any key" screen
// does not run through the screens after it. As on the PC keyboard only the
// last thing pressed repeats.
class GamepadTranslator {
 public:
  using Clock = std::chrono::steady_clock;

  // Of the stick's travel of 32767: pushed beyond kStickPress counts as a
  // press, and it stays pressed until it comes back under kStickRelease, so
  // a thumb resting near the edge does not chatter.
  static constexpr int kStickPress = 16384;
  static constexpr int kStickRelease = 12288;

  // `pad` tells the controllers apart (the window system's or the page's number of it).
  void ButtonDown(int pad, int button, Clock::time_point now, std::vector<KeyEvent>& out);
  void ButtonUp(int pad, int button);
  void Axis(int pad, int axis, int value, Clock::time_point now, std::vector<KeyEvent>& out);
  // A controller unplugged: whatever it held is let go.
  void Removed(int pad);
  // A key pressed on the keyboard takes over the repeat.
  void StopRepeat() { held_.Stop(); }
  // The repeats due at `now`; a game that did not look for a long while
  // gets one, not a burst.
  void Repeat(Clock::time_point now, std::vector<KeyEvent>& out) { held_.Repeat(now, out); }
  std::optional<Clock::time_point> NextRepeat() const { return held_.Next(); }

 private:
  // What was pressed: a button, or one way of one stick axis.
  struct Source {
    int pad = 0;
    int id = 0;
    friend bool operator==(const Source&, const Source&) = default;
  };
  void Press(Source source, const KeyEvent& key, bool repeats, Clock::time_point now, std::vector<KeyEvent>& out);

  std::map<int, int> stick_;  // pad * 2 + axis -> -1, 0 or +1
  Typematic<Source> held_;
};

}  // namespace platform
