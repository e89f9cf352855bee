// Conversion of one row of ILBM bit planes into chunky values: colour indexes, mask bytes and
// 32-bit deep pixels. Plane rows hold 8 pixels per byte, the leftmost in the highest bit; plane 0
// gives the lowest bit of a value. These are the decoder's inner loops, so they work on 8 pixels
// at once through a table that spreads the bits of a byte into the 8 bytes of a 64-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvani {

// Writes rowBytes * 8 colour indexes (one byte each) from planeCount (1 to 8) planes.
void PlanesToIndexes(const uint8_t* const* planes, int planeCount, size_t rowBytes,
                     uint8_t* indexes);

// The highest of (values[x] & mask) for x below width.
uint8_t HighestValue(const uint8_t* values, int width, uint8_t mask);

// Writes rowBytes * 8 bytes: 0xFF where the plane's bit is set, else 0.
void PlaneToMask(const uint8_t* plane, size_t rowBytes, uint8_t* mask);

// Writes `width` pixels 0xAARRGGBB from 24 planes (8 red planes from the lowest bit up, then 8
// green, then 8 blue) or 32 planes (an alpha group of 8 after blue). With 24 planes the alpha is
// 0xFF, or the mask byte where `mask` is given.
void DeepPlanesToPixels(const uint8_t* const* planes, int planeCount, const uint8_t* mask,
                        int width, uint32_t* pixels);

} // namespace orvani
