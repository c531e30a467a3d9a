// Any mask and values through formatUsing, any text and width through wrapText. Wrapping may
// only insert spaces: taking the inserted spaces out again gives back the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/format_using.h"
#include "text/wrap_text.h"

static void checkFormat(FuzzedDataProvider& input) {
  const std::string mask = input.ConsumeRandomLengthString(300);
  std::vector<FieldValue> values(input.ConsumeIntegralInRange(0, 12));
  for (FieldValue& value : values) {
    if (input.ConsumeBool()) {
      value = input.ConsumeRandomLengthString(40);
    } else {
      value = input.ConsumeIntegral<int64_t>();
    }
  }
  const std::string out = formatUsing(mask, values);
  fuzzCheck(out == formatUsing(mask, values), "formatUsing gives the same text every time");
  if (mask.find_first_of("\\#") == std::string::npos) {
    fuzzCheck(out == mask, "a mask without fields prints as it is");
  }
  if (values.empty()) {
    fuzzCheck(mask.compare(0, out.size(), out) == 0, "without values only the leading text");
  }
  // A field grows by at most "%", a sign, 20 digits, six separators and an exponent.
  const size_t most = (values.size() + 1) * (mask.size() + 40);
  fuzzCheck(out.size() <= most, "the output stays within the mask and value sizes");
}

// Only spaces were added, and the other bytes kept their order.
static bool onlySpacesInserted(const std::string& text, const std::string& wrapped) {
  size_t t = 0;
  for (const char c : wrapped) {
    if (t < text.size() && c == text[t]) {
      ++t;
    } else if (c != ' ') {
      return false;
    }
  }
  return t == text.size();
}

static void checkWrap(FuzzedDataProvider& input) {
  const uint16_t width = input.ConsumeBool() ? input.ConsumeIntegralInRange<uint16_t>(0, 120)
                                             : input.ConsumeIntegral<uint16_t>();
  std::string text = input.ConsumeRandomLengthString(4000);
  // Now and then a text long enough to reach the 16-bit limit.
  if (!text.empty() && input.ConsumeIntegralInRange(0, 31) == 0) {
    const size_t target = input.ConsumeIntegralInRange<size_t>(60000, 70000);
    while (text.size() < target) text += text.substr(0, target - text.size());
  }
  const std::string wrapped = wrapText(text, width);
  fuzzCheck(onlySpacesInserted(text, wrapped), "wrapText only inserts spaces");
  if (width == 0 || text.size() < width || text.size() >= 65535) {
    fuzzCheck(wrapped == text, "no wrapping below the width, at width 0 or past the limit");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    checkFormat(input);
  } else {
    checkWrap(input);
  }
  return 0;
}
