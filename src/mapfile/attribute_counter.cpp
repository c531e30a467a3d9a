#include "mapfile/attribute_counter.h"

#include <cstring>

#include "mapfile/quote_text.h"
#include "mapfile/text_file.h"

uint32_t countAttribute(const std::string& mapPath, const std::string& attribute) {
  const std::string key = quoteText(attribute);
  // A line never holds an LF, so a key with one in it can never start a line.
  if (key.find('\n') != std::string::npos) return 0;
  TextFile map = openInput(mapPath);
  uint32_t count = 0;
  size_t matched = 0;     // bytes of the key matched so far at the start of this line
  bool skipping = false;  // the line is decided; look only for its LF
  for (std::string_view bytes = bufferedBytes(map); !bytes.empty(); bytes = bufferedBytes(map)) {
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t pos = 0;
    while (pos < size) {
      if (skipping) {
        const void* lf = std::memchr(data + pos, '\n', size - pos);
        if (lf == nullptr) {
          pos = size;
          break;
        }
        pos = static_cast<const char*>(lf) - data + 1;
        skipping = false;
        matched = 0;
      }
      // Whole key in the buffer: one comparison decides the line.
      if (matched == 0 && size - pos >= key.size()) {
        if (std::memcmp(data + pos, key.data(), key.size()) == 0) ++count;
        skipping = true;
        continue;
      }
      while (pos < size && matched < key.size() && data[pos] == key[matched]) {
        ++pos;
        ++matched;
      }
      if (matched == key.size()) {
        ++count;
        skipping = true;
      } else if (pos < size) {
        skipping = true;  // a byte differed: the LF search starts at it, which may be the LF
      }
    }
    skipBytes(map, size);
  }
  closeFile(map);
  return count;
}
