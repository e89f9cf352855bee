// Picture objects: every format decodes to the right 0xAARRGGBB pixels, the format is taken from
// the file's content, and failed loads leave the error number and text that the page loader
// reports, per thread.
#include "platform/pictures/picture.h"
#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/pixelpool.h"
#include "support/picturewriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace orvani {
namespace {

using test::TIndexedImage;
using test::TRgbaImage;

// A small picture with distinct red and blue, a few colours and some translucent pixels.
TRgbaImage SmallImage(bool withAlpha) {
  // The factors below keep each channel within a byte at this size: red ends at 22 * 11 = 242,
  // green at 10 * 23 = 230, and blue falls to 255 - 22 * 7 = 101. A larger picture would need
  // smaller factors, or channels would spill into each other.
  TRgbaImage image{23, 11, std::vector<uint32_t>(23 * 11)};
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 23; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 11);
      const uint32_t g = static_cast<uint32_t>(y * 23);
      const uint32_t b = static_cast<uint32_t>(255 - x * 7);
      // Alpha steps through 0, 85, 170 and 255 along each row and column, so fully transparent,
      // partly transparent and opaque pixels all occur.
      const uint32_t a = withAlpha ? static_cast<uint32_t>((x + y) % 4 * 85) : 0xFF;
      image.Pixels[static_cast<size_t>(y) * 23 + x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return image;
}

// Builds an opaque picture of seven colours. Tests use it both as indexes for GIF and, through
// ToRgba, as a source with few enough colours for a palette PNG.
TIndexedImage SmallIndexed() {
  TIndexedImage image;
  image.Width = 19;
  image.Height = 13;
  for (int i = 0; i < 7; ++i) {
    // All channels fit in a byte up to the last entry, i = 6, which is red 240, green 50, blue
    // 180.
    image.Palette.push_back(0xFF000000u | static_cast<uint32_t>(i * 40) << 16 |
                            static_cast<uint32_t>(200 - i * 25) << 8 |
                            static_cast<uint32_t>(i * i * 5));
  }
  for (int i = 0; i < 19 * 13; ++i) {
    // The remainder by 7 keeps each index inside the palette. Pixel 10, for example, gets (3 + 0)
    // % 7 = 3.
    image.Indexes.push_back(static_cast<uint8_t>((i / 3 + i % 5) % 7));
  }
  return image;
}

// Copies the pixels into a plain vector, so that whole pictures can be compared with one EXPECT_EQ
// and the result outlives the picture.
std::vector<uint32_t> PixelsOf(const TPictureObject& picture) {
  const TPixelStore& p = picture.Pixels().Pixels;
  return std::vector<uint32_t>(p.begin(), p.end());
}

std::unique_ptr<TPictureObject> Load(const std::vector<uint8_t>& bytes) {
  return TPictureObject::LoadFromMemory(bytes.data(), bytes.size());
}

TEST(PictureObject, EveryFormatDecodesToArgbPixels) {
  const TRgbaImage opaque = SmallImage(false);
  const TRgbaImage translucent = SmallImage(true);
  const TIndexedImage indexed = SmallIndexed();
  // The expected grey is the green channel alone, not a weighted sum: 0xFF0B17F8 becomes
  // 0xFF171717. The case holds only while the test encoder picks its grey the same way.
  TRgbaImage grey = opaque;
  for (uint32_t& c : grey.Pixels) {
    const uint32_t g = (c >> 8) & 0xFF;
    c = 0xFF000000u | g << 16 | g << 8 | g;
  }
  // Index 2 loses its alpha but keeps its colour, 0xFF509614 turning into 0x00509614. All 32 bits
  // are compared later, so a decoder that blackens transparent pixels fails the tRNS and
  // transparent GIF cases.
  TRgbaImage indexedTransparent = indexed.ToRgba();
  for (size_t i = 0; i < indexed.Indexes.size(); ++i) {
    if (indexed.Indexes[i] == 2) {
      indexedTransparent.Pixels[i] &= 0x00FFFFFFu;
    }
  }
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    TRgbaImage Expected;
    bool HasAlpha;
  };
  const TCase cases[] = {
      {"PNG RGB", test::EncodePng(opaque, test::TPngKind::Rgb), opaque, false},
      {"PNG RGBA", test::EncodePng(translucent, test::TPngKind::Rgba), translucent, true},
      {"PNG RGBA interlaced", test::EncodePng(translucent, test::TPngKind::Rgba, true), translucent,
       true},
      {"PNG grey", test::EncodePng(opaque, test::TPngKind::Gray), grey, false},
      {"PNG palette", test::EncodePng(indexed.ToRgba(), test::TPngKind::Palette), indexed.ToRgba(),
       false},
      {"PNG palette interlaced", test::EncodePng(indexed.ToRgba(), test::TPngKind::Palette, true),
       indexed.ToRgba(), false},
      {"PNG palette with tRNS", test::EncodePng(indexedTransparent, test::TPngKind::Palette),
       indexedTransparent, true},
      {"GIF", test::EncodeGif(indexed), indexed.ToRgba(), false},
      {"GIF interlaced", test::EncodeGif(indexed, -1, true), indexed.ToRgba(), false},
      {"GIF with transparent index", test::EncodeGif(indexed, 2), indexedTransparent, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto picture = Load(c.File);
    ASSERT_NE(picture, nullptr) << "error " << PictureLastError();
    EXPECT_EQ(PictureLastError(), kPicErrNone);
    EXPECT_EQ(picture->Width(), c.Expected.Width);
    EXPECT_EQ(picture->Height(), c.Expected.Height);
    EXPECT_EQ(picture->HasAlpha(), c.HasAlpha);
    EXPECT_EQ(PixelsOf(*picture), c.Expected.Pixels);
  }
}

TEST(PictureObject, GifFrameInsideALargerScreenIsSurroundedByTransparency) {
  const TIndexedImage frame = SmallIndexed(); // 19 x 13
  std::vector<uint8_t> gif = test::EncodeGif(frame);
  // The header and screen descriptor take 13 bytes, and the global colour table follows with 2 <<
  // n entries of 3 bytes, n being the low three bits of byte 10. With n = 2 that is 8 colours,
  // which puts the frame descriptor at 13 + 24 = 37. The check for 0x2C below confirms the place
  // before anything is patched.
  const size_t descriptor = 13 + 3 * (size_t{2} << (gif[10] & 7));
  ASSERT_EQ(gif[descriptor], 0x2C);
  // These fields are 16 bits wide, low byte first. Writing the low byte is enough because every
  // value here is below 256.
  gif[6] = 25, gif[8] = 17;                         // screen 25 x 17
  gif[descriptor + 1] = 4, gif[descriptor + 3] = 2; // frame at (4, 2)
  const auto picture = Load(gif);
  ASSERT_NE(picture, nullptr) << PictureLastError();
  ASSERT_EQ(picture->Width(), 25);
  ASSERT_EQ(picture->Height(), 17);
  EXPECT_TRUE(picture->HasAlpha());
  const TRgbaImage expected = frame.ToRgba();
  const std::vector<uint32_t> pixels = PixelsOf(*picture);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 25; ++x) {
      // The frame spans columns 4 to 22 and rows 2 to 14, which leaves a margin on all four sides.
      // The margin must be zero in colour as well as alpha, and it alone makes HasAlpha true,
      // since the frame has no transparent index.
      const bool inFrame = x >= 4 && x < 4 + 19 && y >= 2 && y < 2 + 13;
      ASSERT_EQ(pixels[static_cast<size_t>(y) * 25 + x], inFrame ? expected.At(x - 4, y - 2) : 0u)
          << x << ", " << y;
    }
  }
}

