/*
 * Tests the key queue and the line editor that reads from it, on a headless screen whose window
 * takes scripted keys. Keys arrive either through queueKey, sometimes from a second thread, or
 * from window.script, which the window feeds in when keys are read. The line tests place the
 * cursor, fill the script and call inputLine; then they compare the returned line, the text read
 * back from the page's pixels and the cursor position. A script must be complete, with a key that
 * ends the input, before inputLine is called, because that call goes on waiting for keys until one
 * ends it.
 */
#include "platform/screen/keyboard.h"
#include "platform/screen/line_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/screen/text_screen.h"
#include "testing/headless_screen.h"
#include "testing/window_headless.h"

// One row of a table test: expectLines types the keys and compares what inputLine returns and how
// often it beeped. The name appears in the failure trace.
struct LineCase {
  const char* name;
  std::vector<Key> keys;  // Enter follows
  std::string line;
  int beeps;
};

class KeyboardTest : public ::testing::Test {
 protected:
  HeadlessScreen headless;
  // Bound to a member of headless, so headless has to be declared first.
  HeadlessWindow& window = headless.window;

  // A fatal failure here keeps the test body from running, so no test draws on a screen that did
  // not open.
  void SetUp() override { ASSERT_TRUE(headless.opened); }

  // Reads the text back from the pixels of page 0, one code page 437 byte per cell, so expected
  // rows are written in glyph bytes and not in UTF-8.
  std::string row(int r) { return pageRowText(pagePixels(0), r); }
  // Appends, so several script and typeText calls in a row build one sequence of keys.
  void script(std::initializer_list<Key> keys) { window.script.insert(window.script.end(), keys); }
  // Each case's keys, then Enter, into a fresh line at row 5.
  void expectLines(const std::vector<LineCase>& cases);
  // Makes one key of each byte, so it suits ASCII only: a UTF-8 character has to arrive as a
  // single key, and lone high bytes are ignored as typed text.
  void typeText(const std::string& text) {
    for (char c : text) window.script.push_back(Key(1, c));
  }
};

// The row as it should read: the text, then blanks to column 100.
static std::string rowOf(const std::string& text, int startColumn = 1) {
  // The text counts one byte per cell and must end by column 100; a longer one would make the
  // unsigned subtraction below wrap round.
  std::string full = std::string(startColumn - 1, ' ') + text;
  return full + std::string(100 - full.size(), ' ');
}

TEST_F(KeyboardTest, ReadKeyWithNothingPendingIsEmpty) {
  EXPECT_EQ(readKey(), Key());
}

// The wait ends when another thread queues a key or wakes it, without any polling of the queue:
// with a backend that feeds nothing through pump(), only the signal can end it.
// A wait given a time of its own ends by itself then, with no key and no wake; a key that comes
// first ends it as before. Both ways keys come: from a window's thread and from pump().
TEST_F(KeyboardTest, AKeyWaitWithADueTimeEndsThenByItself) {
  for (const bool fromThread : {true, false}) {
    SCOPED_TRACE(fromThread ? "keys from a thread" : "keys from pump");
    window.keysFromThread = fromThread;
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForKeyOrWake(now + std::chrono::milliseconds(30)), Key());
    // Only the lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now(), now + std::chrono::milliseconds(30));
    EXPECT_EQ(waitForKeyOrWake(now - std::chrono::seconds(1)), Key());  // already due
    queueKey("k");
    // The due time is an hour off, so a prompt return shows that the queued key ended the wait.
    EXPECT_EQ(waitForKeyOrWake(now + std::chrono::hours(1)), Key("k"));
  }
}

TEST_F(KeyboardTest, KeyWaitEndsOnAKeyOrAWakeFromAnotherThread) {
  window.keysFromThread = true;
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queueKey("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wakeKeyWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wakeKeyWait();
    queueKey(keyF2);
  });
  EXPECT_EQ(waitForKeyOrWake(), Key("x"));
  // This wait is ended by the first wakeKeyWait and so returns the empty key.
  EXPECT_EQ(waitForKeyOrWake(), Key());
  EXPECT_EQ(waitForAnyKey(), keyF2);  // a wake alone does not end it
  sender.join();
  EXPECT_EQ(readKey(), Key());
}

