// The game as a libretro core: the frontend calls retro_run once a frame, the frame stepper runs the game's turn, states are the run's record.
//
// How a frame goes: retro_run polls the frontend's input, turns its
// keyboard and joypad into PC keys (platform/libretro/libretro_keys.h) and
// hands them to the stepper, which gives the game its turn until its next
// wait; the picture the game showed last goes to the frontend at its mode's
// size (4:3, so 640x350 and 320x200 are stretched as the monitor stretched
// them), and a bell rung in the turn is played as the window plays it.
//
// The title text: a content file handed to the core is the title text;
// without one, lander/LOGO.DIZ in the frontend's system folder, then the
// installed game's data folder. Where none is, the game's own error stop
// shows in the picture, and the core asks the frontend to close when the
// program ends, as at every other end.
#include <libretro.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/host/bell_tone.h"
#include "platform/host/frame_stepper.h"
#include "platform/libretro/libretro_keys.h"
#include "platform/libretro/libretro_state.h"

namespace {

namespace lr = platform::libretro;

constexpr int kFps = 60;
constexpr int kAudioRate = 48000;
constexpr int kAudioPerFrame = kAudioRate / kFps;

retro_environment_t environment = nullptr;
retro_video_refresh_t video = nullptr;
retro_audio_sample_t audio_sample = nullptr;
retro_audio_sample_batch_t audio_batch = nullptr;
retro_input_poll_t input_poll = nullptr;
retro_input_state_t input_state = nullptr;

// A picture asked for by the player is the frontend's to take: none here.
struct NoShots : platform::ShotTaker {
  std::optional<std::string> PlayerShot() override { return std::nullopt; }
  void ReplayShot(const std::string&) override {}
};

// One run of the game: its keys (a record replayed, then the frontend's),
// its record, its session and the stepper that runs it a frame at a time.
struct Run {
  explicit Run(const std::string& title, platform::ReplayScript script) : source(std::move(script)) {
    app::SessionConfig config;
    config.keys = app::SessionConfig::Keys::kSource;
    config.source = &source;
    config.shot_taker = &no_shots;
    config.realtime = true;
    config.fps = kFps;
    config.text_file = title;
    config.title_files = {title};
    config.shot_folder.clear();
    // No console: the error stop's lines are in the picture, and its key
    // wait is the player's, as on the PC.
    config.console.out = nullptr;
    session = std::make_unique<app::Session>(config);
    session->Start(stepper);
    session->machine().UseAskObserver(&record);
    stepper.Start([this](platform::Presenter&) { return session->Play(); });
  }
  ~Run() { stepper.Stop(); }