TEST(PictureObject, JpegDecodesCloseToItsSourceWithChannelsInPlace) {
  // A lossy format: compare with the source within a tolerance that a swap of red and blue or a
  // wrong alpha would break by far.
  TRgbaImage source{64, 48, std::vector<uint32_t>(64 * 48)};
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Red grows to 252 across and green to 235 down, while blue stays at 48. At the right edge a
      // swap of red and blue would be off by about 204, far above the tolerance of 12.
      source.Pixels[y * 64 + x] = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 |
                                  static_cast<uint32_t>(y * 5) << 8 | 0x30;
    }
  }
  const auto picture = Load(test::EncodeJpeg(source, 95));
  ASSERT_NE(picture, nullptr) << PictureLastError();
  EXPECT_FALSE(picture->HasAlpha());
  ASSERT_EQ(picture->Width(), 64);
  ASSERT_EQ(picture->Height(), 48);
  const std::vector<uint32_t> pixels = PixelsOf(*picture);
  int worst = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(pixels[i] >> 24, 0xFFu);
    // Visits blue, green and red. Alpha is left out of the tolerance and must be exactly 0xFF.
    for (int shift = 0; shift <= 16; shift += 8) {
      const int diff = static_cast<int>((pixels[i] >> shift) & 0xFF) -
                       static_cast<int>((source.Pixels[i] >> shift) & 0xFF);
      worst = std::max(worst, std::abs(diff));
    }
  }
  EXPECT_LE(worst, 12);
}

