// The PC keyboard every port brings its keys through: its keys, modifiers, key-text rules and typematic.
//
// A port (the window, the page, a controller) keeps only a table from its
// own key codes to the PC's keys below and hands each press here with the
// modifiers held; the rules give what the PC's keyboard routine gave for it:
// a key text, no key at all, or one of the window's own requests. A held key
// repeats by the PC's typematic. A new way to play (touch buttons, a page's
// gamepad, the player's own bindings) is more rows of such a table.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/input/pc_keys.h"

namespace platform {

// The PC's keys by their place on the keyboard (the US names), and the few
// keys of later keyboards the game gives a meaning to.
enum class PcKey : std::uint8_t {
  kNone,   // no key at all: a dead key composing, an input method's key, the desktop's own keys
  kOther,  // a key the PC did not have or that has no place here: its character, if the layout puts one on it
  // The letters, A to Z.
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM, kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  // The digit row, left to right, with "-" and "=".
  kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9, kDigit0, kMinus, kEquals,
  // The other keys that type a character; what they type is the layout's.
  kGrave, kLeftBracket, kRightBracket, kBackslash, kSemicolon, kApostrophe, kComma, kPeriod, kSlash, kSpace,
  kExtraBackslash,  // the extra key of European keyboards, beside the left Shift
  kEnter, kEsc, kBackspace, kTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  // The cursor block.
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  // The keypad: digits (cursor keys without NumLock), then its signs and Enter.
  kPad1, kPad2, kPad3, kPad4, kPad5, kPad6, kPad7, kPad8, kPad9, kPad0, kPadPeriod,
  kPadSlash, kPadStar, kPadMinus, kPadPlus, kPadEnter,
  // Modifiers and locks alone: no key.
  kLeftShift, kRightShift, kLeftCtrl, kRightCtrl, kLeftAlt, kRightAlt, kCapsLock, kNumLock, kScrollLock,
  kPrintScreen,
  kPause,  // Ctrl with it is Break
  kBreak,  // Ctrl+Break, where the system reports it as a key of its own
  kMenu,   // the menu key beside the right Ctrl (the PC had none): the window takes a picture with it
  kMute,   // the keyboard's own mute key (the PC had none): the window's bell off or on
  kFullscreen,  // a key the player gave the window's fullscreen (the PC had none): Alt+Enter's request
};

// The PC keys a player may put on a key of their own keyboard, by the names
// the replay format gives their key texts (Up, Esc, F1 ...), and the
// window's own keys by what they do.
struct PcKeyName {
  const char* name;
  PcKey key;
};
// The keys of the replay format's named keys (keys::kNamedKeys), in its
// order: each one's name is its key text's there.
inline constexpr PcKey kNamedPcKeys[] = {
    PcKey::kUp,  PcKey::kDown, PcKey::kLeft, PcKey::kRight, PcKey::kHome, PcKey::kEnd,   PcKey::kPgUp, PcKey::kPgDn,
    PcKey::kIns, PcKey::kDel,  PcKey::kF1,   PcKey::kF2,    PcKey::kF3,   PcKey::kF4,    PcKey::kF5,   PcKey::kF6,
    PcKey::kF7,  PcKey::kF8,   PcKey::kF9,   PcKey::kF10,   PcKey::kF11,  PcKey::kF12,   PcKey::kEsc,  PcKey::kEnter,
    PcKey::kBackspace, PcKey::kTab,
};
static_assert(std::size(kNamedPcKeys) == std::size(keys::kNamedKeys), "a PC key for each named key");
// The window's keys: the picture (as Print Screen), fullscreen (as
// Alt+Enter), the hold (as Pause) and the bell (as the mute key).
inline constexpr PcKeyName kWindowKeys[] = {
    {"Picture", PcKey::kPrintScreen}, {"Fullscreen", PcKey::kFullscreen}, {"Pause", PcKey::kPause},
    {"Mute", PcKey::kMute},
};
// Both, the named keys first: what a binding may name.
inline constexpr auto kBindableKeys = [] {
  std::array<PcKeyName, std::size(kNamedPcKeys) + std::size(kWindowKeys)> all{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(kNamedPcKeys); ++i) all[n++] = {keys::kNamedKeys[i].name, kNamedPcKeys[i]};
  for (const PcKeyName& k : kWindowKeys) all[n++] = k;
  return all;
}();
// The key of a name above, in any case ("up" is Up); nothing for another name.
std::optional<PcKey> BindableKey(std::string_view name);
// The names above, comma-separated, for messages.
std::string BindableKeyNames();

// The keys that type a name: the letters, the digits (of the row and the
// keypad) and the space bar.
bool TypesItself(PcKey key);
// Whether a binding of the key `own` (the key's own PC key) to `bound` acts
// on a press. Where the game reads one key at a time (the flight, the
// screens that wait for any key) every binding acts. Where it reads a line
// (the menu's answer, the player's name) the keys are their own, so that a
// name can be typed with them: only a binding to one of the window's own
// keys acts there, and not on a key that types itself.
bool BindingActs(PcKey own, PcKey bound, bool line_read);

// The modifiers held with a press.
struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;        // a plain Alt
  bool right_alt = false;  // the right Alt where it may be AltGr: the text typed after the press settles it
  bool alt_graph = false;  // AltGr, known to be: the key types the character the layout puts there
  bool system = false;     // the desktop's own key (the Windows or Command key): the press is the desktop's
  bool num_lock = false;
};

