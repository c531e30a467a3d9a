// GoogleTest first: Xlib's macros (None, Bool, Status) would rename names of its own.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "backends/x11/x_keys.h"

// What the layout gives for one press, handed out by the stub lookup as the input method would.
struct Press {
  const char* what;
  // The first four fields are the input and keys is the expected result, so a test row reads as
  // press, then outcome. An empty keys list means that the press must give nothing.
  KeySym sym;
  unsigned state;
  const char* text;
  std::vector<Key> keys;
};

// The context pointer carries the Press itself and the event is ignored, so symbol and text come
// from the row even where they would not match a real key code.
static void lookUpPress(XKeyEvent&, void* context, KeyText& text) {
  const Press& press = *static_cast<const Press*>(context);
  text.sym = press.sym;
  text.utf8 = press.text;
}

// The keys of a press, through the function the window thread calls for each KeyPress event.
static std::vector<Key> keysOf(const Press& press, const KeyMods& mods = KeyMods()) {
  // Only the type and the modifier state are filled in; the key code stays zero, which leaves the
  // lookup as the one source of symbol and text.
  XKeyEvent event{};
  event.type = KeyPress;
  event.state = press.state;
  KeyText text;
  std::vector<Key> keys{"left from before"};  // emptied first
  // KeyLookup's context is a plain void pointer, hence the const_cast; lookUpPress reads the Press
  // through a const reference and never writes to it.
  keysFromKeyPress(event, KeyLookup{lookUpPress, const_cast<Press*>(&press)}, mods, text, keys);
  return keys;
}

// Runs each row through keysOf. The trace puts the row's name into a failure message, which would
// otherwise show only two key lists.
static void expectKeys(const std::vector<Press>& presses, const KeyMods& mods = KeyMods()) {
  for (const Press& press : presses) {
    SCOPED_TRACE(press.what);
    EXPECT_EQ(keysOf(press, mods), press.keys);
  }
}

static Key ext(int code) {
  return extendedKey((unsigned char)code);
}

// Num Lock's bit is neither the alt nor the altGr bit of a default KeyMods, so a press carrying it
// must come out as if it were not set.
constexpr unsigned numLock = Mod2Mask;

TEST(XKeys, CommandKeysComeAsTheKeysTheProgramActsOn) {
  // Keypad symbols stand beside the plain ones because both must end in the same key: XK_KP_Up and
  // XK_Up each give keyUp.
  const std::pair<KeySym, Key> commandKeys[] = {
      {XK_Up, keyUp},
      {XK_Down, keyDown},
      {XK_Left, keyLeft},
      {XK_Right, keyRight},
      {XK_Home, keyHome},
      {XK_End, keyEnd},
      {XK_Prior, keyPageUp},
      {XK_Next, keyPageDown},
      {XK_Delete, keyDelete},
      {XK_F1, keyF1},
      {XK_F2, keyF2},
      {XK_F3, keyF3},
      {XK_F4, keyF4},
      {XK_F5, keyF5},
      {XK_F9, keyF9},
      {XK_F10, keyF10},
      {XK_F12, keyF12},
      {XK_KP_Up, keyUp},
      {XK_KP_Home, keyHome},
      {XK_KP_Next, keyPageDown},
      {XK_KP_Delete, keyDelete},
  };
  for (const auto& [sym, key] : commandKeys) {
    SCOPED_TRACE(XKeysymToString(sym));
    // Lock keys change nothing; the text the lookup adds (Delete's 0x7f) is not typed.
    for (unsigned state : {0u, unsigned(LockMask), numLock})
      EXPECT_EQ(keysOf({"", sym, state, "\x7f", {}}), std::vector<Key>{key});
    // Alt turns the same symbols into nothing at all, not into the key without its modifier.
    EXPECT_EQ(keysOf({"Alt", sym, Mod1Mask, "", {}}), std::vector<Key>{});
  }
}

