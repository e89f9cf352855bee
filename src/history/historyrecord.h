// The history's day files: one record per visit, the visit time as a day count, and the day names.
// A record is the time (little-endian IEEE-754 double: days since 30 December 1899 00:00 with the
// time of day as the fraction), the URL's length in bytes (32-bit signed, little-endian) and the
// URL's bytes; a day file is records one after another, with nothing before, between or after them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvani {

// A local date and time, as the clock gives it.
struct TLocalDateTime {
  int Year = 1899;
  int Month = 12; // 1-12
  int Day = 30;   // 1-31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// The local date and time now.
TLocalDateTime LocalNow();

// Days since 30 December 1899 00:00, the time of day as the fraction: 1.5 is noon of 31 December
// 1899. Before that day the fraction still counts forwards from midnight: -1.25 is 06:00 of 29
// December 1899.
double DaysSince1899(const TLocalDateTime& time);

// The day as eight digits "YYYYMMDD", which names the day's file and its line in the index.
std::string DayNameOf(const TLocalDateTime& time);

// The time of day of a day count as "hh:mm:ss" (00-23 hours), rounded to the millisecond first.
std::string VisitTimeText(double days);

struct THistoryRecord {
  double Time = 0; // days since 30 December 1899
  std::string Url;

  bool operator==(const THistoryRecord&) const = default;
};

// The bytes of one record. Raises std::runtime_error for a URL longer than a 32-bit signed length.
std::string EncodeHistoryRecord(double time, std::string_view url);

// The complete records of a day file's bytes, in order. Reading ends at the first record that is
// incomplete (the file ends inside it, or its length is negative or runs past the end of the
// bytes); the records before it are the result.
std::vector<THistoryRecord> DecodeDayFile(std::string_view bytes);

// DecodeDayFile of the file at `path`; no records when it is missing or cannot be read.
std::vector<THistoryRecord> ReadDayFile(const std::string& path);

} // namespace orvani
