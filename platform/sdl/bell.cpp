// The bell: the one bell tone through SDL's audio queue.
#include "platform/sdl/bell.h"

#ifdef LANDER_HUSH_ALSA
#include <alsa/asoundlib.h>
#endif

#include <cstdint>
#include <vector>

#include "platform/host/bell_tone.h"

namespace platform {

namespace {

constexpr int kAudioRate = 48000;
// A wait for a key this long hides the audio subsystem's shutdown.
constexpr auto kUnseenQuit = std::chrono::milliseconds(200);

#ifdef LANDER_HUSH_ALSA
// ALSA tells standard error about every sound card it looks for and does
// not find; without a card the game is silent, and that is all there is to say.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

Bell::~Bell() {
  if (audio_) SDL_CloseAudioDevice(audio_);
}

void Bell::Open() {
  // Only ALSA's own messages are silenced; SDL says nothing on its own.
#ifdef LANDER_HUSH_ALSA
  snd_lib_error_set_handler(QuietAlsa);
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the bell stays silent
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_) {
    SDL_PauseAudioDevice(audio_, 0);
  } else {
    // No device to play on: without the subsystem no thread of SDL's
    // keeps looking for one plugged in while the game waits for keys.
    // Shutting it down takes SDL up to a tenth of a second, so that is
    // left to the first long wait for a key, where nobody sees it.
    unused_ = true;
  }
}

void Bell::Ring() {
  if (!audio_ || muted_) return;
  // A new bell starts afresh rather than queueing behind the last one.
  SDL_ClearQueuedAudio(audio_);
  static const std::vector<std::int16_t> tone = BellTone(kAudioRate);
  SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
}

bool Bell::ToggleMute() {
  muted_ = !muted_;
  if (muted_ && audio_) SDL_ClearQueuedAudio(audio_);
  return muted_;
}

void Bell::Hold(bool held) {
  if (!audio_) return;
  if (held) SDL_ClearQueuedAudio(audio_);
  SDL_PauseAudioDevice(audio_, held ? 1 : 0);
}

void Bell::QuitUnused(Clock::duration left) {
  if (!unused_ || left < kUnseenQuit) return;
  unused_ = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
