/*
 * Runs a table of names, control bytes and high bytes through the escaping.
 */
#include "text/escaped_text.h"

#include <gtest/gtest.h>

TEST(EscapedText, ControlBytesBecomeEscapesAndNothingElseChanges) {
  using namespace std::string_literals;
  const struct {
    // A std::string can hold the zero byte of one case, which is why that literal has the s
    // suffix.
    std::string text, escaped;
  } cases[] = {
      {"", ""},
      {"levels/a b.map", "levels/a b.map"},
      {"h\xc3\xb6hle \xff.map", "h\xc3\xb6hle \xff.map"},  // UTF-8 and stray high bytes stay
      {"\x1b[2Jx.map", "\\033[2Jx.map"},
      {"a\nCompiled 0 levels", "a\\nCompiled 0 levels"},
      {"\a\b\t\v\f\r", "\\a\\b\\t\\v\\f\\r"},
      {"x\0y"s, "x\\000y"},
      {"\x01\x1f\x7f~", "\\001\\037\\177~"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.escaped) << c.text;
}
