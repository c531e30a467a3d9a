/*
 * Checks the grouping at its edges: zero, the step from three digits to four, a full leading
 * group, and the largest 64-bit value.
 */
#include "text/grouped_number.h"

#include <gtest/gtest.h>

TEST(GroupedNumber, PutsACommaBeforeEachGroupOfThreeDigits) {
  const struct {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {6592, "6,592"},
               {100000, "100,000"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(groupedNumber(c.value), c.text) << c.value;
}
