// Picture encoders of the rendering server: every picture written is read back by the client's
// own decoders (TPictureObject) and compared with what was written: exactly for PNG, within the
// loss for JPEG, and within the colour count for GIF and ILBM.
#include "render/jpegwriter.h"
#include "render/pictureencoder.h"
#include "render/pngwriter.h"
#include "render/quantiser.h"

#include "platform/pictures/picture.h"
#include "support/picturewriters.h"
#include "support/testpictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace orvani::render {
namespace {

// A picture in which every channel changes along both axes and wraps around, so that swapped
// channels, a wrong row stride or a lost row all show, and which has thousands of colours.
TRgbPicture Gradient(int width, int height) {
  TRgbPicture picture{width, height, {}};
  picture.Rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture.Rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 5 + x / 3);
      p[2] = static_cast<uint8_t>(255 - x * 3 - y * 2);
    }
  }
  return picture;
}

// Random bytes, which do not compress: a PNG of it needs several IDAT chunks.
TRgbPicture Noise(int width, int height) {
  TRgbPicture picture{width, height, {}};
  picture.Rgb.resize(static_cast<size_t>(width) * height * 3);
  uint32_t state = 12345;
  for (uint8_t& byte : picture.Rgb) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return picture;
}

// Colours that change slowly across the picture, as photographs do: what JPEG keeps well.
TRgbPicture Smooth(int width, int height) {
  TRgbPicture picture{width, height, {}};
  picture.Rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture.Rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>(128 + (x - y) / 4);
    }
  }
  return picture;
}

// A picture of exactly `count` colours (count <= 216, from the 6x6x6 web cube), in stripes of
// uneven width so that ByteRun1 meets both runs and literals.
TRgbPicture FewColours(int width, int height, int count) {
  TRgbPicture picture{width, height, {}};
  picture.Rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int colour = (x / (1 + y % 3) + y * 7) % count;
      uint8_t* p = &picture.Rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(colour / 36 * 51);
      p[1] = static_cast<uint8_t>(colour / 6 % 6 * 51);
      p[2] = static_cast<uint8_t>(colour % 6 * 51);
    }
  }
  return picture;
}

// The synthetic rendered page of the client's picture tests: text, bars and photographs.
TRgbPicture Page(int width, int height) {
  const test::TRgbaImage image = test::MakePageImage(width, height, 3);
  TRgbPicture picture{width, height, {}};
  for (uint32_t c : image.Pixels) {
    picture.Rgb.insert(picture.Rgb.end(), {static_cast<uint8_t>(c >> 16),
                                           static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  }
  return picture;
}

// One picture above the other, both of the same width.
TRgbPicture Stacked(const TRgbPicture& top, const TRgbPicture& bottom) {
  TRgbPicture picture = top;
  picture.Height += bottom.Height;
  picture.Rgb.insert(picture.Rgb.end(), bottom.Rgb.begin(), bottom.Rgb.end());
  return picture;
}

std::unique_ptr<TPictureObject> ReadBack(const std::string& file) {
  auto object =
      TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  if (object == nullptr) {
    ADD_FAILURE() << "client could not read the picture: " << PictureErrorText(PictureLastError());
  }
  return object;
}

struct TDifference {
  int Largest = 0; // of one channel of one pixel
  double Mean = 0; // of all channels of all pixels
};

TDifference Compare(const TRgbPicture& picture, const TPictureObject& decoded) {
  TDifference difference;
  const uint32_t* pixels = decoded.Pixels().Pixels.data();
  const size_t count = static_cast<size_t>(picture.Width) * picture.Height;
  double total = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = pixels[i];
    const int channels[3] = {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                             static_cast<int>(c & 0xFF)};
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(channels[k] - picture.Rgb[i * 3 + k]);
      difference.Largest = std::max(difference.Largest, d);
      total += d;
    }
  }
  difference.Mean = total / static_cast<double>(count * 3);
  return difference;
}

