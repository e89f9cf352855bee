// The history window's days and visits, over the history store.
#include "history/historywinlogic.h"

#include "history/historyrecord.h"
#include "history/historysaveunit.h"
#include "platform/os/codepage.h"

namespace orvani {

namespace {

// Pascal's Copy: the characters of text from start on, at most count, none past its end.
std::string Piece(const std::string& text, std::size_t start, std::size_t count) {
  // substr throws std::out_of_range for a start past the end, which a short, damaged day name
  // would otherwise cause.
  return start < text.size() ? text.substr(start, count) : std::string();
}

} // namespace

std::string DayDisplayText(const std::string& dayName) {
  return Piece(dayName, 0, 4) + "-" + Piece(dayName, 4, 2) + "-" + Piece(dayName, 6, 2);
}

std::string LinkDisplayText(double time, const std::string& url) {
  return VisitTimeText(time) + " " + Utf8ToSystem(url);
}

void THistoryDays::Fill() {
  days_.clear();
  currentDay_ = -1;
  // GetDayList replaces its list in one case and appends in another; starting from an empty one
  // gives the same result in both.
  std::vector<std::string> names;
  GetDayList(names);
  days_.reserve(names.size());
  for (const std::string& name : names)
    days_.push_back(TDayEntry{name, DayDisplayText(name), false, {}});
}

std::vector<std::string> THistoryDays::DayTexts() const {
  std::vector<std::string> texts;
  texts.reserve(days_.size());
  for (const TDayEntry& day : days_)
    texts.push_back(day.DisplayText);
  return texts;
}

std::optional<std::vector<std::string>> THistoryDays::SelectDay(int row) {
  // Every row outside the list becomes -1, so from here on currentDay_ is either -1 or a valid
  // index into days_. The other methods test only for a negative value and rely on this.
  currentDay_ = row >= 0 && static_cast<std::size_t>(row) < days_.size() ? row : -1;
  if (currentDay_ < 0)
    return std::nullopt;
  TDayEntry& day = days_[static_cast<std::size_t>(currentDay_)];
  if (!day.Loaded) {
    // Set even if the file turns out missing or empty, so each day is read once per Fill. Visits
    // recorded after that show up only after the next Fill.
    day.Loaded = true;
    // DayFilePath is empty for a name that could point outside the drawer: no file, no visits.
    for (THistoryRecord& record : ReadDayFile(DayFilePath(day.DayName))) {
      // The text has to be built first, because the next line moves the URL out of the record.
      std::string text = LinkDisplayText(record.Time, record.Url);
      day.Links.push_back(TLinkEntry{record.Time, std::move(record.Url), std::move(text)});
    }
  }
  std::vector<std::string> texts;
  texts.reserve(day.Links.size());
  for (const TLinkEntry& link : day.Links)
    texts.push_back(link.DisplayText);
  return texts;
}

std::optional<std::string> THistoryDays::LinkUrl(int linkRow) const {
  if (currentDay_ < 0)
    return std::nullopt;
  const TDayEntry& day = days_[static_cast<std::size_t>(currentDay_)];
  if (linkRow < 0 || static_cast<std::size_t>(linkRow) >= day.Links.size())
    return std::nullopt;
  return day.Links[static_cast<std::size_t>(linkRow)].Url;
}

bool THistoryDays::ClearCurrentDay() {
  if (currentDay_ < 0)
    return false;
  // The store goes first: if it throws, days_ and currentDay_ are still untouched.
  DeleteDay(days_[static_cast<std::size_t>(currentDay_)].DayName);
  days_.erase(days_.begin() + currentDay_);
  // Later entries move up by one. After erasing row 2 the old row 3 sits there, and a kept index
  // would silently point at a different day.
  currentDay_ = -1;
  return true;
}

void THistoryDays::ClearAll() {
  days_.clear();
  currentDay_ = -1;
  DeleteAllDays();
}

} // namespace orvani
