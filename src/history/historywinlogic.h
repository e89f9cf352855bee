// What the history window shows and does, without widgets: the days of the history with their
// display texts, the visits of a day read from its file on first selection, which URL a chosen
// visit opens, and deleting one day or the whole history through the store.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvani {

// One visit of a day as the links list shows it.
struct TLinkEntry {
  double Time = 0;         // the record's time: days since 30 December 1899
  std::string Url;         // as recorded (UTF-8)
  std::string DisplayText; // "hh:mm:ss", one blank, the URL in the system code page
};

// One listed day.
struct TDayEntry {
  std::string DayName;     // "YYYYMMDD" as the index holds it
  std::string DisplayText; // "YYYY-MM-DD"
  bool Loaded = false;     // the day file has been read
  std::vector<TLinkEntry> Links;
};

// "YYYYMMDD" as "YYYY-MM-DD". A damaged index line shorter than eight characters gives what it
// has of each piece ("2026" gives "2026--"); characters past the eighth are not shown.
std::string DayDisplayText(const std::string& dayName);

// The links list's row of a visit: VisitTimeText of time, one blank, the URL converted from UTF-8
// into the system code page.
std::string LinkDisplayText(double time, const std::string& url);

// The days of the history window and the day chosen among them. Rows are indexes into Days().
class THistoryDays {
public:
  // Forgets every entry and the current day, then lists the store's days (GetDayList) in index
  // order, none loaded.
  void Fill();

  const std::vector<TDayEntry>& Days() const { return days_; }
  // The current day's row, -1 when none is chosen.
  int CurrentDay() const { return currentDay_; }
  // Display texts of the days, in order.
  std::vector<std::string> DayTexts() const;

  // Makes row the current day (-1 or any row out of range: none). The first time a day is chosen
  // its file is read (ReadDayFile of DayFilePath): the complete records in file order; a missing
  // or damaged file gives the records before the damage, possibly none. Returns the display texts
  // of the day's links, or nothing when no day is current.
  std::optional<std::vector<std::string>> SelectDay(int row);

  // The URL of the current day's visit at linkRow; nothing when no day is current or the row is
  // not one of its visits.
  std::optional<std::string> LinkUrl(int linkRow) const;

  // Deletes the current day through DeleteDay and drops its entry; afterwards no day is current.
  // Returns false, changing nothing, when no day is current. An error of the store is passed on
  // and the entry stays.
  bool ClearCurrentDay();

  // Drops every entry and deletes the whole history through DeleteAllDays.
  void ClearAll();

private:
  std::vector<TDayEntry> days_;
  int currentDay_ = -1;
};

} // namespace orvani
