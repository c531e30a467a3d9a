/*
 * Checks date serials in both directions and the serials of file times. Conversion from a date is
 * compared with a slow count and with known values, conversion back with a table and a round trip
 * over many centuries. The file tests change the process's time zone, so they share a fixture that
 * puts it back afterwards.
 */
#include "platform/files/date_serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

// The day count as the rules state it, a year and a month at a time, to check the fast form.
static long long countedDays(int year, int month, int day) {
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The count starts at 1 January 1900, which is serial 2. For 30 December 1899 the year loop
  // gives 2 - 365 = -363, the eleven months before add 334 and the day adds 29, which makes 0.
  long long days = 2;
  for (int y = 1900; y < year; ++y) days += leap(y) ? 366 : 365;
  for (int y = year; y < 1900; ++y) days -= leap(y) ? 366 : 365;
  // The leap day is added only once February has been passed, so dates in January and February are
  // not shifted.
  for (int m = 1; m < month; ++m) days += monthLengths[m - 1] + (m == 2 && leap(year));
  return days + day - 1;
}

TEST(DateSerial, DayNumbersFollowTheCountingRule) {
  // February has 29 here so that leap days are tried too; the check in the loop skips that day in
  // common years.
  const int monthLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {1, 1600, 1700, 1800, 1899, 1900, 1901, 1999, 2000, 2012, 2024, 2100, 2400}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, 15, monthLengths[month - 1]}) {
        if (month == 2 && day == 29 && !((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) {
          continue;
        }
        EXPECT_EQ(dateSerialOf(year, month, day, 0, 0, 0),
                  static_cast<double>(countedDays(year, month, day)))
            << year << "-" << month << "-" << day;
      }
    }
  }
}

TEST(DateSerial, KnownSerials) {
  EXPECT_EQ(dateSerialOf(1899, 12, 30, 0, 0, 0), 0);
  EXPECT_EQ(dateSerialOf(1899, 12, 31, 0, 0, 0), 1);
  EXPECT_EQ(dateSerialOf(1900, 1, 1, 0, 0, 0), 2);
  EXPECT_EQ(dateSerialOf(1900, 3, 1, 0, 0, 0), 61);  // 1900 is no leap year
  EXPECT_EQ(dateSerialOf(2024, 1, 1, 0, 0, 0), 45292);
  EXPECT_EQ(dateSerialOf(2012, 7, 4, 18, 0, 0), 41094.75);
  // The time of day is added even before day zero: day -1 plus 0.75 is -0.25, not -1.75.
  EXPECT_EQ(dateSerialOf(1899, 12, 29, 18, 0, 0), -0.25);
  EXPECT_DOUBLE_EQ(dateSerialOf(2012, 7, 4, 6, 30, 45),
                   41094 + (6 * 3600 + 30 * 60 + 45) / 86400.0);
}

TEST(DateSerial, LaterSecondsGiveGreaterSerials) {
  // Starting from the last second of the day before puts the step over midnight under test as
  // well.
  double previous = dateSerialOf(2012, 7, 3, 23, 59, 59);
  for (int second = 0; second < 86400; ++second) {
    const double serial = dateSerialOf(2012, 7, 4, second / 3600, second / 60 % 60, second % 60);
    ASSERT_GT(serial, previous) << second;
    previous = serial;
  }
}