// One press: the key, the modifiers, and the character the player's layout
// puts on the key (0 for none). Where the port knows the typed character
// with the press it is that; where the text comes after the press, it is
// the key's own character, and the typed one follows (kTypes below).
struct PcPress {
  PcKey key = PcKey::kNone;
  PcModifiers mods;
  char32_t character = 0;
};

// The window's own requests a port answers. A port that has no hold or no
// bell to switch gives the key what the PC gave: Pause is then a key without
// text, Scroll Lock no key, the mute key a key without text.
struct PcRequests {
  bool pause = true;
  bool mute = true;
};

// What one press means to the game.
struct KeyAction {
  enum Kind {
    kNothing,           // Shift, Ctrl, Alt alone, desktop shortcuts, characters the PC did not have: no key at all
    kKey,               // `key` goes to the queue
    kTypes,             // the key types its character, which the port brings (TypedKey, ResolveText)
    kScreenshot,        // Print Screen: take a picture at the next ask
    kToggleFullscreen,  // Alt+Enter
    kPause,             // Pause: the game holds until the next key
    kToggleMute,        // Scroll Lock, or the keyboard's own mute key: the bell off or on
  };
  Kind kind = kNothing;
  KeyEvent key;
  // kTypes with the right Alt held: on layouts where it is AltGr the text
  // brings the character it makes; where it is a plain Alt the text is the
  // key's own letter, and the key means `key` (Alt+letter).
  bool alt_if_plain = false;
  int plain = 0;  // the key's own character (the port's code of it), for that test
  // With Shift held too: the character the key's place gives with Shift
  // alone on the PC's keyboard, the other text a plain Alt lets through.
  int shifted = 0;

  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// Every rule from a press to what the PC's keyboard routine gave for it:
// characters typed as their code page 437 codes, the cursor and function
// keys as code 0 and their scan codes (with Ctrl, Alt and Shift as the PC
// had them), Ctrl with a letter as codes 1 to 26, Alt with a letter as its
// letter key's scan code.
KeyAction MapPcKey(const PcPress& press, PcRequests requests = {});

// A typed character as its code page 437 code: ASCII as it is, the accented
// letters and signs the PC had (e acute 130, pound 156, one half 171 ...) as
// 128 to 255. A character the PC did not have is no key.
KeyAction TypedKey(char32_t character);
// A kTypes press where the port knows the character with the press: the
// key it types (a key without text when it has none). Others as they are.
KeyAction WithCharacter(const KeyAction& action, char32_t character);
// The characters of a text that came after a press (UTF-8), each as its
// key; characters the PC did not have cannot be typed and are dropped.
std::vector<KeyEvent> MapTextInput(std::string_view utf8);
// The text that came after a kTypes press: its characters, or the Alt key
// itself when the right Alt turned out to be a plain Alt.
std::vector<KeyEvent> ResolveText(const KeyAction& press, std::string_view utf8);

// A press's key and requests, as a port collects them over its events.
struct KeyOutput {
  std::vector<KeyEvent> keys;  // for the queue, in order
  bool screenshot = false;
  bool toggle_fullscreen = false;
  bool pause = false;
  bool toggle_mute = false;
};
// Adds what `action` gives to `out` (a kTypes press gives its key when its character comes).
void Collect(const KeyAction& action, KeyOutput& out);

// The PC keyboard's typematic: a held key repeats after half a second, then
// 30 times a second, until it is let go; only the last key pressed repeats.
// A game that did not look for a while gets one repeat, not a burst.
inline constexpr std::chrono::steady_clock::duration kRepeatDelay = std::chrono::milliseconds(500);
inline constexpr std::chrono::steady_clock::duration kRepeatInterval =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / 30));
// When the repeat after one that was due at `due` comes: on the beat, or a
// beat from `now` when the game did not look for longer (no burst of repeats).
inline std::chrono::steady_clock::time_point RepeatAfter(std::chrono::steady_clock::time_point due,
                                                         std::chrono::steady_clock::time_point now) {
  due += kRepeatInterval;
  return due <= now ? now + kRepeatInterval : due;
}

