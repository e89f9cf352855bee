// IFF ILBM decoding: files written by netpbm's ppmtoilbm and by our own writer must decode to the
// pixels netpbm's ilbmtoppm reads from them, and damaged files must be refused with the loader's
// error numbers, before any pixel memory is taken.
#include "platform/pictures/ilbm.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/pixelpool.h"
#include "support/picturewriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace orvani {
namespace {

using test::TIlbmLayout;
using test::TRgbaImage;

// Sets the dimensions and leaves the other fields at their defaults; the caller still has to fill
// in the pixel values.
TIlbmLayout Layout(int width, int height, int planes) {
  TIlbmLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Planes = planes;
  return layout;
}

// A colourful picture with an odd width, so that plane rows carry padding bits.
TRgbaImage SourceImage(int width, int height) {
  TRgbaImage image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  // A fixed start value, so the picture is the same in each run and a reported difference can be
  // found again.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Divides by width - 1 so that the last column reaches 255; width, and height below, must
      // therefore be at least 2.
      const uint32_t r = static_cast<uint32_t>(x * 255 / (width - 1));
      const uint32_t g = static_cast<uint32_t>(y * 255 / (height - 1));
      const uint32_t b = (static_cast<uint32_t>(x * y * 7) + (noise >> 28)) & 0xFF;
      image.Pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return image;
}

// Copies the pixels into a plain vector, so the result stays valid after the picture is gone.
TRgbaImage ToImage(const TPictureObject& picture) {
  const TPixelBuffer& pixels = picture.Pixels();
  return TRgbaImage{pixels.Width, pixels.Height,
                    std::vector<uint32_t>(pixels.Pixels.begin(), pixels.Pixels.end())};
}

// Counts pixels whose colour (and, when masks are compared, alpha) differ; reports the first.
void ExpectSamePixels(const TRgbaImage& expected, const TRgbaImage& actual, bool compareAlpha) {
  // A failed assertion leaves this helper but not the calling test. Checking the sizes first keeps
  // the loop from comparing pixels of images with different shapes.
  ASSERT_EQ(expected.Width, actual.Width);
  ASSERT_EQ(expected.Height, actual.Height);
  const uint32_t compared = compareAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  size_t differing = 0;
  for (size_t i = 0; i < expected.Pixels.size(); ++i) {
    if ((expected.Pixels[i] & compared) != (actual.Pixels[i] & compared)) {
      // Prints the first difference alone, since a wrong decoder could produce thousands; the
      // total follows at the end.
      if (differing++ == 0) {
        ADD_FAILURE() << "first difference at (" << i % expected.Width << ", " << i / expected.Width
                      << "): expected " << std::hex << expected.Pixels[i] << ", got "
                      << actual.Pixels[i];
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

class IlbmTest : public ::testing::Test {
protected:
  // Without the tools the test fails instead of being skipped. The assertion then returns before
  // dir_ is set.
  void SetUp() override {
    ASSERT_EQ(test::RunShell("command -v ppmtoilbm >/dev/null && command -v ilbmtoppm >/dev/null"),
              0)
        << "netpbm is not installed (scripts/setup.sh installs it)";
    dir_ = test::MakeTempDir();
  }
  void TearDown() override {
    // TearDown runs even when SetUp has failed, and dir_ is still empty then.
    if (!dir_.empty()) {
      test::RunShell("rm -rf '" + dir_ + "'");
    }
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // What ilbmtoppm reads from the file: colours, and with a mask the alpha from its mask file
  // (1 = opaque).
  TRgbaImage NetpbmDecode(const std::string& ilbm, bool withMask) {
    // The output names are fixed, so a later call overwrites the files of an earlier one. The
    // image is read into memory before that can happen.
    const std::string ppm = Path("netpbm.ppm");
    const std::string pbm = Path("netpbm-mask.pbm");
    const std::string maskOption = withMask ? " -maskfile '" + pbm + "'" : "";
    EXPECT_EQ(
        test::RunShell("ilbmtoppm" + maskOption + " '" + ilbm + "' > '" + ppm + "' 2>/dev/null"),
        0);
    TRgbaImage image;
    EXPECT_TRUE(test::ReadPnm(ppm, image));
    if (withMask) {
      TRgbaImage mask;
      EXPECT_TRUE(test::ReadPnm(pbm, mask));
      // Bounded by both sizes because a failed read above does not stop the function.
      for (size_t i = 0; i < image.Pixels.size() && i < mask.Pixels.size(); ++i) {
        if ((mask.Pixels[i] & 0xFF) == 0) {
          // Clears the alpha and keeps the colour, so the comparison also covers the colours of
          // transparent pixels.
          image.Pixels[i] &= 0x00FFFFFFu;
        }
      }
    }
    return image;
  }

  std::string dir_;
};

// Pixel sources for ppmtoilbm: truecolour, or reduced to 2^bits colours so that it writes an
// indexed picture of that many planes.
struct TNetpbmCase {
  const char* Name;
  // For values above 0 the source is first reduced to 2^ColourBits colours.
  int ColourBits; // 0: truecolour
  const char* Options;
  // Passes the mask file to ppmtoilbm, and makes the test expect alpha and compare it.
  bool Mask;
};

// Each case takes one file down two paths: ilbmtoppm gives the expected pixels, and the program's
// loader must give the same. The source picture itself serves as a second reference for indexed
// cases alone, because HAM can only approximate most colours.
TEST_F(IlbmTest, FilesWrittenByPpmtoilbmDecodeAsIlbmtoppmReadsThem) {
  const TNetpbmCase cases[] = {
      {"8 planes, ByteRun1", 8, "-mp 8 -fp 8", false},
      {"8 planes, uncompressed", 8, "-mp 8 -fp 8 -cmethod none", false},
      {"6 planes", 6, "-mp 6 -fp 6", false},
      {"5 planes, uncompressed", 5, "-mp 5 -fp 5 -cmethod none", false},
      {"4 planes, CMAP shorter than the planes", 3, "-mp 4 -fp 4", false},
      {"2 planes", 2, "-mp 2 -fp 2", false},
      {"1 plane", 1, "-fp 1", false},
      {"HAM6", 0, "-ham6", false},
      {"HAM6, uncompressed", 0, "-ham6 -cmethod none", false},
      {"HAM8", 0, "-ham8", false},
      {"24-bit", 0, "-24force", false},
      {"24-bit, uncompressed", 0, "-24force -cmethod none", false},
      {"5 planes with mask plane", 5, "-mp 5 -fp 5 -mmethod maskplane", true},
      {"HAM8 with mask plane", 0, "-ham8 -mmethod maskplane", true},
      {"24-bit with mask plane", 0, "-24force -mmethod maskplane -cmethod none", true},
  };
  // At 77 pixels a plane row takes five 16-bit words, which is 80 bits, so three padding bits at
  // its end must not become pixels.
  const TRgbaImage truecolour = SourceImage(77, 29);
  // The mask for ppmtoilbm: a PBM whose black (1) pixels are opaque.
  const std::string maskInput = Path("mask-in.pbm");
  {
    std::string pbm = "P1\n77 29\n";
    for (int y = 0; y < 29; ++y) {
      for (int x = 0; x < 77; ++x) {
        // Makes a quarter of the pixels transparent, in groups of three that move with each row.
        // In row 0 columns 0 to 2 are transparent and 3 to 11 opaque; in row 1 columns 9 to 11 are
        // transparent.
        pbm += ((x / 3 + y) % 4 == 0) ? "0 " : "1 ";
      }
      pbm += "\n";
    }
    ASSERT_TRUE(test::WriteFile(maskInput, std::vector<uint8_t>(pbm.begin(), pbm.end())));
  }
  for (const TNetpbmCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRgbaImage source =
        c.ColourBits == 0 ? truecolour : test::QuantizeImage(truecolour, c.ColourBits).ToRgba();
    const std::string ppm = Path("source.ppm");
    const std::string ilbm = Path("picture.iff");
    // The source and the picture are written anew under the same names in each round.
    ASSERT_TRUE(test::WritePpm(ppm, source));
    const std::string maskOption = c.Mask ? " -maskfile '" + maskInput + "'" : "";
    ASSERT_EQ(test::RunShell(std::string("ppmtoilbm ") + c.Options + maskOption + " '" + ppm +
                             "' > '" + ilbm + "' 2>/dev/null"),
              0);
    const TRgbaImage expected = NetpbmDecode(ilbm, c.Mask);
    const auto picture = TPictureObject::LoadFromFile(ilbm);
    ASSERT_NE(picture, nullptr) << "error " << PictureLastError();
    EXPECT_EQ(picture->HasAlpha(), c.Mask);
    ExpectSamePixels(expected, ToImage(*picture), c.Mask);
    if (c.ColourBits != 0 && std::string(c.Options).find("ham") == std::string::npos) {
      // Indexed pictures keep their colours exactly.
      ExpectSamePixels(source, ToImage(*picture), false);
    }
  }
}

// Variants that ppmtoilbm cannot write, from our writer, still checked against ilbmtoppm.
TEST_F(IlbmTest, VariantsFromOurWriterDecodeAsIlbmtoppmReadsThem) {
  // Fills the picture with a fixed pattern of indexes below range, which must not exceed 2 to the
  // number of planes. The i / 13 term shifts the pattern as it goes on: with range 16, pixel 13
  // gets (91 + 1) % 16 = 12.
  const auto values = [](int width, int height, int range) {
    std::vector<uint8_t> v(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < v.size(); ++i) {
      v[i] = static_cast<uint8_t>((i * 7 + i / 13) % static_cast<size_t>(range));
    }
    return v;
  };
  // Builds a fixed palette whose three channels change at different rates, so that swapped
  // channels or neighbouring entries would show. Entry 1 is 53, 128, 226, which is 0x3580E2.
  const auto colours = [](int count) {
    std::vector<uint32_t> cmap;
    for (int i = 0; i < count; ++i) {
      cmap.push_back(static_cast<uint32_t>((i * 53) % 256) << 16 |
                     static_cast<uint32_t>((i * 97 + 31) % 256) << 8 |
                     static_cast<uint32_t>(255 - (i * 29) % 256));
    }
    return cmap;
  };
  struct TCase {
    const char* Name;
    TIlbmLayout Layout;
    bool Alpha;
  };
  std::vector<TCase> cases;
  {
    // Six planes give indexes 0 to 63 but the CMAP holds 32 colours; the upper half must come from
    // the lower one at half brightness.
    TIlbmLayout s = Layout(45, 17, 6);
    s.Values = values(45, 17, 64);
    s.Cmap = colours(32);
    s.WriteCamg = true;
    s.Camg = kCamgExtraHalfBrite;
    s.ByteRun1 = true;
    cases.push_back({"Extra-Half-Brite", s, false});
  }
  {
    TIlbmLayout s = Layout(30, 9, 4);
    s.Values = values(30, 9, 16);
    s.Cmap = colours(16);
    s.Masking = kIlbmMaskTransparentColor;
    // Pixels of index 3 must come out with alpha 0, which is why this case compares alpha although
    // the file has no mask plane.
    s.TransparentColor = 3;
    cases.push_back({"transparent colour", s, true});
  }
  {
    TIlbmLayout s = Layout(13, 5, 1);
    s.Values = values(13, 5, 2);
    s.Cmap = {0x102030, 0xF0E0D0};
    s.ByteRun1 = true;
    cases.push_back({"1 plane", s, false});
  }
  {
    // With no CMAP in the file the loader has to supply the eight grey levels itself, and they
    // must equal the ones ilbmtoppm uses.
    TIlbmLayout s = Layout(21, 6, 3);
    s.Values = values(21, 6, 8);
    cases.push_back({"grey levels without CMAP", s, false});
  }
  {
    TIlbmLayout s = Layout(40, 8, 5);
    s.Values = values(40, 8, 32);
    s.Cmap = colours(32);
    s.ByteRun1 = true;
    // The chunk data is followed by a pad byte when its size is odd; a reader that forgets it
    // would look for the next chunk one byte too early.
    s.UnknownChunks = true;
    cases.push_back({"unknown chunks of odd size", s, false});
  }
  {
    // The values cover 0 to 63, so the picture uses both HAM's base colours, which need a palette,
    // and its changes to the colour of the pixel before.
    TIlbmLayout s = Layout(33, 7, 6);
    s.Values = values(33, 7, 64);
    s.WriteCamg = true;
    s.Camg = kCamgHam;
    cases.push_back({"HAM6 without CMAP", s, false});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string ilbm = Path("own.iff");
    ASSERT_TRUE(test::WriteFile(ilbm, test::WriteIlbm(c.Layout)));
    const TRgbaImage expected = NetpbmDecode(ilbm, c.Alpha);
    const auto picture = TPictureObject::LoadFromFile(ilbm);
    ASSERT_NE(picture, nullptr) << "error " << PictureLastError();
    EXPECT_EQ(picture->HasAlpha(), c.Alpha);
    ExpectSamePixels(expected, ToImage(*picture), c.Alpha);
  }
}

TEST(IlbmDecode, ExtraHalfBriteHalvesColoursEvenWhenTheCmapHoldsSixtyFour) {
  // The display derives colours 32-63 from 0-31 whatever the file stores there.
  TIlbmLayout s = Layout(64, 1, 6);
  // One row of 64 pixels, where pixel i has index i. The entries from 32 on hold 0x123456, a
  // colour that must not appear in the result. The lower ones have odd green and blue values, so
  // that halving has a bit to lose.
  for (int i = 0; i < 64; ++i) {
    s.Values.push_back(static_cast<uint8_t>(i));
    s.Cmap.push_back(i < 32 ? static_cast<uint32_t>(0xF0 - i) << 16 | 0x81FF : 0x123456);
  }
  s.WriteCamg = true;
  s.Camg = kCamgExtraHalfBrite;
  const std::vector<uint8_t> file = test::WriteIlbm(s);
  const auto picture = TPictureObject::LoadFromMemory(file.data(), file.size());
  ASSERT_NE(picture, nullptr);
  const TPixelStore& pixels = picture->Pixels().Pixels;
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(pixels[i], 0xFF000000u | s.Cmap[i]);
    // Halves three channels in one shift; the mask removes the bit that falls from one channel
    // into the next. Entry 0 is 0xF081FF: shifted it is 0x7840FF, masked 0x78407F.
    EXPECT_EQ(pixels[32 + i], 0xFF000000u | (s.Cmap[i] >> 1 & 0x7F7F7F)) << i;
  }
}

// In deep pictures the planes hold the colour itself, without a palette. With 32 planes the top
// eight bits are alpha, and a mask plane can still make a pixel transparent on top of that.
TEST(IlbmDecode, DeepPicturesWithAlphaPlanesAndMasks) {
  struct TCase {
    const char* Name;
    int Planes;
    uint8_t Masking;
  };
  const TCase cases[] = {
      {"32-bit", 32, kIlbmMaskNone},
      {"32-bit with mask plane", 32, kIlbmMaskPlane},
      {"24-bit, lasso masking is no mask", 24, kIlbmMaskLasso},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIlbmLayout s = Layout(19, 4, c.Planes);
    s.Masking = c.Masking;
    s.ByteRun1 = true;
    std::vector<uint32_t> expected;
    for (int i = 0; i < 19 * 4; ++i) {
      // The product wraps modulo 2^32 and spreads over the four bytes: pixel 1 gets 0x9E3779B1,
      // hence alpha 0x9E with 32 planes.
      const uint32_t colour = static_cast<uint32_t>(i * 2654435761u);
      s.Deep.push_back(colour);
      // Set in each case, including those without a mask plane, where it must have no effect on
      // the result.
      s.Mask.push_back(i % 3 != 0);
      uint32_t alpha = c.Planes == 32 ? colour >> 24 : 0xFF;
      // The mask wins over the alpha planes: each third pixel, starting with the first, becomes
      // transparent whatever its own alpha says.
      if (c.Masking == kIlbmMaskPlane && i % 3 == 0) {
        alpha = 0;
      }
      expected.push_back(alpha << 24 | (colour & 0xFFFFFF));
    }
    const std::vector<uint8_t> file = test::WriteIlbm(s);
    const auto picture = TPictureObject::LoadFromMemory(file.data(), file.size());
    ASSERT_NE(picture, nullptr) << PictureLastError();
    EXPECT_EQ(picture->HasAlpha(), c.Planes == 32 || c.Masking == kIlbmMaskPlane);
    const TPixelStore& pixels = picture->Pixels().Pixels;
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.end()), expected);
  }
}

// Byte offset of a chunk's data in a file from WriteIlbm.
size_t ChunkData(const std::vector<uint8_t>& file, const char* id) {
  // Starts after the FORM id, its size and the ILBM type. The search goes byte by byte and does
  // not follow chunk sizes, so the id must not occur earlier inside another chunk's data. From the
  // result, the size field lies 4 bytes back and the id 8.
  for (size_t i = 12; i + 8 <= file.size(); ++i) {
    if (std::memcmp(file.data() + i, id, 4) == 0) {
      return i + 8;
    }
  }
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

// IFF stores numbers with the high byte first.
void PutBe16(std::vector<uint8_t>& file, size_t at, uint16_t v) {
  file[at] = static_cast<uint8_t>(v >> 8);
  file[at + 1] = static_cast<uint8_t>(v);
}

// Each case damages one thing in a file that is otherwise well formed, so the error number can be
// traced to that damage.
TEST(IlbmDecode, DamagedFilesAreRefusedWithLoaderErrors) {
  TIlbmLayout base = Layout(20, 10, 4);
  base.Values.assign(200, 5);
  for (int i = 0; i < 20; ++i) {
    // The positions 0, 9, 18 up to 171 are distinct, so indexes 0 to 15 are each used at least
    // once among the fives.
    base.Values[i * 9 % 200] = static_cast<uint8_t>(i % 16);
  }
  for (int i = 0; i < 16; ++i) {
    base.Cmap.push_back(static_cast<uint32_t>(i * 0x111111));
  }
  TIlbmLayout packedSpec = base;
  packedSpec.ByteRun1 = true;
  TIlbmLayout shortCmap = base;
  // Two colours remain while the pixels use indexes up to 15.
  shortCmap.Cmap.resize(2);
  TIlbmLayout ham = base;
  ham.Planes = 6;
  ham.Cmap.resize(4);
  ham.WriteCamg = true;
  ham.Camg = kCamgHam;
  ham.Values.assign(200, 0x2F); // modify red: always valid
  // The upper two of the six bits are 0, which selects a palette colour; 0x2F has 2 there, which
  // changes red.
  ham.Values[57] = 0x0A;        // base colour 10 of a 4-colour CMAP

  const std::vector<uint8_t> plain = test::WriteIlbm(base);
  const std::vector<uint8_t> packed = test::WriteIlbm(packedSpec);
  // Measured in the plain file but used for the packed one as well, so the BMHD must lie at the
  // same offset in both. Within it, width is at 0, height at 2, the plane count at 8 and the
  // compression at 10.
  const size_t bmhd = ChunkData(plain, "BMHD");

  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    int Error;
  };
  std::vector<TCase> cases;
  // Works on a copy, so that plain and packed stay intact for the cases after it.
  const auto patched = [&](const std::vector<uint8_t>& file, auto change) {
    std::vector<uint8_t> copy = file;
    change(copy);
    return copy;
  };
  cases.push_back({"another FORM type",
                   patched(plain, [](auto& f) { std::memcpy(&f[8], "8SVX", 4); }),
                   kPicErrUnknownType});
  cases.push_back({"FORM size 0", patched(plain, [](auto& f) { f[4] = f[5] = f[6] = f[7] = 0; }),
                   kPicErrCorrupt});
  // Keeps 10 of the header's 20 bytes.
  cases.push_back({"cut inside the BMHD",
                   std::vector<uint8_t>(plain.begin(), plain.begin() + bmhd + 10), kPicErrCorrupt});
  cases.push_back({"cut inside the BODY", std::vector<uint8_t>(plain.begin(), plain.end() - 7),
                   kPicErrCorrupt});
  cases.push_back({"ByteRun1 cut inside the BODY",
                   std::vector<uint8_t>(packed.begin(), packed.end() - 3), kPicErrCorrupt});
  // 0x7F announces 128 literals, while a plane row of 20 pixels has only 4 bytes.
  cases.push_back({"ByteRun1 run past the end of its row",
                   patched(packed, [&](auto& f) { f[ChunkData(f, "BODY")] = 0x7F; }),
                   kPicErrCorrupt});
  // 0x81 announces 128 copies of one byte, again far more than the 4 bytes of the row.
  cases.push_back({"ByteRun1 repeat past the end of its row",
                   patched(packed, [&](auto& f) { f[ChunkData(f, "BODY")] = 0x81; }),
                   kPicErrCorrupt});
  // Eleven rows of 4 planes at 4 bytes need 176 bytes; the BODY holds the 160 of ten rows.
  cases.push_back({"BODY shorter than the BMHD claims",
                   patched(plain, [&](auto& f) { PutBe16(f, bmhd + 2, 11); }), kPicErrCorrupt});
  cases.push_back({"BMHD claims 60000x60000",
                   patched(plain,
                           [&](auto& f) {
                             PutBe16(f, bmhd, 60000);
                             PutBe16(f, bmhd + 2, 60000);
                           }),
                   kPicErrTooLarge});
  // The error differs from the case before: this size is refused for its missing data. A row of
  // 1000 bytes packs into no fewer than 16, so 32000 plane rows need at least 512000 bytes, and
  // the loader can tell this before it maps pixel memory.
  cases.push_back({"BMHD claims 8000x8000 with a tiny BODY",
                   patched(packed,
                           [&](auto& f) {
                             PutBe16(f, bmhd, 8000);
                             PutBe16(f, bmhd + 2, 8000);
                           }),
                   kPicErrCorrupt});
  cases.push_back(
      {"zero width", patched(plain, [&](auto& f) { PutBe16(f, bmhd, 0); }), kPicErrCorrupt});
  cases.push_back(
      {"zero height", patched(plain, [&](auto& f) { PutBe16(f, bmhd + 2, 0); }), kPicErrCorrupt});
  cases.push_back(
      {"CMAP too short for the colours used", test::WriteIlbm(shortCmap), kPicErrCorrupt});
  cases.push_back({"HAM base colour outside the CMAP", test::WriteIlbm(ham), kPicErrCorrupt});
  cases.push_back(
      {"12 planes", patched(plain, [&](auto& f) { f[bmhd + 8] = 12; }), kPicErrUnsupported});
  cases.push_back({"unknown compression", patched(plain, [&](auto& f) { f[bmhd + 10] = 2; }),
                   kPicErrUnsupported});
  // Overwrites the chunk's id and keeps its size, so the file still splits into chunks but has no
  // header among them.
  cases.push_back({"no BMHD",
                   patched(plain, [&](auto& f) { std::memcpy(&f[bmhd - 8], "XXXX", 4); }),
                   kPicErrCorrupt});
  cases.push_back(
      {"no BODY",
       patched(plain, [&](auto& f) { std::memcpy(&f[ChunkData(f, "BODY") - 8], "YYYY", 4); }),
       kPicErrCorrupt});
  // Changes the highest byte of the size, so that a chunk of 48 bytes claims more than two
  // thousand million.
  cases.push_back({"chunk larger than the file",
                   patched(plain, [&](auto& f) { f[ChunkData(f, "CMAP") - 4] = 0x7F; }),
                   kPicErrCorrupt});

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The count covers the whole process, so the check compares it with its value just before the
    // load instead of with zero.
    const size_t mappedBefore = PixelBlocksMapped();
    const auto picture = TPictureObject::LoadFromMemory(c.File.data(), c.File.size());
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(PictureLastError(), c.Error);
    EXPECT_EQ(PixelBlocksMapped(), mappedBefore) << "pixel memory was mapped for a refused file";
  }
}

// The counterpart to the refused files: a FORM size that is too large does no harm as long as the
// chunks themselves lie within the data.
TEST(IlbmDecode, FormSizeBeyondTheFileIsToleratedWhenTheBodyIsComplete) {
  TIlbmLayout s = Layout(9, 3, 2);
  s.Values = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2};
  s.Cmap = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<uint8_t> file = test::WriteIlbm(s);
  // Sets the highest byte of the size, which then claims at least 16 MiB.
  file[4] = 0x01; // FORM size far past the end
  const auto picture = TPictureObject::LoadFromMemory(file.data(), file.size());
  ASSERT_NE(picture, nullptr) << PictureLastError();
  // Pixel 2 has index 2, which is 0x00FF00 in the CMAP, and it comes out opaque.
  EXPECT_EQ(picture->Pixels().Pixels[2], 0xFF00FF00u);
}

} // namespace
} // namespace orvani
