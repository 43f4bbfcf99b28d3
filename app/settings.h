// The player's settings file: what is set once (the window, the pictures folder, the keys), read under the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/sdl/sdl_keys.h"

namespace app {

// What a settings file sets; what it leaves unset stays the game's default.
// Nothing here changes what the game does with its keys: the window's size,
// its drawing, the bell, the hold and where pictures go are no part of a
// game, and the player's keys reach the record as the PC keys they became.
struct Settings {
  std::optional<bool> fullscreen;
  std::optional<int> scale;  // 0: the largest that fits
  std::optional<bool> mute;
  std::optional<bool> hold;
  std::optional<Options::Presenter> presenter;
  std::optional<std::string> screenshot_dir;
  std::vector<platform::KeyBinding> bindings;  // [keys], in the file's order
};

// A settings file is a few lines; anything larger is no settings file and is not read.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// The settings in `text` (INI: settings at the top, then [keys]), for the
// file `name`. A line that cannot be used adds "NAME:LINE: what it should
// be" to `messages` and sets nothing: that setting keeps its default.
// `home` stands for ~ at the start of a folder.
Settings ParseSettings(std::string_view text, const std::string& name, const std::string& home,
                       std::vector<std::string>& messages);

// Reads the settings file `path` into `settings`. A file that is not there
// is no settings and says nothing unless `must_exist`; one that cannot be
// read (a folder, no plain file, larger than kMaxSettingsBytes, not
// readable) says why in `messages` and gives no settings: false then.
bool ReadSettingsFile(const std::string& path, bool must_exist, const std::string& home, Settings& settings,
                      std::vector<std::string>& messages);

// The player's settings file, lander.conf in the system's settings folder
// for the game (system::SettingsFolder); empty when there is none.
std::string DefaultSettingsFile();

// The settings, where the command line did not set the same thing itself.
void ApplySettings(const Settings& settings, Options& options);

// The file --write-config writes: the settings of `options`, each with what
// it does and what it may be, and the [keys] section with examples.
std::string SettingsText(const Options& options);
// Why the settings of `options` cannot be written so that they read back the
// same (a folder with a control character in it, or a relative one where
// the current folder is gone); empty when they can.
std::string UnwritableSetting(const Options& options);
// Writes `text` as the new file `path` (its folder made when missing),
// never over anything already at that name; a name ending in a folder
// separator is refused before anything is made, and a failed write takes
// back the folders it made. False with `error` set.
bool WriteNewSettingsFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace app
