// Menus from plain entries.
#include "platform/qt/menus_qt.h"

#include "platform/qt/widgets_qt.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace orvani {

namespace {

constexpr const char* kTagProperty = "orvaniMenuTag";

// A text field's watcher: a shortcut override for a key that an enabled action of the window
// takes is kept from the field, so that the shortcut runs.
class TShortcutPriority : public QObject {
public:
  // The field is also the QObject parent, so the filter is deleted with it and field_ cannot
  // outlive its widget.
  explicit TShortcutPriority(QWidget* field) : QObject(field), field_(field) {
    field->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride)
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Plain typing is never a shortcut of the window; only other keys look at its actions.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Key_Escape is the lowest of Qt's non-character key codes. Shift+A leaves no modifier after
    // the mask and stops here; F5 or Ctrl+V goes on to the action search.
    if (mods == Qt::NoModifier && key->key() < Qt::Key_Escape)
      return false;
    // The keypad bit is dropped so that Ctrl with a keypad 1 equals Ctrl+1. Shift stays, so
    // Ctrl+Shift+V does not match an action on Ctrl+V.
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    if (!WindowTakes(pressed))
      return false;
    // An override left unaccepted lets Qt go on to its shortcut matching; returning true keeps the
    // field from seeing the event and accepting it.
    key->ignore();
    return true;
  }

private:
  // Window and actions are looked up afresh for each key, so actions added or disabled later are
  // taken into account.
  bool WindowTakes(const QKeySequence& pressed) const {
    for (const QAction* action : field_->window()->findChildren<QAction*>()) {
      if (action->isEnabled() && action->shortcuts().contains(pressed))
        return true;
    }
    return false;
  }

  QWidget* field_;
};

} // namespace

void LetWindowShortcutsWin(QWidget* field) {
  new TShortcutPriority(field);
}

QString MenuShortcutText(const std::string& shortcut) {
  if (shortcut.size() != 1)
    return QString();
  const unsigned char c = static_cast<unsigned char>(shortcut[0]);
  const bool letterOrDigit =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // Only ASCII passes, so the byte converts to the same QChar whatever the system code page.
  if (!letterOrDigit)
    return QString();
  return QStringLiteral("Ctrl+") + QChar(c).toUpper();
}

// Calls itself for nested items. A separator returns before a tag is set, and a submenu uses
// neither Shortcut nor OnSelect.
QAction* AddMenuItem(QMenu* menu, const TMenuItemDef& item) {
  if (item.Title == "-")
    return menu->addSeparator();
  if (!item.Items.empty()) {
    QMenu* sub = menu->addMenu(LiteralLabel(item.Title));
    for (const TMenuItemDef& subItem : item.Items)
      AddMenuItem(sub, subItem);
    QAction* action = sub->menuAction();
    action->setEnabled(item.Enabled);
    action->setProperty(kTagProperty, item.Tag);
    return action;
  }
  QAction* action = menu->addAction(LiteralLabel(item.Title));
  action->setEnabled(item.Enabled);
  action->setProperty(kTagProperty, item.Tag);
  const QString shortcut = MenuShortcutText(item.Shortcut);
  if (!shortcut.isEmpty())
    action->setShortcut(QKeySequence(shortcut));
  if (item.OnSelect) {
    std::function<void(QAction*)> handler = item.OnSelect;
    // The lambda holds its own copy of the handler, so the item definition may go away after the
    // call. With the action as context, the connection ends when the action does.
    QObject::connect(action, &QAction::triggered, action, [action, handler] { handler(action); });
  }
  return action;
}

QMenu* BuildMenu(const TMenuDef& def, QWidget* parent) {
  auto* menu = new QMenu(LiteralLabel(def.Title), parent);
  for (const TMenuItemDef& item : def.Items)
    AddMenuItem(menu, item);
  return menu;
}

// The result runs parallel to menus: made[i] comes from menus[i]. The strip owns them all.
std::vector<QMenu*> BuildMenuStrip(QMenuBar* strip, const std::vector<TMenuDef>& menus) {
  std::vector<QMenu*> made;
  for (const TMenuDef& def : menus) {
    QMenu* menu = BuildMenu(def, strip);
    strip->addMenu(menu);
    made.push_back(menu);
  }
  return made;
}

// An action without the property, such as a separator, gives 0, the same as the default tag.
int MenuItemTag(const QAction* item) {
  return item->property(kTagProperty).toInt();
}

void SetContextMenu(QWidget* widget, QMenu* menu) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  // With menu as the context object, deleting either widget or menu ends the connection, so
  // neither captured pointer is used afterwards. The position arrives in widget coordinates, while
  // popup needs global ones.
  QObject::connect(widget, &QWidget::customContextMenuRequested, menu,
                   [widget, menu](const QPoint& pos) { menu->popup(widget->mapToGlobal(pos)); });
}

} // namespace orvani
