// The program: options, then one Session that runs the game, then its exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/about.h"
#include "app/data_folder.h"
#include "app/options.h"
#include "app/session.h"
#include "app/settings.h"
#include "platform/display/frame_fill.h"
#include "platform/ends/stop_signals.h"
#include "platform/host/headless_presenter.h"
#include "platform/input/stdin_stream.h"
#include "platform/machine/screenshots.h"
#include "platform/names/shown_name.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/open_window.h"
#include "platform/system/system.h"

namespace {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "lander: %s\n%s", message.c_str(), app::UsageText().c_str());
  return 2;
}

// The folder where the command was typed, when a starter (./play) runs the
// game in a folder of its own: every relative file name of the command line
// means that folder, whichever option, spelling or shortening gave it.
constexpr const char* kCallerFolder = "LANDER_CALLER_FOLDER";

bool NamesFromCallerFolder(app::Options& options, std::string& error) {
  const std::string folder = platform::system::EnvironmentVariable(kCallerFolder);
  if (folder.empty()) return true;
  if (!platform::system::StartsOutsideCurrentFolder(folder)) {
    error = std::string(kCallerFolder) + " must be an absolute folder, not '" + platform::ShownName(folder) + "'";
    return false;
  }
  for (std::string* name : {&options.replay, &options.record, &options.trace, &options.screenshot_dir, &options.config}) {
    if (!name->empty() && !platform::system::StartsOutsideCurrentFolder(*name)) *name = platform::system::InFolder(folder, *name);
  }
  return true;
}

// A game started with no console (from Explorer on Windows) says on standard
// error what nobody would read there: the player is shown it in a box, once.
void ShowUnseenMessages(bool error) {
  if (const std::string text = platform::system::UnseenMessages(); !text.empty())
    platform::ShowMessageBox(text, error);
}

