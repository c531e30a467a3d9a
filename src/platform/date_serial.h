// Date serials: days since 30 December 1899 with the time of day as the fraction.
#pragma once
#include <ctime>
#include <string>

struct CalendarDate {
  int year = 1899;
  int month = 12;
  int day = 30;
};

double dateSerialOf(int year, int month, int day, int hours, int minutes, int seconds);
double fileDateSerial(const std::string& path);  // local time, to the second; 0 when unknown
double timeDateSerial(time_t time);              // the same for a time already read
CalendarDate dateOfSerial(double serial);