// Shift leaves Up as it is but moves F2 to another code, and Ctrl+F2 has a third one. With both
// held, Ctrl+Shift+Next must give Ctrl's 118. The Shift+F2 row spells its key out as two bytes,
// 0xff and 0x55, instead of going through ext.
TEST(XKeys, ShiftAndCtrlGiveTheCodesOfTheirRows) {
  expectKeys({
      {"Shift+Up", XK_Up, ShiftMask, "", {keyUp}},
      {"Shift+F2", XK_F2, ShiftMask, "", {"\xff\x55"}},
      {"Ctrl+F2", XK_F2, ControlMask, "", {ext(95)}},
      {"Ctrl+Shift+Next", XK_Next, ControlMask | ShiftMask, "", {ext(118)}},  // Ctrl wins
      {"Shift+F10", XK_F10, ShiftMask, "", {ext(93)}},
      {"Ctrl+F10", XK_F10, ControlMask, "", {ext(103)}},
      {"F11", XK_F11, 0, "", {ext(133)}},
      {"Ctrl+Home", XK_Home, ControlMask, "", {ext(119)}},
  });
}

// These keys follow the symbol and not the text: Ctrl+KP_Enter gives a line feed although its text
// is empty. Shift+Tab has two rows since it may arrive as XK_ISO_Left_Tab or as XK_Tab with Shift,
// and both must give 15. The Alt rows carry text and still give no key.
TEST(XKeys, ControlKeys) {
  expectKeys({
      {"BackSpace", XK_BackSpace, 0, "\b", {"\b"}},
      {"Shift+BackSpace", XK_BackSpace, ShiftMask, "\b", {"\b"}},
      {"Tab", XK_Tab, 0, "\t", {"\t"}},
      {"Shift+Tab", XK_ISO_Left_Tab, ShiftMask, "", {ext(15)}},
      {"Shift+Tab as Tab", XK_Tab, ShiftMask, "\t", {ext(15)}},
      {"Ctrl+Tab", XK_Tab, ControlMask, "", {ext(148)}},
      {"Ctrl+Shift+Tab", XK_ISO_Left_Tab, ControlMask | ShiftMask, "", {ext(148)}},
      {"Return", XK_Return, 0, "\r", {"\r"}},
      {"Shift+Return", XK_Return, ShiftMask, "\r", {"\r"}},
      {"Ctrl+Return", XK_Return, ControlMask, "\n", {"\n"}},
      {"KP_Enter", XK_KP_Enter, 0, "\r", {"\r"}},
      {"Ctrl+KP_Enter", XK_KP_Enter, ControlMask, "", {"\n"}},
      {"Escape", XK_Escape, 0, "\x1b", {"\x1b"}},
      {"Ctrl+a", XK_a, ControlMask, "\x01", {"\x01"}},
      {"Ctrl+z", XK_z, ControlMask, "\x1a", {"\x1a"}},
      {"Ctrl+Shift+c", XK_C, ControlMask | ShiftMask, "\x03", {"\x03"}},
      {"Alt+Return", XK_Return, Mod1Mask, "\r", {}},
      {"Alt+Escape", XK_Escape, Mod1Mask, "\x1b", {}},
      {"Ctrl+Alt+a", XK_a, ControlMask | Mod1Mask, "\x01", {}},
  });
  // The letter symbols are consecutive, so the distance from XK_a plus one is the control code:
  // XK_c gives 2 + 1 = 3. Key(1, c) builds a key of that single byte.
  for (KeySym sym = XK_a; sym <= XK_z; ++sym)
    EXPECT_EQ(keyOfSymbol(sym, ControlMask, KeyMods()), Key(1, char(sym - XK_a + 1)));
}

