// Deltas made by the server, applied by the client's own reader, give exactly the new picture as
// the client would decode it whole, in every format; a scroll travels as a copy; and where a
// delta cannot be right or does not pay off, none is made.
#include "render/deltamaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/pictureanswer.h"

namespace orvani::render {
namespace {

// A page-like picture: white, with dark "text" strokes whose places follow seed.
TRgbPicture Page(int w, int h, int seed, int firstRow = 0) {
  TRgbPicture p;
  p.Width = w;
  p.Height = h;
  p.Rgb.assign(static_cast<size_t>(w) * h * 3, 255);
  for (int y = 0; y < h; ++y) {
    const int line = (y + firstRow) / 20;
    if ((y + firstRow) % 20 >= 12) {
      continue;
    }
    for (int x = 8; x < w - 8; ++x) {
      if (((x / 6) * 7 + line * 13 + seed) % 5 == 0) {
        uint8_t* px = &p.Rgb[(static_cast<size_t>(y) * w + x) * 3];
        px[0] = 20;
        px[1] = static_cast<uint8_t>(40 + (line % 3) * 60);
        px[2] = 90;
      }
    }
  }
  return p;
}

void Paint(TRgbPicture& p, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      uint8_t* px = &p.Rgb[(static_cast<size_t>(y) * p.Width + x) * 3];
      px[0] = r;
      px[1] = g;
      px[2] = b;
    }
  }
}

TSentPicture Sent(const TRgbPicture& rgb, TPictureKind kind) {
  TSentPicture s{EncodePicture(rgb, kind, 16), kind, ""};
  s.Tag = PictureTag(s.Bytes);
  return s;
}

std::unique_ptr<TPictureObject> Decode(const std::string& bytes) {
  return TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
}

// Applies the delta to the client's decoding of base; the result must be the client's decoding
// of next, pixel for pixel.
void ExpectAppliesTo(const std::string& wire, const TSentPicture& base, const TSentPicture& next,
                     TPictureDelta* readOut = nullptr) {
  TPictureDelta delta;
  std::string error;
  ASSERT_TRUE(ReadPictureDelta(wire, delta, error)) << error;
  auto old = Decode(base.Bytes);
  auto whole = Decode(next.Bytes);
  ASSERT_TRUE(old && whole);
  TAppliedDelta out;
  ASSERT_TRUE(ApplyPictureDelta(delta, old->Pixels(), base.Tag, out, error)) << error;
  EXPECT_EQ(delta.NewTag, next.Tag);
  ASSERT_EQ(out.Pixels.Pixels.size(), whole->Pixels().Pixels.size());
  EXPECT_EQ(std::memcmp(out.Pixels.Pixels.data(), whole->Pixels().Pixels.data(),
                        out.Pixels.Pixels.size() * 4),
            0)
      << "the picture with the delta applied differs from the whole picture";
  if (readOut) {
    *readOut = std::move(delta);
  }
}

class DeltaMakerFormat : public ::testing::TestWithParam<TPictureKind> {};

TEST_P(DeltaMakerFormat, ATypedCharacterTravelsAsASmallExactDelta) {
  const TRgbPicture before = Page(400, 300, 1);
  TRgbPicture after = before;
  Paint(after, 100, 40, 9, 14, 200, 30, 30); // a character in a field
  const TSentPicture base = Sent(before, GetParam());
  const TSentPicture next = Sent(after, GetParam());
  std::optional<std::string> wire = MakePictureDelta(base, next, next.Bytes.size());
  ASSERT_TRUE(wire.has_value());
  EXPECT_LT(wire->size(), next.Bytes.size() / 4);
  TPictureDelta delta;
  ExpectAppliesTo(*wire, base, next, &delta);
  for (const TDeltaStep& step : delta.Steps) {
    EXPECT_EQ(step.Kind, TDeltaStepKind::Picture);
  }
}

TEST_P(DeltaMakerFormat, AScrollTravelsAsACopyAndTheNewRows) {
  // JPEG codes 16 x 16 blocks, so only a scroll by whole blocks leaves the moved rows' pixels
  // as they were; the other formats move by any number of rows.
  const int shift = GetParam() == TPictureKind::Jpeg ? 48 : 40;
  const TRgbPicture before = Page(400, 300, 2, 0);
  const TRgbPicture after = Page(400, 300, 2, shift); // the content moved up
  const TSentPicture base = Sent(before, GetParam());
  const TSentPicture next = Sent(after, GetParam());
  std::optional<std::string> wire = MakePictureDelta(base, next, 1 << 30);
  ASSERT_TRUE(wire.has_value());
  TPictureDelta delta;
  ExpectAppliesTo(*wire, base, next, &delta);
  ASSERT_FALSE(delta.Steps.empty());
  EXPECT_EQ(delta.Steps[0].Kind, TDeltaStepKind::Copy);
  EXPECT_EQ(delta.Steps[0].SrcY - delta.Steps[0].Y, shift);
  // The new rows of a JPEG page travel as PNG, which for its noisy pixels costs about as much as
  // the whole JPEG: there a scroll seldom pays off, and the server then sends the whole picture.
  if (GetParam() != TPictureKind::Jpeg) {
    EXPECT_LT(wire->size(), next.Bytes.size() / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeltaMakerFormat,
                         ::testing::Values(TPictureKind::Png, TPictureKind::Gif, TPictureKind::Jpeg,
                                           TPictureKind::Ilbm));

TEST(DeltaMaker, NoDeltaWhereTheWholePictureIsTheAnswer) {
  const TRgbPicture page = Page(200, 120, 3);
  TRgbPicture changed = page;
  Paint(changed, 10, 10, 20, 20, 0, 0, 0);
  const TSentPicture base = Sent(page, TPictureKind::Png);
  const TSentPicture next = Sent(changed, TPictureKind::Png);
  ASSERT_TRUE(MakePictureDelta(base, next, next.Bytes.size()).has_value());

  EXPECT_FALSE(MakePictureDelta(base, Sent(Page(200, 121, 3), TPictureKind::Png), 1 << 20))
      << "another size";
  EXPECT_FALSE(MakePictureDelta(base, Sent(changed, TPictureKind::Gif), 1 << 20))
      << "another format";
  EXPECT_FALSE(MakePictureDelta(base, next, 40)) << "larger than it may be";
  TSentPicture damaged = base;
  damaged.Bytes.resize(damaged.Bytes.size() / 2);
  EXPECT_FALSE(MakePictureDelta(damaged, next, 1 << 20)) << "a base that cannot be read";
}

TEST(DeltaMaker, ChangedRectsCoverEveryChangeInWholeTilesAndNoMore) {
  const TRgbPicture page = Page(100, 70, 4);
  TRgbPicture changed = page;
  Paint(changed, 3, 3, 2, 2, 1, 2, 3);     // inside the first tile
  Paint(changed, 20, 20, 30, 20, 9, 9, 9); // tiles 1..3 of tile rows 1..2
  Paint(changed, 99, 69, 1, 1, 7, 7, 7);   // the last pixel, in a cut tile
  auto a = Decode(EncodePicture(page, TPictureKind::Png, 0));
  auto b = Decode(EncodePicture(changed, TPictureKind::Png, 0));
  const std::vector<TDeltaRect> rects = ChangedRects(a->Pixels(), b->Pixels());
  EXPECT_EQ(rects, (std::vector<TDeltaRect>{{0, 0, 16, 16}, {16, 16, 48, 32}, {96, 64, 4, 6}}));
  EXPECT_TRUE(ChangedRects(a->Pixels(), a->Pixels()).empty());
}

} // namespace
} // namespace orvani::render
