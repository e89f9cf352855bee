// Pictures decoded while they arrive (PNG, GIF, JPEG): pushed in pieces of any size, the rows
// reported ready are already the rows of the whole-file decoder and never change afterwards; the
// finished picture is that decoder's picture. What the stream does not read, or finds damaged, is
// left to the whole-file decoder.
#include "platform/pictures/picturestream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/pictures/picture.h"
#include "support/gifbuilder.h"
#include "support/picturewriters.h"

namespace orvani {
namespace {

// A page speckled with 200 colours: too noisy for a few bytes to hold many rows, few enough colours
// for a palette.
test::TRgbaImage Speckled(int width, int height) {
  test::TRgbaImage image = test::MakePageImage(width, height);
  uint32_t state = 99;
  for (uint32_t& pixel : image.Pixels) {
    state = state * 1664525u + 1013904223u;
    pixel = 0xFF000000u | ((state >> 24) % 200) * 0x010305u;
  }
  return image;
}

std::unique_ptr<TPictureObject> Whole(const std::vector<uint8_t>& file) {
  return TPictureObject::LoadFromMemory(file.data(), file.size());
}

// Pushes file in pieces of piece bytes; after each, the rows ready must match expected and not
// go back. Returns the finished picture; atHalf: the rows ready once half the file was pushed.
std::shared_ptr<TPictureObject> PushInPieces(const std::vector<uint8_t>& file, size_t piece,
                                             const TPictureObject& expected, int& atHalf) {
  TPictureStream stream(file.size());
  const TPixelBuffer& want = expected.Pixels();
  int previous = 0;
  for (size_t at = 0; at < file.size(); at += piece) {
    EXPECT_TRUE(stream.Push(file.data() + at, std::min(piece, file.size() - at)));
    const int ready = stream.RowsReady();
    EXPECT_GE(ready, previous);
    if (at < file.size() / 2) {
      atHalf = ready;
    }
    if (ready > 0) {
      const TPixelBuffer& got = stream.Picture()->Pixels();
      EXPECT_EQ(std::memcmp(got.Pixels.data(), want.Pixels.data(),
                            size_t{static_cast<size_t>(ready)} * want.Width * 4),
                0)
          << ready << " rows ready after " << at + piece << " bytes";
    }
    previous = ready;
  }
  return stream.Finish();
}

TEST(PictureStream, RowsArriveAsTheWholeFileDecoderReadsThem) {
  const test::TRgbaImage page = Speckled(97, 61);
  test::TRgbaImage seeThrough = page;
  for (size_t i = 0; i < seeThrough.Pixels.size(); i += 3) {
    seeThrough.Pixels[i] &= 0x7FFFFFFFu;
  }
  const test::TRgbaImage small = test::MakePageImage(9, 4);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
  };
  const TCase cases[] = {{"rgb", test::EncodePng(page, test::TPngKind::Rgb)},
                         {"rgba", test::EncodePng(seeThrough, test::TPngKind::Rgba)},
                         {"grey", test::EncodePng(page, test::TPngKind::Gray)},
                         {"palette", test::EncodePng(page, test::TPngKind::Palette)},
                         {"tiny", test::EncodePng(small, test::TPngKind::Rgb)},
                         {"gif", test::EncodeGif(test::QuantizeImage(page, 8))},
                         {"gif, 16 colours", test::EncodeGif(test::QuantizeImage(page, 4))},
                         {"gif, transparent", test::EncodeGif(test::QuantizeImage(page, 8), 3)},
                         {"gif, tiny", test::EncodeGif(test::QuantizeImage(small, 2))},
                         {"jpeg", test::EncodeJpeg(page, 80)},
                         {"jpeg, 4:4:4", test::EncodeJpeg(page, 95, test::TJpegKind::Yuv444)},
                         {"jpeg, grey", test::EncodeJpeg(page, 80, test::TJpegKind::Grey)},
                         {"jpeg, tiny", test::EncodeJpeg(small, 80)}};
  for (const TCase& c : cases) {
    auto expected = Whole(c.File);
    ASSERT_TRUE(expected) << c.Name;
    for (size_t piece : {size_t{1}, size_t{7}, size_t{300}, c.File.size()}) {
      SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
      int atHalf = 0;
      std::shared_ptr<TPictureObject> got = PushInPieces(c.File, piece, *expected, atHalf);
      if (piece < c.File.size() / 4 && expected->Height() >= 30) {
        EXPECT_GT(atHalf, 0) << "rows are there before the last byte";
        EXPECT_LT(atHalf, expected->Height());
      }
      ASSERT_TRUE(got);
      ASSERT_EQ(got->Width(), expected->Width());
      ASSERT_EQ(got->Height(), expected->Height());
      EXPECT_EQ(got->HasAlpha(), expected->HasAlpha());
      EXPECT_EQ(std::memcmp(got->Pixels().Pixels.data(), expected->Pixels().Pixels.data(),
                            expected->Pixels().Pixels.size() * 4),
                0);
    }
  }
}

TEST(PictureStream, WhatItDoesNotReadIsLeftToTheWholeFileDecoder) {
  const test::TRgbaImage page = test::MakePageImage(50, 40);
  std::vector<uint8_t> damaged = test::EncodePng(page, test::TPngKind::Rgb);
  damaged[damaged.size() / 2] ^= 0x55; // inside the IDAT data: its CRC no longer holds
  const std::vector<uint8_t> whole = test::EncodePng(page, test::TPngKind::Rgb);
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 40);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    bool Declined; // at once or on the way; else it only does not finish
  };
  std::vector<uint8_t> jpegCut = test::EncodeJpeg(page, 80);
  jpegCut.resize(jpegCut.size() - 2); // no end marker
  test::TIlbmLayout ilbm;
  ilbm.Width = 4;
  ilbm.Height = 2;
  ilbm.Planes = 1;
  ilbm.Values = {0, 1, 1, 0, 1, 0, 0, 1};
  ilbm.Cmap = {0, 0xFFFFFF};
  std::vector<uint8_t> gifCut = test::EncodeGif(test::QuantizeImage(page, 8));
  gifCut.resize(gifCut.size() - 2); // the last sub-block's terminator and the trailer
  const TCase cases[] = {
      {"interlaced", test::EncodePng(page, test::TPngKind::Rgb, true), true},
      {"interlaced gif", test::EncodeGif(test::QuantizeImage(page, 8), -1, true), true},
      {"gif without its terminator", gifCut, false},
      {"progressive jpeg", test::EncodeJpeg(page, 80, test::TJpegKind::Progressive), true},
      {"cmyk jpeg", test::EncodeCmykJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0x40), 90), true},
      {"jpeg cut short", jpegCut, false},
      {"ilbm", test::WriteIlbm(ilbm), true},
      {"damaged", damaged, true},
      {"cut short", cut, false},
      {"too short to tell", {0x89, 'P', 'N'}, false}};
  for (const TCase& c : cases) {
    TPictureStream stream(c.File.size());
    for (size_t at = 0; at < c.File.size(); at += 64) {
      stream.Push(c.File.data() + at, std::min<size_t>(64, c.File.size() - at));
    }
    EXPECT_EQ(stream.Declined(), c.Declined) << c.Name;
    EXPECT_EQ(stream.Finish(), nullptr) << c.Name;
  }
}

