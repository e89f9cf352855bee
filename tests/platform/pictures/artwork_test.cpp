// The embedded pictures are well-formed IFF ILBM files of the sizes the windows draw them at, and
// the program's picture loader reads the pixels they hold.
#include "platform/pictures/artwork.h"
#include "platform/pictures/picture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace orvani;

namespace {

struct TChunk {
  std::string Id;
  std::vector<uint8_t> Data;
};

uint32_t U32(std::span<const unsigned char> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

unsigned U16(const std::vector<uint8_t>& b, size_t at) {
  return (unsigned{b[at]} << 8) | b[at + 1];
}

// Splits a FORM ILBM into its chunks; fails the test when a length runs past the data.
std::vector<TChunk> ReadChunks(std::span<const unsigned char> file) {
  std::vector<TChunk> chunks;
  EXPECT_GE(file.size(), 12u);
  if (file.size() < 12) {
    return chunks;
  }
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  EXPECT_EQ(U32(file, 4), file.size() - 8) << "FORM length must cover the whole file";
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "ILBM");
  size_t at = 12;
  while (at < file.size()) {
    if (file.size() - at < 8) {
      ADD_FAILURE() << "truncated chunk header at " << at;
      break;
    }
    uint32_t length = U32(file, at + 4);
    if (length > file.size() - at - 8) {
      ADD_FAILURE() << "chunk at " << at << " runs past the end";
      break;
    }
    auto start = file.begin() + static_cast<long>(at);
    chunks.push_back({std::string(start, start + 4),
                      std::vector<uint8_t>(start + 8, start + 8 + static_cast<long>(length))});
    at += 8 + length + length % 2;
  }
  EXPECT_EQ(at, file.size());
  return chunks;
}

// Unpacks one ByteRun1 line of `length` bytes from body at pos; false when the packed data does
// not end exactly at the end of the line.
bool UnpackLine(const std::vector<uint8_t>& body, size_t& pos, size_t length,
                std::vector<uint8_t>& out) {
  size_t produced = 0;
  while (produced < length) {
    if (pos >= body.size()) {
      return false;
    }
    int control = static_cast<int8_t>(body[pos++]);
    if (control == -128) {
      continue;
    }
    size_t count =
        control >= 0 ? static_cast<size_t>(control) + 1 : static_cast<size_t>(1 - control);
    if (produced + count > length || pos + (control >= 0 ? count : 1) > body.size()) {
      return false;
    }
    for (size_t k = 0; k < count; ++k) {
      out.push_back(control >= 0 ? body[pos + k] : body[pos]);
    }
    pos += control >= 0 ? count : 1;
    produced += count;
  }
  return true;
}

struct TArtCase {
  const char* Name;
  std::span<const unsigned char> File;
  unsigned Width;
  unsigned Height;
};

class ArtworkTest : public ::testing::TestWithParam<TArtCase> {};

} // namespace

TEST_P(ArtworkTest, IsThreePlaneIlbmWithTransparentColour) {
  const TArtCase& art = GetParam();
  std::vector<TChunk> chunks = ReadChunks(art.File);
  std::map<std::string, std::vector<uint8_t>> byId;
  std::vector<std::string> order;
  for (const auto& chunk : chunks) {
    order.push_back(chunk.Id);
    byId[chunk.Id] = chunk.Data;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"BMHD", "CMAP", "GRAB", "CAMG", "BODY"}));

  const std::vector<uint8_t>& bmhd = byId["BMHD"];
  ASSERT_EQ(bmhd.size(), 20u);
  EXPECT_EQ(U16(bmhd, 0), art.Width);
  EXPECT_EQ(U16(bmhd, 2), art.Height);
  const unsigned planes = bmhd[8];
  EXPECT_EQ(planes, 3u);
  EXPECT_EQ(bmhd[9], 2) << "masking: one transparent colour";
  EXPECT_EQ(bmhd[10], 1) << "compression: ByteRun1";
  const unsigned transparent = U16(bmhd, 12);
  EXPECT_LT(transparent, 8u);
  EXPECT_EQ(byId["CMAP"].size(), 8u * 3);
  EXPECT_EQ(byId["CAMG"], (std::vector<uint8_t>{0, 0, 0, 0}));

  // Every plane line unpacks on its own to a whole number of 16-bit words, and the body holds
  // nothing after the last line.
  const std::vector<uint8_t>& body = byId["BODY"];
  const size_t rowBytes = ((art.Width + 15) / 16) * 2;
  std::vector<uint8_t> planesData;
  size_t pos = 0;
  for (unsigned line = 0; line < art.Height * planes; ++line) {
    ASSERT_TRUE(UnpackLine(body, pos, rowBytes, planesData)) << "plane line " << line;
  }
  EXPECT_EQ(pos, body.size());

  // The program's own picture loader reads the same pixels: the palette colour, and no alpha
  // exactly where the transparent colour is.
  auto picture = TPictureObject::LoadFromMemory(art.File.data(), art.File.size());
  ASSERT_NE(picture, nullptr) << "loader error " << PictureLastError();
  ASSERT_EQ(picture->Width(), static_cast<int>(art.Width));
  ASSERT_EQ(picture->Height(), static_cast<int>(art.Height));
  EXPECT_TRUE(picture->HasAlpha());
  const std::vector<uint8_t>& cmap = byId["CMAP"];
  std::map<unsigned, int> counts;
  for (unsigned y = 0; y < art.Height; ++y) {
    for (unsigned x = 0; x < art.Width; ++x) {
      unsigned index = 0;
      for (unsigned p = 0; p < planes; ++p) {
        uint8_t byte = planesData[(y * planes + p) * rowBytes + x / 8];
        index |= ((byte >> (7 - x % 8)) & 1u) << p;
      }
      ++counts[index];
      uint32_t pixel = picture->Pixels().Pixels[y * art.Width + x];
      if (index == transparent) {
        EXPECT_EQ(pixel >> 24, 0u) << x << "," << y;
      } else {
        uint32_t rgb = (uint32_t{cmap[index * 3]} << 16) | (uint32_t{cmap[index * 3 + 1]} << 8) |
                       cmap[index * 3 + 2];
        EXPECT_EQ(pixel, 0xFF000000u | rgb) << x << "," << y;
      }
    }
  }
  // The transparent colour is really used, and so are other colours.
  EXPECT_GT(counts[transparent], 0);
  EXPECT_GE(counts.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Embedded, ArtworkTest,
                         ::testing::Values(TArtCase{"Logo", LogoPicture, 48, 16},
                                           TArtCase{"OpenPadlock", OpenPadlockPicture, 15, 16},
                                           TArtCase{"ClosedPadlock", ClosedPadlockPicture, 15, 16},
                                           TArtCase{"Back", BackPicture, 16, 16},
                                           TArtCase{"Forward", ForwardPicture, 16, 16},
                                           TArtCase{"Stop", StopPicture, 16, 16}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Artwork, PadlocksDiffer) {
  EXPECT_FALSE(std::equal(OpenPadlockPicture.begin(), OpenPadlockPicture.end(),
                          ClosedPadlockPicture.begin(), ClosedPadlockPicture.end()));
}
