// The libretro core as a frontend loads it (dlopen): stepped with scripted keys and joypad, its pictures are the headless program's at the same asks, and its states come back.
#include <dlfcn.h>
#include <libretro.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/libretro/libretro_state.h"
#include "support/ask_pictures.h"
#include "support/screens_check.h"

namespace {

namespace lr = platform::libretro;
using testing_support::WordsHash;

// What the frontend of this test holds: the core's entry points and what it was given.
struct Frontend {
  void* library = nullptr;
  std::string system_folder;
  retro_keyboard_event_t keyboard = nullptr;
  bool shut_down = false;
  unsigned width = 0, height = 0;
  float aspect = 0;
  std::vector<std::uint32_t> picture;
  std::uint32_t pad = 0;  // RETRO_DEVICE_ID_JOYPAD_* bits held
  int audio_frames = 0;
  bool sound = false;

  template <typename F>
  F Entry(const char* name) {
    void* entry = dlsym(library, name);
    EXPECT_NE(entry, nullptr) << name;
    return reinterpret_cast<F>(entry);
  }
};
Frontend* frontend = nullptr;

bool Environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      frontend->keyboard = static_cast<retro_keyboard_callback*>(data)->callback;
      return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
      *static_cast<const char**>(data) = frontend->system_folder.c_str();
      return true;
    case RETRO_ENVIRONMENT_SET_GEOMETRY: {
      const auto* geometry = static_cast<const retro_game_geometry*>(data);
      frontend->width = geometry->base_width;
      frontend->height = geometry->base_height;
      frontend->aspect = geometry->aspect_ratio;
      return true;
    }
    case RETRO_ENVIRONMENT_SHUTDOWN:
      frontend->shut_down = true;
      return true;
    default:
      return false;
  }
}

void Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (!data) return;
  frontend->picture.assign(static_cast<std::size_t>(width) * height, 0);
  for (unsigned y = 0; y < height; ++y)
    std::memcpy(&frontend->picture[static_cast<std::size_t>(y) * width],
                static_cast<const char*>(data) + y * pitch, width * sizeof(std::uint32_t));
  // XRGB8888: the top byte is no colour.
  for (std::uint32_t& word : frontend->picture) word |= 0xFF000000u;
}
size_t AudioBatch(const int16_t* samples, size_t frames) {
  frontend->audio_frames += static_cast<int>(frames);
  for (size_t i = 0; i < 2 * frames; ++i) frontend->sound |= samples[i] != 0;
  return frames;
}
void AudioSample(int16_t, int16_t) {}
void InputPoll() {}
int16_t InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
  return (frontend->pad >> id) & 1u ? 1 : 0;
}