// The held key of one port and its repeats. `Source` is what the port tells
// its keys apart by (a scan code, a key's name, a controller's button).
template <typename Source>
class Typematic {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // `source` pressed: it repeats `keys` (which may come later, see Types).
  void Press(Source source, std::vector<KeyEvent> keys, TimePoint now) {
    held_ = Held{std::move(source), std::move(keys), now + kRepeatDelay};
  }
  // What a press does to the held key: a key repeats, a key that types its
  // character repeats what it types; a break is handled once, as the PC's
  // break routine did, and a request stops the repeat. No key changes nothing.
  void Press(Source source, const KeyAction& action, TimePoint now) {
    switch (action.kind) {
      case KeyAction::kNothing:
        return;
      case KeyAction::kKey:
        if (action.key.kind == KeyEvent::kBreak)
          Stop();
        else
          Press(std::move(source), std::vector<KeyEvent>{action.key}, now);
        return;
      case KeyAction::kTypes:
        Press(std::move(source), std::vector<KeyEvent>{}, now);
        return;
      default:
        Stop();
        return;
    }
  }
  // The keys of a held key that came after its press (the text it typed).
  void Types(const std::vector<KeyEvent>& keys) {
    if (held_ && held_->keys.empty()) held_->keys = keys;
  }
  void Release(const Source& source) {
    if (held_ && held_->source == source) held_.reset();
  }
  // Lets go of the held key when `which(source)` says so.
  template <typename Which>
  void ReleaseIf(Which which) {
    if (held_ && which(held_->source)) held_.reset();
  }
  void Stop() { held_.reset(); }
  // The repeats due at `now`.
  void Repeat(TimePoint now, std::vector<KeyEvent>& out) {
    if (!held_ || now < held_->next) return;
    out.insert(out.end(), held_->keys.begin(), held_->keys.end());
    held_->next = RepeatAfter(held_->next, now);
  }
  // When the held key repeats next, if one repeats.
  std::optional<TimePoint> Next() const {
    if (!held_ || held_->keys.empty()) return std::nullopt;
    return held_->next;
  }

 private:
  struct Held {
    Source source;
    std::vector<KeyEvent> keys;  // what each repeat gives
    TimePoint next;
  };
  std::optional<Held> held_;
};

}  // namespace platform
