/*
 * Tests the splitting of a command line into words and the filling of "{}" in such words, each
 * from a table of inputs and expected results. The two functions are tested apart: no case hands
 * the words from one to the other.
 */
#include "text/command_words.h"

#include <gtest/gtest.h>

using Words = std::vector<std::string>;

TEST(CommandWords, SplitsAtBlanksAndGroupsInQuotes) {
  const struct {
    std::string line;
    Words words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"/usr/games/tiltworld --level {}", {"/usr/games/tiltworld", "--level", "{}"}},
      {"  game\t\t-x   {}  ", {"game", "-x", "{}"}},
      {"\"/opt/my game/run\" {}", {"/opt/my game/run", "{}"}},
      {"game --name=\"a b\" c", {"game", "--name=a b", "c"}},
      {"game \"\" x", {"game", "", "x"}},
      {"game \"open to the end", {"game", "open to the end"}},
      {"game \"a\"\"b\"", {"game", "ab"}},
      {"g\\\"x", {"g\\x"}},  // no escapes: the backslash stays, the quote groups
  };
  for (const auto& c : cases) EXPECT_EQ(commandWords(c.line), c.words) << c.line;
}

TEST(CommandWords, PlaceholderReplacedEverywhereOrAppended) {
  // The value has a space and braces of its own, so a result that split it or took "{y}" for a
  // placeholder would not match.
  const std::string sol = "/home/a/levels/x {y}.sol";
  const struct {
    Words words;
    Words result;
  } cases[] = {
      {{"game", "--level", "{}"}, {"game", "--level", sol}},
      {{"game", "--level={}"}, {"game", "--level=" + sol}},
      {{"game", "{}", "{}{}"}, {"game", sol, sol + sol}},
      {{"game", "-x"}, {"game", "-x", sol}},
      {{"game", "{ }"}, {"game", "{ }", sol}},
  };
  for (const auto& c : cases) EXPECT_EQ(withPlaceholder(c.words, sol), c.result);
}

// In "{{}}" the search finds "{}" at byte 1, so the outer braces stay around the value and give
// "{v}".
TEST(CommandWords, PlaceholderIsReplacedOnceWhereverItStands) {
  const struct {
    Words words;
    std::string value;
    Words result;
  } cases[] = {
      {{"{{}}"}, "v", {"{v}"}},   {{"{}x{}", "{"}, "v", {"vxv", "{"}}, {{"{}}{"}, "v", {"v}{"}},
      {{"{}"}, "a{}b", {"a{}b"}},  // what it stands for is never read again
      {{"{}{}"}, "", {""}},       {{"-{}-"}, "{}", {"-{}-"}},
  };
  for (const auto& c : cases) EXPECT_EQ(withPlaceholder(c.words, c.value), c.result);
}
