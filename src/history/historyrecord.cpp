// Day-file records of the history and the day count of their times.
#include "history/historyrecord.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace orvani {

namespace {

constexpr int64_t MillisecondsPerDay = 86'400'000;
constexpr std::size_t TimeSize = 8;
constexpr std::size_t LengthSize = 4;

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar (H. Hinnant's method).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  year -= month <= 2 ? 1 : 0;
  // Shifting negative years by 399 makes the division round down instead of towards zero.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // March is month 0 here, and the formula gives the days before a month: 31 for April, 61 for
  // May.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. 1 January 1970 is era 4, day 135080: 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

void AppendLittleEndian(std::string& out, uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t ReadLittleEndian(std::string_view bytes, std::size_t pos, std::size_t count) {
  uint64_t value = 0;
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended over the higher
  // bits. The caller makes sure that count bytes exist at pos.
  for (std::size_t i = 0; i < count; ++i)
    value |= uint64_t{static_cast<unsigned char>(bytes[pos + i])} << (8 * i);
  return value;
}

} // namespace

TLocalDateTime LocalNow() {
  auto now = std::chrono::system_clock::now();
  auto sinceEpoch = now.time_since_epoch();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
  TLocalDateTime time;
  time.Year = local.tm_year + 1900;
  time.Month = local.tm_mon + 1;
  time.Day = local.tm_mday;
  time.Hour = local.tm_hour;
  time.Minute = local.tm_min;
  time.Second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second stays in its minute
  time.Millisecond = static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds);
  return time;
}

double DaysSince1899(const TLocalDateTime& time) {
  const int64_t days = DaysFromCivil(time.Year, time.Month, time.Day) - DaysFromCivil(1899, 12, 30);
  const int64_t msOfDay =
      ((int64_t{time.Hour} * 60 + time.Minute) * 60 + time.Second) * 1000 + time.Millisecond;
  const double fraction = static_cast<double>(msOfDay) / static_cast<double>(MillisecondsPerDay);
  // Before the base day the fraction is subtracted, so its size is the time of day on both sides
  // of zero. VisitTimeText relies on this when it drops the sign.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::string DayNameOf(const TLocalDateTime& time) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d", time.Year, time.Month, time.Day);
  return name;
}

std::string VisitTimeText(double days) {
  int64_t ms = 0;
  // An infinite or NaN day count, which a damaged file may hold, shows as 00:00:00.
  if (std::isfinite(days)) {
    // For -1.25 this leaves 0.25, which is 21,600,000 ms or 06:00:00.
    double fraction = std::fabs(days - std::trunc(days));
    ms = std::llround(fraction * static_cast<double>(MillisecondsPerDay));
    // Rounding can reach a full day: 0.999999999 gives 86,400,000 ms, which is held at 23:59:59
    // instead of showing hour 24.
    if (ms >= MillisecondsPerDay)
      ms = MillisecondsPerDay - 1;
  }
  const int64_t seconds = ms / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string EncodeHistoryRecord(double time, std::string_view url) {
  // The length field is read back as signed, so a longer URL would look negative and end the
  // decoding there.
  if (url.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::runtime_error("URL too long for the history");
  std::string record;
  record.reserve(TimeSize + LengthSize + url.size());
  AppendLittleEndian(record, std::bit_cast<uint64_t>(time), TimeSize);
  AppendLittleEndian(record, url.size(), LengthSize);
  record.append(url);
  return record;
}

std::vector<THistoryRecord> DecodeDayFile(std::string_view bytes) {
  std::vector<THistoryRecord> records;
  std::size_t pos = 0;
  // The subtraction cannot wrap, because pos moves only over bytes already checked to exist. Fewer
  // than 12 bytes left cannot hold a record's fixed part.
  while (bytes.size() - pos >= TimeSize + LengthSize) {
    const double time = std::bit_cast<double>(ReadLittleEndian(bytes, pos, TimeSize));
    const auto length = static_cast<int32_t>(
        static_cast<uint32_t>(ReadLittleEndian(bytes, pos + TimeSize, LengthSize)));
    pos += TimeSize + LengthSize;
    // The length is compared with the bytes left. After a bad one the start of the next record is
    // unknown, so reading stops; a length of 0 is valid and gives an empty URL.
    if (length < 0 || static_cast<std::size_t>(length) > bytes.size() - pos)
      break;
    records.push_back(
        THistoryRecord{time, std::string(bytes.substr(pos, static_cast<std::size_t>(length)))});
    pos += static_cast<std::size_t>(length);
  }
  return records;
}

std::vector<THistoryRecord> ReadDayFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return {};
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return DecodeDayFile(bytes);
}

} // namespace orvani
