// The palette quantiser: the page's own colours when they fit, clusters found where they do not,
// flat areas kept in their exact colour, never more colours than asked for.
#include "render/quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace orvani::render {
namespace {

TRgbPicture Blank(int width, int height) {
  return TRgbPicture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
}

void Set(TRgbPicture& picture, size_t pixel, int r, int g, int b) {
  picture.Rgb[pixel * 3] = static_cast<uint8_t>(r);
  picture.Rgb[pixel * 3 + 1] = static_cast<uint8_t>(g);
  picture.Rgb[pixel * 3 + 2] = static_cast<uint8_t>(b);
}

TPaletteColour ColourOf(const TRgbPicture& picture, size_t pixel) {
  return {picture.Rgb[pixel * 3], picture.Rgb[pixel * 3 + 1], picture.Rgb[pixel * 3 + 2]};
}

void ExpectIndexesInPalette(const TIndexedPicture& indexed) {
  ASSERT_EQ(indexed.Indexes.size(), static_cast<size_t>(indexed.Width) * indexed.Height);
  for (uint8_t index : indexed.Indexes) {
    ASSERT_LT(index, indexed.Palette.size());
  }
}

TEST(Quantiser, FewColoursAreKeptInOrderOfAppearance) {
  TRgbPicture picture = Blank(5, 2);
  const int colours[10][3] = {{9, 9, 9},   {200, 0, 0}, {9, 9, 9}, {0, 0, 255}, {200, 0, 0},
                              {0, 0, 255}, {1, 2, 3},   {9, 9, 9}, {1, 2, 3},   {200, 0, 0}};
  for (size_t i = 0; i < 10; ++i) {
    Set(picture, i, colours[i][0], colours[i][1], colours[i][2]);
  }
  const TIndexedPicture indexed = QuantisePicture(picture, 4);
  EXPECT_EQ(indexed.Palette,
            (std::vector<TPaletteColour>{{9, 9, 9}, {200, 0, 0}, {0, 0, 255}, {1, 2, 3}}));
  EXPECT_EQ(indexed.Indexes, (std::vector<uint8_t>{0, 1, 0, 2, 1, 2, 3, 0, 3, 1}));
}

// Two clouds of noisy colours in two colours: one palette colour near each cloud's centre, and
// every pixel given its own cloud's colour.
TEST(Quantiser, ClustersGetTheirMeanColours) {
  TRgbPicture picture = Blank(100, 40);
  uint32_t state = 7;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>(state >> 27) - 16; // -16..15
  };
  for (size_t i = 0; i < 4000; ++i) {
    if (i % 3 == 0) {
      Set(picture, i, 200 + noise(), 60 + noise(), 40 + noise());
    } else {
      Set(picture, i, 30 + noise(), 90 + noise(), 210 + noise());
    }
  }
  const TIndexedPicture indexed = QuantisePicture(picture, 2);
  ExpectIndexesInPalette(indexed);
  ASSERT_EQ(indexed.Palette.size(), 2u);
  const TPaletteColour red = indexed.Palette[indexed.Indexes[0]];
  const TPaletteColour blue = indexed.Palette[indexed.Indexes[1]];
  EXPECT_NEAR(red.R, 200, 3);
  EXPECT_NEAR(red.G, 60, 3);
  EXPECT_NEAR(red.B, 40, 3);
  EXPECT_NEAR(blue.R, 30, 3);
  EXPECT_NEAR(blue.G, 90, 3);
  EXPECT_NEAR(blue.B, 210, 3);
  for (size_t i = 0; i < 4000; ++i) {
    ASSERT_EQ(indexed.Indexes[i], indexed.Indexes[i % 3 == 0 ? 0 : 1]) << "pixel " << i;
  }
}

