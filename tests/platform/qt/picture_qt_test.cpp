// Drawing picture objects: the handle wraps the decoded pixels without a copy, and drawing puts
// picture pixel (0, 0) at the given point, unscaled, limited to the given size and the clip.
#include "platform/qt/picture_qt.h"
#include "support/picturewriters.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvani {
namespace {

// Opaque grey whose green is 0x80. The picture's pixels all have green 0x33, so a drawn pixel
// can't be mistaken for background.
constexpr uint32_t kBackground = 0xFF808080u;

// Builds a 5 by 4 picture and sends it through the PNG encoder and the loader. Red and blue depend
// on the index, so each pixel is unique and a shift by one row or column shows. Pixel 1, for
// example, is 0xFF0C33FE.
std::unique_ptr<TPictureObject> MakePicture(bool translucent) {
  test::TRgbaImage image{5, 4, {}};
  for (int i = 0; i < 20; ++i) {
    // Only the first pixel of a translucent picture is transparent. Red reaches at most 19 * 12 =
    // 228 and so never spills into the alpha byte.
    const uint32_t alpha = translucent && i == 0 ? 0x00 : 0xFF;
    image.Pixels.push_back(alpha << 24 | static_cast<uint32_t>(i * 12) << 16 | 0x3300 |
                           static_cast<uint32_t>(255 - i));
  }
  const std::vector<uint8_t> png =
      test::EncodePng(image, translucent ? test::TPngKind::Rgba : test::TPngKind::Rgb);
  return TPictureObject::LoadFromMemory(png.data(), png.size());
}

struct TDrawCase {
  const char* Name;
  int X, Y, Width, Height;
  QRect Clip; // null: no clipping
};

TEST(PictureDraw, DrawsTheVisiblePartUnscaled) {
  int argc = 0;
  // Only one application object may exist at a time, so each test makes its own and destroys it at
  // its end.
  QGuiApplication app(argc, nullptr);
  const auto picture = MakePicture(false);
  ASSERT_NE(picture, nullptr);
  const QImage handle = ObtainDrawHandle(*picture);
  // Equal addresses prove that nothing was copied. The picture must therefore outlive the handle.
  EXPECT_EQ(handle.constBits(), reinterpret_cast<const uchar*>(picture->Pixels().Pixels.data()));
  EXPECT_EQ(handle.format(), QImage::Format_RGB32);

  const TDrawCase cases[] = {
      {"whole picture", 2, 3, 5, 4, QRect()},
      {"size limits what is drawn", 1, 1, 3, 2, QRect()},
      {"partly left of and above the target", -2, -1, 5, 4, QRect()},
      {"partly past the target's edge", 7, 8, 5, 4, QRect()},
      {"only inside the clip", 2, 3, 5, 4, QRect(3, 4, 2, 2)},
      {"clip outside the picture", 2, 3, 5, 4, QRect(0, 0, 2, 2)},
  };
  for (const TDrawCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(kBackground);
    {
      // The painter has to finish before the target is read, hence the inner block.
      QPainter painter(&target);
      if (!c.Clip.isNull()) {
        painter.setClipRect(c.Clip);
      }
      DrawPicture(painter, handle, c.X, c.Y, c.Width, c.Height);
    }
    for (int ty = 0; ty < 10; ++ty) {
      for (int tx = 0; tx < 10; ++tx) {
        // Maps the target pixel back into the picture. With X = -2 and Y = -1, target (0, 0) shows
        // picture pixel (2, 1), index 1 * 5 + 2 = 7.
        const int px = tx - c.X, py = ty - c.Y;
        const bool drawn = px >= 0 && py >= 0 && px < std::min(c.Width, 5) &&
                           py < std::min(c.Height, 4) &&
                           (c.Clip.isNull() || c.Clip.contains(tx, ty));
        const uint32_t expected =
            drawn ? picture->Pixels().Pixels[static_cast<size_t>(py) * 5 + px] : kBackground;
        ASSERT_EQ(target.pixel(tx, ty), expected) << "at " << tx << ", " << ty;
      }
    }
  }
}

TEST(PictureDraw, TranslucentPicturesBlendOverTheTarget) {
  int argc = 0;
  QGuiApplication app(argc, nullptr);
  const auto picture = MakePicture(true);
  ASSERT_NE(picture, nullptr);
  const QImage handle = ObtainDrawHandle(*picture);
  EXPECT_EQ(handle.format(), QImage::Format_ARGB32);
  QImage target(5, 4, QImage::Format_ARGB32);
  target.fill(kBackground);
  {
    QPainter painter(&target);
    DrawPicture(painter, handle, 0, 0, 5, 4);
  }
  EXPECT_EQ(target.pixel(0, 0), kBackground); // fully transparent pixel
  // Full alpha replaces the grey completely, so the colour must match exactly.
  EXPECT_EQ(target.pixel(1, 0), picture->Pixels().Pixels[1]);
}

} // namespace
} // namespace orvani
