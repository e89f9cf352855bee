// The window that names a new bookmark.
#include "bookmarks/bookmarknamewin_qt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/guardedaction.h"
#include "platform/qt/dialogkeys_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"

namespace orvani {

TBookmarkNameWin* BookmarkNameWin = nullptr;

namespace {

// The first width of the window, in letters of its font: room for an ordinary page address.
constexpr int kFirstWidthInLetters = 56;

} // namespace

TBookmarkNameWin::TBookmarkNameWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("BookmarkNameWin"));
  setWindowTitle(QStringLiteral("Bookmark settings"));
  SetWindowId(this, "NBmk");

  titleField_ = new QLineEdit(this);
  titleField_->setObjectName(QStringLiteral("BookmarkTitleField"));
  urlField_ = new QLineEdit(this);
  urlField_->setObjectName(QStringLiteral("BookmarkUrlField"));
  createButton_ = new QPushButton(LiteralLabel("Create Bookmark"), this);
  createButton_->setObjectName(QStringLiteral("CreateBookmarkButton"));
  createButton_->setAutoDefault(false);

  auto* buttonGroup = new QWidget(this);
  auto* buttonRow = new QHBoxLayout(buttonGroup);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(createButton_);

  auto* column = new QVBoxLayout(this);
  column->addWidget(titleField_);
  column->addWidget(urlField_);
  column->addWidget(buttonGroup);

  // The fields say what goes into them while empty, and the first size shows a whole address
  // and the window's title.
  titleField_->setPlaceholderText(QStringLiteral("Title"));
  urlField_->setPlaceholderText(QStringLiteral("URL"));
  resize(qMax(sizeHint().width(), TextWidth(this, QString(kFirstWidthInLetters, u'n'))),
         sizeHint().height());

  connect(createButton_, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { ButtonClick(); }); });
  // Return in either field creates the bookmark; Escape closes the window creating nothing.
  SetDialogKeys(
      this, createButton_, [this] { close(); }, TFieldReturn::PressesDefault);
}

void TBookmarkNameWin::SetBTitle(const std::string& text) {
  titleField_->setText(SystemToQString(text));
}

void TBookmarkNameWin::SetBURL(const std::string& text) {
  urlField_->setText(SystemToQString(text));
}

std::string TBookmarkNameWin::GetBTitle() const {
  return QStringToSystem(titleField_->text());
}

std::string TBookmarkNameWin::GetBURL() const {
  return QStringToSystem(urlField_->text());
}

// Closes first, so the callback runs with the window gone from the screen. close() only hides it,
// as delete-on-close is not set here, so OnComplete can still read both texts through sender.
void TBookmarkNameWin::ButtonClick() {
  close();
  if (OnComplete) {
    OnComplete(this);
  }
}

} // namespace orvani
