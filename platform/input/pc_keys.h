// The PC's key codes: the one table every key source, port and test names keys by.
//
// A key reaches the game as its key text: one character (Esc is code 27,
// Enter 13), or, for a key without a character, code 0 followed by the key's
// scan code (Up is 0 then 72). The window, the gamepad, the replay format,
// the line editor and the flight all use these names for the same codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::keys {

// Scan codes of the extended keys.
inline constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                              kF8 = 66, kF9 = 67, kF10 = 68;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                              kCtrlHome = 119, kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133, kF12 = 134;
inline constexpr std::uint8_t kShiftF1 = 84;
// Alt with a letter: the scan code of the letter's key.
inline constexpr std::uint8_t kAltQ = 16, kAltA = 30, kAltZ = 44, kAltX = 45;
// The scan codes of the letter keys A to Z, by their place on the keyboard
// (what Alt with a letter gives).
inline constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Characters of the keys that have one.
inline constexpr char kBackspace = 8, kTab = 9, kLineFeed = 10, kEnter = 13, kEsc = 27;
// Ctrl with a letter: codes 1 to 26.
constexpr char Ctrl(char letter) { return static_cast<char>(letter - 'A' + 1); }

// Key texts.
inline std::string Ext(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }
inline std::string Char(char c) { return std::string(1, c); }

// A key with a name of its own in the replay format and the record.
struct NamedKey {
  const char* name;
  bool extended;       // code 0 and a scan code
  std::uint8_t code;   // the character or the scan code
};

// Backspace, Tab and Enter are also Ctrl+H, Ctrl+I and Ctrl+M; the record
// writes the names below.
inline constexpr NamedKey kNamedKeys[] = {
    {"Up", true, kUp},        {"Down", true, kDown},     {"Left", true, kLeft},   {"Right", true, kRight},
    {"Home", true, kHome},    {"End", true, kEnd},       {"PgUp", true, kPgUp},   {"PgDn", true, kPgDn},
    {"Ins", true, kIns},      {"Del", true, kDel},       {"F1", true, kF1},       {"F2", true, kF2},
    {"F3", true, kF3},        {"F4", true, kF4},         {"F5", true, kF5},       {"F6", true, kF6},
    {"F7", true, kF7},        {"F8", true, kF8},         {"F9", true, kF9},       {"F10", true, kF10},
    {"F11", true, kF11},      {"F12", true, kF12},       {"Esc", false, kEsc},    {"Enter", false, kEnter},
    {"Backspace", false, kBackspace}, {"Tab", false, kTab},
};

}  // namespace platform::keys
