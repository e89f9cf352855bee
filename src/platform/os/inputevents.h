// The input events of the program's drawing areas in the platform's terms, free of any toolkit:
// mouse buttons, input qualifiers, raw key codes and the key information a key press reports.
#pragma once

#include <cstdint>
#include <string>

namespace orvani {

enum class TMouseButton { Left, Middle, Right };

// Qualifier bits of an input event, in the values of the platform's input qualifiers.
enum TQualifier : uint16_t {
  kQualShift = 0x0001,
  kQualCapsLock = 0x0004,
  kQualControl = 0x0008,
  kQualAlt = 0x0010,
  kQualCommand = 0x0040, // the "Meta"/"Super" key
  kQualNumericPad = 0x0100,
};

// Raw key codes of the platform for keys without a character of their own.
enum TRawKey : uint16_t {
  kRawSpace = 0x40,
  kRawBackspace = 0x41,
  kRawTab = 0x42,
  kRawEnter = 0x43, // the numeric pad's Enter
  kRawReturn = 0x44,
  kRawEscape = 0x45,
  kRawDelete = 0x46,
  kRawCursorUp = 0x4C,   // 76
  kRawCursorDown = 0x4D, // 77
  kRawCursorRight = 0x4E,
  kRawCursorLeft = 0x4F,
  kRawF1 = 0x50, // F1 to F10 follow in order
  kRawHelp = 0x5F,
  kRawPageUp = 0x48, // the keys of PC keyboards, as the platform's keymap numbers them
  kRawPageDown = 0x49,
  kRawHome = 0x70,
  kRawEnd = 0x71,
  kRawUnknown = 0xFFFF,
};

struct TKeyInfo {
  uint16_t Qualifiers = 0; // TQualifier bits
  uint16_t RawKey = kRawUnknown;
  // The key's character in the system code page, 0 when it has none (cursor keys). Return is 13.
  // When the character takes more than one byte (UTF-8), this is its first byte and Text holds it
  // whole.
  uint8_t Char = 0;
  std::string Text;
};

} // namespace orvani
