// The key events of a tab, as Input.dispatchKeyEvent takes them: the keys a client can press by
// name, and typed text, one character after the other (a line end is the Enter key).
#pragma once

#include <string>
#include <vector>

#include "render/devtoolsconnection.h"

namespace orvani::render {

// The key down and key up of a key by its DOM name ("Enter", "Backspace", "ArrowUp", ...);
// nothing for a key the table does not have.
std::vector<TJson> KeyEvents(const std::string& key);

// The events that type utf8: a key down and up per character (a broken byte stands for itself).
std::vector<TJson> TypingEvents(const std::string& utf8);

} // namespace orvani::render
