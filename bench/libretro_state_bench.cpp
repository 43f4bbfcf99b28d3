// How long the libretro core takes to bring back the state of a ten-minute run: its record replayed to the frame it was saved at.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libretro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/libretro/libretro_state.h"

namespace {

// Buttons held in the current frame, one bit per joypad id: Play sets it before each run, and
// InputState reads it when the core asks.
std::uint32_t pad = 0;
// Null until the core registers its callback through Environment, so Play tests it before typing.
retro_keyboard_event_t keyboard = nullptr;

// Returning false is libretro's way of saying a request is unsupported; the plain true cases are
// accepted without acting on their data.
bool Environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
    case RETRO_ENVIRONMENT_SHUTDOWN:
      return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      keyboard = static_cast<retro_keyboard_callback*>(data)->callback;
      return true;
    default:
      return false;
  }
}
void Video(const void*, unsigned, unsigned, size_t) {}
// Reports every frame as consumed, so the core has no leftover sound to offer again.
size_t AudioBatch(const int16_t*, size_t frames) { return frames; }
void AudioSample(int16_t, int16_t) {}
void InputPoll() {}
// With B (id 0) and Up (id 4) held, pad is 17; asking for id 4 gives 17 >> 4 = 1, so pressed.
// Other ports and devices read 0.
int16_t InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  return port == 0 && device == RETRO_DEVICE_JOYPAD && ((pad >> id) & 1u) ? 1 : 0;
}

// The cast is unchecked, so F must match the exported function's signature exactly.
template <typename F>
F Entry(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

// Ten minutes of play at 60 frames a second: the pad's bottom button now and
// then (any key, and Enter at the prompts after a typed y), thrust in bursts
// and some steering, so that the descents last, land and crash, and games
// end and begin again.
void Play(void (*run)(), int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    pad = 0;
    // Frames 10, 310, 610 and so on: press and release both arrive before that frame's run.
    if (frame % 300 == 10 && keyboard) {
      keyboard(true, RETROK_y, 'y', 0);
      keyboard(false, RETROK_y, 0, 0);
    }
    if (frame % 150 < 3) pad |= 1u << RETRO_DEVICE_ID_JOYPAD_B;
    if (frame % 40 < 7) pad |= 1u << RETRO_DEVICE_ID_JOYPAD_UP;
    // Left is held for remainders 101 to 129 and Right for 251 to 279, 29 frames each, so the
    // steering balances.
    if (frame % 400 > 100 && frame % 400 < 130) pad |= 1u << RETRO_DEVICE_ID_JOYPAD_LEFT;
    if (frame % 400 > 250 && frame % 400 < 280) pad |= 1u << RETRO_DEVICE_ID_JOYPAD_RIGHT;
    run();
  }
  pad = 0;
}

void BM_StateOfATenMinuteRunComesBack(benchmark::State& state) {
  void* core = dlopen(LANDER_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
  if (!core) {
    state.SkipWithError(dlerror());
    return;
  }
  // libretro wants the environment callback in place before retro_init, and the others before the
  // first retro_run.
  Entry<void (*)(retro_environment_t)>(core, "retro_set_environment")(Environment);
  Entry<void (*)(retro_video_refresh_t)>(core, "retro_set_video_refresh")(Video);
  Entry<void (*)(retro_audio_sample_t)>(core, "retro_set_audio_sample")(AudioSample);
  Entry<void (*)(retro_audio_sample_batch_t)>(core, "retro_set_audio_sample_batch")(AudioBatch);
  Entry<void (*)(retro_input_poll_t)>(core, "retro_set_input_poll")(InputPoll);
  Entry<void (*)(retro_input_state_t)>(core, "retro_set_input_state")(InputState);
  Entry<void (*)()>(core, "retro_init")();
  const std::string logo = std::string(LANDER_SOURCE_DIR) + "/data/LOGO.DIZ";
  retro_game_info game{};
  // Only a pointer is stored, so logo has to outlive the load call.
  game.path = logo.c_str();
  Entry<bool (*)(const retro_game_info*)>(core, "retro_load_game")(&game);
  const auto run = Entry<void (*)()>(core, "retro_run");
  const auto serialize = Entry<bool (*)(void*, size_t)>(core, "retro_serialize");
  const auto unserialize = Entry<bool (*)(const void*, size_t)>(core, "retro_unserialize");
  // Minutes to frames: 10 * 60 * 60 = 36000.
  const int frames = static_cast<int>(state.range(0)) * 60 * 60;
  Play(run, frames);
  std::vector<std::uint8_t> saved(Entry<size_t (*)()>(core, "retro_serialize_size")());
  if (!serialize(saved.data(), saved.size())) {
    state.SkipWithError("the run did not fit in a state");
    return;
  }
  // Decoded only for the counters below, which fall to 0 if nothing could be read.
  const auto kept = platform::libretro::ReadState(saved.data(), saved.size());
  for (auto _ : state) {
    if (!unserialize(saved.data(), saved.size())) state.SkipWithError("the state did not come back");
  }
  state.counters["minutes"] = static_cast<double>(state.range(0));
  state.counters["asks"] = kept ? static_cast<double>(kept->asks) : 0;
  state.counters["keys"] = kept ? static_cast<double>(kept->script.events.size()) : 0;
  // Counts the bytes before the first zero, or the whole buffer if there is none: 5, 9, 0, 4 gives
  // 2.
  std::size_t used = 0;
  while (used < saved.size() && saved[used] != 0) ++used;
  state.counters["state_bytes_used"] = static_cast<double>(used);
  Entry<void (*)()>(core, "retro_unload_game")();
  Entry<void (*)()>(core, "retro_deinit")();
  // Comes last because run, serialize and unserialize point into the library.
  dlclose(core);
}
// The fixed iteration count spares the trial runs that would each play the ten minutes again.
BENCHMARK(BM_StateOfATenMinuteRunComesBack)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
