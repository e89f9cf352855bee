// Menus built from plain entries: a strip of menus, submenus, items with a title, a one-letter
// shortcut (used with Ctrl, the system's menu-shortcut qualifier), an enabled state and an integer
// tag, separators ("-"), and context menus on a component.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orvani {

// One menu item. Title "-" makes a separator (nothing else of it is used); a non-empty Items list
// makes a submenu titled Title. Titles are shown literally (system code page).
struct TMenuItemDef {
  std::string Title;
  std::string Shortcut; // one letter or digit, "" = none; "d" is Ctrl+D
  bool Enabled = true;
  int Tag = 0;
  std::function<void(QAction* sender)> OnSelect;
  std::vector<TMenuItemDef> Items;
};

// One menu of a strip or a context menu.
struct TMenuDef {
  std::string Title;
  std::vector<TMenuItemDef> Items;
};

// The key sequence of a one-letter shortcut ("d" gives Ctrl+D); an empty sequence for "" or for
// anything that is not a single letter or digit.
QString MenuShortcutText(const std::string& shortcut);

// Adds the menus to the strip in the given order; returns the menus made.
std::vector<QMenu*> BuildMenuStrip(QMenuBar* strip, const std::vector<TMenuDef>& menus);
// A menu owned by parent (a context menu, or one to add to a strip).
QMenu* BuildMenu(const TMenuDef& menu, QWidget* parent);
// Appends one item (or separator, or submenu) to a menu; returns its action.
QAction* AddMenuItem(QMenu* menu, const TMenuItemDef& item);

// The tag of an item made by these functions.
int MenuItemTag(const QAction* item);

// Lets the shortcuts of the field's window (its menu items and its own actions) win over the
// field's own key bindings: with the field focused, Ctrl+V runs the menu's item instead of
// pasting at the cursor. Keys that no enabled shortcut of the window takes stay the field's.
void LetWindowShortcutsWin(QWidget* field);

// Shows menu as the context menu of widget (right button or the context-menu key).
void SetContextMenu(QWidget* widget, QMenu* menu);

} // namespace orvani