TEST(PictureObject, CmykJpegInAdobesInvertedFormIsConvertedToColours) {
  // Adobe stores CMYK inverted: a sample is 255 less the ink. Cyan to red across, magenta to
  // green down, yellow fixed; black ink none on the left half, half on the right.
  constexpr int kWidth = 32, kHeight = 16;
  std::vector<uint8_t> cmyk;
  std::vector<uint32_t> expected;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // These are stored samples, so 255 in k means no black ink and the left half shows c, m and
      // ye unchanged as red, green and blue. At x = 8, y = 8 the result is 0xFF408040. At x = 16,
      // y = 8, k is 128 and scales each channel: 128 * 128 / 255 = 64 and 64 * 128 / 255 = 32,
      // giving 0xFF404020.
      const int c = x * 8, m = y * 16, ye = 0x40, k = x < kWidth / 2 ? 255 : 128;
      cmyk.insert(cmyk.end(), {uint8_t(c), uint8_t(m), uint8_t(ye), uint8_t(k)});
      expected.push_back(0xFF000000u | uint32_t(c * k / 255) << 16 | uint32_t(m * k / 255) << 8 |
                         uint32_t(ye * k / 255));
    }
  }
  const std::vector<uint8_t> file = test::EncodeCmykJpeg(kWidth, kHeight, cmyk, 98);
  const auto picture = Load(file);
  ASSERT_NE(picture, nullptr) << PictureLastError();
  EXPECT_FALSE(picture->HasAlpha());
  ASSERT_EQ(picture->Width(), kWidth);
  ASSERT_EQ(picture->Height(), kHeight);
  const std::vector<uint32_t> pixels = PixelsOf(*picture);
  int worst = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(pixels[i] >> 24, 0xFFu);
    for (int shift = 0; shift <= 16; shift += 8) {
      const int diff = static_cast<int>((pixels[i] >> shift) & 0xFF) -
                       static_cast<int>((expected[i] >> shift) & 0xFF);
      worst = std::max(worst, std::abs(diff));
    }
  }
  EXPECT_LE(worst, 12);
  // Cut short, it is refused as any damaged JPEG.
  const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() / 2));
  EXPECT_EQ(Load(cut), nullptr);
}

// Stores a PNG under a .gif name. The exact pixels can come out only if the loader looks at the
// bytes and ignores the extension.
TEST(PictureObject, FormatIsTakenFromContentNotName) {
  const std::string dir = test::MakeTempDir();
  const TRgbaImage image = SmallImage(false);
  const std::string path = dir + "/page.gif";
  ASSERT_TRUE(test::WriteFile(path, test::EncodePng(image, test::TPngKind::Rgb)));
  const auto picture = TPictureObject::LoadFromFile(path);
  ASSERT_NE(picture, nullptr) << PictureLastError();
  EXPECT_EQ(PixelsOf(*picture), image.Pixels);
  test::RunShell("rm -rf '" + dir + "'");
}

