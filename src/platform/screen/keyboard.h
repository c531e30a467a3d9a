// Keys as byte strings, the key queue the window fills, and line input on the work page.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Empty: no key; one byte: an ASCII character or control key; two bytes: 255 and an extended
// code; two to four bytes not starting with 255: a typed UTF-8 character.
using Key = std::string;

inline Key extendedKey(unsigned char code) {
  return Key{char(255), char(code)};
}
inline const Key keyUp = extendedKey(72);
inline const Key keyDown = extendedKey(80);
inline const Key keyLeft = extendedKey(75);
inline const Key keyRight = extendedKey(77);
inline const Key keyHome = extendedKey(71);
inline const Key keyEnd = extendedKey(79);
inline const Key keyPageUp = extendedKey(73);
inline const Key keyPageDown = extendedKey(81);
inline const Key keyDelete = extendedKey(83);
inline const Key keyF2 = extendedKey(60);
inline const Key keyF3 = extendedKey(61);
inline const Key keyF4 = extendedKey(62);
inline const Key keyF12 = extendedKey(134);
inline const Key keyClose = extendedKey(107);  // the window's close button
inline const Key keyEnter = "\r";
inline const Key keyEscape = "\x1b";
inline const Key keyBackspace = "\b";
inline const Key keyF1 = extendedKey(59);
inline const Key keyF5 = extendedKey(63);
inline const Key keyF6 = extendedKey(64);
inline const Key keyF7 = extendedKey(65);
inline const Key keyF8 = extendedKey(66);
inline const Key keyF9 = extendedKey(67);
inline const Key keyF10 = extendedKey(68);
inline const Key keyTab = "\t";
inline const Key keyShiftTab = extendedKey(15);
inline const Key keyCtrlC = "\x03";

// Window side: adds a key, dropping the oldest when 15 are pending.
void queueKey(const Key& key);
void clearKeyQueue();

// A key that types text: a printable ASCII byte, or one whole UTF-8 character as its bytes.
bool isTypedText(const Key& key);

Key readKey();
// Blocks until a key is pending and returns it, or until wakeKeyWait() and returns the empty key.
Key waitForKeyOrWake();
// The same, but also returns the empty key once due has come: the logic looks again by itself.
Key waitForKeyOrWake(std::optional<std::chrono::steady_clock::time_point> due);
Key waitForAnyKey();  // the same, but only a key ends it
void wakeKeyWait();   // any thread: the logic has something to show without a key
// Removes the oldest pending key that is one of wanted and returns it, leaving the others
// pending in their order; empty when none of them is pending.
Key takeQueuedKey(const std::vector<Key>& wanted);
// How many keys have been queued so far: a mark that tells the keys pressed after it.
uint64_t keyQueueMark();
// Blocks until a key queued after the mark is pending and takes it; the keys queued before the
// mark stay pending in their order.
Key waitForKeyQueuedAfter(uint64_t mark);
// True when one of wanted is pending; every key stays pending.
bool keyPending(const std::vector<Key>& wanted);
void sleepMs(int milliseconds);
