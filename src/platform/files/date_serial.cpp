// Date serials from calendar dates and file times, and calendar dates back from serials.
#include "platform/files/date_serial.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>

#include "platform/files/path_helpers.h"

// Days from 1 March of year 0 on the Gregorian calendar, counted so that any year works.
static long long daysFromCivil(long long year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

static const long long serialZero = daysFromCivil(1899, 12, 30);

double dateSerialOf(int year, int month, int day, int hours, int minutes, int seconds) {
  const long long dayNumber = daysFromCivil(year, month, day) - serialZero;
  // One division keeps serials strictly ordered by the second.
  const double timeOfDay = (hours * 3600 + minutes * 60 + seconds) / 86400.0;
  return static_cast<double>(dayNumber) + timeOfDay;
}

FileDate fileDateOf(const std::string& path) {
  struct stat info;
  if (!usablePath(path) || stat(path.c_str(), &info) != 0) return FileDate{};
  return fileDateOfTime(info.st_mtim);
}

FileDate fileDateOfTime(const struct timespec& modified) {
  return FileDate{timeDateSerial(modified.tv_sec),
                  int64_t(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec};
}

double fileDateSerial(const std::string& path) {
  return fileDateOf(path).serial;
}

double timeDateSerial(time_t time) {
  static const bool zoneRead = (tzset(), true);  // localtime_r alone need not read TZ
  (void)zoneRead;
  struct tm local;
  if (localtime_r(&time, &local) == nullptr) return 0;
  return dateSerialOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec);
}

CalendarDate dateOfSerial(double serial) {
  // Beyond this no year fits an int, and a NaN has no day at all.
  if (!(std::fabs(serial) < 1e11)) return CalendarDate{};
  const long long days = static_cast<long long>(std::floor(serial)) + serialZero + 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
  return date;
}
