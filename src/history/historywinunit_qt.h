// THistoryWin: the history window. The days of the history on the left, the visits of the selected
// day on the right, each with its time; a double click on a visit opens its URL through OnOpenUrl.
// "Clear Day" deletes the selected day, "Clear All" the whole history. Created once at start,
// hidden; StartMe fills and opens it. What it shows and does lives in history/historywinlogic.h.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "history/historywinlogic.h"

class QListWidget;
class QPushButton;

namespace orvani {

class THistoryWin : public QWidget {
public:
  // Builds the window, hidden: title "History", window identifier "Hist", half the screen wide;
  // "Clear Day" disabled.
  explicit THistoryWin(QWidget* parent = nullptr);

  // Opens a visit's URL, as recorded (UTF-8). Empty until the main window sets it.
  std::function<void(const std::string& url)> OnOpenUrl;

  // Empties both lists, lists the days of the history in index order and opens the window with
  // no day selected and "Clear Day" disabled.
  void StartMe();
  // The days list's selection changed, or a day was double-clicked: shows the visits of the
  // selected day (read from its file the first time) and enables "Clear Day"; with no day
  // selected the links list stays empty and "Clear Day" disabled.
  void DateSelected();
  // A visit was double-clicked: its URL goes to OnOpenUrl. The window stays open.
  void DoubleClickUrl();
  // Deletes the selected day (file and index line) and removes its row; afterwards no day is
  // selected. Without a selected day nothing happens.
  void ClearDayClick();
  // Empties both lists and deletes the whole history, without asking.
  void ClearAllClick();

  QListWidget* DaysList() const { return daysList_; }
  QListWidget* LinksList() const { return linksList_; }
  QPushButton* ClearDayButton() const { return clearDay_; }
  QPushButton* ClearAllButton() const { return clearAll_; }
  const THistoryDays& Days() const { return days_; }

private:
  // The days list's selected row, -1 when none.
  int SelectedDayRow() const;

  THistoryDays days_;
  QListWidget* daysList_ = nullptr;
  QListWidget* linksList_ = nullptr;
  QPushButton* clearDay_ = nullptr;
  QPushButton* clearAll_ = nullptr;
};

// The one history window while it exists, else null.
extern THistoryWin* HistoryWin;

} // namespace orvani
