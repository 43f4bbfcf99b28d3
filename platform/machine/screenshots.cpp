// Pictures taken at an ask: both kinds go through WriteNewPng, which only ever makes a new file.
#include "platform/machine/screenshots.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/display/picture.h"
#include "platform/system/system.h"
#include "platform/values/picture_name.h"
#include "platform/values/shown_name.h"

namespace platform {

namespace {

void Complain(const std::string& text) { std::fprintf(stderr, "lander: %s\n", text.c_str()); }

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file, read the way
// xdg-user-dirs reads it: XDG_PICTURES_DIR="$HOME/..." or "/...", a
// backslash taking the next character as it is, the last such line
// winning. Nothing when the file has no usable line.
std::optional<std::string> PicturesFromUserDirs(const std::string& file, const std::string& home) {
  // A named pipe, a device or a link to /dev/zero is no settings file: it is
  // opened without waiting, read only when it is a plain file, and never
  // past kMaxUserDirs bytes. A read that would wait, or a stalled mount, is
  // said, and the default folder taken.
  std::string text;
  if (const system::Failure why = system::ReadSmallPlainFile(file, kMaxUserDirs, system::kStartReadLimit, &text)) {
    if (why.fault == system::Fault::kWouldWait || why.fault == system::Fault::kGaveUp)
      Complain(ShownName(file + " cannot be read: " + why.reason));
    return std::nullopt;
  }
  if (text.size() > kMaxUserDirs) text.resize(kMaxUserDirs);
  std::optional<std::string> found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view p = std::string_view(text).substr(at, end - at);
    at = end + 1;
    // A NUL or another control character makes no folder name anyone meant.
    if (std::any_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }) ||
        p.find('\x7f') != std::string_view::npos)
      continue;
    auto skip_blanks = [&p] {
      while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.remove_prefix(1);
    };
    skip_blanks();
    if (p.substr(0, kKey.size()) != kKey) continue;
    p.remove_prefix(kKey.size());
    skip_blanks();
    if (p.empty() || p.front() != '=') continue;
    p.remove_prefix(1);
    skip_blanks();
    if (p.empty() || p.front() != '"') continue;
    p.remove_prefix(1);
    std::string value;
    if (p.substr(0, 6) == "$HOME/") {
      p.remove_prefix(6);
      value = home + "/";
    } else if (p.substr(0, 6) == "$HOME\"") {
      p.remove_prefix(5);
      value = home;
    } else if (p.empty() || p.front() != '/') {
      continue;
    }
    bool closed = false;
    while (!p.empty()) {
      char c = p.front();
      p.remove_prefix(1);
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && !p.empty()) {
        c = p.front();
        p.remove_prefix(1);
      }
      value.push_back(c);
    }
    if (!closed) continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = value;
  }
  // The home folder itself is how xdg-user-dirs says "no such folder".
  if (found && (*found == home || *found + "/" == home)) return std::nullopt;
  return found;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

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
  const std::string pictures = PicturesFromUserDirs(config + "/user-dirs.dirs", home).value_or(home + "/Pictures");
  return (pictures == "/" ? "" : pictures) + "/Lander";
}

std::string PlayerPictureFolder() {
  // Where the system keeps the user's pictures itself (Windows), the game's own folder inside it.
  if (const std::string pictures = system::PicturesFolder(); !pictures.empty()) return system::InFolder(pictures, "Lander");
  return PlayerPictureFolder(system::HomeFolder(), Env("XDG_CONFIG_HOME"));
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
