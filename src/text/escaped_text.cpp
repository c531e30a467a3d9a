/*
 * Copies text byte by byte, swapping control bytes for a named escape or, where none exists, an
 * octal one.
 */
#include "text/escaped_text.h"

static const char* namedEscape(unsigned char byte) {
  switch (byte) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return nullptr;
  }
}

std::string escapeControlBytes(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and count as below 32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      escaped += c;
    } else if (const char* named = namedEscape(byte)) {
      escaped += named;
    } else {
      escaped += '\\';
      // Byte 27 gives 0, 3, 3: three digits, whatever its value.
      for (const int shift : {6, 3, 0}) escaped += char('0' + ((byte >> shift) & 7));
    }
  }
  return escaped;
}
