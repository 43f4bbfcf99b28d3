// Pictures taken at an ask: the player's (Print Screen) and a replay's, through one writer with one check.
#pragma once

#include <optional>
#include <string>

#include "platform/display/screen_state.h"
#include "platform/input/keyboard.h"

namespace platform {

class Screenshots final : public ShotTaker {
 public:
  Screenshots(const ScreenState& screen, std::string folder) : screen_(screen), folder_(std::move(folder)) {}

  // The next free lander-NNNN.png in the folder; never over an existing file.
  std::optional<std::string> PlayerShot() override;
  // The file the replay names, relative to the current directory.
  void ReplayShot(const std::string& file) override;

 private:
  // Writes the picture shown now; a failure is said on standard error and the game goes on.
  bool Write(const std::string& file);

  const ScreenState& screen_;
  std::string folder_;
};

}  // namespace platform