// A wake made before anyone waits is not lost: the first wait returns the key, and the second ends
// at once with the empty key.
TEST_F(KeyboardTest, PendingKeysComeBeforeAWake) {
  queueKey("a");
  wakeKeyWait();
  EXPECT_EQ(waitForKeyOrWake(), Key("a"));
  EXPECT_EQ(waitForKeyOrWake(), Key());
}

TEST_F(KeyboardTest, FullQueueLosesTheOldestKey) {
  // The queue holds 15 keys. Of the 16 from 'a' to 'p', the last pushes out 'a', so reading gives
  // 'b' to 'p' and then nothing.
  for (int i = 0; i < 16; ++i) queueKey(Key(1, char('a' + i)));
  for (int i = 1; i < 16; ++i) EXPECT_EQ(readKey(), Key(1, char('a' + i)));
  EXPECT_EQ(readKey(), Key());
  // The ring keeps working once it has wrapped round.
  queueKey(keyF2);
  queueKey("x");
  EXPECT_EQ(readKey(), keyF2);
  EXPECT_EQ(readKey(), "x");
  EXPECT_EQ(readKey(), Key());
}

TEST_F(KeyboardTest, ClearKeyQueueDropsPendingKeys) {
  queueKey("a");
  queueKey(keyUp);
  clearKeyQueue();
  EXPECT_EQ(readKey(), Key());
}

TEST_F(KeyboardTest, TakingAQueuedKeyLeavesTheOthersInOrder) {
  for (int round = 0; round < 3; ++round) {  // the ring's start moves each round
    queueKey("a");
    queueKey(keyCtrlC);
    queueKey("b");
    queueKey(keyClose);
    queueKey(keyCtrlC);
    // The queue's order decides, not the order of the list: the first keyCtrlC stands before
    // keyClose, so it is taken although keyClose is named first. The second keyCtrlC stays until
    // it is asked for below.
    EXPECT_EQ(takeQueuedKey({keyClose, keyCtrlC}), keyCtrlC);
    EXPECT_EQ(takeQueuedKey({keyClose}), keyClose);
    EXPECT_EQ(takeQueuedKey({keyF2}), Key());
    EXPECT_EQ(readKey(), "a");
    EXPECT_EQ(readKey(), "b");
    EXPECT_EQ(takeQueuedKey({keyCtrlC}), keyCtrlC);
    EXPECT_EQ(readKey(), Key());
  }
  for (int i = 0; i < 15; ++i) queueKey(Key(1, char('a' + i)));  // a full ring that wraps
  // Takes from both ends of the full ring, first the oldest key and then the newest; 'b' to 'n'
  // must remain in order.
  EXPECT_EQ(takeQueuedKey({"a", "o"}), "a");
  EXPECT_EQ(takeQueuedKey({"o"}), "o");
  for (int i = 1; i < 14; ++i) EXPECT_EQ(readKey(), Key(1, char('a' + i)));
  EXPECT_EQ(readKey(), Key());
  script({keyCtrlC, "x"});  // fed like readKey's keys: into an empty queue only
  EXPECT_EQ(takeQueuedKey({keyCtrlC}), keyCtrlC);
  // The x is not among the wanted keys, so it has to survive both of these calls and still be
  // there for readKey.
  EXPECT_EQ(takeQueuedKey({keyCtrlC}), Key());
  EXPECT_EQ(takeQueuedKey({keyCtrlC}), Key());
  EXPECT_EQ(readKey(), "x");
}

void KeyboardTest::expectLines(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window, so the count starts again for each.
    window.beeps = 0;
    window.presented.clear();  // a copy of the page per present adds up over the cases
    // Also drops a pending line feed. Text of earlier cases may stay on the page, which does no
    // harm because only the returned line is compared.
    locate(5, 1);
    window.script.assign(c.keys.begin(), c.keys.end());
    window.script.push_back(keyEnter);
    EXPECT_EQ(inputLine("", false, false), c.line);
    EXPECT_EQ(window.beeps, c.beeps);
    // A key left over would otherwise be typed into the next case.
    EXPECT_EQ(readKey(), Key()) << "a key outlived the input";
  }
}