size_t DistinctColours(const TPictureObject& decoded) {
  const TPixelStore& pixels = decoded.Pixels().Pixels;
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// Reads back with the picture's size; null (and a failure) otherwise.
std::unique_ptr<TPictureObject> EncodeAndReadBack(const TRgbPicture& picture, TPictureKind kind,
                                                  int colors) {
  auto decoded = ReadBack(EncodePicture(picture, kind, colors));
  if (decoded != nullptr &&
      (decoded->Width() != picture.Width || decoded->Height() != picture.Height)) {
    ADD_FAILURE() << "read back as " << decoded->Width() << " x " << decoded->Height();
    return nullptr;
  }
  return decoded;
}

TEST(PictureEncoder, KindsFollowTheClientsNames) {
  struct TCase {
    const char* Name;
    TPictureKind Kind;
    const char* Mime;
  };
  for (const TCase& c :
       {TCase{"png", TPictureKind::Png, "image/png"}, TCase{"gif", TPictureKind::Gif, "image/gif"},
        TCase{"jpg", TPictureKind::Jpeg, "image/jpeg"},
        TCase{"iff", TPictureKind::Ilbm, "image/x-ilbm"}}) {
    EXPECT_EQ(PictureKindOf(c.Name), c.Kind) << c.Name;
    EXPECT_STREQ(PictureExtension(c.Kind), c.Name);
    EXPECT_STREQ(PictureMimeType(c.Kind), c.Mime);
  }
  for (const char* other : {"", "PNG", "jpeg", "ilbm", "png "}) {
    EXPECT_EQ(PictureKindOf(other), std::nullopt) << other;
  }
}

TEST(PictureEncoder, PngReadsBackExactly) {
  for (const TRgbPicture& picture :
       {Gradient(1, 1), Gradient(37, 5), Page(301, 97), Noise(700, 600)}) {
    auto decoded = EncodeAndReadBack(picture, TPictureKind::Png, 256);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(Compare(picture, *decoded).Largest, 0) << picture.Width << " x " << picture.Height;
  }
}

// Pictures too large for the one-call compressor go through zlib row by row: the same pixels,
// with IDAT chunks cut where a piece is full.
TEST(PictureEncoder, StreamedPngReadsBackExactly) {
  for (const TRgbPicture& picture : {Gradient(1, 1), Page(301, 97), Noise(700, 600)}) {
    const std::string file = WritePng(picture, 0);
    auto decoded = ReadBack(file);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->Width(), picture.Width);
    ASSERT_EQ(decoded->Height(), picture.Height);
    EXPECT_EQ(Compare(picture, *decoded).Largest, 0) << picture.Width << " x " << picture.Height;
    EXPECT_EQ(DecodeScreenshot(file).Rgb, picture.Rgb);
  }
}

// Every level and filter choice, in one call and streamed, gives the same pixels; the adaptive
// filter is read back by the client's fast reader and by libspng alike.
TEST(PictureEncoder, PngOfEveryLevelAndFilterReadsBackExactly) {
  const TRgbPicture page = Stacked(Page(301, 97), Gradient(301, 40));
  for (TPngFilter filter : {TPngFilter::Sub, TPngFilter::Adaptive}) {
    for (int level : {0, 1, 2, 6, 9, 12}) {
      for (size_t limit : {kPngWholeBufferLimit, size_t{0}}) {
        SCOPED_TRACE("level " + std::to_string(level) + (limit == 0 ? ", streamed" : "") +
                     (filter == TPngFilter::Adaptive ? ", adaptive" : ", sub"));
        const std::string file = WritePng(page, TPngSettings{level, filter}, limit);
        auto decoded = ReadBack(file);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(Compare(page, *decoded).Largest, 0);
        EXPECT_EQ(DecodeScreenshot(file).Rgb, page.Rgb);
      }
    }
  }
  EXPECT_THROW(WritePng(page, TPngSettings{13, TPngFilter::Sub}), std::runtime_error);
  EXPECT_THROW(WritePng(page, TPngSettings{-1, TPngFilter::Sub}), std::runtime_error);
}

// Rows that are the row above with a little noise: "Up" leaves small values, "Sub" the random
// steps along the row. The adaptive filter takes "Up" and packs far smaller.
TEST(PictureEncoder, AdaptivePngFilterFindsTheBetterPredictor) {
  const TRgbPicture base = Noise(400, 1);
  const TRgbPicture wobble = Noise(400, 200);
  TRgbPicture tall{400, 200, {}};
  for (size_t i = 0; i < wobble.Rgb.size(); ++i) {
    tall.Rgb.push_back(static_cast<uint8_t>(base.Rgb[i % base.Rgb.size()] + (wobble.Rgb[i] & 3)));
  }
  const size_t sub = WritePng(tall, TPngSettings{6, TPngFilter::Sub}).size();
  const size_t adaptive = WritePng(tall, TPngSettings{6, TPngFilter::Adaptive}).size();
  EXPECT_LT(adaptive * 2, sub) << sub << " / " << adaptive;
}

TEST(PictureEncoder, JpegReadsBackWithinItsLoss) {
  for (const TRgbPicture& picture : {Smooth(1, 1), Smooth(67, 29), Smooth(16, 16)}) {
    auto decoded = EncodeAndReadBack(picture, TPictureKind::Jpeg, 256);
    ASSERT_NE(decoded, nullptr);
    const TDifference difference = Compare(picture, *decoded);
    EXPECT_LE(difference.Largest, 12) << picture.Width << " x " << picture.Height;
    EXPECT_LE(difference.Mean, 3.0) << picture.Width << " x " << picture.Height;
  }
}