int RunGame(int argc, char** argv) {
  // Before anything is opened: a closed standard output or error would be
  // taken by the next file opened (the record, the trace, the window's
  // connection) and get the console text or the messages.
  const int closed = platform::system::OpenClosedStandardDescriptors();
  // Bytes in and out unchanged, and the arguments in UTF-8, on every system.
  platform::system::InitialiseProcess(argc, argv);
  // A closed pipe or the file size limit fails a write; it never kills the game.
  platform::IgnoreOutputSignals();
  app::Options options;
  std::string error;
  if (!app::ParseOptions(argc, argv, options, error)) return UsageError(error);
  if (options.action == app::Options::kHelp) return app::PrintOrFail(app::HelpText());
  if (options.action == app::Options::kVersion) return app::PrintOrFail(app::VersionText());
  if (!NamesFromCallerFolder(options, error)) return UsageError(error);

  // The player's settings file: what the window starts with, and the
  // player's keys, wherever the command line does not say. A run without a
  // window has nothing in it to set, so only a file named with --config is
  // read (and checked) there.
  const std::string settings_file = options.config.empty() ? app::DefaultSettingsFile() : options.config;
  if (options.action == app::Options::kWriteConfig) {
    if (settings_file.empty()) return UsageError("no home folder to put the settings in: name the file with --config FILE");
    std::string why = app::UnwritableSetting(options);
    if (!why.empty() || !app::WriteNewSettingsFile(settings_file, app::SettingsText(options), why)) {
      std::fprintf(stderr, "lander: %s\n", why.c_str());
      return 2;
    }
    // The file is written: that is what the status tells, whatever became
    // of the line that says so.
    app::PrintOrFail("lander: the settings are written to " + platform::ShownName(settings_file) + "\n");
    return 0;
  }
  app::Settings settings;
  if (!options.no_config && !settings_file.empty() && (!options.headless || !options.config.empty())) {
    std::vector<std::string> messages;
    const bool named = !options.config.empty();
    const bool read = app::ReadSettingsFile(settings_file, named, platform::system::HomeFolder(), settings, messages);
    for (const std::string& m : messages) std::fprintf(stderr, "lander: %s\n", m.c_str());
    // A file named on the command line that cannot be read is a wrong
    // option; the player's own file never keeps the game from starting.
    if (!read && named) return 2;
    // What is wrong in the file is told before the game starts.
    ShowUnseenMessages(false);
    app::ApplySettings(settings, options);
  }

  // Keys come from a replay, else from redirected standard input, else from
  // the keyboard of the window.
  app::SessionConfig config;
  if (!options.replay.empty()) {
    config.keys = app::SessionConfig::Keys::kReplay;
    config.replay = options.replay;
  } else if (platform::InputIsRedirected(platform::system::kStandardInput)) {
    config.keys = app::SessionConfig::Keys::kStdin;
  }
  if (options.headless && config.keys == app::SessionConfig::Keys::kWindow) {
    return UsageError("--headless needs --replay FILE or redirected standard input (no keyboard without a window)");
  }
  if (!options.record.empty() && config.keys == app::SessionConfig::Keys::kStdin) {
    return UsageError("--record writes the keys of the keyboard, but standard input is redirected");
  }
  if (options.resume && config.keys != app::SessionConfig::Keys::kWindow) {
    return UsageError("--resume comes back to a run played in the window; it does not go with --replay or redirected standard input");
  }
  // The window keeps its run as it is played, so that it can come back.
  if (config.keys == app::SessionConfig::Keys::kWindow) {
    config.keep_folder = platform::system::StateFolder();
    config.keep_version = app::Version();
    config.resume = options.resume;
  }
  config.record = options.record;
  config.trace = options.trace;
  config.fps = options.fps;
  // The headless run never waits; the window shows every frame in its time.
  config.realtime = !options.headless;
  config.timedemo = options.timedemo;
  config.shot_folder = options.screenshot_dir.empty() ? platform::PlayerPictureFolder() : options.screenshot_dir;
  config.shot_rules.replay_may_leave_folder = options.allow_shot_paths;
  // The player's picture is what the window showed: 4:3, enlarged sharply.
  config.enlarge_player_shots = platform::ToSeenRgba;
  // Nobody reads a standard output that was closed: its text is dropped.
  config.console.out = (closed & 2) != 0 ? nullptr : stdout;
  config.console.stdin_redirected = config.keys == app::SessionConfig::Keys::kStdin;
  config.console.stdout_redirected = platform::OutputIsRedirected(platform::system::kStandardOutput);
  config.handle_stop_signals = true;
  // LOGO.DIZ: the current directory first, then the installed data folder.
  config.data_folder = app::InstalledDataFolder();
  // No output may be either title file.
  if (!config.data_folder.empty()) config.title_files.push_back(platform::system::InFolder(config.data_folder, "LOGO.DIZ"));

  app::Session session(config);
  return session.Run([&options, &settings](std::string* why) -> std::unique_ptr<platform::Presenter> {
    if (options.headless) return std::make_unique<platform::HeadlessPresenter>();
    platform::SdlWindowOptions window;
    window.fullscreen = options.fullscreen;
    window.scale = options.scale;
    window.mute = options.mute;
    window.no_hold = options.no_hold;
    window.bindings = settings.bindings;
    switch (options.presenter) {
      case app::Options::Presenter::kAuto: window.path = platform::SdlWindowOptions::kAuto; break;
      case app::Options::Presenter::kCard: window.path = platform::SdlWindowOptions::kCard; break;
      case app::Options::Presenter::kFramebuffer: window.path = platform::SdlWindowOptions::kFramebuffer; break;
    }
    return platform::OpenSdlWindow(window, why);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int status = RunGame(argc, argv);
  // A start that failed (1, 2) or an output that was not all written (3)
  // says why; after a game that ended well, or a stop, no box comes up.
  if (status >= 1 && status <= app::kOutputFailedStatus) ShowUnseenMessages(true);
  return status;
}
