#include "backends/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

static std::vector<Key> textKeys(const char* utf8, uint16_t mod) {
  std::vector<Key> keys;
  keysFromText(utf8, mod, SDLK_UNKNOWN, keys);
  return keys;
}

static std::vector<Key> eventKeys(const SDL_Event& event, SdlKeyState& state) {
  std::vector<Key> keys{"left from before"};  // emptied first
  keysFromEvent(event, state, keys);
  return keys;
}

static Key ext(int code) {
  return extendedKey((unsigned char)code);
}

// The keys the program acts on, each from the key that the key list names.
static const std::pair<SDL_Keycode, Key> commandKeys[] = {
    {SDLK_UP, keyUp},         {SDLK_DOWN, keyDown},
    {SDLK_LEFT, keyLeft},     {SDLK_RIGHT, keyRight},
    {SDLK_HOME, keyHome},     {SDLK_END, keyEnd},
    {SDLK_PAGEUP, keyPageUp}, {SDLK_PAGEDOWN, keyPageDown},
    {SDLK_DELETE, keyDelete}, {SDLK_F1, keyF1},
    {SDLK_F2, keyF2},         {SDLK_F3, keyF3},
    {SDLK_F4, keyF4},         {SDLK_F5, keyF5},
    {SDLK_F9, keyF9},         {SDLK_F10, keyF10},
    {SDLK_F12, keyF12},
};

TEST(SdlKeys, CommandKeysComeAsTheKeysTheProgramActsOn) {
  for (const auto& [sym, key] : commandKeys) {
    SCOPED_TRACE(SDL_GetKeyName(sym));
    EXPECT_EQ(keyFromKeyDown(sym, KMOD_NONE), key);
    // Lock keys change nothing.
    EXPECT_EQ(keyFromKeyDown(sym, KMOD_CAPS | KMOD_NUM), key);
  }
  // Shift leaves a cursor key as it is and makes a function key another one, as does Ctrl.
  EXPECT_EQ(keyFromKeyDown(SDLK_UP, KMOD_LSHIFT), keyUp);
  EXPECT_EQ(keyFromKeyDown(SDLK_F2, KMOD_LSHIFT), Key("\xff\x55"));
  EXPECT_EQ(keyFromKeyDown(SDLK_F2, KMOD_RSHIFT), Key("\xff\x55"));
  EXPECT_EQ(keyFromKeyDown(SDLK_F2, KMOD_LCTRL), ext(95));
  EXPECT_EQ(keyFromKeyDown(SDLK_PAGEDOWN, KMOD_RCTRL | KMOD_SHIFT), ext(118));  // Ctrl wins
}

// F10 gives its key now that it makes the next profile active; with Shift and Ctrl it gives
// the codes of its row, with Alt nothing.
TEST(SdlKeys, AltGivesNothingAndF10ItsCodes) {
  for (const auto& [sym, key] : commandKeys) {
    EXPECT_EQ(keyFromKeyDown(sym, KMOD_LALT), Key());
    EXPECT_EQ(keyFromKeyDown(sym, KMOD_RALT | KMOD_CTRL), Key());
  }
  EXPECT_EQ(keyFromKeyDown(SDLK_F10, KMOD_LSHIFT), ext(93));
  EXPECT_EQ(keyFromKeyDown(SDLK_F10, KMOD_LCTRL), ext(103));
  for (SDL_Keycode sym : {SDLK_a, SDLK_z, SDLK_RETURN, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_TAB})
    EXPECT_EQ(keyFromKeyDown(sym, KMOD_LALT), Key());
}