// The core loaded and started, as a frontend does it.
class Core {
 public:
  explicit Core(const std::string& content, const std::string& system_folder = ::testing::TempDir()) {
    fe_.system_folder = system_folder;
    frontend = &fe_;
    fe_.library = dlopen(LANDER_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
    if (!fe_.library) {
      ADD_FAILURE() << dlerror();
      return;
    }
    EXPECT_EQ(fe_.Entry<unsigned (*)()>("retro_api_version")(), 1u);
    fe_.Entry<void (*)(retro_environment_t)>("retro_set_environment")(Environment);
    fe_.Entry<void (*)(retro_video_refresh_t)>("retro_set_video_refresh")(Video);
    fe_.Entry<void (*)(retro_audio_sample_t)>("retro_set_audio_sample")(AudioSample);
    fe_.Entry<void (*)(retro_audio_sample_batch_t)>("retro_set_audio_sample_batch")(AudioBatch);
    fe_.Entry<void (*)(retro_input_poll_t)>("retro_set_input_poll")(InputPoll);
    fe_.Entry<void (*)(retro_input_state_t)>("retro_set_input_state")(InputState);
    fe_.Entry<void (*)()>("retro_init")();
    run_ = fe_.Entry<void (*)()>("retro_run");
    serialize_ = fe_.Entry<bool (*)(void*, size_t)>("retro_serialize");
    unserialize_ = fe_.Entry<bool (*)(const void*, size_t)>("retro_unserialize");
    state_size_ = fe_.Entry<size_t (*)()>("retro_serialize_size")();
    retro_game_info game{};
    game.path = content.empty() ? nullptr : content.c_str();
    EXPECT_TRUE(fe_.Entry<bool (*)(const retro_game_info*)>("retro_load_game")(content.empty() ? nullptr : &game));
  }
  ~Core() {
    if (!fe_.library) return;
    fe_.Entry<void (*)()>("retro_unload_game")();
    fe_.Entry<void (*)()>("retro_deinit")();
    dlclose(fe_.library);
    frontend = nullptr;
  }
  Frontend& fe() { return fe_; }
  void Run() { run_(); }
  void Press(unsigned keycode, std::uint32_t character) {
    fe_.keyboard(true, keycode, character, 0);
    fe_.keyboard(false, keycode, 0, 0);
  }
  std::vector<std::uint8_t> Save() {
    std::vector<std::uint8_t> state(state_size_);
    EXPECT_TRUE(serialize_(state.data(), state.size()));
    return state;
  }
  bool Load(const std::vector<std::uint8_t>& state) { return unserialize_(state.data(), state.size()); }
  std::size_t state_size() const { return state_size_; }

 private:
  Frontend fe_;
  void (*run_)() = nullptr;
  bool (*serialize_)(void*, size_t) = nullptr;
  bool (*unserialize_)(const void*, size_t) = nullptr;
  std::size_t state_size_ = 0;
};

std::string Logo() { return std::string(LANDER_SOURCE_DIR) + "/data/LOGO.DIZ"; }

// The player's part, frame by frame: keys typed at the title, the menu and
// the story, then the joypad flying a descent.
void Script(Core& core, int frame) {
  Frontend& fe = core.fe();
  if (frame == 100) core.Press(RETROK_SPACE, ' ');
  if (frame == 260) core.Press(RETROK_y, 'y');
  if (frame == 270) core.Press(RETROK_RETURN, '\r');
  // The story: the pad's bottom button is Enter, any key.
  fe.pad = 0;
  if (frame >= 420 && frame < 424) fe.pad |= 1u << RETRO_DEVICE_ID_JOYPAD_B;
  // The descent: thrust in bursts, a little steering.
  if (frame >= 480 && frame % 40 < 6) fe.pad |= 1u << RETRO_DEVICE_ID_JOYPAD_UP;
  if (frame >= 520 && frame < 560) fe.pad |= 1u << RETRO_DEVICE_ID_JOYPAD_LEFT;
  if (frame >= 640 && frame < 700) fe.pad |= 1u << RETRO_DEVICE_ID_JOYPAD_RIGHT;
}

class LibretroCoreTest : public screens_check::InDataFolder {};

TEST_F(LibretroCoreTest, StepsWithKeysAndJoypadAndShowsTheHeadlessPicturesAtTheSameAsks) {
  Core core(Logo());
  struct Frame {
    std::uint64_t asks, since, hash;
  };
  std::vector<Frame> frames;
  std::map<unsigned, int> heights;  // the frames shown at each mode's height
  for (int frame = 0; frame < 1100; ++frame) {
    Script(core, frame);
    core.Run();
    const auto state = lr::ReadState(core.Save().data(), core.state_size());
    ASSERT_TRUE(state);
    frames.push_back({state->asks, state->frames_since_ask, WordsHash(core.fe().picture)});
    ++heights[core.fe().height];
    EXPECT_EQ(core.fe().picture.size(), std::size_t{core.fe().width} * core.fe().height);
  }
  EXPECT_FALSE(core.fe().shut_down);
  EXPECT_FLOAT_EQ(core.fe().aspect, 4.0f / 3.0f);
  EXPECT_EQ(core.fe().width, 640u);
  // The title and menu at 640x480, the descents at 640x350.
  EXPECT_GT(heights[480], 300);
  EXPECT_GT(heights[350], 300);
  const auto record = lr::ReadState(core.Save().data(), core.state_size());
  ASSERT_TRUE(record);
  // Enter typed at the menu, and the pad's button held four frames on the
  // story: one press, one key.
  int enters = 0;
  for (const platform::ReplayEvent& e : record->script.events) enters += e.Key() == platform::KeyEvent::Char(13);
  EXPECT_EQ(enters, 2);
  // A frame that ended one frame after its ask, followed by one that ended
  // one frame after the next ask, waited for that next ask and nothing
  // else: the title's and the menu's waits, and every frame of the flight.
  std::vector<std::uint64_t> asks;
  std::vector<std::size_t> compared;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    if (frames[i].since == 1 && frames[i + 1].since == 1 && frames[i + 1].asks == frames[i].asks + 1) {
      compared.push_back(i);
      asks.push_back(frames[i].asks + 1);
    }
  }
  const auto headless = testing_support::HeadlessPicturesAt(record->script, asks);
  std::size_t late = 0;
  std::map<std::uint64_t, int> distinct;
  for (std::size_t i : compared) {
    const std::uint64_t want = headless.at(frames[i].asks + 1);
    // A page copy left up for one tick (see the frame stepper's test).
    if (frames[i].hash != want && frames[i + 1].hash == want) {
      ++late;
      continue;
    }
    EXPECT_EQ(frames[i].hash, want) << "frame " << i;
    ++distinct[frames[i].hash];
  }
  EXPECT_GT(compared.size(), 700u);
  EXPECT_GT(distinct.size(), 300u) << "the flight's frames are among those compared";
  EXPECT_LE(late, 4u);
}