// Takes copies, so a shared vector such as type120 is unchanged for the next case.
static std::vector<Key> with(std::vector<Key> a, std::vector<Key> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Up and down move the point by 100 characters, one screen row, or not at all. From the end of 120
// characters, up lands at 20; after home and one right, down goes from 1 to 101. After 21 rights
// the target would be 121, past the end, so the point stays at 21. Tabs count from the start of
// the line: after "ab" one adds 6 blanks.
TEST_F(KeyboardTest, EditingKeys) {
  const std::string x120(120, 'x');
  const std::vector<Key> type120(120, "x");
  expectLines({
      {"insert in the middle", {"a", "b", "c", keyLeft, keyLeft, "X"}, "aXbc", 0},
      {"escape empties", {"a", "b", keyEscape}, "", 0},
      {"escape then typing", {"a", "b", keyEscape, "c"}, "c", 0},
      {"close key ignored", {"a", keyClose, "b"}, "ab", 0},
      {"tab to a multiple of 8", {"a", "b", "\t", "c"}, "ab      c", 0},
      {"tab at 0", {"\t"}, "        ", 0},
      {"tab in the middle counts bytes", {"a", "b", "c", keyHome, keyRight, "\t"}, "a       bc", 0},
      {"backspace at 0", {keyBackspace, "a"}, "a", 0},
      {"backspace in the middle", {"a", "b", "c", keyLeft, keyBackspace}, "ac", 0},
      {"delete under the point", {"a", "b", "c", keyHome, keyDelete}, "bc", 0},
      {"delete at the end beeps", {"a", "b", keyDelete}, "ab", 1},
      {"delete on an empty line beeps", {keyDelete, keyDelete}, "", 2},
      {"left stops at 0", {"a", keyLeft, keyLeft, "b"}, "ba", 0},
      {"right stops at the end", {"a", keyLeft, keyRight, keyRight, "b"}, "ab", 0},
      {"home and end", {"b", keyHome, "a", keyEnd, "c"}, "abc", 0},
      {"up needs 100 bytes before the point", {"a", "b", keyUp, "c"}, "abc", 0},
      {"up by 100", with(type120, {keyUp, "U"}), x120.substr(0, 20) + "U" + x120.substr(20), 0},
      {"down by 100", with(type120, {keyHome, keyRight, keyDown, "D"}),
       x120.substr(0, 101) + "D" + x120.substr(101), 0},
      {"down past the end does nothing",
       with(type120,
            {keyHome,  keyRight, keyRight, keyRight, keyRight, keyRight, keyRight, keyRight,
             keyRight, keyRight, keyRight, keyRight, keyRight, keyRight, keyRight, keyRight,
             keyRight, keyRight, keyRight, keyRight, keyRight, keyRight, keyDown,  "D"}),
       x120.substr(0, 21) + "D" + x120.substr(21), 0},
      {"other keys ignored",
       {"a", keyF2, keyPageUp, extendedKey(82), "\x01", "\x1a", extendedKey(85)},
       "a",
       0},
      {"lone high bytes are no typed text", {"\x80", "\xff", "\xe1", "\x7f"}, "", 0},
  });
}

// The same moves with characters of two to four bytes, where the point must never stop inside one.
// Up from the end of 120 two-byte characters goes back to character 20, which is byte 40 and not
// byte 140.
TEST_F(KeyboardTest, EditingKeysTakeWholeUtf8Characters) {
  const Key oe = "\xc3\xb6", euro = "\xe2\x82\xac", smile = "\xf0\x9f\x98\x80";
  const std::vector<Key> oe120(120, oe);
  auto oes = [&](size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += oe;
    return text;
  };
  expectLines({
      {"characters typed as UTF-8", {"h", oe, "h", "l", "e"}, "h" + oe + "hle", 0},
      {"backspace takes a whole character", {"a", oe, keyBackspace}, "a", 0},
      {"backspace takes a four-byte character", {smile, keyBackspace, "a"}, "a", 0},
      {"delete takes a whole character", {oe, euro, keyHome, keyDelete}, euro, 0},
      {"left and right step over characters",
       {oe, euro, keyLeft, "x", keyLeft, keyLeft, "y", keyRight, keyRight, "z"},
       "y" + oe + "xz" + euro,
       0},
      {"tab counts characters", {oe, oe, "\t", "c"}, oe + oe + "      c", 0},
      {"up by 100 characters", with(oe120, {keyUp, "U"}), oes(20) + "U" + oes(100), 0},
      {"down by 100 characters", with(oe120, {keyHome, keyRight, keyDown, "D"}),
       oes(101) + "D" + oes(19), 0},
  });
}

TEST_F(KeyboardTest, CtrlEnterEndsTheInput) {
  // The z stands after the key that ends the input, so it must be left for the next reader.
  script({"o", "k", "\n", "z"});
  EXPECT_EQ(inputLine("", false, false), "ok");
  EXPECT_EQ(readKey(), "z");
}

TEST_F(KeyboardTest, EchoAndCursorAfterTheLine) {
  script({"a", "b", "c", keyLeft, keyLeft, "X", keyEnter});
  EXPECT_EQ(inputLine("Name", true, false), "aXbc");
  EXPECT_EQ(row(1), rowOf("Name? aXbc"));  // no cursor mark is left behind
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorColumn, 11);

  script({"d", "e", keyBackspace, keyBackspace, keyEnter});
  // The second prompt goes on at column 11, where the first input left the cursor.
  EXPECT_EQ(inputLine(" more", false, true), "");
  EXPECT_EQ(row(1), rowOf("Name? aXbc more"));
  EXPECT_EQ(screen.cursorRow, 2);
  EXPECT_EQ(screen.cursorColumn, 1);
}