TEST(SdlKeys, ControlKeys) {
  struct {
    SDL_Keycode sym;
    uint16_t mod;
    Key key;
  } cases[] = {
      {SDLK_BACKSPACE, KMOD_NONE, "\b"},
      {SDLK_BACKSPACE, KMOD_LSHIFT, "\b"},
      {SDLK_TAB, KMOD_NONE, "\t"},
      {SDLK_RETURN, KMOD_NONE, "\r"},
      {SDLK_RETURN, KMOD_LSHIFT, "\r"},
      {SDLK_RETURN, KMOD_LCTRL, "\n"},
      {SDLK_KP_ENTER, KMOD_NONE, "\r"},
      {SDLK_KP_ENTER, KMOD_RCTRL, "\n"},
      {SDLK_ESCAPE, KMOD_NONE, "\x1b"},
      {SDLK_ESCAPE, KMOD_LSHIFT, "\x1b"},
      {SDLK_a, KMOD_LCTRL, "\x01"},
      {SDLK_z, KMOD_RCTRL, "\x1a"},
      {SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, "\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym));
    EXPECT_EQ(keyFromKeyDown(c.sym, c.mod), c.key);
  }
  for (SDL_Keycode sym = SDLK_a; sym <= SDLK_z; ++sym)
    EXPECT_EQ(keyFromKeyDown(sym, KMOD_LCTRL), Key(1, char(sym - SDLK_a + 1)));
}

TEST(SdlKeys, PrintableKeysComeOnlyAsText) {
  // The press of a printable key gives nothing; its text event gives the byte.
  for (SDL_Keycode sym : {SDLK_a, SDLK_1, SDLK_SPACE, SDLK_MINUS, SDLK_KP_5, SDLK_LSHIFT})
    for (uint16_t mod : {KMOD_NONE, KMOD_LSHIFT}) EXPECT_EQ(keyFromKeyDown(sym, mod), Key());
  EXPECT_EQ(textKeys("a", KMOD_NONE), std::vector<Key>{"a"});
  EXPECT_EQ(textKeys("A", KMOD_LSHIFT), std::vector<Key>{"A"});
  EXPECT_EQ(textKeys("@", KMOD_MODE), std::vector<Key>{"@"});  // AltGr types
  EXPECT_EQ(textKeys("a", KMOD_LALT), std::vector<Key>{});
  EXPECT_EQ(textKeys("1", KMOD_LCTRL), std::vector<Key>{});
  EXPECT_EQ(textKeys("ab", KMOD_NONE), (std::vector<Key>{"a", "b"}));
}

// A key press and the text it types, as SDL reports them on X.
struct TypedCase {
  const char* what;
  SDL_Keycode sym;
  uint16_t mod;
  const char* text;
  std::vector<Key> keys;
};

TEST(SdlKeys, AltGrTypesItsCharactersWhileAltWithAKeyGivesNothing) {
  const TypedCase cases[] = {
      // German layout: AltGr comes as right Alt, the key as its plain keycode.
      {"AltGr+Q", SDLK_q, KMOD_RALT, "@", {"@"}},
      {"AltGr+7", SDLK_7, KMOD_RALT, "{", {"{"}},
      {"AltGr+sharp s", 0xDF, KMOD_RALT, "\\", {"\\"}},
      {"AltGr+<", SDLK_LESS, KMOD_RALT, "|", {"|"}},
      {"AltGr++", SDLK_PLUS, KMOD_RALT, "~", {"~"}},
      {"AltGr+E", SDLK_e, KMOD_RALT, "\u20ac", {"\xe2\x82\xac"}},
      {"Shift+AltGr+,", SDLK_COMMA, KMOD_RALT | KMOD_LSHIFT, "\u00d7", {"\xc3\x97"}},
      {"AltGr+M", SDLK_m, KMOD_RALT, "\u00b5", {"\xc2\xb5"}},
      {"AltGr as Mode_switch", SDLK_q, KMOD_MODE, "@", {"@"}},
      // Right Alt that is plain Alt (US layout): the key's own character is a command.
      {"right Alt+a", SDLK_a, KMOD_RALT, "a", {}},
      {"Shift+right Alt+a", SDLK_a, KMOD_RALT | KMOD_RSHIFT, "A", {}},
      {"right Alt+1", SDLK_1, KMOD_RALT, "1", {}},
      // Left Alt is always a command modifier.
      {"left Alt+q", SDLK_q, KMOD_LALT, "q", {}},
      {"left Alt+q giving @", SDLK_q, KMOD_LALT, "@", {}},
      {"both Alts", SDLK_q, KMOD_LALT | KMOD_RALT, "@", {}},
      // Ctrl with left Alt is a command; Ctrl with right Alt is AltGr where Ctrl+Alt stands in.
      {"Ctrl+left Alt+q", SDLK_q, KMOD_LCTRL | KMOD_LALT, "@", {}},
      {"Ctrl+right Alt+q", SDLK_q, KMOD_LCTRL | KMOD_RALT, "@", {"@"}},
      {"Ctrl+right Alt+a", SDLK_a, KMOD_LCTRL | KMOD_RALT, "a", {}},
      {"Ctrl+a", SDLK_a, KMOD_LCTRL, "a", {}},
      {"plain q", SDLK_q, KMOD_NONE, "q", {"q"}},
      {"Shift+q", SDLK_q, KMOD_LSHIFT, "Q", {"Q"}},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.what);
    SdlKeyState state;
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = c.sym;
    down.key.keysym.mod = c.mod;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, c.text);
    const std::vector<Key> pressed = eventKeys(down, state);
    if (c.mod & (KMOD_ALT | KMOD_MODE)) {
      EXPECT_EQ(pressed, std::vector<Key>{});
    }
    EXPECT_EQ(eventKeys(text, state), c.keys);
  }
  // Alt+F4 neither delivers a key nor is taken for text.
  EXPECT_EQ(keyFromKeyDown(SDLK_F4, KMOD_LALT), Key());
  EXPECT_EQ(keyFromKeyDown(SDLK_F4, KMOD_RALT), Key());
}

