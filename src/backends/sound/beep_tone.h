// The beep both windows sound: a 1000 Hz tone of 250 ms through SDL audio where a device opens,
// silence otherwise. Opened at the first beep: most runs never beep, and opening it costs
// start-up time and a hot-plug thread. One thread only, the window's.
#pragma once
#include <cstdint>
#include <vector>

struct BeepTone {
  uint32_t device = 0;  // SDL_AudioDeviceID; 0 while there is none
  bool tried = false;
  std::vector<int16_t> samples;
};

void soundBeep(BeepTone& tone);
// Closes the device and SDL's audio, if the beep opened them.
void closeBeepTone(BeepTone& tone);
