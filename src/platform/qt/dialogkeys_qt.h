// The keys of a dialog window as on every desktop: Return (and Enter) presses the default
// button, Escape cancels. A focused button takes Return itself, and in windows whose text fields
// have a Return of their own the fields keep it.
#pragma once

#include <functional>

class QPushButton;
class QWidget;

namespace orvani {

enum class TFieldReturn {
  PressesDefault, // Return in a text field presses the default button too
  StaysInField,   // the field's own Return handler is all that happens
};

// Keys of window that no control used reach these rules: Return and Enter click defaultButton
// (when it is enabled), or the button the key went to; Escape runs cancel. The window's fields
// and buttons must exist when this is called.
void SetDialogKeys(QWidget* window, QPushButton* defaultButton, std::function<void()> cancel,
                   TFieldReturn fieldReturn);

} // namespace orvani
