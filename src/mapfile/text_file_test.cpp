/*
 * Drives the text file reader and writer through real files in a scratch directory and checks
 * lines, fields, numbers and raw chunks against exact expected bytes. Reading tests create a file
 * from a byte string, open it, and walk it by line, by field or by buffer; writing tests write,
 * close, and only then compare what is on disk. Files that cannot be opened get the same calls,
 * which must yield empty results and a failed close. The number, field and quoting conversions at
 * string level are tested without files.
 */
#include "mapfile/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "text/quote_text.h"

// GoogleTest builds a new fixture for each test, so each has its own directory and the shared
// default name cannot clash between tests. Within a table loop the rows reuse that one path, so a
// row's file is finished with before the next is made.
class TextFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test builds paths on an empty
  // directory name.
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

  std::string pathOf(const std::string& name) const { return dir / name; }

  std::string makeFile(const std::string& bytes, const std::string& name = "data.txt") const {
    const std::string path = pathOf(name);
    writeFile(path, bytes);
    return path;
  }

  // The callers' line scan: a line is read before the first end test.
  static std::vector<std::string> scanLines(const std::string& path) {
    TextFile file = openInput(path);
    std::vector<std::string> lines;
    // Reading first means that an empty or missing file still yields one empty line. After "one\n"
    // the end is reached at once, so a final line end adds no extra line.
    do {
      lines.push_back(readLine(file));
    } while (!atEnd(file));
    closeFile(file);
    return lines;
  }

  // Reads exactly count fields without an end test, so rows can also check that fields past the
  // end come back empty.
  std::vector<std::string> tokensOf(const std::string& bytes, size_t count) const {
    TextFile file = openInput(makeFile(bytes));
    std::vector<std::string> tokens;
    for (size_t i = 0; i < count; ++i) tokens.push_back(readToken(file));
    return tokens;
  }

  ScratchDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LineEndsAreReadByTheLineRules) {
  // An LF takes up to two CRs before it along, so three CRs leave one in the line. At the end of
  // the file without an LF just one CR is dropped: "last\r\r" gives "last\r". A CR further inside
  // a line is kept.
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\r\ntwo", {"one", "two"}},
      {"one\r\r\r\n", {"one\r"}},
      {"last\r", {"last"}},
      {"last\r\r", {"last\r"}},
      {"a\rb\n", {"a\rb"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"no end", {"no end"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(scanLines(makeFile(c.bytes)), c.lines) << c.bytes;
}

TEST_F(TextFileTest, MissingFileReadsAsEmptyAndSwallowsNothing) {
  const std::string missing = pathOf("missing.map");
  EXPECT_EQ(scanLines(missing), Lines{""});
  TextFile file = openInput(missing);
  EXPECT_EQ(file.fd, -1);
  EXPECT_TRUE(atEnd(file));
  EXPECT_EQ(readToken(file), "");
  EXPECT_EQ(readUnsigned(file), 0u);
  EXPECT_TRUE(bufferedBytes(file).empty());
  EXPECT_FALSE(closeFile(file));
}

TEST_F(TextFileTest, NonRegularFilesAreNotOpenedAndNeverBlock) {
  const std::string fifo = pathOf("pipe");
  // Nothing holds the other end of the pipe, so a plain blocking open for reading or writing would
  // hang here. A directory can be opened for reading by the system, so refusing it takes a check
  // of the file's kind.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir.path, fifo}) {
    TextFile in = openInput(path);
    EXPECT_EQ(in.fd, -1) << path;
    EXPECT_EQ(readLine(in), "");
    TextFile out = openOutput(path);
    EXPECT_EQ(out.fd, -1) << path;
    writeLine(out, "swallowed");
    EXPECT_FALSE(closeFile(out));
  }
}

TEST_F(TextFileTest, UnreadableFileReadsAsEmpty) {
  const std::string path = makeFile("secret\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root may read a file whatever its mode bits say, so under root the check has to run in a child
  // with another user's rights.
  if (geteuid() != 0) {
    EXPECT_EQ(scanLines(path), Lines{""});
    return;
  }
  const int status = childStatus(
      [&] {
        // The child's verdict travels back as its exit status, 0 when all three conditions hold.
        TextFile file = openInput(path);
        return file.fd == -1 && atEnd(file) && readLine(file).empty() ? 0 : 1;
      },
      ChildUser::nobody);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TextFileTest, LinesLongerThanTheBufferAndLineEndsAcrossRefills) {
  const size_t bufferSize = 64 * 1024;
  const std::string huge(3 * bufferSize + 17, 'x');
  // The CR ends one buffer and its LF starts the next; then two CRs straddle a refill.
  const std::string first(bufferSize - 1, 'a');
  // With 65535 bytes in the first line, its CR sits at offset 65535 and its LF at 65536. The
  // second line starts at 65537 and has 65534 bytes, which puts its two CRs at 131071 and 131072,
  // on either side of the next boundary. Changing the buffer size or either length moves the line
  // ends off the edges.
  const std::string second(bufferSize - 2, 'b');
  const std::string bytes = first + "\r\n" + second + "\r\r\n" + huge + "\nend";
  EXPECT_EQ(scanLines(makeFile(bytes)), (Lines{first, second, huge, "end"}));
}

TEST_F(TextFileTest, BoundedLinesReadAsLinesAndRefuseOneTooLong) {
  const size_t most = 100 * 1024;  // more than the buffer: the bound holds across refills
  const std::string full(most, 'a'), over(most + 1, 'b');
  const struct {
    std::string bytes;
    bool whole;
    std::string line;
  } cases[] = {
      {"one\r\ntwo\r\n", true, "one"},    {"one\r\r\n", true, "one"}, {"", true, ""},
      {full + "\r\n" + over, true, full}, {full, true, full},         {full + "\r", true, full},
      {over + "\n", false, ""},           {over, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    TextFile file = openInput(makeFile(c.bytes));
    std::string line;
    EXPECT_EQ(readLineUpTo(file, most, line), c.whole);
    // After a refusal the content of line is left open; only its length is checked below.
    if (c.whole) {
      EXPECT_EQ(line, c.line);
    }
    EXPECT_LE(line.size(), most + 2);
  }
}

TEST_F(TextFileTest, StringFieldsFollowTheFieldRules) {
  // Unquoted fields lose leading blanks but keep trailing ones, and end at a comma, CR, LF or
  // CRLF. A quote counts only at the start of a field; in a"b" it is ordinary text. After a
  // closing quote, blanks and one separator are skipped, but other text there starts the next
  // field: "ab"cd gives ab, then cd. An unclosed quote runs to the line end, commas included.
  const struct {
    std::string bytes;
    Lines tokens;
  } cases[] = {
      {"\"C:\\my maps\\a b\",x\r\nnext\r\n", {"C:\\my maps\\a b", "x", "next"}},
      {"  word\r\n", {"word", ""}},
      {"word  \r\n", {"word  ", ""}},
      {"C:\\Games\\levels,old\r\n./\r\n", {"C:\\Games\\levels", "old", "./"}},
      {"\r\nsecond", {"", "second"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"\"ab\"cd,e", {"ab", "cd", "e"}},
      {"\"ab\" \t, e", {"ab", "e"}},
      {"\"ab\"  \r\nc", {"ab", "c"}},
      {"\"open, quote\nnext", {"open, quote", "next"}},
      {"\"to the end", {"to the end", ""}},
      {"a\"b\",c", {"a\"b\"", "c"}},
      {"\t x y ,z", {"x y ", "z"}},
      {",", {"", ""}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokensOf(c.bytes, c.tokens.size()), c.tokens) << c.bytes;
}

TEST_F(TextFileTest, FieldsStopAtTheirLengthLimits) {
  const std::string longText(4096, 'a');
  // A field that is full at 4096 bytes ends without a separator, and the rest becomes the next
  // field. If a comma follows directly, it is still consumed, so no empty field appears between
  // the two. In the quoted row the leftover closing quote is plain text, since it no longer starts
  // a field.
  EXPECT_EQ(tokensOf(longText + "bcd,e", 3), (Lines{longText, "bcd", "e"}));
  EXPECT_EQ(tokensOf(longText + "  x", 2), (Lines{longText, "x"}));
  EXPECT_EQ(tokensOf(longText + ",x", 2), (Lines{longText, "x"}));
  EXPECT_EQ(tokensOf("\"" + longText + "q\"", 2), (Lines{longText, "q\""}));

  // 67 bytes are one number field; the 68th byte starts the next.
  TextFile file = openInput(makeFile(std::string(66, '0') + "12,3\r\n"));
  EXPECT_EQ(readUnsigned(file), 1u);
  EXPECT_EQ(readUnsigned(file), 2u);
  EXPECT_EQ(readUnsigned(file), 3u);
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFileTest, NumberFieldsEndAtBlanksAndGoOnAfterQuotes) {
  // Unlike string fields, numbers end at a blank, and a closing quote does not end them: "5"6
  // reads as 56. The last field gives 8, yet the end is reached after it, so the rest of the
  // quoted text is consumed too.
  TextFile file = openInput(makeFile("12 34\r\n\"5\"6, 7,\"8 9\"\n"));
  for (uint32_t expected : {12u, 34u, 56u, 7u, 8u}) EXPECT_EQ(readUnsigned(file), expected);
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFileTest, NumberFieldsReadFromFiles) {
  const struct {
    std::string bytes;
    uint32_t value;
  } cases[] = {
      {"12\r\n", 12},
      {" 12\r\n", 12},
      {"12abc\r\n", 12},
      {"12XyZ\r\n", 12},
      {"abc\r\n", 0},
      {"\r\n", 0},
      {"99999999999", 4294967295u},
  };
  for (const auto& c : cases) {
    TextFile file = openInput(makeFile(c.bytes));
    EXPECT_EQ(readUnsigned(file), c.value) << c.bytes;
  }
}

// Whole numbers clamp at 4294967295, but a point or an exponent (E or D) switches to rounding and
// then wrapping modulo 2^32. So 99999999999 clamps, while 99999999999.0 loses 23 times 4294967296
// and gives 1215752191. Negatives wrap as well: -2.6 rounds to -3, which is 4294967293.
TEST(UnsignedOfField, ConvertsByTheNumberRule) {
  // After &, H means hexadecimal, B binary, and O or no letter octal. Digits stop at the first one
  // outside the base, so &b102 is binary 10, or 2.
  const struct {
    std::string field;
    uint32_t value;
  } cases[] = {
      {"12", 12},
      {"  42", 42},
      {"+7", 7},
      {"-1", 4294967295u},
      {"-0", 0},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},
      {"12x9", 12},
      {"x12", 0},
      {"", 0},
      {"&HFF", 255},
      {"&hff", 255},
      {"&hFFFFFFFFFF", 4294967295u},
      {"&B101", 5},
      {"&b102", 2},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&", 0},
      {"&H", 0},
      {"&X1", 0},
      {"1.4", 1},
      {"1.6", 2},
      {"2.5", 2},  // a tie goes to the even neighbour
      {"3.5", 4},
      {"12.", 12},
      {".7", 1},
      {"1e3", 1000},
      {"1E+3x", 1000},
      {"12D2", 1200},
      {"15d-1", 2},
      {"12d", 12},
      {"12e", 12},
      {"12e+", 12},
      {"-1.0", 4294967295u},
      {"-2.6", 4294967293u},
      {"4294967296.0", 0},
      {"99999999999.0", 1215752191u},
      {"1e999", 0},
      {"1e-999", 0},
      {"hello", 0},
      {"1.2.3", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(unsignedOfField(c.field), c.value) << c.field;
}

TEST(FirstField, CutsTheAnswerOutOfATypedLine) {
  const struct {
    std::string line;
    std::string field;
  } cases[] = {
      {"a,b", "a"}, {"  x y", "x y"}, {"\"q, r\" z", "q, r"}, {"\"classname\"", "classname"},
      {"", ""},     {"   ", ""},      {"path  ", "path  "},
  };
  for (const auto& c : cases) EXPECT_EQ(firstField(c.line), c.field) << c.line;
}

TEST_F(TextFileTest, WritesLinesAndNumbersWithCrLf) {
  const std::string path = pathOf("out.txt");
  TextFile file = openOutput(path);
  ASSERT_NE(file.fd, -1);
  writeLine(file, "hello");
  writeLine(file, "");
  // An LF inside the text goes out as it is, so this one call would read back as two lines.
  writeLine(file, "a\nb");
  writeUnsigned(file, 12);
  writeUnsigned(file, 0);
  writeUnsigned(file, 4294967295u);
  writeBytes(file, "raw");
  // Written bytes may still be pending in memory, so the file is compared only after closing.
  EXPECT_TRUE(closeFile(file));
  EXPECT_EQ(readFile(path), "hello\r\n\r\na\nb\r\n12\r\n0\r\n4294967295\r\nraw");
}

TEST_F(TextFileTest, OpenOutputTruncatesAnExistingFile) {
  const std::string path = makeFile("old contents that are long\r\n");
  TextFile file = openOutput(path);
  writeUnsigned(file, 3);
  EXPECT_TRUE(closeFile(file));
  EXPECT_EQ(readFile(path), "3\r\n");
}

TEST_F(TextFileTest, WrittenLinesReadBackUnchanged) {
  // LF is the one byte a line cannot carry through a round trip. A trailing CR would not survive
  // either: "a\r" is written as "a\r\r\n", and reading drops both CRs.
  std::string everyByte;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n') everyByte += static_cast<char>(b);
  }
  const Lines lines = {"plain",      "",        "  blanks  ",
                       "cr\rinside", everyByte, std::string(200000, 'z')};
  const std::string path = pathOf("round.txt");
  TextFile out = openOutput(path);
  for (const auto& line : lines) writeLine(out, line);
  EXPECT_TRUE(closeFile(out));
  EXPECT_EQ(scanLines(path), lines);
}

TEST_F(TextFileTest, LargeWritesArriveWhole) {
  const std::string path = pathOf("big.txt");
  std::string expected;
  TextFile file = openOutput(path);
  // These lines come to 198890 bytes, so they pass through the buffer several times before the
  // single large block.
  for (int i = 0; i < 30000; ++i) {
    writeUnsigned(file, static_cast<uint32_t>(i));
    expected += std::to_string(i) + "\r\n";
  }
  const std::string block(150000, 'q');
  writeBytes(file, block);
  expected += block;
  EXPECT_TRUE(flushToDisk(file));
  writeLine(file, "tail");
  expected += "tail\r\n";
  EXPECT_TRUE(closeFile(file));
  EXPECT_EQ(readFile(path), expected);
}

TEST_F(TextFileTest, UnopenableOutputSwallowsWrites) {
  TextFile file = openOutput(pathOf("no/such/dir/out.txt"));
  EXPECT_EQ(file.fd, -1);
  writeLine(file, "lost");
  writeUnsigned(file, 5);
  EXPECT_FALSE(flushToDisk(file));
  EXPECT_FALSE(closeFile(file));
}

TEST_F(TextFileTest, AFailedWriteIsReportedByCloseAndFlush) {
  const std::string path = pathOf("limited.txt");
  const int status = childStatus([&] {
    // A file size limit makes writes past 1000 bytes fail with EFBIG instead of a signal.
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too, which an unprivileged process cannot undo, so this runs in a
    // child and leaves the other tests alone.
    const rlimit limit = {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    TextFile flushed = openOutput(path);
    writeLine(flushed, std::string(2000, 'x'));
    const bool flushFailed = !flushToDisk(flushed) && flushed.writeFailed;
    // The failure sticks to the file: close must report it again although the flush already did.
    // The second file shows that it does not spread to others.
    const bool closeFailed = !closeFile(flushed);
    TextFile small = openOutput(path + ".ok");
    writeLine(small, "fits");
    const bool smallClosed = closeFile(small);
    return flushFailed && closeFailed && smallClosed ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(path).size(), 1000u);  // the file holds what reached it
}

TEST_F(TextFileTest, StreamingAccessMixesWithLineReads) {
  TextFile file = openInput(makeFile("abc\ndef\nlast"));
  EXPECT_EQ(bufferedBytes(file), "abc\ndef\nlast");
  // Looking at the buffered bytes consumes nothing; skipBytes does. Two bytes skipped leave "c" as
  // the rest of the first line.
  skipBytes(file, 2);
  EXPECT_EQ(readLine(file), "c");
  EXPECT_EQ(bufferedBytes(file), "def\nlast");
  skipBytes(file, 4);
  EXPECT_FALSE(atEnd(file));
  EXPECT_EQ(readToken(file), "last");
  EXPECT_TRUE(atEnd(file));
  EXPECT_TRUE(bufferedBytes(file).empty());
}

TEST_F(TextFileTest, StreamingAccessWalksALargeFileInChunks) {
  std::string bytes;
  for (int i = 0; i < 50000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  TextFile file = openInput(makeFile(bytes));
  std::string seen;
  for (std::string_view chunk = bufferedBytes(file); !chunk.empty(); chunk = bufferedBytes(file)) {
    EXPECT_LE(chunk.size(), 96u * 1024u);  // the file's buffer, whatever the file's size
    seen.append(chunk);
    // The skip is what moves the loop on, and the chunk is copied out before it.
    skipBytes(file, chunk.size());
  }
  EXPECT_EQ(seen, bytes);
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFileTest, MovingAndDestroyingKeepPendingWrites) {
  const std::string first = pathOf("first.txt");
  const std::string second = pathOf("second.txt");
  {
    TextFile a = openOutput(first);
    writeLine(a, "one");
    // The pending "one" moves along with the descriptor, so both lines reach the first file in
    // order.
    TextFile b = std::move(a);
    EXPECT_EQ(a.fd, -1);
    writeLine(a, "lost");  // a moved-from file is not open
    writeLine(b, "two");
    TextFile c = openOutput(second);
    writeLine(c, "three");
    c = std::move(b);  // closes the second file, with its pending line
    writeLine(c, "four");
  }  // the destructor closes the first file
  EXPECT_EQ(readFile(first), "one\r\ntwo\r\nfour\r\n");
  EXPECT_EQ(readFile(second), "three\r\n");
}

TEST(QuoteText, AddsOneQuoteOnEachSideAndEscapesNothing) {
  EXPECT_EQ(quoteText(""), "\"\"");
  EXPECT_EQ(quoteText("classname"), "\"classname\"");
  // With nothing escaped, text that contains a quote does not read back whole: as a field, this
  // result would end after "a ".
  EXPECT_EQ(quoteText("a \"b\"\\"), "\"a \"b\"\\\"");
}
