// X key events to Key values, by the PC keyboard's codes.
#include "backends/x11/x_keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <string_view>
#include <utility>

#include "platform/screen/utf8_cells.h"

// An extended key's codes: alone, with Shift, with Ctrl.
struct ExtendedCodes {
  KeySym sym;
  unsigned char plain, shifted, ctrl;
};

// Searched by symbol, so each has one row. The cursor keys give the same code with Shift as
// without, so Shift is lost on them.
static const ExtendedCodes extendedTable[] = {
    {XK_Up, 72, 72, 141},     {XK_Down, 80, 80, 145}, {XK_Left, 75, 75, 115},
    {XK_Right, 77, 77, 116},  {XK_Home, 71, 71, 119}, {XK_End, 79, 79, 117},
    {XK_Prior, 73, 73, 132},  {XK_Next, 81, 81, 118}, {XK_Insert, 82, 82, 146},
    {XK_Delete, 83, 83, 147}, {XK_F1, 59, 84, 94},    {XK_F2, 60, 85, 95},
    {XK_F3, 61, 86, 96},      {XK_F4, 62, 87, 97},    {XK_F5, 63, 88, 98},
    {XK_F6, 64, 89, 99},      {XK_F7, 65, 90, 100},   {XK_F8, 66, 91, 101},
    {XK_F9, 67, 92, 102},     {XK_F10, 68, 93, 103},  {XK_F11, 133, 135, 137},
    {XK_F12, 134, 136, 138},
};

// The keypad's cursor keys, which X gives when Num Lock and Shift agree.
static const KeySym keypadKeys[][2] = {
    {XK_KP_Up, XK_Up},         {XK_KP_Down, XK_Down}, {XK_KP_Left, XK_Left},
    {XK_KP_Right, XK_Right},   {XK_KP_Home, XK_Home}, {XK_KP_End, XK_End},
    {XK_KP_Prior, XK_Prior},   {XK_KP_Next, XK_Next}, {XK_KP_Insert, XK_Insert},
    {XK_KP_Delete, XK_Delete},
};

// Runs before the table search, which therefore needs no keypad rows; a symbol not listed comes
// back unchanged.
static KeySym withoutKeypad(KeySym sym) {
  for (const auto& pair : keypadKeys)
    if (pair[0] == sym) return pair[1];
  return sym;
}

// Keys that give a control character, and Tab, whose Shift and Ctrl forms are extended keys. An
// empty Key means the press is none of these and may still type text.
static Key controlKey(KeySym sym, bool ctrl, bool shift) {
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
      return Key(1, ctrl ? '\n' : '\r');
    case XK_Escape:
      return Key(1, '\x1b');
    case XK_BackSpace:
      return Key(1, '\b');
    case XK_ISO_Left_Tab:  // X's symbol for Shift with Tab
      return ctrl ? extendedKey(148) : extendedKey(15);
    case XK_Tab:
      if (ctrl) return extendedKey(148);
      return shift ? extendedKey(15) : Key(1, '\t');
    default:
      break;
  }
  // Ctrl with a letter gives its place in the alphabet: Ctrl+C is 3. Shift or Caps Lock can
  // deliver the capital symbol, so both ranges lead to the same code.
  if (ctrl && sym >= XK_a && sym <= XK_z) return Key(1, char(sym - XK_a + 1));
  if (ctrl && sym >= XK_A && sym <= XK_Z) return Key(1, char(sym - XK_A + 1));
  return Key();
}

// Depends on the symbol alone, not on typed text. With Alt held the result is empty, and typesText
// refuses Alt too, so such a press queues nothing. Ctrl wins over Shift when both are held:
// Ctrl+Shift+F1 gives 94.
Key keyOfSymbol(KeySym sym, unsigned state, const KeyMods& mods) {
  if (state & mods.alt) return Key();
  const bool ctrl = state & ControlMask;
  const bool shift = state & ShiftMask;
  sym = withoutKeypad(sym);
  for (const ExtendedCodes& codes : extendedTable)
    if (codes.sym == sym)
      return extendedKey(ctrl ? codes.ctrl : shift ? codes.shifted : codes.plain);
  return controlKey(sym, ctrl, shift);
}

