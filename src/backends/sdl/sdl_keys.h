// Turns SDL keyboard events into Key values: key presses give the control and extended keys,
// text events the printable characters, so no press arrives twice.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"

// What a text event needs to know about the key press that caused it.
struct SdlKeyState {
  uint16_t keyDownMod = 0;     // modifiers of the last key press
  SDL_Keycode keyDownSym = 0;  // and its key
};

// The key a press (or auto-repeat) of a key gives; empty for printable keys and ignored ones.
Key keyFromKeyDown(SDL_Keycode sym, uint16_t mod);
// Typed text, one key per character, added to keys: printable ASCII bytes and whole UTF-8
// characters. None for Ctrl or Alt with a key, the command modifiers; but AltGr, which SDL
// reports as right Alt, types its layout's characters.
void keysFromText(const char* utf8, uint16_t keyDownMod, SDL_Keycode keyDownSym,
                  std::vector<Key>& keys);
// Any SDL event: the keys it adds to the queue, in order, in keys (emptied first); a kept vector
// makes a key cost no allocation.
void keysFromEvent(const SDL_Event& event, SdlKeyState& state, std::vector<Key>& keys);