// A GIF with a code that only giflib reads in its own way: the stream stops there, the rows it
// reported before are the whole-file decoder's, and the rest is left to that decoder.
TEST(PictureStream, AGifCodeLeftToGiflibEndsTheStreamWithItsRowsRight) {
  test::TGifSpec spec;
  spec.Width = 40;
  spec.Height = 30;
  spec.MinCodeSize = 4;
  for (uint32_t i = 0; i < 16; ++i) {
    spec.Palette.push_back((i * 0x2F4B19u) & 0xFFFFFFu);
  }
  for (int i = 0; i < 40 * 30; ++i) {
    spec.Indexes.push_back(static_cast<uint8_t>((i / 7 + i % 40) % 16));
  }
  // Three rows of literal codes, a clear after every ten so that codes stay 5 bits wide, then a
  // code not yet defined, then literals to the end.
  const uint32_t clear = 16;
  std::vector<uint32_t> codes;
  for (int i = 0; i < 120; ++i) {
    if (i % 10 == 0) {
      codes.push_back(clear);
    }
    codes.push_back(spec.Indexes[size_t(i)]);
  }
  codes.insert(codes.end(), {clear, 1, clear + 9});
  for (int i = 0; i < 1200; ++i) { // more than the rest of the picture, which giflib ignores
    if (i % 10 == 0) {
      codes.push_back(clear);
    }
    codes.push_back(static_cast<uint32_t>(i % 16));
  }
  std::vector<uint8_t> lzw;
  uint32_t bits = 0;
  int held = 0;
  for (uint32_t c : codes) {
    bits |= c << held;
    for (held += 5; held >= 8; held -= 8, bits >>= 8) {
      lzw.push_back(static_cast<uint8_t>(bits));
    }
  }
  lzw.push_back(static_cast<uint8_t>(bits));
  const std::vector<uint8_t> file = test::BuildGif(spec, lzw);
  auto expected = Whole(file);
  ASSERT_TRUE(expected) << "giflib reads it its own way";
  TPictureStream stream(file.size());
  for (size_t at = 0; at < file.size(); at += 9) {
    stream.Push(file.data() + at, std::min<size_t>(9, file.size() - at));
  }
  EXPECT_TRUE(stream.Declined());
  EXPECT_EQ(stream.Finish(), nullptr);
  ASSERT_EQ(stream.RowsReady(), 3);
  EXPECT_EQ(std::memcmp(stream.Picture()->Pixels().Pixels.data(), expected->Pixels().Pixels.data(),
                        3 * 40 * 4),
            0);
}

// A header that claims more pixels than the announced file can hold is refused before any memory
// is taken, as the whole-file decoder refuses it.
TEST(PictureStream, TheAnnouncedSizeBoundsThePicture) {
  const std::vector<uint8_t> file =
      test::EncodePng(test::MakePageImage(300, 300), test::TPngKind::Rgb);
  TPictureStream stream(100); // 100 bytes cannot hold 90000 pixels
  EXPECT_FALSE(stream.Push(file.data(), file.size()));
  EXPECT_EQ(stream.Picture(), nullptr);
}

} // namespace
} // namespace orvani