// Replaces 4 big-endian bytes and, for PNG, recomputes the CRC of the chunk that holds them.
void PutBe32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  // Writes the highest byte first, so 16000 (0x3E80) becomes 00 00 3E 80. The vector must already
  // reach at + 4. Nothing else in the file changes here; PngOfSize refreshes the chunk's checksum
  // with a further call.
  for (int i = 0; i < 4; ++i) {
    f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
}

// Takes a valid small PNG and changes only the size it claims, leaving the image data as it was.
// The palette kind starts from SmallIndexed, whose seven colours fit a palette.
std::vector<uint8_t> PngOfSize(uint32_t width, uint32_t height,
                               test::TPngKind kind = test::TPngKind::Rgb) {
  std::vector<uint8_t> f = test::EncodePng(
      kind == test::TPngKind::Palette ? SmallIndexed().ToRgba() : SmallImage(false), kind);
  PutBe32(f, 16, width); // IHDR data starts at 16
  PutBe32(f, 20, height);
  // The checksum covers the chunk type at 12 and the 13 bytes of header data, 17 in all, and is
  // stored right after them at 29. It has to be computed after both sizes are written; otherwise a
  // decoder could refuse the file for its checksum and the size would go untested.
  PutBe32(f, 29, static_cast<uint32_t>(crc32(0, f.data() + 12, 17)));
  return f;
}

// A keep beyond the end is clamped, which yields a full copy instead of an iterator out of range.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& f, size_t keep) {
  return std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(std::min(keep, f.size())));
}

