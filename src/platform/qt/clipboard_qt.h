// Clipboard unit 0 on the desktop clipboard. Text put by the program goes there twice: the exact
// FTXT stream under a type of our own, and plain UTF-8 text beside it for every other program.
// Reading prefers our stream and otherwise turns the desktop's plain text into an FTXT stream.
#pragma once

#include "platform/clipboardhelper.h"

namespace orvani {

// The MIME type that carries the exact FTXT stream.
inline constexpr const char* kFtxtMimeType = "application/x-orvani-ftxt";

// Works in the GUI thread while a Qt GUI application exists; elsewhere the unit cannot be opened
// (ReadStream gives nothing, WriteStream false), since the desktop clipboard belongs to the GUI
// thread.
class TDesktopClipboardUnit : public TClipboardUnit {
public:
  // Our stream when it is there; else the desktop's plain text, converted to the system code
  // page, as an FTXT stream; else the empty stream.
  std::optional<std::string> ReadStream() override;
  // Replaces the desktop clipboard with the stream and its text in UTF-8.
  bool WriteStream(const std::string& stream) override;
};

// Puts the desktop clipboard behind unit 0 (at start, once the application object exists).
void InstallDesktopClipboard();
// Gives unit 0 back to an in-process store (at the end, before the application object goes).
void RemoveDesktopClipboard();

} // namespace orvani
