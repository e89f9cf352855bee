// TBookmarkNameWin: the small window that asks for the title and URL of a new bookmark. Made once
// at start-up and kept for the run; the opener sets the completion callback, fills the fields and
// shows it, and "Create Bookmark" closes it and calls the callback.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace orvani {

class TBookmarkNameWin : public QWidget {
public:
  // Title "Bookmark settings", window identifier "NBmk"; a title field, a URL field and a row
  // with a spacer and "Create Bookmark". A top-level window even when a parent is given.
  explicit TBookmarkNameWin(QWidget* parent = nullptr);

  // Called by "Create Bookmark" after the window has closed; empty at start.
  std::function<void(TBookmarkNameWin* sender)> OnComplete;

  // The fields' texts in the system code page.
  void SetBTitle(const std::string& text);
  void SetBURL(const std::string& text);
  std::string GetBTitle() const;
  std::string GetBURL() const;

  void ButtonClick(); // "Create Bookmark"

  QLineEdit* TitleField() const { return titleField_; }
  QLineEdit* UrlField() const { return urlField_; }
  QPushButton* CreateButton() const { return createButton_; }

private:
  QLineEdit* titleField_ = nullptr;
  QLineEdit* urlField_ = nullptr;
  QPushButton* createButton_ = nullptr;
};

// The one name window, made at start-up; null before and after.
extern TBookmarkNameWin* BookmarkNameWin;

} // namespace orvani
