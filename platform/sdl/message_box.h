// A message for a player who has no console to read it in: SDL's simple message box.
#pragma once

#include <string>

namespace platform {

// Shows `text` in a message box titled as the window is, with a warning's
// sign or an error's, and waits until the player closes it. It needs no
// window and works before SDL is started. With LANDER_MESSAGE_BOX_LOG
// naming a file, the box is not shown but added to that file (its kind on a
// line "-- warning --" or "-- error --", then the text), so that a test can
// read what the player would.
void ShowMessageBox(const std::string& text, bool error);

}  // namespace platform
