// Turns X key presses into Key values, by the PC keyboard's codes: the control and extended
// keys from the key's symbol, the printable characters from the text the layout gives.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/screen/keyboard.h"

// Which modifier bits of a key event's state mean what; the display's modifier map says (see
// keyModsOf), and a new keyboard layout may change it.
struct KeyMods {
  unsigned alt = Mod1Mask;    // Alt: with a key, a command of its own; it gives no key here
  unsigned altGr = Mod5Mask;  // AltGr (level 3, mode switch): types the layout's characters
};

// What a key press gives under the layout: its symbol and its text as UTF-8.
struct KeyText {
  KeySym sym = NoSymbol;
  std::string utf8;
};

// Looks a press up; the window's looks through its input context where one opened, tests
// through a table.
struct KeyLookup {
  void (*lookup)(XKeyEvent& event, void* context, KeyText& text) = nullptr;
  void* context = nullptr;
};

// The keys a press gives, in order, in keys (emptied first); a kept vector and text make a key
// cost no allocation.
void keysFromKeyPress(XKeyEvent& event, const KeyLookup& lookup, const KeyMods& mods, KeyText& text,
                      std::vector<Key>& keys);
// The key of a symbol with the state's modifiers; empty for printable keys and ignored ones.
Key keyOfSymbol(KeySym sym, unsigned state, const KeyMods& mods);
// The character a symbol types as UTF-8, for a lookup without an input method; empty if none.
std::string utf8OfSymbol(KeySym sym);

// The display's modifier map, read anew when the keyboard mapping changes.
KeyMods keyModsOf(Display* display);