  lr::StateKeys source;
  lr::RunRecord record;
  NoShots no_shots;
  platform::FrameStepper stepper{kFps};
  std::unique_ptr<app::Session> session;
};

struct Core {
  std::string title;
  std::unique_ptr<Run> run;
  lr::LibretroInput input;
  int width = 0;
  int height = 0;
  bool shut_down = false;
  std::vector<std::int16_t> bell = platform::BellTone(kAudioRate);
  std::size_t bell_at = 0;  // how far the bell has played; its end when silent
  std::vector<std::int16_t> audio = std::vector<std::int16_t>(2 * kAudioPerFrame);
  std::vector<platform::KeyEvent> keys;  // brought by the keyboard callback, for the next frame
};
Core* core = nullptr;

platform::Clock::time_point Now() { return core->run ? core->run->stepper.Now() : platform::Clock::time_point{}; }

void Deliver(const platform::KeyOutput& out) {
  for (const platform::KeyEvent& key : out.keys) core->keys.push_back(key);
}

void RETRO_CALLCONV OnKeyboard(bool down, unsigned keycode, std::uint32_t character, std::uint16_t modifiers) {
  if (!core) return;
  platform::KeyOutput out;
  core->input.Key(down, keycode, static_cast<char32_t>(character), modifiers, Now(), out);
  Deliver(out);
}

void SetGeometry(int width, int height) {
  if (width == core->width && height == core->height) return;
  core->width = width;
  core->height = height;
  retro_game_geometry geometry{};
  geometry.base_width = static_cast<unsigned>(width);
  geometry.base_height = static_cast<unsigned>(height);
  geometry.max_width = 640;
  geometry.max_height = 480;
  geometry.aspect_ratio = 4.0f / 3.0f;
  if (environment) environment(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
}

// The title text's file when no content was handed over.
std::string TitleWithoutContent() {
  std::vector<std::string> places;
  const char* system_folder = nullptr;
  if (environment && environment(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &system_folder) && system_folder &&
      *system_folder)
    places.push_back(std::string(system_folder) + "/lander/LOGO.DIZ");
#ifdef LANDER_CORE_DATA_DIR
  places.push_back(std::string(LANDER_CORE_DATA_DIR) + "/LOGO.DIZ");
#endif
  for (const std::string& place : places) {
    std::error_code error;
    if (std::filesystem::exists(place, error)) return place;
  }
  // Missing everywhere: the game says so in its own error stop.
  return places.empty() ? std::string("lander/LOGO.DIZ") : places.front();
}

void NewRun(platform::ReplayScript script = {}) {
  core->run.reset();
  core->input.LetGo();
  core->keys.clear();
  core->bell_at = core->bell.size();
  core->shut_down = false;
  core->run = std::make_unique<Run>(core->title, std::move(script));
}

void PlayAudio(int beeps) {
  if (beeps > 0) core->bell_at = 0;  // a new bell starts afresh
  std::fill(core->audio.begin(), core->audio.end(), std::int16_t{0});
  for (int i = 0; i < kAudioPerFrame && core->bell_at < core->bell.size(); ++i, ++core->bell_at) {
    core->audio[2 * i] = core->bell[core->bell_at];
    core->audio[2 * i + 1] = core->bell[core->bell_at];
  }
  if (audio_batch) audio_batch(core->audio.data(), kAudioPerFrame);
}

void ShowPicture() {
  platform::FrameStepper& stepper = core->run->stepper;
  if (stepper.picture().empty()) {
    // Nothing shown yet: a black picture of the text screen's size.
    static const std::vector<std::uint32_t> black(640 * 400, 0);
    SetGeometry(640, 400);
    if (video) video(black.data(), 640, 400, 640 * sizeof(std::uint32_t));
    return;
  }
  SetGeometry(stepper.width(), stepper.height());
  if (video)
    video(stepper.picture().data(), static_cast<unsigned>(stepper.width()), static_cast<unsigned>(stepper.height()),
          static_cast<std::size_t>(stepper.width()) * sizeof(std::uint32_t));
}

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t callback) {
  environment = callback;
  bool no_game = true;
  environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { video = callback; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t callback) { audio_sample = callback; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) { audio_batch = callback; }
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { input_poll = callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { input_state = callback; }

RETRO_API void retro_init(void) { core = new Core; }

RETRO_API void retro_deinit(void) {
  delete core;
  core = nullptr;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "Lander";
  info->library_version = LANDER_VERSION;
  info->valid_extensions = "diz|txt";
  info->need_fullpath = true;
  info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  info->geometry.base_width = 640;
  info->geometry.base_height = 480;
  info->geometry.max_width = 640;
  info->geometry.max_height = 480;
  info->geometry.aspect_ratio = 4.0f / 3.0f;
  info->timing.fps = kFps;
  info->timing.sample_rate = kAudioRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset(void) { NewRun(); }

RETRO_API bool retro_load_game(const retro_game_info* game) {
  if (!core) return false;
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (environment && !environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) return false;
  static const retro_input_descriptor descriptors[] = {
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Thrust"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Enter (any key)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Enter"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Esc"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Esc"},
      {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Left / Right"},
      {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Thrust / Down"},
      {0, 0, 0, 0, nullptr},
  };
  if (environment) {
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
    retro_keyboard_callback keyboard{OnKeyboard};
    environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
  }
  core->title = game && game->path && *game->path ? std::string(game->path) : TitleWithoutContent();
  core->width = core->height = 0;
  NewRun();
  return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game(void) {
  if (core) core->run.reset();
}

RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }

RETRO_API void retro_run(void) {
  if (!core || !core->run) return;
  Run& run = *core->run;
  if (input_poll) input_poll();
  const auto now = run.stepper.Now();
  std::vector<platform::KeyEvent> keys = std::move(core->keys);
  core->keys.clear();
  if (input_state) {
    std::uint32_t held = 0;
    for (unsigned id : lr::kRetroJoypadIds)
      if (input_state(0, RETRO_DEVICE_JOYPAD, 0, id)) held |= 1u << id;
    const int x = input_state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    const int y = input_state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
    core->input.Pad(held, x, y, now, keys, run.stepper.line_read());
  }
  core->input.Repeat(now, keys);
  for (const platform::KeyEvent& key : keys) run.stepper.Deliver(key);
  if (!run.stepper.Ended()) run.stepper.Step();
  ShowPicture();
  PlayAudio(run.stepper.TakeBeeps());
  if (run.stepper.Ended() && !core->shut_down) {
    // The program has ended (the farewell, the error stop's key): the frontend closes.
    core->shut_down = true;
    if (environment) environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
  }
}

RETRO_API size_t retro_serialize_size(void) { return lr::kStateSize; }

RETRO_API bool retro_serialize(void* data, size_t size) {
  if (!core || !core->run || size < lr::kStateSize) return false;
  const Run& run = *core->run;
  return lr::WriteState(run.record.script(), run.record.asks(), run.stepper.frames_since_ask(),
                        core->input.pad_letter(), data, lr::kStateSize);
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
  if (!core || !core->run) return false;
  auto state = lr::ReadState(data, std::min(size, lr::kStateSize));
  if (!state) return false;
  NewRun(std::move(state->script));
  core->input.set_pad_letter(state->pad_letter);
  Run& run = *core->run;
  if (state->asks > 0 || state->frames_since_ask > 0) {
    // The record replayed at full speed to the frame the state was saved
    // at; the frontend's next frame is the one after it.
    run.stepper.CatchUp(state->asks, state->frames_since_ask);
    run.stepper.Step();
  }
  return true;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