// A white page with a slightly grey panel and anti-aliased text in grey levels between the two
// and black: with few colours, white and the text's black still come out exactly.
TEST(Quantiser, FlatAreasKeepTheirExactColour) {
  TRgbPicture picture = Blank(200, 100);
  for (size_t i = 0; i < 20000; ++i) {
    const size_t x = i % 200, y = i / 200;
    if (y >= 70) {
      Set(picture, i, 247, 247, 247); // the panel
    } else if (y % 10 < 3 && x % 7 < 4) {
      const int level = x % 7 == 0 ? static_cast<int>(x) % 200 + 30 : 0; // text and its edges
      Set(picture, i, level, level, level);
    } else {
      Set(picture, i, 255, 255, 255);
    }
  }
  const TIndexedPicture indexed = QuantisePicture(picture, 4);
  ExpectIndexesInPalette(indexed);
  EXPECT_EQ(indexed.Palette[indexed.Indexes[5 * 200]], (TPaletteColour{255, 255, 255})); // page
  EXPECT_EQ(indexed.Palette[indexed.Indexes[1]], (TPaletteColour{0, 0, 0}));             // text
}

// A page-sized picture, taken in bands on several threads: noise of many greys above, and below
// it a flat grey of the same range filling the lower 60 %, which only the last bands see. Its
// palette colour is still exactly that grey, although the first bands vote for others.
TEST(Quantiser, AFlatAreaInTheLastBandsKeepsItsExactColour) {
  const int width = 1280, height = 1024;
  TRgbPicture picture = Blank(width, height);
  const size_t pixels = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    if (i < pixels * 2 / 5) {
      const int level = 100 + static_cast<int>((i * 2654435761u) >> 27); // 100..131
      Set(picture, i, level, level, (level + static_cast<int>(i % 3)) % 256);
    } else {
      Set(picture, i, 121, 121, 121);
    }
  }
  const TIndexedPicture indexed = QuantisePicture(picture, 4);
  ExpectIndexesInPalette(indexed);
  EXPECT_EQ(indexed.Palette[indexed.Indexes[pixels - 1]], (TPaletteColour{121, 121, 121}));
  EXPECT_EQ(indexed.Indexes[pixels / 2], indexed.Indexes[pixels - 1]);
}

// Every cell of the histogram occupied: still exactly the colours asked for, each pixel near its
// palette colour.
TEST(Quantiser, FullColourCubeFitsTheCount) {
  TRgbPicture picture = Blank(512, 512);
  for (size_t i = 0; i < 512 * 512; ++i) {
    const uint32_t v = static_cast<uint32_t>(i); // 18 bits: 6 of each channel
    Set(picture, i, static_cast<int>((v >> 12) << 2 | 1), static_cast<int>((v >> 6 & 63) << 2 | 2),
        static_cast<int>((v & 63) << 2 | 3));
  }
  for (int colours : {2, 3, 216, 256}) {
    const TIndexedPicture indexed = QuantisePicture(picture, colours);
    ExpectIndexesInPalette(indexed);
    EXPECT_EQ(indexed.Palette.size(), static_cast<size_t>(colours));
    const std::set<uint8_t> used(indexed.Indexes.begin(), indexed.Indexes.end());
    EXPECT_EQ(used.size(), static_cast<size_t>(colours)) << colours << " colours";
  }
  const TIndexedPicture indexed = QuantisePicture(picture, 256);
  double squared = 0;
  for (size_t i = 0; i < indexed.Indexes.size(); ++i) {
    const TPaletteColour a = ColourOf(picture, i), b = indexed.Palette[indexed.Indexes[i]];
    squared += (a.R - b.R) * (a.R - b.R) + (a.G - b.G) * (a.G - b.G) + (a.B - b.B) * (a.B - b.B);
  }
  // 256 colours spread evenly over the cube would be 40 levels apart, an RMS error of 40 / sqrt(12)
  // = 11.5 a channel; the median cut comes within a fifth of that.
  EXPECT_LT(std::sqrt(squared / (3.0 * indexed.Indexes.size())), 14.0);
}

TEST(Quantiser, ColourCountIsClamped) {
  TRgbPicture picture = Blank(64, 64);
  for (size_t i = 0; i < 64 * 64; ++i) {
    Set(picture, i, static_cast<int>(i % 64 * 4), static_cast<int>(i / 64 * 4), 99);
  }
  EXPECT_EQ(QuantisePicture(picture, 0).Palette.size(), 2u);
  EXPECT_EQ(QuantisePicture(picture, -5).Palette.size(), 2u);
  EXPECT_EQ(QuantisePicture(picture, 1000).Palette.size(), 256u);
}

} // namespace
} // namespace orvani::render
