// The planar-to-chunky kernels against a plain bit-by-bit reading of the planes, over widths that
// exercise whole 128-pixel blocks, the 8-pixel columns after them and a partial last column.
#include "platform/pictures/ilbm.h"
#include "platform/pictures/ilbmplanar.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orvani {
namespace {

// Checks the kernels that turn separate bit planes into index bytes, mask bytes and 32-bit pixels
// by comparing them with a slow reading of one bit at a time. Each test fills a TPlaneRows with
// seeded random bytes, hands its row pointers to a kernel and then asks the same object for the
// value expected at each pixel.
const int kWidths[] = {1, 7, 8, 9, 100, 127, 128, 129, 255, 256, 1280, 1283};

// Pointers refers into the buffers owned by Rows, so it is usable only while this object lives and
// its rows keep their size. A copy would still point at the rows of the original.
struct TPlaneRows {
  size_t RowBytes;
  std::vector<std::vector<uint8_t>> Rows;
  std::vector<const uint8_t*> Pointers;

  TPlaneRows(int width, int planes, uint32_t seed) : RowBytes(IlbmRowBytes(width)) {
    std::mt19937 random(seed);
    for (int p = 0; p < planes; ++p) {
      std::vector<uint8_t> row(RowBytes);
      // Whole bytes are filled, so the bits past the width are random too and a kernel can't rely
      // on zero padding.
      for (uint8_t& b : row) {
        b = static_cast<uint8_t>(random());
      }
      Rows.push_back(row);
    }
    for (const auto& row : Rows) {
      Pointers.push_back(row.data());
    }
  }

  // Bits of planes first .. first + count - 1 of pixel x, plane first giving the lowest bit.
  uint32_t Value(int x, int first, int count) const {
    uint32_t v = 0;
    for (int p = 0; p < count; ++p) {
      // The leftmost pixel of a byte is its highest bit: pixel 10 is read from byte 1 with a shift
      // of 5. With first = 8 and p = 2 the bit comes from row 10 and lands in bit 2.
      v |= static_cast<uint32_t>((Rows[first + p][x / 8] >> (7 - x % 8)) & 1) << p;
    }
    return v;
  }
};

TEST(IlbmPlanar, IndexesMatchBitByBitReading) {
  for (int width : kWidths) {
    for (int planes = 1; planes <= 8; ++planes) {
      SCOPED_TRACE(testing::Message() << width << " pixels, " << planes << " planes");
      const TPlaneRows rows(width, planes, static_cast<uint32_t>(width * 10 + planes));
      // The kernel is given a length in bytes, not pixels, so there must be room for eight indexes
      // per row byte, past the width as well.
      std::vector<uint8_t> indexes(rows.RowBytes * 8);
      PlanesToIndexes(rows.Pointers.data(), planes, rows.RowBytes, indexes.data());
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(indexes[x], rows.Value(x, 0, planes)) << "pixel " << x;
      }
      // Both sides stop at width, because the indexes after it come from random padding and may be
      // higher.
      EXPECT_EQ(HighestValue(indexes.data(), width, 0xFF),
                *std::max_element(indexes.begin(), indexes.begin() + width));
    }
  }
}

TEST(IlbmPlanar, MaskBytesFollowThePlaneBits) {
  const TPlaneRows rows(77, 1, 5);
  std::vector<uint8_t> mask(rows.RowBytes * 8);
  PlaneToMask(rows.Pointers[0], rows.RowBytes, mask.data());
  for (int x = 0; x < 77; ++x) {
    EXPECT_EQ(mask[x], rows.Value(x, 0, 1) ? 0xFF : 0x00) << x;
  }
}

TEST(IlbmPlanar, DeepPixelsMatchBitByBitReading) {
  for (int width : kWidths) {
    for (int planes : {24, 32}) {
      for (bool withMask : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << width << " pixels, " << planes << " planes" << (withMask ? ", mask" : ""));
        // The additional plane, at index planes, is the mask. It is expanded in both rounds but
        // passed on only when withMask is set.
        const TPlaneRows rows(width, planes + 1, static_cast<uint32_t>(width + planes));
        std::vector<uint8_t> mask(rows.RowBytes * 8);
        PlaneToMask(rows.Pointers[planes], rows.RowBytes, mask.data());
        std::vector<uint32_t> pixels(static_cast<size_t>(width) + 1, 0xDEADBEEFu);
        DeepPlanesToPixels(rows.Pointers.data(), planes, withMask ? mask.data() : nullptr, width,
                           pixels.data());
        for (int x = 0; x < width; ++x) {
          uint32_t alpha = planes == 32 ? rows.Value(x, 24, 8) : 0xFF;
          if (withMask && rows.Value(x, planes, 1) == 0) {
            alpha = 0;
          }
          // Planes 0 to 7 give red, 8 to 15 green and 16 to 23 blue. Red 0x12, green 0x34 and blue
          // 0x56 from 24 planes make 0xFF123456, and 0x00123456 where the mask bit is clear:
          // masking drops the alpha and leaves the colour.
          const uint32_t expected = alpha << 24 | rows.Value(x, 0, 8) << 16 |
                                    rows.Value(x, 8, 8) << 8 | rows.Value(x, 16, 8);
          ASSERT_EQ(pixels[x], expected) << "pixel " << x;
        }
        EXPECT_EQ(pixels[width], 0xDEADBEEFu) << "written past the row";
      }
    }
  }
}

} // namespace
} // namespace orvani
