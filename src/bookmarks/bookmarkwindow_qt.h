// TBookmarkWindow ("Manage Bookmarks"): edits the whole bookmark list at once on private copies.
// Rows can be renamed, given new URLs, added, removed and dragged into a new order; "Ok" writes
// the rows back into the list given to Execute and calls the completion callback, "Cancel" or
// closing the window drops every edit.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "bookmarks/bookmarkunit.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvani {

class TBookmarkWindow : public QWidget {
public:
  // Title "Manage Bookmarks", help node "BookmarkWindow"; closed, with no rows, until Execute.
  explicit TBookmarkWindow(QWidget* parent = nullptr);

  // Called after "Ok" has written the rows back into the target list; set by the opener.
  std::function<void(TBookmarkWindow* sender)> OnComplete;

  // Opens the window on copies of list's bookmarks; "Ok" writes into list (which must outlive
  // the editing).
  void Execute(TBookmarkList& list);
  // Rebuilds the rows: row i names working copy i.
  void RenewList();
  // What a row shows (see RowDisplayText).
  std::string ListDisplay(const std::string& rowText) const;
  void ActiveChange();
  void TitleChanged(); // Return in the title field
  void UrlChanged();   // Return in the URL field
  void NewClick();
  void RemoveClick();
  void OkClick();
  void CancelClick();
  // Forgets all rows, copies and the current bookmark; the target list is not touched.
  void CloseRequest();

  // The row texts in row order (what "Ok" would write back).
  std::vector<std::string> RowTexts() const;
  const TBookmarkList& WorkingList() const { return working_; }

  QListWidget* List() const { return list_; }
  QLineEdit* TitleField() const { return titleField_; }
  QLineEdit* UrlField() const { return urlField_; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // The working copy the selected row names, or null.
  TBookmark* SelectedBookmark() const;
  // The current bookmark while it is still one of the working copies, else null.
  TBookmark* LiveCurrentBookmark() const;
  void RedrawSelectedRow();
  void EnableFields(bool enable);

  TBookmarkList* target_ = nullptr; // not owned
  TBookmarkList working_;
  TBookmark* current_ = nullptr; // one of working_, or null
  QListWidget* list_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  QLineEdit* urlField_ = nullptr;
  QPushButton* newButton_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

// The one bookmark manager, made at start-up; null before and after.
extern TBookmarkWindow* BookmarkWindow;

} // namespace orvani
