// The picture delta's wire form read back as written, with small pictures of every format, and
// its application: drawn where it says, and refused whole when it does not fit the picture.
#include "protocol/picturedelta.h"

#include <gtest/gtest.h>

#include "support/picturewriters.h"

namespace orvani {
namespace {

using test::TIlbmLayout;
using test::TIndexedImage;
using test::TRgbaImage;

// Builds one two-step delta for a 10 x 8 picture and feeds it to the reader, the writer and the
// applier. The round trip test runs once for each picture format: it writes the delta, reads it
// back, applies it to a base and compares the result pixel by pixel. The refusal cases start from
// the same delta and base, which fit each other, and spoil one value at a time, so changing the
// shared delta shifts the expected numbers in every test. Colours are 32-bit with alpha in the top
// byte and blue in the lowest.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

std::string Str(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// A 4 x 3 picture: red left half, blue right half.
TIndexedImage Part() {
  TIndexedImage part;
  part.Width = 4;
  part.Height = 3;
  part.Palette = {kRed, kBlue};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      part.Indexes.push_back(x < 2 ? 0 : 1);
    }
  }
  return part;
}

// Any name other than the three tested here, such as "iff", falls through to the ILBM writer.
std::string PartFile(const std::string& format) {
  const TIndexedImage part = Part();
  if (format == "png") {
    return Str(test::EncodePng(part.ToRgba(), test::TPngKind::Rgb));
  }
  if (format == "gif") {
    return Str(test::EncodeGif(part));
  }
  if (format == "jpg") {
    return Str(test::EncodeJpeg(part.ToRgba(), 100));
  }
  TIlbmLayout ilbm;
  ilbm.Width = part.Width;
  ilbm.Height = part.Height;
  // One plane is enough because the indexes are only 0 and 1.
  ilbm.Planes = 1;
  ilbm.Values = part.Indexes;
  // The mask drops the alpha byte: 0xFFFF0000 becomes 0xFF0000.
  ilbm.Cmap = {kRed & 0xFFFFFF, kBlue & 0xFFFFFF};
  return Str(test::WriteIlbm(ilbm));
}

TPixelBuffer Filled(int w, int h, uint32_t colour) {
  TPixelBuffer p;
  p.Width = w;
  p.Height = h;
  // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(p.Pixels.Allocate(static_cast<size_t>(w) * h));
  std::fill(p.Pixels.begin(), p.Pixels.end(), colour);
  return p;
}

// Both steps fit: the copy ends at row 4 + 4 = 8, exactly the bottom, and the part ends at column
// 5 + 4 = 9 of 10.
TPictureDelta DeltaWithPart(const std::string& format) {
  TPictureDelta delta;
  delta.Width = 10;
  delta.Height = 8;
  delta.BaseTag = "\"base\"";
  delta.NewTag = "\"next\"";
  TDeltaStep copy;
  copy.Kind = TDeltaStepKind::Copy;
  copy.SrcX = 0;
  copy.SrcY = 4;
  copy.Width = 10;
  copy.Height = 4;
  copy.X = 0;
  copy.Y = 0;
  delta.Steps.push_back(copy);
  // Width and Height are left unset, as the part's size comes from its picture file.
  TDeltaStep part;
  part.Kind = TDeltaStepKind::Picture;
  part.X = 5;
  part.Y = 4;
  part.Picture = PartFile(format);
  delta.Steps.push_back(part);
  return delta;
}

class PictureDeltaFormat : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureDeltaFormat, ReadsBackAndDrawsWhereItSays) {
  const TPictureDelta written = DeltaWithPart(GetParam());
  const std::string wire = WritePictureDelta(written);
  TPictureDelta read;
  std::string error;
  ASSERT_TRUE(ReadPictureDelta(wire, read, error)) << error;
  EXPECT_EQ(read.Width, 10);
  EXPECT_EQ(read.Height, 8);
  EXPECT_EQ(read.BaseTag, "\"base\"");
  EXPECT_EQ(read.NewTag, "\"next\"");
  // Stops the test here on a mismatch, because the next lines index both steps.
  ASSERT_EQ(read.Steps.size(), 2u);
  EXPECT_EQ(read.Steps[0].SrcY, 4);
  EXPECT_EQ(read.Steps[1].Picture, written.Steps[1].Picture);