TEST(SdlKeys, KeypadFollowsNumLockAndShift) {
  EXPECT_EQ(keyFromKeyDown(SDLK_KP_8, KMOD_NONE), keyUp);
  EXPECT_EQ(keyFromKeyDown(SDLK_KP_PERIOD, KMOD_NONE), keyDelete);
  EXPECT_EQ(keyFromKeyDown(SDLK_KP_3, KMOD_LCTRL), ext(118));
  EXPECT_EQ(keyFromKeyDown(SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT), keyUp);
  // Here X types the digit, which arrives as text.
  EXPECT_EQ(keyFromKeyDown(SDLK_KP_8, KMOD_NUM), Key());
  EXPECT_EQ(keyFromKeyDown(SDLK_KP_8, KMOD_LSHIFT), Key());
}

TEST(SdlKeys, TypedCharactersArriveAsTheirUtf8Bytes) {
  // Every character of code page 437 above ASCII, one key each, byte for byte as typed.
  const std::string high =
      "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫"
      "╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
  std::vector<Key> keys = textKeys(high.c_str(), KMOD_NONE);
  ASSERT_EQ(keys.size(), 128u);
  std::string joined;
  for (const Key& key : keys) {
    EXPECT_TRUE(key.size() >= 2 && key.size() <= 3) << key;
    joined += key;
  }
  EXPECT_EQ(joined, high);
  std::string ascii;
  for (int b = 32; b < 127; ++b) ascii += char(b);
  keys = textKeys(ascii.c_str(), KMOD_NONE);
  ASSERT_EQ(keys.size(), 95u);
  for (int i = 0; i < 95; ++i) EXPECT_EQ(keys[i], Key(1, char(32 + i)));
}

TEST(SdlKeys, CharactersWithoutAGlyphStillArriveButControlsAndBrokenTextDoNot) {
  const struct {
    const char* text;
    std::vector<Key> keys;
  } cases[] = {
      {"\u20ac", {"\xe2\x82\xac"}},                        // euro
      {"\u65e5x", {"\xe6\x97\xa5", "x"}},                  // a CJK character
      {"\U0001F600", {"\xf0\x9f\x98\x80"}},                // an emoji
      {"\u263a\u2302", {"\xe2\x98\xba", "\xe2\x8c\x82"}},  // graphic forms of control bytes
      {"\x7f\t\u0085", {}},                                // DEL, Tab, a C1 control
      {"\xc3", {}},
      {"\xff"
       "b\x80",
       {"b"}},
      {"\xc0\xaf", {}},  // an overlong "/"
  };
  for (const auto& c : cases) EXPECT_EQ(textKeys(c.text, KMOD_NONE), c.keys) << c.text;
}

TEST(SdlKeys, EventsNeverGiveAKeyTwice) {
  SdlKeyState state;
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "a");

  // Plain a: nothing from the press, the byte from its text.
  down.key.keysym.sym = SDLK_a;
  down.key.keysym.mod = KMOD_NONE;
  EXPECT_EQ(eventKeys(down, state), std::vector<Key>{});
  EXPECT_EQ(eventKeys(text, state), std::vector<Key>{"a"});
  // An auto-repeat sends both again and adds one more key.
  down.key.repeat = 1;
  EXPECT_EQ(eventKeys(down, state), std::vector<Key>{});
  EXPECT_EQ(eventKeys(text, state), std::vector<Key>{"a"});
  // Alt+a: some systems still send the text; it is dropped.
  down.key.keysym.mod = KMOD_LALT;
  EXPECT_EQ(eventKeys(down, state), std::vector<Key>{});
  EXPECT_EQ(eventKeys(text, state), std::vector<Key>{});
  // Ctrl+a: the press gives 1, any text after it nothing.
  down.key.keysym.mod = KMOD_LCTRL;
  EXPECT_EQ(eventKeys(down, state), std::vector<Key>{"\x01"});
  EXPECT_EQ(eventKeys(text, state), std::vector<Key>{});
  // Up: the press gives the key.
  down.key.keysym.sym = SDLK_UP;
  down.key.keysym.mod = KMOD_NONE;
  EXPECT_EQ(eventKeys(down, state), std::vector<Key>{keyUp});
  SDL_Event up{};
  up.type = SDL_KEYUP;
  up.key.keysym.sym = SDLK_UP;
  EXPECT_EQ(eventKeys(up, state), std::vector<Key>{});
}