TEST(PictureEncoder, JpegSizeIsReadFromTheHeader) {
  for (const TRgbPicture& picture : {Smooth(1, 1), Smooth(67, 29), Smooth(1280, 3)}) {
    EXPECT_EQ(JpegSize(WriteJpeg(picture)), std::pair(picture.Width, picture.Height));
  }
  const std::string jpeg = WriteJpeg(Smooth(67, 29));
  EXPECT_EQ(JpegSize(jpeg.substr(0, 20)), std::pair(0, 0)); // cut before the frame header
  EXPECT_EQ(JpegSize("not a picture"), std::pair(0, 0));
  EXPECT_EQ(JpegSize(""), std::pair(0, 0));
}

// GIF and ILBM for each colour count the client offers: never more colours than asked, and the
// error falling as the count rises, down to little on a page at 256.
TEST(PictureEncoder, PaletteFormatsKeepWithinTheColourCount) {
  const TRgbPicture page = Stacked(Page(333, 120), Gradient(333, 91));
  for (TPictureKind kind : {TPictureKind::Gif, TPictureKind::Ilbm}) {
    double previousError = 1e9;
    for (int colors : {2, 16, 64, 216, 256}) {
      SCOPED_TRACE(std::string(PictureExtension(kind)) + ", " + std::to_string(colors) +
                   " colours");
      auto decoded = EncodeAndReadBack(page, kind, colors);
      ASSERT_NE(decoded, nullptr);
      EXPECT_LE(DistinctColours(*decoded), static_cast<size_t>(colors));
      EXPECT_GT(DistinctColours(*decoded), static_cast<size_t>(colors) / 2);
      const double error = Compare(page, *decoded).Mean;
      EXPECT_LT(error, previousError);
      previousError = error;
    }
    EXPECT_LT(previousError, 5.0); // mean channel error at 256 colours, mostly in the gradient
  }
}

// A picture that has no more colours than asked for keeps them all, whatever the count.
TEST(PictureEncoder, PaletteFormatsKeepFewColoursExactly) {
  struct TCase {
    int Width, Height, Colours, Asked;
  };
  for (const TCase& c :
       {TCase{1, 1, 1, 2}, TCase{17, 3, 2, 2}, TCase{33, 9, 5, 5}, TCase{100, 30, 13, 16},
        TCase{250, 40, 216, 216}, TCase{250, 40, 200, 256}}) {
    const TRgbPicture picture = FewColours(c.Width, c.Height, c.Colours);
    for (TPictureKind kind : {TPictureKind::Gif, TPictureKind::Ilbm}) {
      SCOPED_TRACE(std::string(PictureExtension(kind)) + ", " + std::to_string(c.Width) + " x " +
                   std::to_string(c.Height) + ", " + std::to_string(c.Colours) + " colours");
      auto decoded = EncodeAndReadBack(picture, kind, c.Asked);
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(Compare(picture, *decoded).Largest, 0);
    }
  }
}

// Odd sizes: one pixel, widths that are no multiple of 8 or 16 (the ILBM plane rows' padding),
// a single row and a single column.
TEST(PictureEncoder, OddSizesReadBack) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 1}, {1, 7}, {15, 2}, {17, 5}, {129, 3}}) {
    const TRgbPicture picture = Gradient(w, h);
    for (TPictureKind kind :
         {TPictureKind::Png, TPictureKind::Jpeg, TPictureKind::Gif, TPictureKind::Ilbm}) {
      SCOPED_TRACE(std::string(PictureExtension(kind)) + " " + std::to_string(w) + " x " +
                   std::to_string(h));
      auto decoded = EncodeAndReadBack(picture, kind, 256);
      ASSERT_NE(decoded, nullptr);
      if (kind != TPictureKind::Jpeg) {
        // at most 129 * 3 pixels: each keeps its own colour, except where 256 do not suffice
        const TDifference difference = Compare(picture, *decoded);
        EXPECT_EQ(difference.Largest, w * h <= 256 ? 0 : difference.Largest);
        EXPECT_LT(difference.Mean, 3.0);
      }
    }
  }
}

