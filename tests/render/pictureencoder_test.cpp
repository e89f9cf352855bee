// Picture encoders of the rendering server: every picture written is read back by the client's
// own decoders (TPictureObject) and compared with what was written.
#include "render/pictureencoder.h"

#include "platform/pictures/picture.h"
#include "support/picturewriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace orvani::render {
namespace {

// A picture in which every channel changes along both axes, so that swapped channels, a wrong
// row stride or a lost row all show.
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

std::unique_ptr<TPictureObject> ReadBack(const std::string& file) {
  auto object =
      TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  if (object == nullptr) {
    ADD_FAILURE() << "client could not read the picture: "
                  << PictureErrorText(PictureLastError());
  }
  return object;
}

// The largest difference of one channel between the picture and what the client decoded.
int LargestDifference(const TRgbPicture& picture, const TPictureObject& decoded) {
  int largest = 0;
  const uint32_t* pixels = decoded.Pixels().Pixels.data();
  for (size_t i = 0; i < static_cast<size_t>(picture.Width) * picture.Height; ++i) {
    const uint32_t c = pixels[i];
    const int channels[3] = {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                             static_cast<int>(c & 0xFF)};
    for (int k = 0; k < 3; ++k) {
      largest = std::max(largest, std::abs(channels[k] - picture.Rgb[i * 3 + k]));
    }
  }
  return largest;
}

TEST(PictureEncoder, PngReadsBackExactly) {
  for (auto [w, h] : {std::pair{1, 1}, {37, 5}, {300, 41}}) {
    const TRgbPicture picture = Gradient(w, h);
    auto decoded = ReadBack(EncodePicture(picture, TPictureKind::Png, 256));
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->Width(), w);
    ASSERT_EQ(decoded->Height(), h);
    EXPECT_EQ(LargestDifference(picture, *decoded), 0) << w << " x " << h;
  }
}

TEST(PictureEncoder, JpegReadsBackWithinItsLoss) {
  const TRgbPicture picture = Smooth(67, 29);
  auto decoded = ReadBack(EncodePicture(picture, TPictureKind::Jpeg, 256));
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->Width(), 67);
  ASSERT_EQ(decoded->Height(), 29);
  EXPECT_LE(LargestDifference(picture, *decoded), 12);
}

TEST(PictureEncoder, ScreenshotDecodesToTheSameRgb) {
  const TRgbPicture picture = Gradient(45, 17);
  const std::string png = EncodePicture(picture, TPictureKind::Png, 256);
  const TRgbPicture decoded = DecodeScreenshot(png);
  EXPECT_EQ(decoded.Width, 45);
  EXPECT_EQ(decoded.Height, 17);
  EXPECT_EQ(decoded.Rgb, picture.Rgb);
}

} // namespace
} // namespace orvani::render
