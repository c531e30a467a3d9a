/*
 * Checks that the kept text and the latest line are the same however the output is split. The same
 * text is fed in pieces of several sizes, and the results are compared with the text itself or
 * with a run that got it in one piece.
 */
#include "platform/process/captured_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Numbered lines, so that every kept byte shows where it came from.
static std::string numberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the output\n";
  return text;
}

// pieceSize must not be 0, or the loop would never advance.
static CapturedOutput captured(const std::string& text, size_t pieceSize) {
  CapturedOutput output;
  for (size_t at = 0; at < text.size(); at += pieceSize) {
    appendOutput(output, text.data() + at, std::min(pieceSize, text.size() - at));
  }
  return output;
}

TEST(CapturedOutput, SmallOutputIsKeptWhole) {
  const std::string text = "bake.exe: compiling a.map\r\nwarning: \x07 odd\n";
  // Pieces of one byte also part the "\r\n" pair.
  for (size_t piece : {size_t(1), size_t(5), text.size()}) {
    EXPECT_EQ(keptOutputText(captured(text, piece)), text) << piece;
  }
}

// However the bytes arrive, the same first and last bytes are kept and the gap is counted.
TEST(CapturedOutput, BigOutputKeepsItsStartAndEndWithTheGapCounted) {
  const std::string text = numberedLines(60000);  // about 1.4 MB
  const std::string whole = keptOutputText(captured(text, text.size()));
  // 1000 divides neither limit, so pieces straddle the end of the head and the ring's wrap; 65536
  // fills the head exactly; 300000 leaves more than tailLimit after the head and so replaces the
  // whole ring at once.
  for (size_t piece : {size_t(1000), size_t(4096), size_t(65536), size_t(300000)}) {
    const CapturedOutput output = captured(text, piece);
    EXPECT_EQ(output.totalBytes, text.size());
    EXPECT_LE(output.head.size() + output.tailRing.size(),
              CapturedOutput::headLimit + CapturedOutput::tailLimit);
    EXPECT_EQ(keptOutputText(output), whole) << piece;
  }
  const size_t gap = whole.find("[... ");
  ASSERT_NE(gap, std::string::npos);
  const std::string head = whole.substr(0, gap);
  const size_t gapEnd = whole.find('\n', gap) + 1;
  const std::string tail = whole.substr(gapEnd);
  EXPECT_EQ(text.compare(0, head.size(), head), 0);
  EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0);
  EXPECT_EQ(head.back(), '\n');
  // 25 is the length of that last line with its line end.
  EXPECT_EQ(tail.rfind("line 59999 of the output\n"), tail.size() - 25);
  EXPECT_EQ(tail.substr(0, 5), "line ");  // cut at a line end, not inside a line
  const uint64_t leftOut = text.size() - head.size() - tail.size();
  EXPECT_EQ(whole.substr(gap, gapEnd - gap),
            "[... " + std::to_string(leftOut) + " bytes of output left out here ...]\n");
  // Each of the two cuts drops at most one line of 25 bytes, so 100 leaves slack.
  EXPECT_GE(head.size() + tail.size(), CapturedOutput::headLimit + CapturedOutput::tailLimit - 100);
}

TEST(CapturedOutput, LatestLineIsTheOneBeingWrittenOrTheLastThatHeldText) {
  struct Case {
    std::vector<std::string> pieces;
    const char* latest;
  };
  // A carriage return ends a line too, as progress displays use it; blank lines, whether in the
  // same piece or a later one, must not displace the last line that held text.
  const Case cases[] = {
      {{"first\nsecond\n"}, "second"},
      {{"first\nsec"}, "sec"},
      {{"fi", "rst", "\nse", "cond\n"}, "second"},
      {{"first\r\n\r\n   \n"}, "first"},
      {{"first\n", "\n", "  \n"}, "first"},
      {{"working  10%\rworking  20%\r"}, "working  20%"},
      {{"working  10%\rworking  2"}, "working  2"},
      {{"only\n"}, "only"},
      {{""}, ""},
  };
  for (const Case& c : cases) {
    CapturedOutput output;
    for (const std::string& piece : c.pieces) appendOutput(output, piece.data(), piece.size());
    EXPECT_EQ(latestOutputLine(output), c.latest) << c.pieces.front();
  }
}

TEST(CapturedOutput, LatestLineKeepsItsStartWithinTheLimit) {
  const std::string longLine = "start" + std::string(100000, 'x');
  // With pieces of 7 the limit falls inside one: 36 pieces make 252 bytes, and the next may add
  // only 4.
  for (size_t piece : {size_t(7), longLine.size()}) {
    CapturedOutput output = captured(longLine, piece);
    EXPECT_EQ(latestOutputLine(output), longLine.substr(0, CapturedOutput::lineLimit));
    // Ending the line moves its kept start from currentLine to lastLine, so the answer must stay
    // the same.
    appendOutput(output, "\n", 1);
    EXPECT_EQ(latestOutputLine(output), longLine.substr(0, CapturedOutput::lineLimit));
  }
}
