// The bookmark manager window. Each row of its list holds the decimal index of a working copy as
// its row text (kept under Qt::UserRole) and shows that copy's title; dragging moves rows only,
// so the working list keeps its first order and removed copies stay in it until the window closes.
#include "bookmarks/bookmarkwindow_qt.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/guardedaction.h"
#include "platform/qt/dialogkeys_qt.h"
#include "platform/qt/layouts_qt.h"
#include "platform/qt/widgets_qt.h"

namespace orvani {

TBookmarkWindow* BookmarkWindow = nullptr;

namespace {

// The index is kept apart from the visible text because two copies may share a title.
constexpr int kRowTextRole = Qt::UserRole;

} // namespace

TBookmarkWindow::TBookmarkWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("BookmarkWindow"));
  setWindowTitle(QStringLiteral("Manage Bookmarks"));
  SetHelpNode(this, "BookmarkWindow");

  auto* left = new QWidget(this);
  QVBoxLayout* leftColumn = FramelessColumn(left);
  list_ = new QListWidget(left);
  list_->setObjectName(QStringLiteral("BookmarkList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setDragEnabled(true);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  // A drag changes only the order of the rows, which RowTexts later reads from top to bottom.
  list_->setDefaultDropAction(Qt::MoveAction);
  auto* leftButtons = new QWidget(left);
  QHBoxLayout* leftRow = FramelessRow(leftButtons);
  newButton_ = NewButton("New", "NewButton", leftButtons);
  removeButton_ = NewButton("Remove", "RemoveButton", leftButtons);
  leftRow->addWidget(newButton_);
  leftRow->addWidget(removeButton_);
  leftColumn->addWidget(list_, 1);
  leftColumn->addWidget(leftButtons);

  auto* right = new QWidget(this);
  QVBoxLayout* rightColumn = FramelessColumn(right);
  auto* gridGroup = new QWidget(right);
  QGridLayout* grid = FramelessGrid(gridGroup);
  auto* titleLabel = new QLabel(LiteralLabel("Title"), gridGroup);
  auto* urlLabel = new QLabel(LiteralLabel("Url"), gridGroup);
  SetFixedWidthOfText(titleLabel, LiteralLabel("Title"));
  SetFixedWidthOfText(urlLabel, LiteralLabel("Title"));
  titleField_ = new QLineEdit(gridGroup);
  titleField_->setObjectName(QStringLiteral("TitleField"));
  urlField_ = new QLineEdit(gridGroup);
  urlField_->setObjectName(QStringLiteral("UrlField"));
  grid->addWidget(titleLabel, 0, 0);
  grid->addWidget(titleField_, 0, 1);
  grid->addWidget(urlLabel, 1, 0);
  grid->addWidget(urlField_, 1, 1);
  grid->setRowStretch(2, 1); // the two empty spacers of the third row
  auto* rightButtons = new QWidget(right);
  QHBoxLayout* rightRow = FramelessRow(rightButtons);
  okButton_ = NewButton("Ok", "OkButton", rightButtons);
  cancelButton_ = NewButton("Cancel", "CancelButton", rightButtons);
  rightRow->addWidget(okButton_);
  rightRow->addWidget(cancelButton_);
  rightColumn->addWidget(gridGroup, 1);
  rightColumn->addWidget(rightButtons);

  auto* sides = new QHBoxLayout(this);
  sides->addWidget(left, 1);
  sides->addWidget(right, 1);
  EnableFields(false);

  // Wraps a member function as a slot that runs through RunGuarded. handler is captured by value
  // because the signal fires long after this call has returned.
  auto guarded = [this](void (TBookmarkWindow::*handler)()) {
    return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
  };
  connect(list_, &QListWidget::currentRowChanged, this, guarded(&TBookmarkWindow::ActiveChange));
  // The current row and the selection can change separately, and SelectedBookmark depends on both.
  // When one click fires both signals, the second run fills the fields from the same copy again.
  connect(list_, &QListWidget::itemSelectionChanged, this, guarded(&TBookmarkWindow::ActiveChange));
  connect(titleField_, &QLineEdit::returnPressed, this, guarded(&TBookmarkWindow::TitleChanged));
  connect(urlField_, &QLineEdit::returnPressed, this, guarded(&TBookmarkWindow::UrlChanged));
  connect(newButton_, &QPushButton::clicked, this, guarded(&TBookmarkWindow::NewClick));
  connect(removeButton_, &QPushButton::clicked, this, guarded(&TBookmarkWindow::RemoveClick));
  connect(okButton_, &QPushButton::clicked, this, guarded(&TBookmarkWindow::OkClick));
  connect(cancelButton_, &QPushButton::clicked, this, guarded(&TBookmarkWindow::CancelClick));
  // Return in a field changes that field (above); elsewhere it is "Ok". Escape is "Cancel".
  SetDialogKeys(
      this, okButton_, [this] { cancelButton_->click(); }, TFieldReturn::StaysInField);
}

// Edits go to the copies made here, and list itself is written only by OkClick through target_.
void TBookmarkWindow::Execute(TBookmarkList& list) {
  target_ = &list;
  working_.clear();
  // The copies that current_ may have pointed to have just been destroyed.
  current_ = nullptr;
  for (const auto& bookmark : list) {
    auto copy = std::make_unique<TBookmark>();
    copy->Assign(*bookmark);
    working_.push_back(std::move(copy));
  }
  RenewList();
  BringWindowToFront(this);
}

void TBookmarkWindow::RenewList() {
  list_->setUpdatesEnabled(false);
  {
    // Without the blocker, clearing the list could run ActiveChange in the middle of the rebuild.
    // The block ends before the single ActiveChange call below, which brings the fields into line
    // with the new rows.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (std::size_t i = 0; i < working_.size(); ++i) {
      const std::string rowText = std::to_string(i);
      auto* item = new QListWidgetItem(SystemToQString(ListDisplay(rowText)));
      item->setData(kRowTextRole, QString::fromStdString(rowText));
      list_->insertItem(static_cast<int>(i), item);
    }
  }
  list_->setUpdatesEnabled(true);
  ActiveChange();
}

