// The "Downloads" window.
#include "downloads/downloaderunit_qt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <iostream>

#include "browser/guardedaction.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"

namespace orvani {

TDownloaderWin* DownloaderWin = nullptr;

TDownloaderWin::TDownloaderWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("DownloaderWin"));
  setWindowTitle(QStringLiteral("Downloads"));
  SetWindowId(this, "Dwnl");

  listView_ = new QTableWidget(0, kDownloadColumns, this);
  listView_->setObjectName(QStringLiteral("DownloadList"));
  QStringList titles;
  for (const char* title : DownloadColumnTitles) {
    titles << QString::fromLatin1(title);
  }
  listView_->setHorizontalHeaderLabels(titles);
  listView_->horizontalHeader()->setVisible(true);
  listView_->verticalHeader()->setVisible(false);
  listView_->setShowGrid(true);
  listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView_->setSelectionMode(QAbstractItemView::SingleSelection);
  listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QStringLiteral("StopButton"));
  SetFixedWidthOfText(stop_, QStringLiteral("Stop"));
  stopAll_ = new QPushButton(QStringLiteral("Stop All"), this);
  stopAll_->setObjectName(QStringLiteral("StopAllButton"));
  SetFixedWidthOfText(stopAll_, QStringLiteral("Stop All"));
  auto* buttonRow = new QHBoxLayout();
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(stop_);
  buttonRow->addWidget(stopAll_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(listView_, 1);
  layout->addLayout(buttonRow);
  // The first size shows every column whole: a name of some length and the widest figures.
  const std::array<QString, kDownloadColumns> widest = {QString(24, u'n'),
                                                        QStringLiteral("100.0%"),
                                                        QStringLiteral("1023.9Mbytes"),
                                                        QStringLiteral("1023.9Mbytes"),
                                                        QStringLiteral("1023.9kbytes/s"),
                                                        QStringLiteral("00:00:00")};
  // Starts with what the columns cannot use: the frame on both sides and a vertical scroll bar.
  // The bar is counted from the start, so that its later appearance does not cover part of the
  // columns.
  int tableWidth = 2 * listView_->frameWidth() +
                   listView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listView_);
  for (int column = 0; column < kDownloadColumns; ++column) {
    // A cell needs its text, the focus margin on both sides and 8 pixels of slack. With a text of
    // 60 and a margin of 3 that is 60 + 6 + 8 = 74; if the header's title asks for 80, the column
    // gets 80.
    const int cell = TextWidth(listView_, widest[static_cast<size_t>(column)]) +
                     2 * listView_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const int width = qMax(listView_->horizontalHeader()->sectionSizeHint(column), cell);
    listView_->setColumnWidth(column, width);
    tableWidth += width;
  }
  // When the user widens the window, the last column takes the extra space.
  listView_->horizontalHeader()->setStretchLastSection(true);
  const QMargins margins = layout->contentsMargins();
  resize(tableWidth + margins.left() + margins.right(), sizeHint().height());

  connect(stop_, &QPushButton::clicked, this, [this] { RunGuarded([this] { StopClick(); }); });
  connect(stopAll_, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { StopAllClick(); }); });
  // The handler is set before the timer is enabled. The timer also runs while the window is
  // hidden, so ended downloads are freed even when nobody looks at the list.
  timer_.OnTimer = [this](TTimer&) { TimerEvent(); };
  timer_.SetEnabled(true);
}

TDownloaderWin::~TDownloaderWin() {
  // No tick may reach the list while it is being torn down. downloadList_ is declared last and so
  // is destroyed first, before timer_.
  timer_.SetEnabled(false);
  // downloadList_ goes with the members: it stops every download and waits for them.
}

void TDownloaderWin::AddNewDownload(const std::string& url, const std::string& filename,
                                    int64_t size) {
  // Rebuilding at once shows the new row without waiting for the next tick. A refused download
  // leaves the list as it was.
  if (downloadList_.Add(url, filename, size)) {
    RebuildList();
  }
}

void TDownloaderWin::StopClick() {
  // Whole rows are selected, so this holds one item per column, all with the same row number, and
  // the first is enough. The row number serves as the index into downloadList_, which works
  // because adding and removing downloads are both followed by RebuildList.
  const QList<QTableWidgetItem*> selected = listView_->selectedItems();
  if (selected.isEmpty()) {
    return;
  }
  downloadList_.Stop(selected.front()->row());
}

void TDownloaderWin::StopAllClick() {
  // This only asks the threads to stop. The rows stay until a later tick finds the threads
  // finished.
  downloadList_.StopAll();
}

void TDownloaderWin::TimerEvent() {
  // A failure ends this tick only; the next tick tries again.
  try {
    // Removal comes first so that the rows are built from what is left and their numbers match the
    // list again.
    downloadList_.RemoveFinished();
    RebuildList();
  } catch (const std::exception& error) {
    std::cout << "Downloads: " << error.what() << std::endl;
  }
}

void TDownloaderWin::RebuildList() {
  listView_->setUpdatesEnabled(false);
  const auto rows = downloadList_.Rows();
  // Shrinking cuts rows at the end, whichever download has ended; the loop below then moves the
  // texts up. With A, B and C in the list and A gone, two rows remain, and they are rewritten to B
  // and C.
  if (listView_->rowCount() != static_cast<int>(rows.size())) {
    listView_->setRowCount(static_cast<int>(rows.size()));
  }
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    for (int column = 0; column < kDownloadColumns; ++column) {
      const QString text =
          SystemToQString(rows[static_cast<size_t>(row)][static_cast<size_t>(column)]);
      // Cells of a row just added have no item yet; setItem gives the new one to the table, which
      // frees it. Existing items are changed only when their text differs, which spares needless
      // updates every second.
      QTableWidgetItem* item = listView_->item(row, column);
      if (item == nullptr) {
        listView_->setItem(row, column, new QTableWidgetItem(text));
      } else if (item->text() != text) {
        item->setText(text);
      }
    }
  }
  listView_->setUpdatesEnabled(true);
}

} // namespace orvani