TEST_F(LibretroCoreTest, AStateSavedAnywhereBringsBackTheSame450Frames) {
  Core core(Logo());
  int frame = 0;
  // In the title's wait, in the menu's lines, on the story, in the descent.
  for (const int at : {60, 200, 400, 560}) {
    SCOPED_TRACE("saved at frame " + std::to_string(at));
    for (; frame < at; ++frame) {
      Script(core, frame);
      core.Run();
    }
    const auto state = core.Save();
    std::vector<std::uint64_t> first;
    for (int i = 0; i < 450; ++i) {
      Script(core, frame + i);
      core.Run();
      first.push_back(WordsHash(core.fe().picture));
    }
    ASSERT_TRUE(core.Load(state));
    for (int i = 0; i < 450; ++i) {
      Script(core, frame + i);
      core.Run();
      ASSERT_EQ(WordsHash(core.fe().picture), first[i]) << "frame " << i + 1 << " after the load";
    }
    frame += 450;
  }
}

TEST_F(LibretroCoreTest, ALongRunsStateComesBackToTheHeadlessPicture) {
  // The long recorded session's keys, up to just before its farewell.
  platform::ReplayScript script = platform::LoadReplay(std::string(LANDER_TEST_DATA) + "/long_session.replay");
  platform::ReplayScript keys;
  std::uint64_t asks = 0;
  for (const platform::ReplayEvent& e : script.events) {
    if (e.kind != platform::ReplayEvent::kKey) continue;
    keys.events.push_back(e);
    asks += e.Asks();
  }
  keys.events.pop_back();  // the farewell's Enter
  asks -= 1;
  asks += 5;  // a few frames of the prompt's wait after the typed "n"

  std::vector<std::uint8_t> state(lr::kStateSize);
  ASSERT_TRUE(lr::WriteState(keys, asks, 1, std::nullopt, state.data(), state.size()));

  Core core(Logo());
  core.Run();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(core.Load(state));
  // A safety net only: the figure is bench/'s.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
  auto back = lr::ReadState(core.Save().data(), core.state_size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->asks, asks);
  EXPECT_EQ(back->frames_since_ask, 1u);
  // The frontend's next frame goes on from there: the prompt's wait asks again.
  core.Run();
  back = lr::ReadState(core.Save().data(), core.state_size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->asks, asks + 1);
  const auto headless = testing_support::HeadlessPicturesAt(keys, {asks + 2});
  EXPECT_EQ(WordsHash(core.fe().picture), headless.at(asks + 2));
  // The typed "n" is on the screen, and Enter ends the program: the frontend is asked to close.
  core.Press(RETROK_RETURN, '\r');
  for (int i = 0; i < 600 && !core.fe().shut_down; ++i) core.Run();
  EXPECT_TRUE(core.fe().shut_down);
}

