// Clipboard units and plain text on them.
#include "platform/clipboardhelper.h"

#include <array>
#include <exception>
#include <iostream>

namespace orvani {

namespace {

// Lock guards the slots only. Streams are read and written after it is released, so a store used
// by several threads needs its own locking.
struct TUnitTable {
  std::mutex Lock;
  std::array<std::shared_ptr<TClipboardUnit>, 256> Units;
};

TUnitTable& Table() {
  static TUnitTable table;
  return table;
}

// Keeps the low eight bits, so 256 becomes unit 0 and -1 becomes unit 255.
uint8_t UnitNumber(int unit) {
  return static_cast<uint8_t>(static_cast<unsigned>(unit) & 0xFFu);
}

} // namespace

std::optional<std::string> TMemoryClipboardUnit::ReadStream() {
  std::lock_guard<std::mutex> guard(lock_);
  return stream_;
}

bool TMemoryClipboardUnit::WriteStream(const std::string& stream) {
  std::lock_guard<std::mutex> guard(lock_);
  stream_ = stream;
  return true;
}

void SetClipboardUnit(uint8_t unit, std::shared_ptr<TClipboardUnit> store) {
  TUnitTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  // A caller that already fetched the old store keeps it alive through its shared_ptr and finishes
  // on it.
  table.Units[unit] = store ? std::move(store) : std::make_shared<TMemoryClipboardUnit>();
}

std::shared_ptr<TClipboardUnit> ClipboardUnit(uint8_t unit) {
  TUnitTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  std::shared_ptr<TClipboardUnit>& slot = table.Units[unit];
  // Filled under the lock, so two threads asking first for the same unit get the same store.
  if (!slot)
    slot = std::make_shared<TMemoryClipboardUnit>();
  return slot;
}

std::string GetTextFromClip(int unit) {
  try {
    std::optional<std::string> stream = ClipboardUnit(UnitNumber(unit))->ReadStream();
    if (!stream)
      return {};
    return DecodeFtxt(*stream);
  } catch (const std::exception& e) {
    // A store that fails this way is a fault of that store; the caller sees an empty clipboard.
    std::cout << "Clipboard read failed: " << e.what() << std::endl;
    return {};
  }
}

bool PutTextToClip(int unit, const std::string& text) {
  try {
    // Encoding comes before the unit is touched, so text that cannot be encoded leaves the old
    // content in place.
    std::optional<std::string> stream = EncodeFtxt(text);
    if (!stream)
      return false;
    return ClipboardUnit(UnitNumber(unit))->WriteStream(*stream);
  } catch (const std::exception& e) {
    std::cout << "Clipboard write failed: " << e.what() << std::endl;
    return false;
  }
}

} // namespace orvani
