// Small helpers that the windows use on every component: texts between the system code page and
// Qt, button labels with underscore shortcuts, widths fixed to a text, and help nodes.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace orvani {

// A byte string in the system code page as a Qt text, and back (characters the code page cannot
// hold become "?").
QString SystemToQString(const std::string& text);
std::string QStringToSystem(const QString& text);

// The same for the text of an editable field that holds a stored value: every byte comes back
// as it was. Under UTF-8 a byte that is no part of valid UTF-8 is held as the lone surrogate
// U+DC80 + (byte - 0x80) and turned back into that byte; under ISO-8859-1 every byte is its own
// character anyway. Text typed into the field is converted as QStringToSystem does.
QString SystemToFieldText(const std::string& text);
std::string FieldTextToSystem(const QString& text);

// A button label in the toolkit's notation as a Qt label: an underscore marks the next character
// as the shortcut ("_OK" gives "&OK"); a literal "&" is kept ("&&"). A lone underscore at the end,
// or a second one after the shortcut was given, stays an underscore.
QString ButtonLabel(const std::string& label);

// A text shown literally in a menu item, label or button (no "&" shortcut is made from it).
QString LiteralLabel(const std::string& text);

// Width in pixels of text in the widget's font.
int TextWidth(const QWidget* widget, const QString& text);

// Fixes the widget's width to the width of text in its font plus what the widget draws around its
// contents (button margins and frame, label margin and indent, line-edit frame and margins).
// Shortcut markers ("&") are not counted.
void SetFixedWidthOfText(QWidget* widget, const QString& text);

// Brings a window in front of the other windows: shown, restored when minimised, raised and made
// the active window (as far as the window system allows).
void BringWindowToFront(QWidget* window);

// The widget (a choice gadget) takes wheel steps only while it has the keyboard focus; otherwise
// they pass on, so that a wheel turned over it does not change its choice by accident.
void TakeWheelOnlyWithFocus(QWidget* widget);

// Moves a window that is about to be shown into the middle of the window the user works in (the
// active window; without one, the screen), kept wholly on that screen.
void CenterOverActiveWindow(QWidget* window);

// The node of the program's help file shown for a component ("MainWindow", "UrlEdit").
void SetHelpNode(QWidget* widget, const std::string& node);
std::string HelpNode(const QWidget* widget);

} // namespace orvani
