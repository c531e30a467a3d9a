// Date serials: days since 30 December 1899 with the time of day as the fraction.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

struct CalendarDate {
  int year = 1899;
  int month = 12;
  int day = 30;
};

double dateSerialOf(int year, int month, int day, int hours, int minutes, int seconds);
// A file's modification time as its date serial, and in full (nanoseconds since the epoch) to
// tell two times of the same second apart; both 0 when unknown.
struct FileDate {
  double serial = 0;
  int64_t nanoseconds = 0;
};
FileDate fileDateOf(const std::string& path);
FileDate fileDateOfTime(const struct timespec& modified);  // the same for a time already read
double fileDateSerial(const std::string& path);  // local time, to the second; 0 when unknown
double timeDateSerial(time_t time);              // the same for a time already read
CalendarDate dateOfSerial(double serial);