TEST_F(KeyboardTest, Utf8CharactersEchoInOneCellEach) {
  script({"\xc3\xb6", "\xc3\x9f", keyLeft, "x", "\xe2\x82\xac", keyEnter});
  EXPECT_EQ(inputLine("Name", true, false), "\xc3\xb6x\xe2\x82\xac\xc3\x9f");
  EXPECT_EQ(row(1), rowOf("Name? \x94x\xfe\xe1"));
  EXPECT_EQ(screen.cursorColumn, 11);

  // Across the end of a row: 99 characters, then the line goes on in the next row.
  locate(3, 1);
  std::vector<Key> keys(99, "\xc3\xa9");
  // The a fills column 100 and the b goes to row 4. The three backspaces take b, a and one
  // accented character, leaving 98, so c lands in column 99 and row 4 is blank again.
  keys.insert(keys.end(), {"a", "b", keyBackspace, keyBackspace, keyBackspace, "c", keyEnter});
  window.script.insert(window.script.end(), keys.begin(), keys.end());
  std::string expected;
  for (int k = 0; k < 98; ++k) expected += "\xc3\xa9";
  EXPECT_EQ(inputLine("", false, false), expected + "c");
  EXPECT_EQ(row(3), rowOf(std::string(98, '\x82') + "c "));
  EXPECT_EQ(row(4), rowOf(""));
  EXPECT_EQ(screen.cursorRow, 3);
  EXPECT_EQ(screen.cursorColumn, 100);
}

TEST_F(KeyboardTest, AttributePromptStartsTypingAtColumn56) {
  script({"r", keyEnter});
  inputLine("Which attribute do you wish to check across your maps", true, false);
  // The prompt has 53 characters and "? " makes 55, so the r stands in column 56.
  EXPECT_EQ(row(1), rowOf("Which attribute do you wish to check across your maps? r"));
  EXPECT_EQ(screen.cursorColumn, 57);
}

TEST_F(KeyboardTest, CursorMarkShowsAtTheInsertionPoint) {
  script({"a", "b", keyLeft, keyEnter});
  inputLine(">", false, false);
  // Among the shown pages is one with the mark under the b: a line on the cell's bottom row.
  bool markSeen = false;
  // The mark is drawn over before each key is acted on, so the final page no longer has it and the
  // pages presented during the input are searched.
  for (const auto& page : window.presented) {
    uint32_t foreground, background;
    cellColors(page, 1, 3, foreground, background);
    const uint32_t* cell = page.data() + 2 * cellWidth;
    bool bottomLine =
        cell[15 * screenWidth] == colorWhite && cell[15 * screenWidth + 7] == colorWhite;
    if (bottomLine && pageRowText(page, 1).substr(0, 2) == ">a") markSeen = true;
  }
  EXPECT_TRUE(markSeen);
  EXPECT_EQ(row(1), rowOf(">ab"));
}

