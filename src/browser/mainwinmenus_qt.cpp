// The main window's menu strip (File, Edit, Settings, Bookmarks, About) and the context menus of
// the page view ("Page") and of the URL field ("URL").
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "browser/guardedaction.h"
#include "browser/mainwinunit_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "platform/aboutunit_qt.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/menus_qt.h"
#include "platform/qt/widgets_qt.h"

namespace orvani {

namespace {

// Builds one menu entry. With only a title it yields an entry without a handler, as the "Translate
// Webpage" parent and the separator need.
TMenuItemDef Item(const char* title, const char* shortcut = "", int tag = 0,
                  std::function<void()> action = {}) {
  TMenuItemDef item;
  item.Title = title;
  item.Shortcut = shortcut;
  item.Tag = tag;
  // An empty std::function throws when called, so OnSelect stays unset without an action.
  // Otherwise the chosen QAction is dropped and the action runs through RunGuarded.
  if (action) {
    item.OnSelect = [action](QAction*) { RunGuarded(action); };
  }
  return item;
}

TMenuItemDef Separator() {
  return Item("-");
}

// The menu item of a built menu with that title (titles are unique within one menu).
QAction* FindItem(QMenu* menu, const char* title) {
  // The match is exact and case-sensitive, so a title changed where the menu is built must change
  // in the lookup too, or the result is null.
  for (QAction* action : menu->actions()) {
    if (action->text() == QString::fromLatin1(title)) {
      return action;
    }
  }
  return nullptr;
}

} // namespace

void TMainWindow::BuildMenus() {
  TMenuItemDef translate = Item("Translate Webpage");
  // Each item carries the number of its language; one handler serves all five.
  const char* const languages[] = {"to English", "to German", "to French", "to Spanish",
                                   "to Prefs"};
  // The number is captured by value, so each handler keeps its own: choosing "to French" calls
  // TranslateEvent(2). The order of the titles is therefore part of the meaning.
  for (int item = 0; item < 5; ++item) {
    translate.Items.push_back(
        Item(languages[item], "", item, [this, item] { TranslateEvent(item); }));
  }

  // The list copies translate, so its submenu has to be filled before this point.
  const std::vector<TMenuDef> strip = {
      {"File",
       {Item("Downloads", "d", 0, [this] { DownloadsMenu(); }),
        Item("History", "h", 0, [this] { HistoryMenu(); }),
        Item("Search Engines", "s", 0, [this] { SearchEngineMenu(); }), translate,
        Item("Quit", "q", 0, [this] { QuitEvent(); })}},
      {"Edit",
       {Item("Copy URL", "u", 0, [this] { CopyUrlEvent(); }),
        Item("URL as QR code", "", 0, [this] { QRCodeUrlEvent(); }),
        Item("Copy Text", "c", kCopyTextTag, [this] { CopyTextEvent(MenuItemTag(CopyTextItem)); }),
        Item("Get Server Clipboard", "x", kServerClipboardTag,
             [this] { CopyTextEvent(MenuItemTag(GetServerClipboardItem)); }),
        Item("Paste Text", "v", 0, [this] { PasteTextEvent(); })}},
      {"Settings",
       {Item("MUI ...", "", 0, [this] { MUISettingsStart(); }),
        Item("Settings ...", "", 0, [this] { OpenSettings(); })}},
      {"Bookmarks",
       {Item("Create Bookmark", "b", 0, [this] { AddBookmark(); }),
        Item("Manage Bookmarks", "", 0, [this] { EditBookmarks(); }), Separator()}},
      {"About",
       {Item("Orvani...", "", 0, [] { AboutOrvani(); }),
        Item("MUI...", "", 0, [this] { AboutMUI(); }),
        Item("Check for Updates", "", 0, [this] { CheckForUpdates(); })}},
  };
  // The menus are picked by their position in strip: 1 is Edit, 3 is Bookmarks. A menu inserted
  // before either of them shifts these indexes.
  const std::vector<QMenu*> menus = BuildMenuStrip(menuBar(), strip);
  QMenu* edit = menus[1];
  // The two clipboard handlers read these members when chosen, not when built, so setting them
  // after the strip exists is early enough.
  CopyTextItem = FindItem(edit, "Copy Text");
  GetServerClipboardItem = FindItem(edit, "Get Server Clipboard");
  // The constructor counts this menu's actions after BuildMenus and before LoadBookmarks, which
  // separates the fixed entries from the bookmarks that follow.
  BookmarksMenu = menus[3];
}

void TMainWindow::BuildContextMenus() {
  TMenuItemDef downloadLink = Item("Download link", "", 0, [this] { DownloadLink(); });
  downloadLink.Enabled = false;
  TMenuItemDef copyLink = Item("Copy link", "", 0, [this] { CopyDownloadLink(); });
  copyLink.Enabled = false;
  PageMenu = BuildMenu(
      {"Page", {downloadLink, copyLink, Item("Save Image", "", 0, [this] { SaveImage(); })}}, this);
  // Looked up after building, because the definitions above are only descriptions and the QAction
  // exists once BuildMenu has run.
  DownloadLinkItem = FindItem(PageMenu, "Download link");
  CopyLinkItem = FindItem(PageMenu, "Copy link");
  SetContextMenu(PageView, PageMenu);

  UrlMenu = BuildMenu({"URL",
                       {Item("Copy URL", "", 0, [this] { CopyUrl(); }),
                        Item("Paste URL", "", 0, [this] { PasteUrl(); }),
                        Item("URL as QR code", "", 0, [this] { QRCodeUrlEvent(); })}},
                      this);
  SetContextMenu(UrlField, UrlMenu);
}

// Also called after a download is added, so it must do nothing when there is no download manager
// window.
void TMainWindow::DownloadsMenu() {
  if (DownloaderWin != nullptr) {
    BringWindowToFront(DownloaderWin);
  }
}

} // namespace orvani
