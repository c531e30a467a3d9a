// Bytes copied on to a descriptor that may stop taking them (a pipe no one reads, a terminal
// stopped with Ctrl+S) without the copier ever waiting on it: what cannot go now waits, bounded,
// and a destination that takes nothing for stallMs is given up for good, by every copy to it,
// with one line on standard error. Any program's output copied to bakeUI's own goes through it.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

struct OutputCopy {
  int target = 1;        // where the bytes go; -1 once given up or once writing there failed
  int fd = -1;           // what is written: target, or a non-blocking description of it of its own
  bool ownFd = false;    // fd is that description, closed with the copy
  bool inPieces = true;  // a write to fd could block: only what poll says fits goes at a time
  std::string pending;   // bytes not written yet, from sent on
  size_t sent = 0;
  std::chrono::steady_clock::time_point lastTaken;  // while bytes wait: when some last went
  int stallMs = 3000;
};

constexpr size_t copyPendingLimit = 256 * 1024;  // then the source waits for the destination

// Sets up the writing to copy.target; a destination given up before stays given up.
void openOutputCopy(OutputCopy& copy);
// Drops what still waits and closes the copy's own descriptor.
void closeOutputCopy(OutputCopy& copy);
// Adds bytes and writes what the destination takes now.
void copyOut(OutputCopy& copy, const char* bytes, size_t size);
// Writes what the destination takes now; gives it up once it has taken nothing for stallMs.
void flushOutputCopy(OutputCopy& copy);
bool copyWaiting(const OutputCopy& copy);  // bytes wait for the destination
bool copyFull(const OutputCopy& copy);     // so many that the source should wait too