TEST_F(KeyboardTest, EchoContinuesOnTheNextRow) {
  locate(3, 95);
  typeText("0123456789");
  script({keyHome, "X", keyEnter});
  EXPECT_EQ(inputLine("ab", false, false), "X0123456789");
  // The prompt takes columns 95 and 96, leaving four cells in row 3. The X inserted at the front
  // pushes the 3 over to row 4, so the whole tail has to be redrawn across the row end.
  EXPECT_EQ(row(3), rowOf("abX012", 95));
  EXPECT_EQ(row(4), rowOf("3456789"));
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorColumn, 8);
}

TEST_F(KeyboardTest, LongLineAtTheBottomScrollsAndStaysEditable) {
  printText("top", false);
  locate(37, 1);
  typeText(std::string(120, 'x'));
  // 99 of the 120 characters fit after the P; the rest scroll the page by one row, so home must
  // find the line's start in row 36.
  script({keyHome, "X"});  // the line's start has moved up a row
  script({keyEnd, keyBackspace, keyEnter});
  std::string line = inputLine("P", false, false);
  EXPECT_EQ(line, "X" + std::string(119, 'x'));
  EXPECT_EQ(row(35), rowOf(""));
  EXPECT_EQ(row(36), "PX" + std::string(98, 'x'));
  EXPECT_EQ(row(37), rowOf(std::string(21, 'x')));
  EXPECT_NE(row(1), rowOf("top"));

  // Escape blanks every cell of the line, on both rows.
  locate(37, 1);
  // Without a prompt, 100 characters fill row 37 and 20 go on below; the scroll moves the earlier
  // PX row from 36 to 35.
  typeText(std::string(120, 'y'));
  script({keyEscape, keyEnter});
  EXPECT_EQ(inputLine("", false, false), "");
  EXPECT_EQ(row(35), "PX" + std::string(98, 'x'));
  EXPECT_EQ(row(36), rowOf(""));
  EXPECT_EQ(row(37), rowOf(""));
  EXPECT_EQ(screen.cursorRow, 36);
  EXPECT_EQ(screen.cursorColumn, 1);
}

TEST_F(KeyboardTest, PendingLineFeedIsCarriedOutFirst) {
  locate(37, 1);
  printText(std::string(100, '='), false);
  // Guards the setup: without a pending line feed the test would not reach the case it is about.
  ASSERT_TRUE(screen.pendingLineFeed);
  script({"z", keyEnter});
  EXPECT_EQ(inputLine("Q", false, false), "z");
  EXPECT_EQ(row(36), std::string(100, '='));
  EXPECT_EQ(row(37), rowOf("Qz"));
}

TEST_F(KeyboardTest, LineFillingTheBottomRowThenNewline) {
  locate(37, 1);
  // Showing the cursor mark after the 100th character needs a cell below the full row, which
  // scrolls once; the line end scrolls a second time, so the text ends up in row 35.
  typeText(std::string(100, 'x'));
  script({keyEnter});
  EXPECT_EQ(inputLine("", false, true), std::string(100, 'x'));
  // The full row moves the cursor below it, and the line end adds a row.
  EXPECT_EQ(row(35), std::string(100, 'x'));
  EXPECT_EQ(row(36), rowOf(""));
  EXPECT_EQ(row(37), rowOf(""));
  EXPECT_EQ(screen.cursorRow, 37);
  EXPECT_EQ(screen.cursorColumn, 1);
}

TEST_F(KeyboardTest, LineEndingAtTheBottomRightLeavesAPendingLineFeed) {
  locate(37, 91);
  typeText("012345678");
  // Moving the mark back to the point clears the pending line feed that the full row had set. When
  // the input ends, the last character is printed again to set it anew.
  script({keyHome, "X", keyEnter});  // the last byte reaches column 100, the point stays behind
  EXPECT_EQ(inputLine("", false, false), "X012345678");
  EXPECT_EQ(row(37), rowOf("X012345678", 91));
  // Whatever is printed next goes on a new bottom row.
  printText("n", false);
  EXPECT_EQ(row(36), rowOf("X012345678", 91));
  EXPECT_EQ(row(37), rowOf("n"));
}