// Latin-1 symbols are their code points, and so are Unicode ones past 0x1000000; the few others
// a layout types as characters of their own here are named.
std::string utf8OfSymbol(KeySym sym) {
  char32_t c = 0;
  if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
    c = char32_t(sym);
  else if (sym >= 0x1000100 && sym <= 0x110ffff)
    c = char32_t(sym - 0x1000000);
  else if (sym == XK_EuroSign)
    c = U'\u20ac';
  else if (sym >= XK_KP_0 && sym <= XK_KP_9)
    c = char32_t('0' + (sym - XK_KP_0));
  else if (sym == XK_KP_Decimal)
    c = U'.';
  // Zero marks a symbol with no character, such as a modifier key's own, and yields an empty
  // string. As an example, 0x10020AC becomes U+20AC.
  return c ? utf8Of(c) : std::string();
}

// Text the press types: none with Alt, a command modifier, nor with Ctrl but through AltGr.
static bool typesText(unsigned state, const KeyMods& mods) {
  if (state & mods.alt) return false;
  return !(state & ControlMask) || (state & mods.altGr);
}

// The symbol is tried first and the text only when it gives no key, so Enter or Escape, whose text
// is a control character as well, is not queued twice. The caller's text and keys are cleared and
// refilled, keeping nothing from the previous press.
void keysFromKeyPress(XKeyEvent& event, const KeyLookup& lookup, const KeyMods& mods, KeyText& text,
                      std::vector<Key>& keys) {
  keys.clear();
  text.sym = NoSymbol;
  text.utf8.clear();
  lookup.lookup(event, lookup.context, text);
  Key key = keyOfSymbol(text.sym, event.state, mods);
  if (!key.empty()) {
    keys.push_back(std::move(key));
    return;
  }
  if (!typesText(event.state, mods)) return;
  const std::string_view utf8(text.utf8);
  // An input method can deliver several characters at once; each cell of the text becomes a Key of
  // its own, in order, and what isTypedText refuses is dropped.
  for (size_t i = 0; i < utf8.size();) {
    const TextCell cell = cellAt(utf8, i);
    Key bytes(utf8.substr(i, cell.size));
    i += cell.size;
    if (isTypedText(bytes)) keys.push_back(std::move(bytes));
  }
}

// The map holds eight rows of max_keypermod key codes, one row for each modifier, and row n stands
// for state bit 1 << n. Alt_L found in row 3 gives 8, which is Mod1Mask.
static unsigned modifierBits(Display* display, const XModifierKeymap* map, KeySym wanted1,
                            KeySym wanted2) {
  unsigned bits = 0;
  for (int mod = 0; mod < 8; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k) {
      const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
      // Rows are padded with zeros where a modifier has fewer keys.
      if (code == 0) continue;
      // A wanted symbol may sit on the key's shifted level, so both levels of the first group are
      // looked at.
      for (int level = 0; level < 2; ++level) {
        const KeySym sym = XkbKeycodeToKeysym(display, code, 0, level);
        if (sym == wanted1 || sym == wanted2) bits |= 1u << mod;
      }
    }
  return bits;
}

KeyMods keyModsOf(Display* display) {
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return KeyMods();
  KeyMods mods;
  // Shift and Ctrl are taken out because a layout that puts Alt on one of their bits would
  // otherwise make every Shift or Ctrl press count as Alt and be ignored.
  mods.alt = modifierBits(display, map, XK_Alt_L, XK_Alt_R) & ~(ShiftMask | ControlMask);
  mods.altGr =
      modifierBits(display, map, XK_ISO_Level3_Shift, XK_Mode_switch) & ~(ShiftMask | ControlMask);
  // A bit found for both counts as Alt.
  mods.altGr &= ~mods.alt;
  XFreeModifiermap(map);
  if (mods.alt == 0) mods.alt = Mod1Mask;
  return mods;
}