// Damages valid files in several ways and expects each to give no picture, the right error number
// and a text for it. The 60000 cases must be refused for their size alone. The 16000 cases pass
// that limit but hold far too little data for the pixels they claim, so they count as corrupt.
TEST(PictureObject, DamagedFilesFailWithLoaderErrors) {
  const std::vector<uint8_t> png = test::EncodePng(SmallImage(false), test::TPngKind::Rgb);
  // Grey pictures go through libpng, palette and RGB ones through libspng.
  const std::vector<uint8_t> greyPng = test::EncodePng(SmallImage(false), test::TPngKind::Gray);
  const std::vector<uint8_t> palettePng =
      test::EncodePng(SmallIndexed().ToRgba(), test::TPngKind::Palette);
  const std::vector<uint8_t> gif = test::EncodeGif(SmallIndexed());
  const std::vector<uint8_t> jpeg = test::EncodeJpeg(SmallImage(false), 90);
  // Sizes in the headers, little-endian in GIF (screen at 6, frame after the colour table),
  // big-endian in the JPEG frame header.
  const auto gifOfSize = [&](uint16_t screen, uint16_t frame) {
    std::vector<uint8_t> f = gif;
    const size_t descriptor = 13 + 3 * (size_t{2} << (f[10] & 7));
    EXPECT_EQ(f[descriptor], 0x2C);
    // Width and height get the same value, low byte first: 60000 (0xEA60) is stored as 60 EA.
    for (size_t at : {size_t{6}, size_t{8}}) {
      f[at] = static_cast<uint8_t>(screen), f[at + 1] = static_cast<uint8_t>(screen >> 8);
    }
    for (size_t at : {descriptor + 5, descriptor + 7}) {
      if (frame != 0) { // 0 keeps the frame's size
        f[at] = static_cast<uint8_t>(frame), f[at + 1] = static_cast<uint8_t>(frame >> 8);
      }
    }
    return f;
  };
  const auto jpegOfSize = [&](uint16_t side) {
    std::vector<uint8_t> f = jpeg;
    // Searches for the marker bytes from just after the two-byte start marker. The bound keeps the
    // last write, at i + 8, inside the file. If no such marker were found, the file would stay
    // valid and its case would fail by loading.
    for (size_t i = 2; i + 9 < f.size(); ++i) {
      if (f[i] == 0xFF && f[i + 1] == 0xC0) { // SOF0: length, precision, height, width
        f[i + 5] = f[i + 7] = static_cast<uint8_t>(side >> 8);
        f[i + 6] = f[i + 8] = static_cast<uint8_t>(side);
        break;
      }
    }
    return f;
  };
  // A Huffman table with more codes than symbols, after stray bytes: the library warns about
  // the bytes first, and then fails with an error that it reports as a warning.
  std::vector<uint8_t> badHuffman = jpeg;
  for (size_t i = 2; i + 20 < badHuffman.size(); ++i) {
    if (badHuffman[i] == 0xFF && badHuffman[i + 1] == 0xC4) { // DHT: length, class, 16 counts
      // Sixteen counts of 64 claim 1024 codes, though a table has at most 256 symbols and only two
      // codes of one bit exist. The counts are overwritten before the stray bytes go in, because
      // the insertion moves everything from i onwards by two.
      std::fill(badHuffman.begin() + i + 5, badHuffman.begin() + i + 21, 0x40);
      badHuffman.insert(badHuffman.begin() + static_cast<long>(i), {0x00, 0x00});
      break;
    }
  }
  const std::string text = "<html>not a picture</html>";
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    int Error;
  };
  const TCase cases[] = {
      {"empty file", {}, kPicErrUnknownType},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), kPicErrUnknownType},
      {"PNG signature only", Cut(png, 8), kPicErrCorrupt},
      {"PNG cut in its image data", Cut(png, png.size() / 2), kPicErrCorrupt},
      {"grey PNG cut in its image data", Cut(greyPng, greyPng.size() - 20), kPicErrCorrupt},
      {"grey PNG of 16000x16000 in a few bytes", PngOfSize(16000, 16000, test::TPngKind::Gray),
       kPicErrCorrupt},
      {"grey PNG of 60000x60000", PngOfSize(60000, 60000, test::TPngKind::Gray), kPicErrTooLarge},
      {"palette PNG cut in its image data", Cut(palettePng, palettePng.size() - 20),
       kPicErrCorrupt},
      {"PNG of 60000x60000", PngOfSize(60000, 60000), kPicErrTooLarge},
      {"palette PNG of 60000x60000", PngOfSize(60000, 60000, test::TPngKind::Palette),
       kPicErrTooLarge},
      {"PNG of zero width", PngOfSize(0, 11), kPicErrCorrupt},
      {"PNG of 16000x16000 in a few bytes", PngOfSize(16000, 16000), kPicErrCorrupt},
      {"palette PNG of 16000x16000 in a few bytes",
       PngOfSize(16000, 16000, test::TPngKind::Palette), kPicErrCorrupt},
      {"GIF cut in its header", Cut(gif, 10), kPicErrCorrupt},
      {"GIF cut in its image data", Cut(gif, gif.size() - 12), kPicErrCorrupt},
      {"GIF of 60000x60000", gifOfSize(60000, 60000), kPicErrTooLarge},
      {"GIF frame of 16000x16000 in a few bytes", gifOfSize(16000, 16000), kPicErrCorrupt},
      {"GIF screen of 16000x16000 around a small frame", gifOfSize(16000, 0), kPicErrCorrupt},
      {"JPEG cut in its header", Cut(jpeg, 20), kPicErrCorrupt},
      {"JPEG cut in its image data", Cut(jpeg, jpeg.size() * 2 / 3), kPicErrCorrupt},
      {"JPEG with a bogus Huffman table", badHuffman, kPicErrCorrupt},
      {"JPEG of 60000x60000", jpegOfSize(60000), kPicErrTooLarge},
      {"JPEG of 16000x16000 in a few bytes", jpegOfSize(16000), kPicErrCorrupt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Read afresh for each case, so blocks mapped by earlier loads don't affect the comparison.
    const size_t mappedBefore = PixelBlocksMapped();
    EXPECT_EQ(Load(c.File), nullptr);
    EXPECT_EQ(PictureLastError(), c.Error);
    EXPECT_FALSE(PictureErrorText(c.Error).empty());
    // The cases of 16000 pixels are recognised by their name, so a new or renamed one must keep
    // that number in it to have its memory checked. For these and the oversized files the loader
    // has to refuse before it maps any pixel memory.
    if (c.Error == kPicErrTooLarge || std::string(c.Name).find("16000") != std::string::npos) {
      EXPECT_EQ(PixelBlocksMapped(), mappedBefore) << "pixel memory taken for a refused file";
    }
  }
}

