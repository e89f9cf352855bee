// The history store: every visited page appended to the file of the day, an index of the days that
// have a file, and deleting one day or all of them. Files live in the drawer "History" of the
// program drawer: "index.dat" (one "YYYYMMDD" day name per line, in the order the days were first
// recorded) and one "YYYYMMDD.dat" day file of records (history/historyrecord.h) per day.
//
// The day is chosen once per run, at the first recorded visit: a run that goes on past midnight
// keeps writing into that day's file until that day, or the whole history, is deleted. GUI thread
// only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "history/historyrecord.h"

namespace orvani {

// Appends a record of `url` with the current local time to today's day file; the first call of a
// run (and the first after today or everything was deleted) also creates the drawer, chooses the
// day and enters it at the end of the index. Raises std::runtime_error, with a message naming the
// file and the reason, when the index or the day file cannot be read or written; the visit is then
// not recorded and the day file is left as it was.
void AddHistory(const std::string& url);

// Before the first recorded visit of the run: replaces `list` with the lines of "index.dat", or
// leaves it as it is when the file is missing or unreadable. Afterwards: appends the days known to
// this run, in index order, to `list` without clearing it.
void GetDayList(std::vector<std::string>& list);

// Removes `day` from the index and deletes its day file (a failure of that deletion is ignored).
// A day that is not in the index is left alone, its file too. Deleting today's day makes the next
// visit choose the day afresh. Raises std::runtime_error when the index cannot be rewritten.
void DeleteDay(const std::string& day);

// Deletes the day file of every day in the index and the index itself (failures ignored). Day
// files missing from the index and the drawer itself stay.
void DeleteAllDays();

// The history drawer: the program drawer's "History".
const std::string& BaseDir();

// The file of `day`: BaseDir(), "/", day, ".dat"; empty for a name that holds a path separator or
// a zero byte (a damaged index must not point outside the drawer).
std::string DayFilePath(const std::string& day);

// Sets the history drawer and forgets what this run knew (the day chosen, the days listed), as at
// program start. Without a call, or after one with the empty text, the drawer is ProgramDrawer() +
// "/History", taken at its first use.
void SetHistoryBaseDir(const std::string& dir);

// The clock of the visits; empty: the local time of the system (LocalNow).
using THistoryClock = std::function<TLocalDateTime()>;
void SetHistoryClock(THistoryClock clock);

} // namespace orvani
