// What a program wrote, kept within a fixed size however much it writes: its first bytes, its
// last bytes, how many there were in all, and the line it is writing now (for a progress line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct CapturedOutput {
  static constexpr size_t headLimit = 64 * 1024;
  static constexpr size_t tailLimit = 192 * 1024;
  static constexpr size_t lineLimit = 256;  // enough for any screen row

  std::string head;      // the first headLimit bytes
  std::string tailRing;  // the last bytes after the head, tailLimit at most, as a ring
  size_t tailStart = 0;  // where the oldest tail byte sits in tailRing once it is full
  uint64_t totalBytes = 0;
  std::string currentLine;  // the start of the line being written, up to lineLimit bytes
  std::string lastLine;     // the last line that ended and held something
};

void appendOutput(CapturedOutput& output, const char* bytes, size_t size);
// The kept bytes in order, with one line in place of what was left out between them.
std::string keptOutputText(const CapturedOutput& output);
// The line the program is writing now, or the last it finished when it has just ended one.
std::string latestOutputLine(const CapturedOutput& output);
