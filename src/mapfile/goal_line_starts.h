// Finding, in a piece of a map, the lines that may be of a kind the goal radius upgrade reads
// whole: those whose first byte is a quote, a brace or a blank. Most lines of a map are brush
// faces, which begin with "(", so the screen passes over nearly all of them.
#pragma once
#include <cstddef>
#include <cstdint>

// Whether a line beginning with c may be of a kind.
bool mayStartKind(char c);

// Starts of lines whose first byte may begin a kind, found from pos (where the LF before a start
// is looked for) up to end; pos is advanced past what was screened. At most capacity starts are
// given at once; data holds a readable byte past end.
using KindStartScanner = size_t (*)(const char* data, size_t& pos, size_t end, uint32_t* starts,
                                    size_t capacity);

// The portable screen, the reference every faster one must agree with.
size_t likelyStartsPortable(const char* data, size_t& pos, size_t end, uint32_t* starts,
                            size_t capacity);
// The fastest screen this machine runs.
size_t likelyStarts(const char* data, size_t& pos, size_t end, uint32_t* starts, size_t capacity);