TEST(PictureEncoder, PicturesWithoutPixelsAreRefused) {
  const TRgbPicture wrongSize{4, 4, std::vector<uint8_t>(4 * 4 * 3 - 1)};
  for (const TRgbPicture& picture :
       {TRgbPicture{}, TRgbPicture{0, 5, {}}, TRgbPicture{5, 0, {}}, wrongSize}) {
    for (TPictureKind kind :
         {TPictureKind::Png, TPictureKind::Jpeg, TPictureKind::Gif, TPictureKind::Ilbm}) {
      EXPECT_THROW(EncodePicture(picture, kind, 16), std::runtime_error)
          << PictureExtension(kind) << " " << picture.Width << " x " << picture.Height;
    }
  }
}

TEST(PictureEncoder, ScreenshotDecodesToTheSameRgb) {
  for (const TRgbPicture& picture : {Gradient(45, 17), Gradient(1, 1)}) {
    const TRgbPicture decoded = DecodeScreenshot(EncodePicture(picture, TPictureKind::Png, 256));
    EXPECT_EQ(decoded.Width, picture.Width);
    EXPECT_EQ(decoded.Height, picture.Height);
    EXPECT_EQ(decoded.Rgb, picture.Rgb);
  }
}

// Chromium's screenshots carry alpha (RGBA); it is dropped, the colours kept.
TEST(PictureEncoder, ScreenshotWithAlphaDecodesToItsColours) {
  test::TRgbaImage image{
      3, 2, {0xFF102030u, 0xFF405060u, 0xFFFFFFFFu, 0xFF000000u, 0xFFA0B0C0u, 0xFF0A0B0Cu}};
  const std::vector<uint8_t> png = test::EncodePng(image, test::TPngKind::Rgba);
  const TRgbPicture decoded =
      DecodeScreenshot(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  ASSERT_EQ(decoded.Width, 3);
  ASSERT_EQ(decoded.Height, 2);
  EXPECT_EQ(decoded.Rgb,
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                  0x00, 0xA0, 0xB0, 0xC0, 0x0A, 0x0B, 0x0C}));
}

// The server's road (Chromium's PNG decoded into 32-bit pixels, quantised and written from them)
// gives the very file of the RGB road, on a real rendered page and on pictures small enough for
// the exact palette.
TEST(PictureEncoder, ThePixelRoadWritesTheFileOfTheRgbRoad) {
  const std::vector<uint8_t> rendered =
      test::ReadFile(std::string(ORVANI_TEST_DATA_DIR) + "/render/encodebench_1280x4096.png");
  ASSERT_FALSE(rendered.empty());
  const std::vector<std::string> screenshots = {
      std::string(rendered.begin(), rendered.end()),
      EncodePicture(FewColours(33, 9, 5), TPictureKind::Png, 256),
      EncodePicture(Stacked(Page(333, 120), Gradient(333, 91)), TPictureKind::Png, 256)};
  for (const std::string& png : screenshots) {
    const TPixelBuffer pixels = DecodeScreenshotPixels(png);
    const TRgbPicture rgb = DecodeScreenshot(png);
    for (TPictureKind kind : {TPictureKind::Gif, TPictureKind::Ilbm}) {
      for (int colors : {2, 16, 256}) {
        SCOPED_TRACE(std::string(PictureExtension(kind)) + " " + std::to_string(rgb.Width) + " x " +
                     std::to_string(rgb.Height) + ", " + std::to_string(colors) + " colours");
        const std::string file =
            EncodePalettePicture({pixels.Width, pixels.Height, pixels.Pixels.data()}, kind, colors);
        EXPECT_TRUE(file == EncodePicture(rgb, kind, colors));
      }
    }
  }
  EXPECT_THROW(EncodePalettePicture({0, 0, nullptr}, TPictureKind::Gif, 16), std::runtime_error);
  const uint32_t one = 0xFF123456u;
  EXPECT_THROW(EncodePalettePicture({1, 1, &one}, TPictureKind::Png, 16), std::runtime_error);
}

TEST(PictureEncoder, DamagedScreenshotsAreRefused) {
  const std::string png = EncodePicture(Gradient(64, 32), TPictureKind::Png, 256);
  std::string flipped = png;
  flipped[png.size() / 2] = static_cast<char>(flipped[png.size() / 2] ^ 0x55); // inside the IDAT
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  for (const TCase& c :
       {TCase{"empty", ""}, TCase{"no PNG", "GIF89a and more bytes here"},
        TCase{"header only", png.substr(0, 33)}, TCase{"truncated", png.substr(0, png.size() / 2)},
        TCase{"damaged data", flipped},
        TCase{"huge size", test::WithHugePngSize(png, 60000, 60000)}}) {
    try {
      DecodeScreenshot(c.Bytes);
      ADD_FAILURE() << c.Name << ": decoded";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("screenshot"), std::string::npos)
          << c.Name << ": " << error.what();
    }
  }
}

} // namespace
} // namespace orvani::render
