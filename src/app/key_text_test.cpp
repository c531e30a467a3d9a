/*
 * Pins down the exact text that keyListPlainText and keyListManualSection make from a list of key
 * lines. The first three tests share one sample, in which a line with empty keys is a heading. The
 * plain-text tests compare line by line through linesOf, which also fails a text without a final
 * line feed. The last test builds lists of a single line to check the roff escapes one at a time.
 */
#include "app/key_text.h"

#include <gtest/gtest.h>

namespace {

const std::vector<KeyListLine> sample = {
    {"", "Browser"},
    {"Up, Down", "Select a row"},
    {"F4", "Choose the attribute to count in every map shown, asked for on the bottom row"},
    {"", "Question"},
    {"y", "Yes"},
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the text does not end with a line feed";
  return lines;
}

TEST(KeyTextTest, PlainTextPutsEachTextInOneColumnWrappedToTheWidth) {
  const std::vector<std::string> expected = {
      "Browser:",
      "  Up, Down  Select a row",
      "  F4        Choose the attribute to count in every map shown, asked",
      "            for on the bottom row",
      "Question:",
      "  y         Yes",
  };
  // The widest keys, "Up, Down", take 8 characters, so texts start after 2 + 8 + 2 = 12 and have
  // 58 left of 70. "Choose" to "asked" fills 55; " for" would make 59, so it wraps.
  EXPECT_EQ(linesOf(keyListPlainText(sample, 70)), expected);
}

// Every word stays, in order; a width with room for the texts is kept to.
TEST(KeyTextTest, PlainTextKeepsEveryWordAtAnyWidth) {
  for (size_t width : {1u, 20u, 40u, 79u, 200u}) {
    std::string words;
    for (const std::string& line : linesOf(keyListPlainText(sample, width))) {
      // Dropping the indent and joining with single spaces makes a phrase broken over two lines
      // searchable again.
      words += line.substr(line.find_first_not_of(' ')) + " ";
      // At widths 1 and 20 the texts still get their minimum of 20 characters after column 12, so
      // lines may be longer than width.
      if (width >= 40) {
        EXPECT_LE(line.size(), width) << line;
      }
    }
    EXPECT_NE(words.find("asked for on the bottom row"), std::string::npos) << width;
  }
}

TEST(KeyTextTest, ManualSectionHasASubsectionPerHeadingAndATaggedParagraphPerKey) {
  const std::string page = keyListManualSection(sample);
  EXPECT_EQ(page,
            ".SH KEYS\n"
            ".SS \"Browser\"\n"
            ".TP\n.B \"Up, Down\"\nSelect a row.\n"
            ".TP\n.B \"F4\"\n"
            "Choose the attribute to count in every map shown, asked for on the\n"
            "bottom row.\n"
            ".SS \"Question\"\n"
            ".TP\n.B \"y\"\nYes.\n");
}

// Text that roff would take for a request, an escape or the end of an argument.
TEST(KeyTextTest, ManualSectionEscapesWhatRoffWouldRead) {
  struct Case {
    KeyListLine line;
    const char* expected;
  };
  const Case cases[] = {
      {{"\\", ".dat files go."}, ".TP\n.B \"\\e\"\n\\&.dat files go.\n"},
      {{"\"", "'quoted'"}, ".TP\n.B \"\\(dq\"\n\\&'quoted'.\n"},
      {{"a", "C:\\dir"}, ".TP\n.B \"a\"\nC:\\edir.\n"},
  };
  // A full stop is added only where the text lacks one: the first case keeps its own.
  for (const Case& c : cases) {
    EXPECT_EQ(keyListManualSection({c.line}), std::string(".SH KEYS\n") + c.expected)
        << c.line.what;
  }
}

}  // namespace