  // Rows 4..7 white over rows 0..3 black: the copy moves the white rows up.
  TPixelBuffer base = Filled(10, 8, 0xFF000000);
  // 40 is four rows of 10 pixels, so white begins at row 4.
  std::fill(base.Pixels.begin() + 40, base.Pixels.end(), kWhite);
  TAppliedDelta out;
  ASSERT_TRUE(ApplyPictureDelta(read, base, "\"base\"", out, error)) << error;
  // The rectangles come in step order, the second with the decoded picture's 4 x 3 size.
  EXPECT_EQ(out.Changed, (std::vector<TDeltaRect>{{0, 0, 10, 4}, {5, 4, 4, 3}}));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      uint32_t want = kWhite; // the copied rows, and the rows the copy left as they were
      if (x >= 5 && x < 9 && y >= 4 && y < 7) {
        want = x < 7 ? kRed : kBlue;
      }
      const uint32_t got = out.Pixels.Pixels[static_cast<size_t>(y) * 10 + x];
      // Only the blue byte is compared: 0 for red, 255 for blue and white.
      if (std::string(GetParam()) == "jpg") { // lossy: near the colour is enough for the format
        EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(want & 0xFF), 24);
      } else {
        EXPECT_EQ(got, want) << "at " << x << "," << y;
      }
    }
  }
  // The base is left as it was.
  EXPECT_EQ(base.Pixels[0], 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureDeltaFormat,
                         ::testing::Values("png", "gif", "jpg", "iff"));

// Each case differs in one value from the fitting set: tag "base", width 10, part at 5, copy from
// row 4. BaseTag is the tag given for the base picture, not the one inside the delta.
struct TRefusal {
  const char* Why;
  std::string BaseTag;
  int BaseWidth;
  int PartX;
  int CopySrcY;
};

class PictureDeltaRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(PictureDeltaRefusal, IsRefusedWhole) {
  const TRefusal c = GetParam();
  TPictureDelta delta = DeltaWithPart("png");
  delta.Steps[1].X = c.PartX;
  delta.Steps[0].SrcY = c.CopySrcY;
  const TPixelBuffer base = Filled(c.BaseWidth, 8, kWhite);
  TAppliedDelta out;
  std::string error;
  EXPECT_FALSE(ApplyPictureDelta(delta, base, c.BaseTag, out, error)) << c.Why;
  EXPECT_FALSE(error.empty());
}

// The last two miss by one pixel: 7 + 4 = 11 columns of 10, and 5 + 4 = 9 rows of 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureDeltaRefusal,
    ::testing::Values(TRefusal{"another picture", "\"other\"", 10, 5, 4},
                      TRefusal{"no picture known", "", 10, 5, 4},
                      TRefusal{"another size", "\"base\"", 12, 5, 4},
                      TRefusal{"part past the right edge", "\"base\"", 10, 7, 4},
                      TRefusal{"copy from below the bottom", "\"base\"", 10, 5, 5}));

TEST(PictureDelta, DamagedWireFormsAreRefused) {
  const std::string wire = WritePictureDelta(DeltaWithPart("gif"));
  TPictureDelta read;
  std::string error;
  // Runs from an empty input to one that lacks just its last byte.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{12}, wire.size() / 2, wire.size() - 1}) {
    EXPECT_FALSE(ReadPictureDelta(std::string_view(wire).substr(0, cut), read, error)) << cut;
  }
  // A single byte left over after the last step is enough for refusal.
  EXPECT_FALSE(ReadPictureDelta(wire + "x", read, error));
  std::string badKind = wire;
  // Index 31 holds only for this delta; a change to the wire form or to what is written before the
  // first step moves the kind byte.
  badKind[5 + 8 + 7 + 7 + 4] = 9; // the first step's kind
  EXPECT_FALSE(ReadPictureDelta(badKind, read, error));
  // The undamaged form must still read into the same object after the failed attempts.
  ASSERT_TRUE(ReadPictureDelta(wire, read, error)) << error;

  // A part that is no picture is refused when it is applied.
  read.Steps[1].Picture = "not a picture";
  TAppliedDelta out;
  EXPECT_FALSE(ApplyPictureDelta(read, Filled(10, 8, kWhite), "\"base\"", out, error));
}

} // namespace
} // namespace orvani
