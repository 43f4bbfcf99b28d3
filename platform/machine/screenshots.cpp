// Pictures taken at an ask: both kinds go through WriteNewPng, which only ever makes a new file.
#include "platform/machine/screenshots.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/display/picture.h"
#include "platform/system/system.h"
#include "platform/names/picture_name.h"
#include "platform/names/shown_name.h"

namespace platform {

namespace {

void Complain(const std::string& text) { std::fprintf(stderr, "lander: %s\n", text.c_str()); }

}  // namespace

bool StaysInCurrentFolder(const std::string& file) {
  if (file.empty() || system::StartsOutsideCurrentFolder(file)) return false;
  std::size_t start = 0;
  while (start <= file.size()) {
    std::size_t end = file.find_first_of(system::kFolderSeparators, start);
    if (end == std::string::npos) end = file.size();
    if (system::LeadsUp(std::string_view(file).substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::string RefusedReplayPicture(const std::string& file, bool may_leave_folder) {
  // A device or a file's hidden stream is no picture anywhere (CON.png, x.png:hidden on Windows).
  if (const system::NameUse use = system::UseOfName(file); use != system::NameUse::kFile) {
    return "it is " + system::NotAFile(use);
  }
  const std::size_t slash = file.find_last_of(system::kFolderSeparators);
  if (!may_leave_folder && (slash != std::string::npos || system::StartsOutsideCurrentFolder(file))) {
    return "a replay writes its pictures only into the current folder (--allow-shot-paths lets it write elsewhere)";
  }
  const std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  if (!IsPictureLeaf(leaf)) {
    return "a replay's picture is a name ending in .png that does not start with a dot";
  }
  return {};
}

std::string PlayerPictureFolder(const std::string& home, const std::string& xdg_config_home) {
  if (home.empty()) return ".";
  const std::string config = system::ConfigFolder(home, xdg_config_home);
  // A user-dirs.dirs that would keep the game waiting is said, and the default folder taken.
  const std::string user_dirs = config + "/user-dirs.dirs";
  system::Failure unread;
  const std::optional<std::string> named = system::PicturesFromUserDirs(user_dirs, home, &unread);
  if (unread) Complain(ShownName(user_dirs + " cannot be read: " + unread.reason));
  const std::string pictures = named.value_or(home + "/Pictures");
  return (pictures == "/" ? "" : pictures) + "/Lander";
}

std::string PlayerPictureFolder() {
  // Where the system keeps the user's pictures itself (Windows), the game's own folder inside it.
  if (const std::string pictures = system::PicturesFolder(); !pictures.empty()) return system::InFolder(pictures, "Lander");
  return PlayerPictureFolder(system::HomeFolder(), system::EnvironmentVariable("XDG_CONFIG_HOME"));
}

std::optional<std::string> Screenshots::PlayerShot() {
  // The folder and those above it that are missing; a failure is left for
  // writing into it to say what is wrong.
  system::MakeFolders(folder_);
  int w = screen_.Info().width, h = screen_.Info().height;
  if (enlarge_) {
    enlarge_(screen_, rgba_, &w, &h);
  } else {
    ToRgba(screen_, rgba_);
  }
  const std::vector<std::uint32_t>* picture = &rgba_;
  // Another program may take the free name while the picture is encoded:
  // then the next one is tried.
  for (int attempt = 0;; ++attempt) {
    const std::optional<std::string> next = NextScreenshotName(folder_);
    if (!next) {
      Complain("picture not written: no free name lander-NNNN.png in " + ShownName(folder_) + " up to lander-" +
               std::to_string(kMaxScreenshotNumber) + ".png");
      return std::nullopt;
    }
    const std::string& file = *next;
    std::string why;
    if (WriteNewPng(picture->data(), w, h, file, &why)) {
      if (saved_) saved_(file);
      return file;
    }
    if (attempt < 100 && system::WhatIsAt(file) != system::NameKind::kFree) continue;
    Complain(ShownName(why));
    return std::nullopt;
  }
}

void Screenshots::ReplayShot(const std::string& file) {
  if (const std::string why = RefusedReplayPicture(file, rules_.replay_may_leave_folder); !why.empty()) {
    Complain("picture " + ShownName(file) + " not written: " + why);
    return;
  }
  const std::size_t slash = file.find_last_of(system::kFolderSeparators);
  if (slash == std::string::npos) {
    std::string why;
    if (!WriteNewPng(screen_, file, &why)) Complain(ShownName(why));
    return;
  }
  // Allowed elsewhere: every folder on the way is opened without following
  // a link, so a link planted on the way cannot lead the picture anywhere.
  const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
  system::FolderWithoutLinks held;
  std::string why;
  if (!held.Open(folder, &why)) {
    Complain(ShownName("cannot write picture " + file + ": " + why));
    return;
  }
  const std::string at = held.Name() + file.substr(slash);
  if (!WriteNewPng(screen_, at, &why)) {
    // The message names the picture as the replay does.
    if (const std::size_t p = why.find(at); p != std::string::npos) why.replace(p, at.size(), file);
    Complain(ShownName(why));
  }
}

}  // namespace platform
