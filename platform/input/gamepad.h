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

// The letters a controller enters at a line, in the order Up runs through
// them (Down the other way, and round again).
inline constexpr char kPadLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
inline constexpr int kPadLetterCount = sizeof kPadLetters - 1;

// The controllers' events in the order they come, turned into keys for the
// queue. The left stick pushed past its dead zone is an arrow key pressed,
// and let back in it, released. A held direction (d-pad or stick) repeats
// like a held key, after half a second and then 30 times a second; a
// button press does not repeat, so holding A at a "press any key" screen
// does not run through the screens after it. As on the PC keyboard only the
// last thing pressed repeats.
//
// Where the game reads a line (`line_read`: the menu's answer, the name) the
// controller enters letters, as arcade games do: Up and Down (d-pad or
// stick) run through kPadLetters at the cursor. At a new place Up types A
// and Down types Z; on a letter the controller typed, each step is a
// Backspace and the next or the previous letter. Right keeps the letter
// (the next Up or Down starts a new place), Left takes the last letter back
// (Backspace), A and Start are Enter, B and Back Esc. A held Up or Down
// steps on after half a second, kLetterStep apart. What reaches the game
// are the keyboard's keys, so a record replays as ever.
class GamepadTranslator {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLetterStep = std::chrono::milliseconds(150);

  // Of the stick's travel of 32767: pushed beyond kStickPress counts as a
  // press, and it stays pressed until it comes back under kStickRelease, so
  // a thumb resting near the edge does not chatter.
  static constexpr int kStickPress = 16384;
  static constexpr int kStickRelease = 12288;

  // `pad` tells the controllers apart (the window system's or the page's number of it).
  void ButtonDown(int pad, int button, Clock::time_point now, std::vector<KeyEvent>& out, bool line_read = false);
  void ButtonUp(int pad, int button);
  void Axis(int pad, int axis, int value, Clock::time_point now, std::vector<KeyEvent>& out,
            bool line_read = false);
  // A controller unplugged: whatever it held is let go.
  void Removed(int pad);
  // A key pressed on the keyboard takes over the repeat, and the place of
  // the letter the controller typed: its next Up or Down starts a new one.
  void StopRepeat() {
    held_.Stop();
    stepping_.reset();
    letter_.reset();
  }
  // The letter the controller typed at the cursor (its place in the
  // letters), if any: part of where a run stands, so a state brought back
  // steps on from the same letter.
  std::optional<int> letter() const { return letter_; }
  void set_letter(std::optional<int> letter) { letter_ = letter; }
  // The repeats due at `now`; a game that did not look for a long while
  // gets one, not a burst.
  void Repeat(Clock::time_point now, std::vector<KeyEvent>& out);
  std::optional<Clock::time_point> NextRepeat() const;

 private:
  // What was pressed: a button, or one way of one stick axis.
  struct Source {
    int pad = 0;
    int id = 0;
    friend bool operator==(const Source&, const Source&) = default;
  };
  void Press(Source source, const KeyEvent& key, bool repeats, Clock::time_point now, std::vector<KeyEvent>& out);
  // A press of `key` (the PC key of a button or a stick's way) at a line.
  void PressAtLine(Source source, PcKey key, Clock::time_point now, std::vector<KeyEvent>& out);
  // One step through the letters: +1 the next, -1 the previous.
  void Step(int way, std::vector<KeyEvent>& out);
  void Release(const Source& source);

  std::map<int, int> stick_;  // pad * 2 + axis -> -1, 0 or +1
  Typematic<Source> held_;
  // At a line: the letter the controller typed at the cursor (its place in
  // kPadLetters), and the Up or Down held that steps on.
  std::optional<int> letter_;
  struct Stepping {
    Source source;
    int way;
    Clock::time_point next;
  };
  std::optional<Stepping> stepping_;
};

}  // namespace platform
