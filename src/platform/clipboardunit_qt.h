// The desktop clipboard as clipboard unit 0: the exact FTXT stream is kept under a type of our own
// with its text beside it as plain text, so that other programs see the text and we get our
// stream back byte for byte; plain text left by another program is read as an FTXT stream.
#pragma once

#include <string>

#include "platform/clipboardhelper.h"

namespace orvani {

// The type under which the stream is kept.
inline constexpr const char* kFtxtMimeType = "application/x-orvani-ftxt";

// GUI thread only (the toolkit's clipboard lives there).
class TDesktopClipboardUnit : public TClipboardUnit {
public:
  std::optional<std::string> ReadStream() override;
  bool WriteStream(const std::string& stream) override;
};

// Puts the desktop clipboard behind unit 0. Needs the Qt application object.
void InstallDesktopClipboard();

} // namespace orvani
