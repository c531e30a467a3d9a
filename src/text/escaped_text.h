// Text for a terminal line: names as they are, but no byte in them that a terminal acts on.
#pragma once
#include <string>
#include <string_view>

// Every control byte (0 to 31, 127) as a C escape: "\n", "\t", "\r", or octal as "\033";
// every other byte, UTF-8 included, unchanged.
std::string escapeControlBytes(std::string_view text);
