// PNG row unfiltering on every code path the processor has, against rows filtered here by the
// PNG definition: every filter, 1 to 4 bytes per pixel, widths around the block and run sizes of
// the SIMD paths, the first row, and contents where the Paeth guess of the pixel above holds
// for long stretches, fails now and then, or almost always fails.
#include "platform/pictures/pngrows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orvani {
namespace {

uint32_t Random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters `row` (unfiltered) against `above` (null for the first row) as an encoder does.
std::vector<uint8_t> FilterRow(int filter, const std::vector<uint8_t>& row, const uint8_t* above,
                               size_t bpp) {
  std::vector<uint8_t> filtered(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above ? above[i] : 0;
    const int c = above && i >= bpp ? above[i - bpp] : 0;
    const int predicted = filter == 1   ? a
                          : filter == 2 ? b
                          : filter == 3 ? (a + b) / 2
                          : filter == 4 ? Paeth(a, b, c)
                                        : 0;
    filtered[i] = static_cast<uint8_t>(row[i] - predicted);
  }
  return filtered;
}

enum class TContent { Noise, FewSpots, Gradient };

// Rows of a picture: noise, rows equal to the one above but for a spot every 40 pixels or so,
// or a gradient with steps.
std::vector<std::vector<uint8_t>> Picture(TContent content, size_t rowBytes, size_t rows) {
  uint32_t seed = 99;
  std::vector<std::vector<uint8_t>> picture(rows, std::vector<uint8_t>(rowBytes));
  for (size_t y = 0; y < rows; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      uint8_t& v = picture[y][i];
      switch (content) {
      case TContent::Noise:
        v = static_cast<uint8_t>(Random(seed));
        break;
      case TContent::FewSpots:
        v = y > 0 && Random(seed) % 40 != 0 ? picture[y - 1][i]
                                            : static_cast<uint8_t>(Random(seed));
        break;
      case TContent::Gradient:
        v = static_cast<uint8_t>(i * 3 + y * 7 + (i / 11) * 5);
        break;
      }
    }
  }
  return picture;
}

std::vector<TPngRowCode> PathsOfThisProcessor() {
  std::vector<TPngRowCode> paths;
  for (TPngRowCode code :
       {TPngRowCode::Guessing, TPngRowCode::PixelChain, TPngRowCode::Sse2, TPngRowCode::Scalar}) {
    if (code >= BestPngRowCode()) {
      paths.push_back(code);
    }
  }
  return paths;
}

const char* Name(TPngRowCode code) {
  switch (code) {
  case TPngRowCode::Guessing:
    return "guessing";
  case TPngRowCode::PixelChain:
    return "pixel chain";
  case TPngRowCode::Sse2:
    return "SSE2";
  default:
    return "scalar";
  }
}

TEST(PngRows, EveryPathUndoesEveryFilter) {
  const size_t widths[] = {1, 2, 5, 6, 7, 21, 22, 23, 61, 62, 63, 100, 257};
  const std::vector<TPngRowCode> paths = PathsOfThisProcessor();
  ASSERT_EQ(paths.back(), TPngRowCode::Scalar);
  for (TPngRowCode code : paths) {
    for (size_t bpp = 1; bpp <= 4; ++bpp) {
      for (size_t width : widths) {
        for (TContent content : {TContent::Noise, TContent::FewSpots, TContent::Gradient}) {
          const size_t rowBytes = width * bpp;
          const auto picture = Picture(content, rowBytes, 6);
          for (int filter = 0; filter <= 4; ++filter) {
            SCOPED_TRACE(std::string(Name(code)) + ", " + std::to_string(bpp) +
                         " bytes per pixel, width " + std::to_string(width) + ", content " +
                         std::to_string(static_cast<int>(content)) + ", filter " +
                         std::to_string(filter));
            // One byte of room past each row, which the reads may touch; out is checked whole.
            std::vector<uint8_t> above;
            for (size_t y = 0; y < picture.size(); ++y) {
              std::vector<uint8_t> in =
                  FilterRow(filter, picture[y], y > 0 ? picture[y - 1].data() : nullptr, bpp);
              in.push_back(0x5A);
              std::vector<uint8_t> out(rowBytes + 1, 0xA5);
              ASSERT_TRUE(UnfilterPngRowWith(code, static_cast<uint8_t>(filter), in.data(),
                                             out.data(), y > 0 ? above.data() : nullptr, rowBytes,
                                             static_cast<int>(bpp)));
              EXPECT_EQ(out.back(), 0xA5) << "written past the row";
              out.pop_back();
              ASSERT_EQ(out, picture[y]) << "row " << y;
              above = out;
              above.push_back(0x3C);
            }
          }
        }
      }
    }
  }
}

TEST(PngRows, UnknownFilterTypesAreRefused) {
  std::vector<uint8_t> in(13, 1), out(13), above(13, 2);
  for (TPngRowCode code : PathsOfThisProcessor()) {
    for (uint8_t filter : {5, 6, 255}) {
      EXPECT_FALSE(UnfilterPngRowWith(code, filter, in.data(), out.data(), above.data(), 12, 3));
    }
  }
  EXPECT_FALSE(UnfilterPngRow(5, in.data(), out.data(), nullptr, 12, 3));
}

} // namespace
} // namespace orvani
