// The main window's bookmarks: the list read from "Bookmarks.dat" at creation, one Bookmarks menu
// item per bookmark after the fixed items, creating a bookmark through the name window, editing
// the list in the manager, and writing the file after every change and at destruction.
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <exception>
#include <iostream>

#include "bookmarks/bookmarknamewin_qt.h"
#include "bookmarks/bookmarkwindow_qt.h"
#include "browser/guardedaction.h"
#include "browser/mainwinunit_qt.h"
#include "platform/os/requesters.h"
#include "platform/qt/widgets_qt.h"

namespace orvani {

void TMainWindow::LoadBookmarks() {
  const std::string path = BookmarkFileName();
  std::vector<TBookmarkLine> lines;
  const TBookmarkFileRead read = ReadBookmarkFile(path, lines);
  if (read == TBookmarkFileRead::Unreadable) {
    // No message to the user; the line says why the menu has no bookmarks, and the file is kept.
    std::cout << "Cannot read bookmarks file " << path << std::endl;
    keepUnreadBookmarkFile_ = true;
  }
  // The menu is built once for the whole list, not item by item as AddBook would.
  BookmarkList.reserve(lines.size());
  for (const TBookmarkLine& line : lines) {
    BookmarkList.push_back(MakeBookmark(line.Title, line.URL));
  }
  UpdateBookmarks();
  bookmarkFileLines_ = std::move(lines);
  bookmarksUnsaved_ = false;
}

QAction* TMainWindow::AddBookmarkItem(TBookmark& bookmark, std::size_t index) {
  if (BookmarkList.size() <= kBookmarksPerMenu) {
    return AddBookmarkItemTo(BookmarksMenu, bookmark);
  }
  // A menu takes time in proportion to its length for every item added (Qt looks the whole list
  // through), so a long list is shown in submenus of kBookmarksPerMenu bookmarks each, which
  // keeps the menu linear in the number of bookmarks. A submenu makes its items when it is first
  // shown, so that a long list does not slow the start.
  const std::size_t part = index / kBookmarksPerMenu;
  while (bookmarkSubmenus_.size() <= part) {
    const std::size_t number = bookmarkSubmenus_.size();
    const std::size_t first = number * kBookmarksPerMenu + 1;
    QMenu* submenu = BookmarksMenu->addMenu(
        QStringLiteral("Bookmarks %1 - %2").arg(first).arg(first + kBookmarksPerMenu - 1));
    connect(submenu, &QMenu::aboutToShow, this,
            [this, number] { RunGuarded([this, number] { FillBookmarkSubmenu(number); }); });
    bookmarkSubmenus_.push_back({submenu, false});
  }
  TBookmarkSubmenu& submenu = bookmarkSubmenus_[part];
  return submenu.Filled ? AddBookmarkItemTo(submenu.Menu, bookmark) : nullptr;
}

QAction* TMainWindow::AddBookmarkItemTo(QMenu* menu, TBookmark& bookmark) {
  // Added directly, not through the menu builder: a title "-" is a label here, not a separator.
  QAction* item = menu->addAction(LiteralLabel(bookmark.Title));
  connect(item, &QAction::triggered, this,
          [this, item] { RunGuarded([this, item] { GotoBookmark(item); }); });
  bookmark.MenuItem = item;
  return item;
}

void TMainWindow::FillBookmarkSubmenu(std::size_t number) {
  if (number >= bookmarkSubmenus_.size() || bookmarkSubmenus_[number].Filled) {
    return;
  }
  TBookmarkSubmenu& submenu = bookmarkSubmenus_[number];
  submenu.Filled = true;
  const std::size_t end = std::min(BookmarkList.size(), (number + 1) * kBookmarksPerMenu);
  for (std::size_t i = number * kBookmarksPerMenu; i < end; ++i) {
    AddBookmarkItemTo(submenu.Menu, *BookmarkList[i]);
  }
}

void TMainWindow::AddBook(const std::string& title, const std::string& url) {
  BookmarkList.push_back(MakeBookmark(title, url));
  if (BookmarkList.size() == kBookmarksPerMenu + 1) {
    UpdateBookmarks(); // from now on the list is shown in submenus
  } else {
    AddBookmarkItem(*BookmarkList.back(), BookmarkList.size() - 1);
  }
  bookmarksUnsaved_ = true;
}

void TMainWindow::WriteBooksMarks() {
  // Another copy of the program may have changed the file since this one read or wrote it: its
  // changes are merged in, so that writing this list does not undo them.
  const std::vector<TBookmarkLine> ours = BookmarkLinesOf(BookmarkList);
  std::vector<TBookmarkLine> merged =
      SaveMergedBookmarks(BookmarkFileName(), bookmarkFileLines_, ours);
  if (merged != ours) {
    BookmarkList.clear();
    for (const TBookmarkLine& line : merged) {
      BookmarkList.push_back(MakeBookmark(line.Title, line.URL));
    }
    UpdateBookmarks();
  }
  bookmarkFileLines_ = std::move(merged);
  bookmarksUnsaved_ = false;
}

void TMainWindow::SaveBookmarkChange() {
  keepUnreadBookmarkFile_ = false;
  bookmarksUnsaved_ = true;
  try {
    WriteBooksMarks();
  } catch (const TBookmarkFileError& error) {
    ShowMessage(error.what());
  }
}

void TMainWindow::SaveBookmarksAtEnd() {
  // Every change was written when it was made; only one whose write failed, or a bookmark added
  // without a write, is still to be saved. An unchanged list leaves the file alone.
  if (keepUnreadBookmarkFile_ || !bookmarksUnsaved_) {
    return;
  }
  // The window is going away: a failure can only be told on standard output.
  RunGuarded([this] { WriteBooksMarks(); });
}

void TMainWindow::UpdateBookmarks() {
  // A submenu goes with the items it holds.
  for (const TBookmarkSubmenu& submenu : bookmarkSubmenus_) {
    delete submenu.Menu;
  }
  bookmarkSubmenus_.clear();
  // A bookmark of a submenu not shown yet has no item.
  for (const auto& bookmark : BookmarkList) {
    bookmark->MenuItem = nullptr;
  }
  const QList<QAction*> items = BookmarksMenu->actions();
  for (qsizetype i = FixedBookmarkItems; i < items.size(); ++i) {
    BookmarksMenu->removeAction(items[i]);
    delete items[i];
  }
  for (std::size_t i = 0; i < BookmarkList.size(); ++i) {
    AddBookmarkItem(*BookmarkList[i], i);
  }
}

void TMainWindow::GotoBookmark(QAction* sender) {
  if (sender == nullptr) {
    return;
  }
  for (const auto& bookmark : BookmarkList) {
    if (bookmark->MenuItem == sender) {
      GotoUrl(bookmark->URL);
      return;
    }
  }
}

void TMainWindow::AddBookmark() {
  if (BookmarkWindow != nullptr && BookmarkWindow->isVisible()) {
    BookmarkWindow->close();
  }
  if (CurrentPage->Url.empty() || BookmarkNameWin == nullptr) {
    return;
  }
  BookmarkNameWin->close();
  BookmarkNameWin->OnComplete = [this](TBookmarkNameWin* sender) { CreateBookmarkTitle(*sender); };
  // The page's title and URL as the page record holds them.
  BookmarkNameWin->SetBTitle(CurrentPage->Title);
  BookmarkNameWin->SetBURL(CurrentPage->Url);
  BringWindowToFront(BookmarkNameWin);
}

void TMainWindow::CreateBookmarkTitle(TBookmarkNameWin& sender) {
  AddBook(sender.GetBTitle(), sender.GetBURL());
  SaveBookmarkChange();
}

void TMainWindow::EditBookmarks() {
  if (BookmarkWindow == nullptr) {
    return;
  }
  BookmarkWindow->OnComplete = [this](TBookmarkWindow*) {
    UpdateBookmarks();
    SaveBookmarkChange();
  };
  BookmarkWindow->Execute(BookmarkList);
}

} // namespace orvani
