// The history window.
#include "history/historywinunit_qt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "browser/guardedaction.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"

namespace orvani {

THistoryWin* HistoryWin = nullptr;

namespace {

// Adds below the rows already there, so callers empty the list first. Row numbers then match the
// indexes in THistoryDays, which SelectDay and LinkUrl depend on.
void SetRows(QListWidget* list, const std::vector<std::string>& texts) {
  for (const std::string& text : texts)
    list->addItem(SystemToQString(text));
}

// A list as wide as text, with its frame and a vertical scrollbar beside it.
void SetListWidthOfText(QListWidget* list, const QString& text) {
  // The focus frame margin counts twice, once for each side of the text.
  const int spacing = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
  list->setFixedWidth(TextWidth(list, text) + spacing + 2 * list->frameWidth() +
                      list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}

} // namespace

THistoryWin::THistoryWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HistoryWin"));
  setWindowTitle(QStringLiteral("History"));
  SetWindowId(this, "Hist");

  auto* daysGroup = new QGroupBox(QStringLiteral("Days"), this);
  daysList_ = new QListWidget(daysGroup);
  daysList_->setObjectName(QStringLiteral("DaysList"));
  daysList_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A sample in the shape of "YYYY-MM-DD"; W is wider than a digit in usual fonts, so real dates
  // fit.
  SetListWidthOfText(daysList_, QStringLiteral("WWWW-WW-WW"));
  auto* daysLayout = new QVBoxLayout(daysGroup);
  daysLayout->addWidget(daysList_);

  auto* linksGroup = new QGroupBox(QStringLiteral("Links"), this);
  linksList_ = new QListWidget(linksGroup);
  linksList_->setObjectName(QStringLiteral("LinksList"));
  linksList_->setSelectionMode(QAbstractItemView::SingleSelection);
  clearDay_ = new QPushButton(QStringLiteral("Clear Day"), linksGroup);
  clearDay_->setObjectName(QStringLiteral("ClearDayButton"));
  SetFixedWidthOfText(clearDay_, QStringLiteral(" Clear Day "));
  clearDay_->setEnabled(false);
  clearAll_ = new QPushButton(QStringLiteral("Clear All"), linksGroup);
  clearAll_->setObjectName(QStringLiteral("ClearAllButton"));
  SetFixedWidthOfText(clearAll_, QStringLiteral(" Clear All "));
  auto* buttonRow = new QHBoxLayout();
  buttonRow->addStretch(1);
  buttonRow->addWidget(clearDay_);
  buttonRow->addWidget(clearAll_);
  auto* linksLayout = new QVBoxLayout(linksGroup);
  linksLayout->addWidget(linksList_);
  linksLayout->addLayout(buttonRow);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(daysGroup);
  layout->addWidget(linksGroup, 1);

  if (QScreen* screen = this->screen())
    resize(screen->geometry().width() / 2, sizeHint().height());

  // Selection, not the current row: focus alone makes a row current without choosing a day.
  connect(daysList_, &QListWidget::itemSelectionChanged, this,
          [this] { RunGuarded([this] { DateSelected(); }); });
  // Double-clicking the day that is already selected changes no selection, so the signal above
  // would not fire for it.
  connect(daysList_, &QListWidget::itemDoubleClicked, this,
          [this] { RunGuarded([this] { DateSelected(); }); });
  connect(linksList_, &QListWidget::itemDoubleClicked, this,
          [this] { RunGuarded([this] { DoubleClickUrl(); }); });
  connect(clearDay_, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { ClearDayClick(); }); });
  connect(clearAll_, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { ClearAllClick(); }); });
}

// The list allows a single selection, so the first selected item is the only one.
int THistoryWin::SelectedDayRow() const {
  const QList<QListWidgetItem*> selected = daysList_->selectedItems();
  return selected.isEmpty() ? -1 : daysList_->row(selected.first());
}

void THistoryWin::StartMe() {
  {
    // Clearing a list with a selected row reports a selection change, which would run DateSelected
    // while days_ still holds the old entries. The block ends with the braces, before the window
    // comes to the front.
    const QSignalBlocker blockDays(daysList_);
    daysList_->clear();
    linksList_->clear();
    // Fill also drops the visits loaded earlier, so reopening the window reads the day files
    // afresh.
    days_.Fill();
    SetRows(daysList_, days_.DayTexts());
  }
  clearDay_->setEnabled(false);
  BringWindowToFront(this);
}

void THistoryWin::DateSelected() {
  clearDay_->setEnabled(false);
  // Painting is held back until the list is refilled, so a long day does not flicker through its
  // empty state.
  linksList_->setUpdatesEnabled(false);
  linksList_->clear();
  // Runs with row -1 as well, which makes days_ forget its current day and keeps it in step with
  // the widget. A day without visits still gives an empty list rather than nothing, so it can be
  // cleared too.
  if (const auto links = days_.SelectDay(SelectedDayRow())) {
    SetRows(linksList_, *links);
    clearDay_->setEnabled(true);
  }
  linksList_->setUpdatesEnabled(true);
}

void THistoryWin::DoubleClickUrl() {
  const QList<QListWidgetItem*> selected = linksList_->selectedItems();
  if (selected.isEmpty())
    return;
  const auto url = days_.LinkUrl(linksList_->row(selected.first()));
  if (url && OnOpenUrl)
    OnOpenUrl(*url);
}

void THistoryWin::ClearDayClick() {
  // Taken before the deletion, because ClearCurrentDay resets the current day to -1 and the
  // widget's row could no longer be found.
  const int row = days_.CurrentDay();
  if (!days_.ClearCurrentDay())
    return;
  {
    const QSignalBlocker blockDays(daysList_);
    // takeItem hands the item over to the caller, who has to delete it.
    delete daysList_->takeItem(row);
    // Qt may select a neighbouring row when the selected one is removed. Without this,
    // DateSelected below would open that day and enable "Clear Day" for it.
    daysList_->clearSelection();
  }
  // The removed day's visits go with it: no day is selected now.
  DateSelected();
}

void THistoryWin::ClearAllClick() {
  {
    // Keeps DateSelected from running while the rows vanish, since days_ is emptied only at the
    // end.
    const QSignalBlocker blockDays(daysList_);
    linksList_->clear();
    daysList_->clear();
  }
  // Done by hand because the blocked signal does not reach DateSelected, which otherwise sets this
  // button.
  clearDay_->setEnabled(false);
  days_.ClearAll();
}

} // namespace orvani
