// Plain text on the clipboard units, held as IFF FTXT streams (platform/ftxtcodec.h). Each of the
// 256 units is a store of one byte stream. Unit 0 is the desktop clipboard once the GUI has set its
// adapter there; until then, and for every other unit, the stream is kept in this process.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ftxtcodec.h"

namespace orvani {

// What a clipboard unit stores: the raw stream, written and read whole. The desktop clipboard's
// adapter keeps the exact stream under a type of its own with the plain text beside it, and when
// another program left plain text only, gives that text back as an FTXT stream (EncodeFtxt).
class TClipboardUnit {
public:
  virtual ~TClipboardUnit() = default;
  // The stream on the unit (empty when nothing is there); nothing when the unit cannot be opened.
  virtual std::optional<std::string> ReadStream() = 0;
  // Replaces the unit's content with `stream`; false when it could not be stored whole.
  virtual bool WriteStream(const std::string& stream) = 0;
};

// A unit kept in this process. Safe to use from several threads.
class TMemoryClipboardUnit : public TClipboardUnit {
public:
  std::optional<std::string> ReadStream() override;
  bool WriteStream(const std::string& stream) override;

private:
  std::mutex lock_;
  std::string stream_;
};

// Puts `store` behind unit `unit`; null gives the unit a fresh in-process store. The desktop
// adapter installs itself on unit 0 this way; tests put their own stores.
void SetClipboardUnit(uint8_t unit, std::shared_ptr<TClipboardUnit> store);
// The store behind `unit` (an in-process one, made on first use, unless one was set).
std::shared_ptr<TClipboardUnit> ClipboardUnit(uint8_t unit);

// The text on clipboard unit `unit` (taken modulo 256): the CHRS text of its FTXT forms; the empty
// string when the unit holds no FTXT text or cannot be opened. Raises nothing.
std::string GetTextFromClip(int unit);
// Replaces the content of unit `unit` (modulo 256) with `text` as one FTXT form; true when the
// whole text was stored. Raises nothing.
bool PutTextToClip(int unit, const std::string& text);

} // namespace orvani
