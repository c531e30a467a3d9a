/*
 * Feeds each piece of output to two separate records: the line tracker sees all of it, then the
 * head takes bytes until it is full and the tail ring takes the rest. The readers put the ring
 * back in order and compare the kept size with the total to tell whether anything was dropped.
 * Where the output was cut into pieces does not change the result.
 */
#include "platform/process/captured_output.h"

#include <algorithm>
#include <cstring>

static void appendToTail(CapturedOutput& output, const char* bytes, size_t size) {
  std::string& ring = output.tailRing;
  const size_t limit = CapturedOutput::tailLimit;
  if (size >= limit) {  // only the last limit bytes can survive
    ring.assign(bytes + size - limit, limit);
    output.tailStart = 0;
    return;
  }
  // While the ring still grows, tailStart stays 0 and its bytes lie in order.
  if (ring.size() < limit) {
    const size_t room = std::min(size, limit - ring.size());
    ring.append(bytes, room);
    bytes += room;
    size -= room;
  }
  // Full: overwrite the oldest bytes in place, in at most two pieces.
  while (size > 0) {
    // With tailStart 8 bytes before the end, 20 new bytes go in as 8, then 12 from index 0, and
    // tailStart ends at 12, again the oldest byte.
    const size_t piece = std::min(size, limit - output.tailStart);
    std::memcpy(ring.data() + output.tailStart, bytes, piece);
    output.tailStart = (output.tailStart + piece) % limit;
    bytes += piece;
    size -= piece;
  }
}

static bool isLineEnd(char c) {
  return c == '\n' || c == '\r';
}

static bool holdsText(const std::string& line) {
  return line.find_first_not_of(" \t") != std::string::npos;
}

static std::string cutToLineLimit(std::string line) {
  if (line.size() > CapturedOutput::lineLimit) line.resize(CapturedOutput::lineLimit);
  return line;
}

static void appendWithinLimit(std::string& line, const char* bytes, size_t size) {
  // The inner min keeps the subtraction from wrapping around if the line is already over the
  // limit.
  const size_t room = CapturedOutput::lineLimit - std::min(CapturedOutput::lineLimit, line.size());
  line.append(bytes, std::min(room, size));
}

// Only the end of a piece can hold the latest lines: it is read backwards, line by line, until
// the last one that ended and held something.
static void followLines(CapturedOutput& output, const char* bytes, size_t size) {
  const char* end = bytes + size;
  const char* lineStart = end;
  while (lineStart > bytes && !isLineEnd(lineStart[-1])) --lineStart;
  if (lineStart == bytes) {  // no line ended: the line in progress goes on
    appendWithinLimit(output.currentLine, bytes, size);
    return;
  }
  // segmentEnd sits on a line's end character. Between the two of "\r\n" lies an empty segment,
  // passed over like a blank line.
  for (const char* segmentEnd = lineStart - 1;;) {
    const char* segmentStart = segmentEnd;
    while (segmentStart > bytes && !isLineEnd(segmentStart[-1])) --segmentStart;
    std::string line(segmentStart, std::min<size_t>(size_t(segmentEnd - segmentStart),
                                                    CapturedOutput::lineLimit));
    // The first line of the piece may have begun in earlier ones: "se" held in currentLine and
    // "cond\n" arriving now give "second".
    if (segmentStart == bytes) line = cutToLineLimit(output.currentLine + line);
    if (holdsText(line)) {
      output.lastLine = line;
      break;
    }
    if (segmentStart == bytes) break;
    segmentEnd = segmentStart - 1;
  }
  output.currentLine.clear();
  appendWithinLimit(output.currentLine, lineStart, size_t(end - lineStart));
}

void appendOutput(CapturedOutput& output, const char* bytes, size_t size) {
  if (size == 0) return;
  output.totalBytes += size;
  // Must come before the head takes its share, which moves bytes and size forward.
  followLines(output, bytes, size);
  if (output.head.size() < CapturedOutput::headLimit) {
    const size_t room = std::min(size, CapturedOutput::headLimit - output.head.size());
    output.head.append(bytes, room);
    bytes += room;
    size -= room;
  }
  if (size > 0) appendToTail(output, bytes, size);
}

static std::string tailInOrder(const CapturedOutput& output) {
  const std::string& ring = output.tailRing;
  return ring.substr(output.tailStart) + ring.substr(0, output.tailStart);
}

std::string keptOutputText(const CapturedOutput& output) {
  std::string tail = tailInOrder(output);
  const uint64_t kept = output.head.size() + tail.size();
  if (kept == output.totalBytes) return output.head + tail;
  // Cut at line ends, so that no half line stands on either side of the gap.
  std::string head = output.head;
  const size_t headEnd = head.find_last_of('\n');
  if (headEnd != std::string::npos) head.resize(headEnd + 1);
  const size_t tailStart = tail.find('\n');
  // If the only line end is the tail's last byte, cutting there would leave nothing, so the
  // partial line stays.
  if (tailStart != std::string::npos && tailStart + 1 < tail.size()) tail.erase(0, tailStart + 1);
  // Counted after the cuts, so the trimmed half lines are included in the number.
  const uint64_t leftOut = output.totalBytes - head.size() - tail.size();
  if (!head.empty() && head.back() != '\n') head += '\n';
  return head + "[... " + std::to_string(leftOut) + " bytes of output left out here ...]\n" + tail;
}

std::string latestOutputLine(const CapturedOutput& output) {
  if (holdsText(output.currentLine)) return output.currentLine;
  return output.lastLine;
}
