// The pictures embedded in the program: IFF ILBM files (3 bit planes, one transparent colour,
// ByteRun1) written by tools/ilbmencode from the source pictures in tools/ilbmencode/art.
#pragma once

#include <span>

namespace orvani {

extern const std::span<const unsigned char> LogoPicture;          // About window logo, 48 x 16
extern const std::span<const unsigned char> OpenPadlockPicture;   // not secure, 15 x 16
extern const std::span<const unsigned char> ClosedPadlockPicture; // secure, 15 x 16
// The navigation buttons, 16 x 16: drawn by us, so that start-up needs no icon-theme lookup.
extern const std::span<const unsigned char> BackPicture;
extern const std::span<const unsigned char> ForwardPicture;
extern const std::span<const unsigned char> StopPicture;

} // namespace orvani
