// How a libretro frontend's keyboard and joypad become PC key texts: its key codes as the PC's keys, its pad onto the shared gamepad table.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/input/gamepad.h"
#include "platform/input/keyboard.h"
#include "platform/input/pc_keyboard.h"

namespace platform::libretro {

// The PC's key at a libretro key code (RETROK_*; no frontend type here).
PcKey PcKeyOfRetroKey(unsigned keycode);
// The shared gamepad's button (kPadA ...) at a libretro joypad id
// (RETRO_DEVICE_ID_JOYPAD_*), by place: libretro's B is the bottom button,
// the one the window's controllers call A. -1 for a button with no key.
int PadButtonOfRetroJoypad(unsigned id);
// The libretro joypad ids the table above gives a key, for the frontend's
// input descriptors.
inline constexpr unsigned kRetroJoypadIds[] = {0, 2, 3, 4, 5, 6, 7, 8};  // B, Select, Start, Up, Down, Left, Right, A

// The frontend's keyboard and joypad events turned into keys for the queue,
// with the PC keyboard's repeat of the last key held and the gamepad's own.
class LibretroInput {
 public:
  using Clock = std::chrono::steady_clock;

  // A keyboard event as the frontend's keyboard callback brings it:
  // `character` is the UTF-32 character typed (0 for none), `modifiers`
  // RETROKMOD_* flags.
  void Key(bool down, unsigned keycode, char32_t character, std::uint16_t modifiers, Clock::time_point now,
           KeyOutput& out);
  // The joypad of port 0 as it stands this frame: `held` a bit for each
  // RETRO_DEVICE_ID_JOYPAD_* id, `stick_x` and `stick_y` the left stick.
  void Pad(std::uint32_t held, int stick_x, int stick_y, Clock::time_point now, std::vector<KeyEvent>& out,
           bool line_read = false);
  // The repeats due at `now`.
  void Repeat(Clock::time_point now, std::vector<KeyEvent>& out);
  // Every key and button held is let go (a state loaded: what was held
  // then is not held now).
  void LetGo();
  // The letter the joypad typed at a line, kept in a state (see GamepadTranslator::letter).
  std::optional<int> pad_letter() const { return pad_.letter(); }
  void set_pad_letter(std::optional<int> letter) { pad_.set_letter(letter); }

 private:
  Typematic<unsigned> held_;  // by key code
  GamepadTranslator pad_;
  std::uint32_t pad_held_ = 0;
};

}  // namespace platform::libretro
