// Key events to Key values, by the PC keyboard's codes.
#include "backends/sdl/sdl_keys.h"

#include <string_view>
#include <utility>

#include "platform/screen/utf8_cells.h"

// An extended key's codes: alone (also with Shift), with Shift, with Ctrl.
struct ExtendedCodes {
  SDL_Keycode sym;
  unsigned char plain, shifted, ctrl;
};

static const ExtendedCodes extendedTable[] = {
    {SDLK_UP, 72, 72, 141},     {SDLK_DOWN, 80, 80, 145},     {SDLK_LEFT, 75, 75, 115},
    {SDLK_RIGHT, 77, 77, 116},  {SDLK_HOME, 71, 71, 119},     {SDLK_END, 79, 79, 117},
    {SDLK_PAGEUP, 73, 73, 132}, {SDLK_PAGEDOWN, 81, 81, 118}, {SDLK_INSERT, 82, 82, 146},
    {SDLK_DELETE, 83, 83, 147}, {SDLK_F1, 59, 84, 94},        {SDLK_F2, 60, 85, 95},
    {SDLK_F3, 61, 86, 96},      {SDLK_F4, 62, 87, 97},        {SDLK_F5, 63, 88, 98},
    {SDLK_F6, 64, 89, 99},      {SDLK_F7, 65, 90, 100},       {SDLK_F8, 66, 91, 101},
    {SDLK_F9, 67, 92, 102},     {SDLK_F10, 68, 93, 103},      {SDLK_F11, 133, 135, 137},
    {SDLK_F12, 134, 136, 138},
};

// The keypad's cursor keys, which X gives when Num Lock and Shift agree.
static const SDL_Keycode keypadKeys[][2] = {
    {SDLK_KP_8, SDLK_UP},          {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},       {SDLK_KP_7, SDLK_HOME},     {SDLK_KP_1, SDLK_END},
    {SDLK_KP_9, SDLK_PAGEUP},      {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

static SDL_Keycode keypadCursorKey(SDL_Keycode sym, uint16_t mod) {
  bool numLock = mod & KMOD_NUM;
  bool shift = mod & KMOD_SHIFT;
  if (numLock != shift) return sym;  // the keypad types its digit or point as text
  for (const auto& pair : keypadKeys)
    if (pair[0] == sym) return pair[1];
  return sym;
}

Key keyFromKeyDown(SDL_Keycode sym, uint16_t mod) {
  if (mod & KMOD_ALT) return Key();
  bool ctrl = mod & KMOD_CTRL;
  bool shift = mod & KMOD_SHIFT;
  sym = keypadCursorKey(sym, mod);
  for (const ExtendedCodes& codes : extendedTable)
    if (codes.sym == sym)
      return extendedKey(ctrl ? codes.ctrl : shift ? codes.shifted : codes.plain);
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key(1, ctrl ? '\n' : '\r');
    case SDLK_ESCAPE:
      return Key(1, '\x1b');
    case SDLK_BACKSPACE:
      return Key(1, '\b');
    case SDLK_TAB:
      if (ctrl) return extendedKey(148);
      return shift ? extendedKey(15) : Key(1, '\t');
    default:
      break;
  }
  if (ctrl && sym >= SDLK_a && sym <= SDLK_z) return Key(1, char(sym - SDLK_a + 1));
  return Key();
}

// The character a key gives without Alt: its keycode, or the capital of a letter.
static bool keysOwnCharacter(long codePoint, SDL_Keycode sym) {
  if (codePoint == sym) return true;
  return sym >= SDLK_a && sym <= SDLK_z && codePoint == sym - SDLK_a + 'A';
}

// Right Alt is AltGr on most layouts but plain Alt on some: a character that the key gives
// without it is Alt with a key (a command), any other is the layout's AltGr character.
static bool typedCharacter(long codePoint, uint16_t mod, SDL_Keycode sym) {
  if (mod & KMOD_LALT) return false;
  const bool altGr = mod & (KMOD_RALT | KMOD_MODE);
  if (!altGr) return !(mod & KMOD_CTRL);
  return !keysOwnCharacter(codePoint, sym);
}

void keysFromText(const char* utf8, uint16_t keyDownMod, SDL_Keycode keyDownSym,
                  std::vector<Key>& keys) {
  const std::string_view text(utf8);
  for (size_t i = 0; i < text.size();) {
    const TextCell cell = cellAt(text, i);
    const std::string_view bytes = text.substr(i, cell.size);
    i += cell.size;
    if (isTypedText(Key(bytes)) && typedCharacter(long(cell.character), keyDownMod, keyDownSym))
      keys.emplace_back(bytes);
  }
}

void keysFromEvent(const SDL_Event& event, SdlKeyState& state, std::vector<Key>& keys) {
  keys.clear();
  if (event.type == SDL_KEYDOWN) {
    state.keyDownMod = event.key.keysym.mod;
    state.keyDownSym = event.key.keysym.sym;
    Key key = keyFromKeyDown(event.key.keysym.sym, event.key.keysym.mod);
    if (!key.empty()) keys.push_back(std::move(key));
  } else if (event.type == SDL_TEXTINPUT) {
    keysFromText(event.text.text, state.keyDownMod, state.keyDownSym, keys);
  }
}
