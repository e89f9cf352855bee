// The ILBM writer: plane count from the palette size, the chunks the file must have with their
// sizes, and the body read back by the client's decoder for every plane count.
#include "render/ilbmwriter.h"

#include "platform/pictures/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace orvani::render {
namespace {

uint32_t U32At(const std::string& file, size_t pos) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<uint8_t>(file.at(pos + i));
  }
  return value;
}

// Palette of `size` distinct colours, pixels running through them in a pattern that is not
// aligned with bytes.
TIndexedPicture Indexed(int width, int height, size_t size) {
  TIndexedPicture picture{width, height, {}, {}};
  for (size_t k = 0; k < size; ++k) {
    picture.Palette.push_back(
        {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k * 7)});
  }
  for (int i = 0; i < width * height; ++i) {
    picture.Indexes.push_back(static_cast<uint8_t>((i * 5 + i / 3) % size));
  }
  return picture;
}

TEST(IlbmWriter, PlanesFollowThePaletteSize) {
  const std::pair<size_t, int> cases[] = {{1, 1},  {2, 1},  {3, 2},   {4, 2},   {5, 3},  {16, 4},
                                          {17, 5}, {64, 6}, {100, 7}, {216, 8}, {256, 8}};
  for (auto [size, planes] : cases) {
    EXPECT_EQ(IlbmPlanesFor(size), planes) << size << " colours";
  }
}

TEST(IlbmWriter, ChunksAndSizesAreWhatTheFormatAsks) {
  // 23 x 3 in 216 colours: 8 planes of 2 words a row; an odd BODY gets its pad byte.
  const std::string file = WriteIlbm(Indexed(23, 3, 216));
  ASSERT_GE(file.size(), 48u);
  EXPECT_EQ(file.substr(0, 4), "FORM");
  EXPECT_EQ(U32At(file, 4), file.size() - 8);
  EXPECT_EQ(file.substr(8, 8), "ILBMBMHD");
  EXPECT_EQ(U32At(file, 16), 20u);
  EXPECT_EQ(U32At(file, 20), 23u << 16 | 3u);   // width, height
  EXPECT_EQ(static_cast<uint8_t>(file[28]), 8); // planes
  EXPECT_EQ(static_cast<uint8_t>(file[29]), 0); // no mask
  EXPECT_EQ(static_cast<uint8_t>(file[30]), 1); // ByteRun1
  EXPECT_EQ(file.substr(40, 4), "CMAP");
  EXPECT_EQ(U32At(file, 44), 256u * 3);                     // padded to the planes
  EXPECT_EQ(static_cast<uint8_t>(file[48 + 215 * 3]), 215); // the last colour's red
  EXPECT_EQ(file.substr(48 + 768, 4), "BODY");
  const uint32_t body = U32At(file, 48 + 768 + 4);
  EXPECT_EQ(file.size(), 48 + 768 + 8 + body + body % 2);
}

// The page-sized picture is packed in bands of rows on several threads, joined in order.
TEST(IlbmWriter, EveryPlaneCountReadsBack) {
  for (size_t size : {2u, 3u, 8u, 16u, 31u, 64u, 128u, 216u, 256u}) {
    for (auto [w, h] : {std::pair{1, 1}, {9, 4}, {16, 2}, {47, 5}, {1001, 1100}}) {
      const TIndexedPicture picture = Indexed(w, h, size);
      const std::string file = WriteIlbm(picture);
      auto decoded = TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()),
                                                    file.size());
      ASSERT_NE(decoded, nullptr) << size << " colours, " << w << " x " << h << ": "
                                  << PictureErrorText(PictureLastError());
      ASSERT_EQ(decoded->Width(), w);
      ASSERT_EQ(decoded->Height(), h);
      for (int i = 0; i < w * h; ++i) {
        const TPaletteColour c = picture.Palette[picture.Indexes[i]];
        const uint32_t want = 0xFF000000u | uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B;
        ASSERT_EQ(decoded->Pixels().Pixels[i], want)
            << size << " colours, " << w << " x " << h << ", pixel " << i;
      }
    }
  }
}

TEST(IlbmWriter, PicturesTheFormatCannotHoldAreRefused) {
  EXPECT_THROW(WriteIlbm(Indexed(0, 0, 2)), std::runtime_error);
  TIndexedPicture wide{70000, 1, {{0, 0, 0}, {1, 1, 1}}, std::vector<uint8_t>(70000)};
  EXPECT_THROW(WriteIlbm(wide), std::runtime_error);
}

} // namespace
} // namespace orvani::render
