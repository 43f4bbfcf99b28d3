// Pictures taken at an ask: the player's (Print Screen) and a replay's, through one writer with one set of rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/screen_state.h"
#include "platform/input/keyboard.h"

namespace platform {

// What a replay's `shot` may write. Replays are shared, so by default a shot
// only ever makes a new file in the current folder: an existing name is
// refused, and so is a name that leaves the folder (an absolute one or one
// through ..) unless the player allowed it (--allow-shot-paths).
struct ShotRules {
  bool replay_may_leave_folder = false;
};

// True when a replay's picture name stays inside the current folder.
bool StaysInCurrentFolder(const std::string& file);

// Why a replay may not write the picture `file`, empty when it may. A
// replay's pictures are PNG files, never the player's settings: a plain
// name with no folder part (folders too when `may_leave_folder`), ending in
// .png in any case, not starting with a dot, and a file on this system (on
// Windows no device such as CON.png and no file's hidden stream x.png:s).
std::string RefusedReplayPicture(const std::string& file, bool may_leave_folder);

// The player's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs in
// `xdg_config_home` (or `home`/.config when that is empty), else
// `home`/Pictures; with a folder "Lander" inside. `home` empty: the
// current folder.
std::string PlayerPictureFolder(const std::string& home, const std::string& xdg_config_home);
// The same from the environment ($HOME, else the password database, and $XDG_CONFIG_HOME).
std::string PlayerPictureFolder();

class Screenshots final : public ShotTaker {
 public:
  // The picture the player saw of the screen (4:3, enlarged sharply as the
  // window shows it): 0xAARRGGBB rows into `out`, its size into `w` and `h`.
  using Enlarge = std::function<void(const ScreenState& screen, std::vector<std::uint32_t>& out, int* w, int* h)>;
  // Told the name of every picture the player saved.
  using Saved = std::function<void(const std::string& file)>;

  Screenshots(const ScreenState& screen, std::string folder, ShotRules rules = {})
      : screen_(screen), folder_(std::move(folder)), rules_(rules) {}

  // Without an enlargement the player's picture has the mode's own size.
  void SetEnlarge(Enlarge enlarge) { enlarge_ = std::move(enlarge); }
  void SetSaved(Saved saved) { saved_ = std::move(saved); }

  // The next free lander-NNNN.png in the folder (made when missing); never
  // over an existing file. The name written, or nothing (said on standard error).
  std::optional<std::string> PlayerShot() override;
  // The file the replay names, relative to the current directory, at the
  // mode's own size; only ever a new file, and only where the rules allow.
  void ReplayShot(const std::string& file) override;

 private:
  const ScreenState& screen_;
  std::string folder_;
  ShotRules rules_;
  Enlarge enlarge_;
  Saved saved_;
  std::vector<std::uint32_t> rgba_;
};

}  // namespace platform