// Text is split by UTF-8 character, not by byte: "ab" becomes two keys, while the two bytes of the
// o umlaut stay together as one. Ctrl+1 and Alt+q show that text is dropped when a command
// modifier is held.
TEST(XKeys, PrintableKeysComeAsTheirText) {
  expectKeys({
      {"a", XK_a, 0, "a", {"a"}},
      {"Shift+a", XK_A, ShiftMask, "A", {"A"}},
      {"space", XK_space, 0, " ", {" "}},
      {"keypad 5 with Num Lock", XK_KP_5, numLock, "5", {"5"}},
      {"keypad 8 with Num Lock and Shift: the cursor key",
       XK_KP_Up,
       numLock | ShiftMask,
       "",
       {keyUp}},
      {"a German o umlaut", XK_odiaeresis, 0, "\xc3\xb6", {"\xc3\xb6"}},
      {"two characters from the input method", XK_VoidSymbol, 0, "ab", {"a", "b"}},
      {"a control byte in the text", NoSymbol, 0, "\x01", {}},
      {"Ctrl+1", XK_1, ControlMask, "1", {}},
      {"Alt+q", XK_q, Mod1Mask, "q", {}},
      {"Shift+Alt+q", XK_Q, Mod1Mask | ShiftMask, "Q", {}},
      {"a modifier alone", XK_Shift_L, ShiftMask, "", {}},
  });
}

// German layout: AltGr is level 3 on Mod5; the layout's lookup gives its characters.
TEST(XKeys, AltGrTypesItsCharactersWhileAltWithAKeyGivesNothing) {
  // The order of precedence shows in the last two rows: AltGr beats Ctrl, so Ctrl+AltGr+q still
  // types its character, but Alt beats AltGr and the press gives nothing.
  expectKeys({
      {"AltGr+Q", XK_at, Mod5Mask, "@", {"@"}},
      {"AltGr+7", XK_braceleft, Mod5Mask, "{", {"{"}},
      {"AltGr+sharp s", XK_backslash, Mod5Mask, "\\", {"\\"}},
      {"AltGr+E", XK_EuroSign, Mod5Mask, "\u20ac", {"\xe2\x82\xac"}},
      {"Shift+AltGr+,", XK_multiply, Mod5Mask | ShiftMask, "\u00d7", {"\xc3\x97"}},
      {"Ctrl+AltGr+q", XK_at, Mod5Mask | ControlMask, "@", {"@"}},
      {"Alt+AltGr+q", XK_at, Mod5Mask | Mod1Mask, "@", {}},
  });
  // A layout with AltGr as Mode_switch on another modifier, and Alt on Mod4.
  KeyMods other;
  // With Alt moved to Mod4, Mod1 has no meaning left, so Mod1+q must type a plain q. This fails if
  // the masks are fixed in the code instead of read from KeyMods.
  other.alt = Mod4Mask;
  other.altGr = Mod3Mask;
  expectKeys({{"Mode_switch+q", XK_at, Mod3Mask | ControlMask, "@", {"@"}},
              {"Alt on Mod4", XK_q, Mod4Mask, "q", {}},
              {"Mod1, no Alt there", XK_q, Mod1Mask, "q", {"q"}}},
             other);
}

// Symbols from 0x1000000 up hold a Unicode code point in their lower bits, so 0x1000416 is U+0416,
// in UTF-8 the bytes 0xd0 0x96. Return, function keys, modifiers and NoSymbol must give an empty
// string.
TEST(XKeys, SymbolsTypeTheirCharactersWithoutAnInputMethod) {
  const std::pair<KeySym, const char*> cases[] = {
      {XK_a, "a"},
      {XK_asciitilde, "~"},
      {XK_odiaeresis, "\xc3\xb6"},
      {XK_ssharp, "\xc3\x9f"},
      {XK_EuroSign, "\xe2\x82\xac"},
      {0x1000416, "\xd0\x96"},
      {XK_KP_7, "7"},
      {XK_KP_Decimal, "."},
      {XK_Return, ""},
      {XK_F1, ""},
      {XK_Shift_L, ""},
      {NoSymbol, ""},
  };
  for (const auto& [sym, utf8] : cases) EXPECT_EQ(utf8OfSymbol(sym), utf8) << sym;
}