std::string TBookmarkWindow::ListDisplay(const std::string& rowText) const {
  return RowDisplayText(rowText, working_);
}

std::vector<std::string> TBookmarkWindow::RowTexts() const {
  std::vector<std::string> texts;
  for (int row = 0; row < list_->count(); ++row) {
    texts.push_back(list_->item(row)->data(kRowTextRole).toString().toStdString());
  }
  return texts;
}

TBookmark* TBookmarkWindow::SelectedBookmark() const {
  QListWidgetItem* item = list_->currentItem();
  // Qt can have a current item that is not selected, and such a row counts as no choice.
  if (item == nullptr || !item->isSelected()) {
    return nullptr;
  }
  const int index =
      RowBookmarkIndex(item->data(kRowTextRole).toString().toStdString(), working_.size());
  return index < 0 ? nullptr : working_[static_cast<std::size_t>(index)].get();
}

// Compares addresses only and does not follow current_, so the answer holds even if that copy is
// gone.
TBookmark* TBookmarkWindow::LiveCurrentBookmark() const {
  const bool live = std::any_of(working_.begin(), working_.end(),
                                [this](const auto& copy) { return copy.get() == current_; });
  return live ? current_ : nullptr;
}

void TBookmarkWindow::EnableFields(bool enable) {
  titleField_->setEnabled(enable);
  urlField_->setEnabled(enable);
}

// Without a selected row the fields are only disabled: their texts and current_ stay as they were.
// With one, setText replaces whatever was typed but not confirmed with Return.
void TBookmarkWindow::ActiveChange() {
  TBookmark* selected = SelectedBookmark();
  if (selected == nullptr) {
    EnableFields(false);
    return;
  }
  EnableFields(true);
  current_ = selected;
  titleField_->setText(SystemToQString(selected->Title));
  urlField_->setText(SystemToQString(selected->URL));
}

void TBookmarkWindow::RedrawSelectedRow() {
  if (QListWidgetItem* item = list_->currentItem()) {
    item->setText(SystemToQString(ListDisplay(item->data(kRowTextRole).toString().toStdString())));
  }
}

void TBookmarkWindow::TitleChanged() {
  if (TBookmark* bookmark = LiveCurrentBookmark()) {
    // The copy must change before the redraw, because the row's text is looked up from the copy's
    // title.
    bookmark->Title = QStringToSystem(titleField_->text());
    RedrawSelectedRow();
  }
}

void TBookmarkWindow::UrlChanged() {
  if (TBookmark* bookmark = LiveCurrentBookmark()) {
    // Rows show titles only, so no redraw is needed.
    bookmark->URL = QStringToSystem(urlField_->text());
  }
}

void TBookmarkWindow::NewClick() {
  auto bookmark = std::make_unique<TBookmark>();
  bookmark->Title = "New Bookmark";
  bookmark->URL = "https://";
  working_.push_back(std::move(bookmark));
  RenewList();
  // RenewList has put copy i in row i, so the last row is the new bookmark. Making it current
  // fires the signals that load it into the fields.
  list_->setCurrentRow(list_->count() - 1);
}

void TBookmarkWindow::RemoveClick() {
  QListWidgetItem* item = list_->currentItem();
  if (item == nullptr || !item->isSelected()) {
    return;
  }
  // takeItem hands the item over to the caller, so it is deleted here. The working copy stays in
  // place to keep the other indices valid: with copies 0, 1 and 2, removing the row "1" leaves "0"
  // and "2", which still name the right ones.
  delete list_->takeItem(list_->row(item));
  ActiveChange();
}

// The rows must be written back before close(), because closing clears them and WriteBackRows with
// no rows would empty the target. OnComplete also runs before the close, when the target already
// holds the new list.
void TBookmarkWindow::OkClick() {
  if (target_ != nullptr) {
    WriteBackRows(RowTexts(), working_, *target_);
  }
  if (OnComplete) {
    OnComplete(this);
  }
  close();
  // closeEvent runs CloseRequest too. A second run finds everything already empty and changes
  // nothing.
  CloseRequest();
}

void TBookmarkWindow::CancelClick() {
  close();
  CloseRequest();
}

void TBookmarkWindow::CloseRequest() {
  {
    // Keeps ActiveChange from running while the rows go and the copies are still there.
    const QSignalBlocker blocker(list_);
    list_->clear();
  }
  titleField_->clear();
  urlField_->clear();
  EnableFields(false);
  working_.clear();
  // Pointed into working_, so it is reset together with it.
  current_ = nullptr;
}

// Also reached when the window is closed without either button. Qt calls this directly and not
// through the guarded slots, so it needs its own RunGuarded.
void TBookmarkWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  RunGuarded([this] { CloseRequest(); });
}

} // namespace orvani