TEST_F(LibretroCoreTest, AStateRefusedLeavesTheRunAsItWas) {
  Core core(Logo());
  for (int i = 0; i < 30; ++i) core.Run();
  std::vector<std::uint8_t> junk(core.state_size(), 'x');
  EXPECT_FALSE(core.Load(junk));
  // A record that asks more than its asks is no state either.
  platform::ReplayScript keys;
  keys.events.push_back(platform::ReplayEvent::FromKey(platform::KeyEvent::Char(' '), 100));
  std::vector<std::uint8_t> state(lr::kStateSize);
  ASSERT_TRUE(lr::WriteState(keys, 50, 1, std::nullopt, state.data(), state.size()));
  EXPECT_FALSE(core.Load(state));
  // Too long a record for the block is refused when saving, never cut.
  for (int i = 0; i < 200000; ++i) keys.events.push_back(platform::ReplayEvent::FromKey(platform::KeyEvent::Char('a'), 0));
  EXPECT_FALSE(lr::WriteState(keys, 300000, 1, std::nullopt, state.data(), state.size()));
  core.Run();
  EXPECT_FALSE(core.fe().picture.empty());
}

TEST_F(LibretroCoreTest, WithoutContentTheTitleComesFromTheSystemFolderOrTheErrorStopShows) {
  const std::filesystem::path system = std::filesystem::path(::testing::TempDir()) / "lander-core-system";
  std::filesystem::remove_all(system);
  std::filesystem::create_directories(system);
  std::vector<std::uint64_t> titles;
  {
    // Nowhere: the game's error stop, in the picture, waits for a key; then the end.
    Core core("", system.string());
    if (std::filesystem::exists(std::string(LANDER_CORE_DATA_DIR) + "/LOGO.DIZ"))
      GTEST_SKIP() << "an installed game's data folder has a LOGO.DIZ";
    for (int i = 0; i < 60; ++i) core.Run();
    EXPECT_EQ(core.fe().width, 640u);
    titles.push_back(WordsHash(core.fe().picture));
    core.Press(RETROK_SPACE, ' ');
    for (int i = 0; i < 120 && !core.fe().shut_down; ++i) core.Run();
    EXPECT_TRUE(core.fe().shut_down);
  }
  std::filesystem::create_directories(system / "lander");
  std::filesystem::copy_file(Logo(), system / "lander" / "LOGO.DIZ");
  for (const std::string& content : {std::string(), Logo()}) {
    Core core(content, system.string());
    for (int i = 0; i < 60; ++i) core.Run();
    titles.push_back(WordsHash(core.fe().picture));
  }
  EXPECT_NE(titles[0], titles[1]) << "the error stop is no title";
  EXPECT_EQ(titles[1], titles[2]) << "the system folder's title is the content's";
}

TEST_F(LibretroCoreTest, TheBellSoundsInTheFrontendsAudio) {
  Core core(Logo());
  // An arrow key at the menu's prompt rings the bell.
  for (int frame = 0; frame < 300; ++frame) {
    if (frame == 100) core.Press(RETROK_SPACE, ' ');
    core.Run();
  }
  EXPECT_EQ(core.fe().audio_frames, 300 * 800);
  EXPECT_FALSE(core.fe().sound);
  core.Press(RETROK_UP, 0);
  for (int frame = 0; frame < 5; ++frame) core.Run();
  EXPECT_TRUE(core.fe().sound);
}

}  // namespace
