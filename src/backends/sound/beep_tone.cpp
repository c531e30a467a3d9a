#include "backends/sound/beep_tone.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <numbers>

constexpr int beepHz = 1000;
constexpr int beepMs = 250;
constexpr int audioRate = 44100;

extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib reports a missing sound card on stderr, the console the compiler prints to; SDL
// loads the same library, so its handler can be silenced beforehand.
static void silenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(ignoreAlsaError);
}

static std::vector<int16_t> toneSamples() {
  const int count = audioRate * beepMs / 1000;
  const int fade = audioRate / 500;  // 2 ms ramps keep the tone from clicking
  std::vector<int16_t> samples(count);
  for (int i = 0; i < count; ++i) {
    double ramp = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    samples[i] = int16_t(8000 * ramp * std::sin(2 * std::numbers::pi * beepHz * i / audioRate));
  }
  return samples;
}

static void openAudio(BeepTone& tone) {
  silenceAlsa();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C in the console still ends it
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = audioRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) return;
  tone.samples = toneSamples();
  SDL_PauseAudioDevice(device, 0);
  tone.device = device;
}

void soundBeep(BeepTone& tone) {
  if (!tone.tried) {
    tone.tried = true;
    openAudio(tone);
  }
  if (tone.device == 0) return;
  const Uint32 bytes = Uint32(tone.samples.size() * sizeof(int16_t));
  // Beeps in quick succession do not pile up behind one another.
  if (SDL_GetQueuedAudioSize(tone.device) > bytes / 4) return;
  SDL_QueueAudio(tone.device, tone.samples.data(), bytes);
}

void closeBeepTone(BeepTone& tone) {
  if (tone.device) SDL_CloseAudioDevice(tone.device);
  if (tone.tried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // With nothing else of SDL in use (the X window), what SDL keeps besides goes too.
  if (tone.tried && SDL_WasInit(0) == 0) SDL_Quit();
  tone = BeepTone();
}