// File errors differ from loader errors in two ways that callers can test: the number is below
// 2000 and the text is empty. The damaged files above must each have a text instead.
TEST(PictureObject, FileErrorsAreBelowTwoThousandAndHaveNoText) {
  const std::string dir = test::MakeTempDir();
  EXPECT_EQ(TPictureObject::LoadFromFile(dir + "/missing.png"), nullptr);
  EXPECT_EQ(PictureLastError(), kPicErrFileNotFound);
  EXPECT_EQ(TPictureObject::LoadFromFile(dir), nullptr); // a drawer is no file
  EXPECT_EQ(PictureLastError(), kPicErrFileRead);
  EXPECT_LT(kPicErrFileNotFound, 2000);
  EXPECT_LT(kPicErrFileRead, 2000);
  EXPECT_EQ(PictureErrorText(kPicErrFileNotFound), "");
  EXPECT_EQ(PictureErrorText(kPicErrFileRead), "");
  EXPECT_EQ(PictureErrorText(2999), ""); // a loader number without a text
  test::RunShell("rm -rf '" + dir + "'");
}

TEST(PictureObject, LastErrorBelongsToTheCallingThread) {
  const std::vector<uint8_t> png = test::EncodePng(SmallImage(false), test::TPngKind::Rgb);
  // A successful load first sets this thread's error to none. The worker then fails with a
  // different number, so an error variable shared between threads would show up in the last check.
  ASSERT_NE(Load(png), nullptr);
  int workerError = -1;
  std::thread worker([&] {
    const uint8_t junk[4] = {1, 2, 3, 4};
    TPictureObject::LoadFromMemory(junk, sizeof junk);
    workerError = PictureLastError();
  });
  // The join has to come before workerError is read, since the worker writes it without any lock.
  worker.join();
  EXPECT_EQ(workerError, kPicErrUnknownType);
  EXPECT_EQ(PictureLastError(), kPicErrNone);
}

TEST(PictureObject, MagicBytesChooseTheDecoder) {
  struct TCase {
    std::string Bytes;
    TPictureFormat Format;
  };
  // Strings with zero bytes carry an explicit length, because construction from a literal alone
  // would stop at the first zero and leave just FORM. The near misses show how much must match:
  // two JPEG bytes are too few, and a FORM file counts only when the type at bytes 8 to 11 is
  // ILBM.
  const TCase cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), TPictureFormat::Png},
      {"GIF87a", TPictureFormat::Gif},
      {"GIF89a", TPictureFormat::Gif},
      {"GIF90a", TPictureFormat::Unknown},
      {"\xFF\xD8\xFF", TPictureFormat::Jpeg},
      {"\xFF\xD8", TPictureFormat::Unknown},
      {std::string("FORM\0\0\0\x04ILBM", 12), TPictureFormat::Ilbm},
      {std::string("FORM\0\0\0\x04PBM ", 12), TPictureFormat::Unknown},
      {"BM", TPictureFormat::Unknown},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(DetectPictureFormat(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size()),
              c.Format);
  }
}

// A page picture whose every pixel tells its row and column.
std::unique_ptr<TPictureObject> NumberedPage(int width, int height) {
  TRgbaImage image{width, height, std::vector<uint32_t>(size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The row fills the 16 bits above blue and the low byte of the column fills blue, so row
      // 1299, column 5 is 0xFF051305. Rows stay distinct up to 65535, but columns repeat every
      // 256: column 300 looks like column 44.
      image.Pixels[size_t(y) * width + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x & 0xFF);
    }
  }
  const std::vector<uint8_t> png = test::EncodePng(image, test::TPngKind::Rgb);
  return TPictureObject::LoadFromMemory(png.data(), png.size());
}

