// Tests of the game controller mapping: d-pad, left stick and buttons as PC key texts, with the held key's repeat.
#include "platform/input/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/line_editor.h"

#include <string>
#include <vector>

namespace {

using platform::GamepadTranslator;
using platform::KeyEvent;
using Keys = std::vector<KeyEvent>;
using Clock = platform::GamepadTranslator::Clock;
using std::chrono::milliseconds;

// The controller gives the same key texts as the keyboard does, so the arrows carry the cursor
// block's scan codes and the game needs no separate input for it.
const KeyEvent kUp = KeyEvent::Ext(72);
const KeyEvent kDown = KeyEvent::Ext(80);
const KeyEvent kLeft = KeyEvent::Ext(75);
const KeyEvent kRight = KeyEvent::Ext(77);
const KeyEvent kEnter = KeyEvent::Char(13);
const KeyEvent kEsc = KeyEvent::Char(27);

TEST(PadButtons, TheDpadIsTheArrowsAAndStartEnterBAndBackEsc) {
  struct Case {
    const char* name;
    int button;
    Keys expected;
  };
  // Besides the mapped buttons the table holds ones that give no key, and a number outside SDL's
  // range, which must be ignored and not used as an index.
  const Case cases[] = {
      {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, {kUp}},
      {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, {kDown}},
      {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {kLeft}},
      {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {kRight}},
      {"A", SDL_CONTROLLER_BUTTON_A, {kEnter}},
      {"Start", SDL_CONTROLLER_BUTTON_START, {kEnter}},
      {"B", SDL_CONTROLLER_BUTTON_B, {kEsc}},
      {"Back", SDL_CONTROLLER_BUTTON_BACK, {kEsc}},
      {"X", SDL_CONTROLLER_BUTTON_X, {}},
      {"Y", SDL_CONTROLLER_BUTTON_Y, {}},
      {"Guide", SDL_CONTROLLER_BUTTON_GUIDE, {}},
      {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},
      {"stick click", SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},
      {"a number no controller has", 99, {}},
  };
  for (const Case& c : cases) {
    GamepadTranslator pad;
    Keys out;
    pad.ButtonDown(0, c.button, Clock::time_point{}, out);
    EXPECT_EQ(out, c.expected) << c.name;
    pad.ButtonUp(0, c.button);
    // Holds for all rows: a direction's repeat ends with its release, and the other buttons start
    // none.
    EXPECT_EQ(pad.NextRepeat(), std::nullopt) << c.name << ": released, nothing repeats";
  }
}

// The stick has two edges. A direction is pressed beyond the outer one (16383 is not enough, 17000
// is) and released only inside the inner one (12300 still holds, 12000 lets go). Between them the
// state stays as it was, which is what keeps a thumb at the edge from pressing again and again.
TEST(PadStick, TheLeftStickPastItsDeadZoneIsAnArrowPressedAndBackInItReleased) {
  struct Move {
    int pad, axis, value;
  };
  struct Case {
    const char* name;
    std::vector<Move> moves;
    Keys expected;
  };
  // SDL's vertical axis is negative upwards, so -32768 is fully up.
  constexpr int X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
  // One jump from -20000 to 20000 has to release Up and press Down without a middle position in
  // between. A value reported again on the same side, as by the second controller, presses nothing
  // new.
  const Case cases[] = {
      {"left, right, up, down", {{0, X, -30000}, {0, X, 0}, {0, X, 32767}, {0, X, 0}, {0, Y, -32768}, {0, Y, 0},
                                 {0, Y, 30000}}, {kLeft, kRight, kUp, kDown}},
      {"small moves are in the dead zone", {{0, X, 9000}, {0, X, -12000}, {0, Y, 16000}, {0, Y, -16383}}, {}},
      {"a thumb resting near the edge does not chatter",
       {{0, X, -17000}, {0, X, -15000}, {0, X, -13000}, {0, X, -16500}, {0, X, -12300}}, {kLeft}},
      {"back inside the inner edge, then out again is a new press",
       {{0, X, 20000}, {0, X, 12000}, {0, X, 20000}}, {kRight, kRight}},
      {"straight across from one side to the other", {{0, Y, -20000}, {0, Y, 20000}}, {kUp, kDown}},
      {"a diagonal is both directions", {{0, X, -20000}, {0, Y, -20000}}, {kLeft, kUp}},
      {"two controllers are two sticks", {{0, X, -20000}, {1, X, -20000}, {1, X, -20000}}, {kLeft, kLeft}},
      {"the right stick and the triggers are no keys",
       {{0, SDL_CONTROLLER_AXIS_RIGHTX, -32768}, {0, SDL_CONTROLLER_AXIS_RIGHTY, 32767},
        {0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767}, {0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767}},
       {}},
  };
  for (const Case& c : cases) {
    GamepadTranslator pad;
    Keys out;
    for (const Move& m : c.moves) pad.Axis(m.pad, m.axis, m.value, Clock::time_point{}, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// A controller held and let go over time, looked at every millisecond like
// the window does.
class PadRepeat : public ::testing::Test {
 protected:
  Clock::time_point t0{std::chrono::seconds(50)};
  GamepadTranslator pad;

  // Only presses: the button counts as held until the test releases it.
  Keys Press(int button, Clock::duration at = {}) {
    Keys out;
    pad.ButtonDown(0, button, t0 + at, out);
    return out;
  }
  Keys Stick(int axis, int value, Clock::duration at = {}, int which = 0) {
    Keys out;
    pad.Axis(which, axis, value, t0 + at, out);
    return out;
  }
  // Looks at both end points too. Repeat adds to the list it is given, so one list collects the
  // whole span.
  Keys RepeatsBetween(Clock::duration from, Clock::duration until) {
    Keys all;
    for (auto t = from; t <= until; t += milliseconds(1)) pad.Repeat(t0 + t, all);
    return all;
  }
};

TEST_F(PadRepeat, AHeldDirectionRepeatsLikeAHeldKey) {
  struct Case {
    const char* name;
    bool stick;
    KeyEvent key;
  };
  // The d-pad and the stick go through the same checks, since both have to start the same repeat.
  const Case cases[] = {{"d-pad right", false, kRight}, {"stick up", true, kUp}};
  for (const Case& c : cases) {
    pad = GamepadTranslator{};
    const Keys first = c.stick ? Stick(SDL_CONTROLLER_AXIS_LEFTY, -25000) : Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(first, Keys{c.key}) << c.name;
    EXPECT_EQ(pad.NextRepeat(), t0 + milliseconds(500)) << c.name;
    // The first repeat at 0.5 s, then 30 a second: 0.5 s + 29 more by 1.5 s.
    const Keys repeats = RepeatsBetween({}, milliseconds(1499));
    // Round brackets are needed here: they ask for thirty copies of the key, where braces would
    // list the elements.
    EXPECT_EQ(repeats, Keys(30, c.key)) << c.name;
    // The stick is let go at -2000 and not at 0, as a real one seldom rests exactly in the middle;
    // being inside the inner edge is enough.
    if (c.stick)
      Stick(SDL_CONTROLLER_AXIS_LEFTY, -2000, milliseconds(1500));
    else
      pad.ButtonUp(0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(RepeatsBetween(milliseconds(1500), milliseconds(3000)), Keys{}) << c.name << ": let go";
  }
}

// Up stays held throughout, yet its repeat due at 500 ms does not come, because A was pressed at
// 100 ms. Enter takes the repeat away without starting its own.
TEST_F(PadRepeat, ButtonsDoNotRepeatAndStopTheHeldDirection) {
  Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_A, milliseconds(100)), Keys{kEnter});
  EXPECT_EQ(RepeatsBetween({}, milliseconds(2000)), Keys{}) << "neither Up nor Enter repeats";
}

TEST_F(PadRepeat, OnlyTheLastDirectionPressedRepeats) {
  Stick(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_DPAD_UP, milliseconds(300)), Keys{kUp});
  // Letting the stick go does not stop Up, which repeats from its own press.
  Stick(SDL_CONTROLLER_AXIS_LEFTX, 0, milliseconds(400));
  // Up was pressed at 300 ms, so it repeats at 800 ms and about 833 ms. The stick's own repeat,
  // due at 500 ms, is gone since Up was pressed after it.
  EXPECT_EQ(RepeatsBetween({}, milliseconds(840)), (Keys{kUp, kUp}));
  // The keyboard takes over.
  pad.StopRepeat();
  // Up was not released, so its silence here comes from StopRepeat alone.
  EXPECT_EQ(RepeatsBetween(milliseconds(841), milliseconds(2000)), Keys{});
}

TEST_F(PadRepeat, AnUnpluggedControllerLetsGoOfWhatItHeld) {
  Stick(SDL_CONTROLLER_AXIS_LEFTX, -30000, {}, 3);
  // No release arrives from a controller that is gone, so removing it has to end the repeat and
  // forget the stick's position. If the position were kept, the same push below would look like no
  // change and give no key.
  pad.Removed(3);
  EXPECT_EQ(pad.NextRepeat(), std::nullopt);
  // Plugged in again with the stick pushed: a new press, not a stale state.
  EXPECT_EQ(Stick(SDL_CONTROLLER_AXIS_LEFTX, -30000, milliseconds(10), 3), Keys{kLeft});
  // Unplugging another controller leaves this one alone.
  pad.Removed(4);
  EXPECT_NE(pad.NextRepeat(), std::nullopt);
}

TEST_F(PadRepeat, ABusyGameGetsOneRepeatNotABurst) {
  Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  Keys out;
  pad.Repeat(t0 + std::chrono::seconds(3), out);
  EXPECT_EQ(out, Keys{kLeft});
  // The schedule moves past the late look, so the missed repeats are not made up for afterwards.
  EXPECT_GT(*pad.NextRepeat(), t0 + std::chrono::seconds(3));
}

// At a line the controller enters letters; what it gives is typed into the
// game's own line editor, so each case says what the line comes to.
struct LineCase {
  const char* name;
  // U D L R the d-pad, A B S(tart) K(Back), u d the stick up and down and
  // 0 back in the middle, k a key typed on the keyboard ("x").
  const char* presses;
  std::string line;  // what the editor holds after them
  // Follows the last key that reached the editor, so an Enter followed by another key would not
  // count.
  bool entered;      // an Enter came last
};

// The choices form a ring: A to Z, 0 to 9, the space, then A again. Up enters it at A and Down at
// Z. Stepping replaces the letter just shown, while Right, Left, B, Back or a keyboard key ends
// the current place, so that the next step adds a new letter.
TEST(PadAtALine, UpAndDownRunThroughTheLettersRightKeepsLeftTakesBack) {
  // Traced for "URULU": Up types A, Right keeps it, Up types a second A, Left takes that one back,
  // and Up then types A at a new place, giving "AA". Without the new place the last Up would have
  // stepped the first A on to B.
  const LineCase cases[] = {
      {"Down, Down, A answers y", "DDA", "Y", true},
      {"Up types A, then steps on", "UUU", "C", false},
      {"Down at a new place is Z", "D", "Z", false},
      {"after Z the digits", "DU", "0", false},
      {"before A the space", "UD", " ", false},
      {"round from the space to A", "UDU", "A", false},
      {"before the space 9", "UDD", "9", false},
      {"Right keeps the letter, a new place follows", "URUU", "AB", false},
      {"Right at a new place types nothing", "RRU", "A", false},
      {"Left takes the last letter back", "URUL", "A", false},
      {"after Left a new place", "URULU", "AA", false},
      {"Start is Enter too", "US", "A", true},
      {"B empties the line", "URUB", "", false},
      {"Back empties it too", "UKU", "A", false},
      {"the stick as the d-pad", "d0d0A", "Y", true},
      {"a keyboard key between starts a new place", "UkU", "AxA", false},
      {"Enter at a new place", "A", "", true},
  };
  constexpr int kY = SDL_CONTROLLER_AXIS_LEFTY;
  for (const LineCase& c : cases) {
    GamepadTranslator pad;
    platform::LineEditor editor;
    bool entered = false;
    const Clock::time_point t{};
    for (const char* p = c.presses; *p; ++p) {
      Keys out;
      // A full press and release with the line flag set. The release does not end the letter's
      // place: "UUU" steps on to C.
      const auto button = [&](int b) {
        pad.ButtonDown(0, b, t, out, true);
        pad.ButtonUp(0, b);
      };
      switch (*p) {
        case 'U': button(SDL_CONTROLLER_BUTTON_DPAD_UP); break;
        case 'D': button(SDL_CONTROLLER_BUTTON_DPAD_DOWN); break;
        case 'L': button(SDL_CONTROLLER_BUTTON_DPAD_LEFT); break;
        case 'R': button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); break;
        case 'A': button(SDL_CONTROLLER_BUTTON_A); break;
        case 'B': button(SDL_CONTROLLER_BUTTON_B); break;
        case 'S': button(SDL_CONTROLLER_BUTTON_START); break;
        case 'K': button(SDL_CONTROLLER_BUTTON_BACK); break;
        // The stick stays pushed until a '0' brings it back. Two 'd' in a row would be one press,
        // hence "d0d0" for two steps.
        case 'u': pad.Axis(0, kY, -30000, t, out, true); break;
        case 'd': pad.Axis(0, kY, 30000, t, out, true); break;
        case '0': pad.Axis(0, kY, 0, t, out, true); break;
        // The controller hears of the keyboard only through StopRepeat, so that call also has to
        // end the current place. The x then goes straight to the editor.
        case 'k':
          pad.StopRepeat();
          out.push_back(KeyEvent::Char('x'));
          break;
      }
      for (const KeyEvent& k : out) {
        // Only the keyboard's keys of a line: characters, Backspace, Enter, Esc.
        ASSERT_EQ(k.kind, KeyEvent::kText) << c.name;
        // The editor takes single characters here. An arrow would have two bytes, so this catches
        // one slipping through at a line.
        ASSERT_EQ(k.text.size(), 1u) << c.name;
        entered = editor.Key(k).kind == platform::LineEdit::kEnter;
      }
    }
    EXPECT_EQ(editor.line(), c.line) << c.name;
    EXPECT_EQ(entered, c.entered) << c.name;
  }
}

// The list is not cleared between the presses, so it shows the whole stream: Z comes alone at a
// new place, and the second Down sends a Backspace (8) before Y. That is how a letter changes
// without the editor knowing about the controller.
TEST(PadAtALine, EachStepIsABackspaceAndTheNewLetter) {
  GamepadTranslator pad;
  Keys out;
  pad.ButtonDown(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, Clock::time_point{}, out, true);
  pad.ButtonUp(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pad.ButtonDown(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, Clock::time_point{}, out, true);
  EXPECT_EQ(out, (Keys{KeyEvent::Char('Z'), KeyEvent::Char(8), KeyEvent::Char('Y')}));
}

TEST(PadAtALine, AHeldUpStepsOnAfterHalfASecondAndStopsWhenLetGo) {
  GamepadTranslator pad;
  const Clock::time_point t0{std::chrono::seconds(5)};
  Keys out;
  pad.ButtonDown(0, SDL_CONTROLLER_BUTTON_DPAD_UP, t0, out, true);
  EXPECT_EQ(pad.NextRepeat(), t0 + platform::kRepeatDelay);
  // Steps at a line are 150 ms apart, much slower than the 30 a second of a held arrow, so letters
  // can be followed by eye. The loop includes 800 ms, the moment D is due.
  for (auto t = milliseconds(0); t <= milliseconds(800); t += milliseconds(1)) pad.Repeat(t0 + t, out);
  // A at the press, B at 0.5 s, C at 0.65 s, D at 0.8 s.
  EXPECT_EQ(out, (Keys{KeyEvent::Char('A'), KeyEvent::Char(8), KeyEvent::Char('B'), KeyEvent::Char(8),
                       KeyEvent::Char('C'), KeyEvent::Char(8), KeyEvent::Char('D')}));
  pad.ButtonUp(0, SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(pad.NextRepeat(), std::nullopt);
  // Away from a line the same button is the arrow again, and a new place follows.
  out.clear();
  // With the line flag false the button gives the arrow and also ends the letter's place. The next
  // press at a line therefore starts with A and sends no Backspace, which would otherwise erase a
  // character of the new line.
  pad.ButtonDown(0, SDL_CONTROLLER_BUTTON_DPAD_UP, t0, out, false);
  pad.ButtonUp(0, SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.ButtonDown(0, SDL_CONTROLLER_BUTTON_DPAD_UP, t0, out, true);
  EXPECT_EQ(out, (Keys{kUp, KeyEvent::Char('A')}));
}

}  // namespace