TEST(DateSerial, CalendarDateOfSerial) {
  // Fractions are floored, not cut towards zero, so -0.25 belongs to 29 December. Serials 60 and
  // 61 are neighbouring days because February 1900 has 28.
  const struct {
    double serial;
    int year, month, day;
  } cases[] = {
      {0, 1899, 12, 30},   {0.999, 1899, 12, 30}, {1, 1899, 12, 31},      {2, 1900, 1, 1},
      {45292, 2024, 1, 1}, {45292.5, 2024, 1, 1}, {41094.75, 2012, 7, 4}, {60, 1900, 2, 28},
      {61, 1900, 3, 1},    {-0.25, 1899, 12, 29}, {-1, 1899, 12, 29},     {-365, 1898, 12, 30},
      {-693593, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const CalendarDate date = dateOfSerial(c.serial);
    EXPECT_EQ(date.year, c.year) << c.serial;
    EXPECT_EQ(date.month, c.month) << c.serial;
    EXPECT_EQ(date.day, c.day) << c.serial;
  }
}

TEST(DateSerial, SerialsAndDatesRoundTrip) {
  // The range runs from before year 0 to the 25th century, so negative years and eras are covered.
  // Noon adds exactly 0.5, which a double holds without rounding, so exact equality is fair.
  for (long long serial = -800000; serial <= 200000; serial += 7) {
    const CalendarDate date = dateOfSerial(serial + 0.5);
    ASSERT_EQ(dateSerialOf(date.year, date.month, date.day, 12, 0, 0), serial + 0.5) << serial;
  }
}

TEST(DateSerial, SerialsWithoutADayGiveTheDefaultDate) {
  // A NaN fails every comparison and the others exceed the limit, so all are turned away before
  // the conversion to an integer, which would be undefined for them.
  for (double serial : {double(NAN), double(INFINITY), -double(INFINITY), 1e300}) {
    const CalendarDate date = dateOfSerial(serial);
    EXPECT_EQ(date.year, 1899);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 30);
  }
}

// TZ belongs to the whole process, so each test's change has to be undone before another test
// runs.
class FileDateSerial : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string savedZone;
  bool hadZone = false;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    // hadZone keeps an unset TZ apart from an empty one.
    if (const char* zone = getenv("TZ")) hadZone = true, savedZone = zone;
  }
  void TearDown() override {
    if (hadZone) {
      setenv("TZ", savedZone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Changing the environment is not enough: the C library keeps the zone it last read until it
    // is told to read again.
    tzset();
  }
  // Stamps the file with a local time as mktime reads it in the current zone.
  void stamp(const std::string& path, int year, int month, int day, int h, int m, int s) {
    struct tm t = {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    // -1 lets mktime decide whether summer time applies; a fixed 0 would shift the July stamps by
    // an hour in zones that have it.
    t.tm_hour = h, t.tm_min = m, t.tm_sec = s, t.tm_isdst = -1;
    setFileTime(path, mktime(&t), 999999999);
  }
};

TEST_F(FileDateSerial, LocalTimeToTheSecondInSeveralZones) {
  const std::string path = dir / "a.map";
  writeFile(path, "{}");
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    setenv("TZ", zone, 1);
    // timeDateSerial calls tzset just once in the process, so every later change of zone must be
    // announced here.
    tzset();
    stamp(path, 2012, 7, 4, 18, 0, 0);
    // The file's absolute time differs from zone to zone, yet 18:00 local time must give .75 in
    // each. July and January cover summer and standard time.
    EXPECT_EQ(fileDateSerial(path), 41094.75) << zone;
    stamp(path, 2024, 1, 1, 0, 0, 1);
    EXPECT_EQ(fileDateSerial(path), 45292 + 1 / 86400.0) << zone;
  }
}

TEST_F(FileDateSerial, ZeroWhenTheFileCannotBeExamined) {
  EXPECT_EQ(fileDateSerial(dir / "missing.map"), 0);
  EXPECT_EQ(fileDateSerial(""), 0);
  ASSERT_EQ(symlink("gone", (dir / "dangling").c_str()), 0);
  // The lookup follows links, so a link to nothing counts as a missing file.
  EXPECT_EQ(fileDateSerial(dir / "dangling"), 0);
  // An unknown time cannot be told from serial 0 itself, so it comes back as 30 December 1899.
  const CalendarDate date = dateOfSerial(fileDateSerial(dir / "missing.map"));
  EXPECT_EQ(date.year, 1899);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 30);
}