// KeepRows narrows a picture to a band of rows and reports whether it did. Width and Height go on
// describing the full page, while Top and HeldRows tell which part is still in memory, so a reader
// must subtract Top from a page row to find it.
TEST(PictureObject, PageBeingReplacedKeepsOnlyTheRowsOnScreen) {
  constexpr int kWidth = 640, kHeight = 4096;
  struct TCase {
    const char* Name;
    // The requested view, which may reach outside the page.
    int First, Count;
    bool Shrinks;
    // The band expected afterwards, with the view clipped to the page. From 3800 only 4096 - 3800
    // = 296 rows are left, and a view of 768 rows from -50 keeps rows 0 to 717. A request for 2500
    // rows is over half of 4096, so the page stays whole.
    int Top, Rows;
  } cases[] = {
      {"a screen in the middle", 1000, 768, true, 1000, 768},
      {"the top screen", 0, 768, true, 0, 768},
      {"a screen past the end is cut", 3800, 768, true, 3800, 296},
      {"a view above the picture", -50, 768, true, 0, 718},
      {"an empty view", 100, 0, true, 100, 0},
      {"more than half of the page", 0, 2500, false, 0, kHeight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPictureObject> page = NumberedPage(kWidth, kHeight);
    ASSERT_TRUE(page);
    // Noted before KeepRows, since the picture no longer holds this buffer once it has shrunk.
    const void* buffer = page->Pixels().Pixels.data();
    EXPECT_EQ(page->KeepRows(c.First, c.Count), c.Shrinks);
    const TPixelBuffer& p = page->Pixels();
    EXPECT_EQ(p.Width, kWidth);
    EXPECT_EQ(p.Height, kHeight);
    EXPECT_EQ(p.Top, c.Top);
    ASSERT_EQ(p.HeldRows(), c.Rows);
    // Samples every 37th held row. Held row 37 of a band with Top 1000 must carry the number of
    // page row 1037, which shows that the right rows were kept. For the empty view the loop
    // doesn't run.
    for (int y = 0; y < p.HeldRows(); y += 37) {
      const uint32_t pixel = p.Pixels[size_t(y) * kWidth + 300];
      EXPECT_EQ(pixel, 0xFF000000u | uint32_t(y + p.Top) << 8 | 300u % 256) << "row " << y;
    }
    if (c.Shrinks) {
      // The page buffer went back to the pool: the next page of that size decodes into it.
      const TPixelBlock next = AcquirePixelBlock(size_t(kWidth) * kHeight * 4);
      EXPECT_EQ(next.Data, buffer);
      // The block is returned at once, before the next round loads another page of the same size.
      ReturnPixelBlock(next);
    }
  }
  // A band of a band.
  std::unique_ptr<TPictureObject> page = NumberedPage(kWidth, kHeight);
  // Row numbers always refer to the full page, even once it is a band. Keeping 1000 of the 1500
  // held rows is refused and leaves the band as it was, so the next call can still cut it to rows
  // 1100 to 1299.
  ASSERT_TRUE(page->KeepRows(1000, 1500));
  EXPECT_FALSE(page->KeepRows(1200, 1000)) << "saves less than half";
  ASSERT_TRUE(page->KeepRows(1100, 200));
  EXPECT_EQ(page->Pixels().Top, 1100);
  // The last held row, 199, is page row 1100 + 199 = 1299.
  EXPECT_EQ(page->Pixels().Pixels[size_t(199) * kWidth + 5], 0xFF000000u | 1299u << 8 | 5u);
  // A small picture (the logo, a short page) stays whole.
  std::unique_ptr<TPictureObject> small = NumberedPage(64, 256);
  // Keeping 20 of 256 rows would save well over half, so the refusal here comes from the small
  // size of the picture, 64 * 256 * 4 = 65536 bytes, and not from the share of rows.
  EXPECT_FALSE(small->KeepRows(10, 20));
  EXPECT_EQ(small->Pixels().HeldRows(), 256);
}

} // namespace
} // namespace orvani
