// The GIF writer and its LZW encoder: every picture is read back by the client's own LZW decoder
// (which declines any stream that is not perfectly clean) and by giflib, and must give each pixel
// its palette colour. The pictures drive the encoder through its edges: the smallest code size,
// long runs (codes sent right after they are made), code widths growing to 12 bits and tables
// filling up and being cleared many times over.
#include "render/giflzwencoder.h"
#include "render/gifwriter.h"

#include "platform/pictures/giflzw.h"
#include "platform/pictures/picturecodecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvani::render {
namespace {

enum class TPattern { Noise, Runs, OneColour };

TIndexedPicture Indexed(int width, int height, size_t colours, TPattern pattern) {
  TIndexedPicture picture{width, height, {}, {}};
  for (size_t k = 0; k < colours; ++k) {
    picture.Palette.push_back({static_cast<uint8_t>(k * 37), static_cast<uint8_t>(255 - k),
                               static_cast<uint8_t>(k * 11 + 3)});
  }
  uint32_t seed = 12345;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const size_t count = static_cast<size_t>(width) * height;
  while (picture.Indexes.size() < count) {
    const uint8_t index = pattern == TPattern::OneColour ? static_cast<uint8_t>(colours - 1)
                                                         : static_cast<uint8_t>(random() % colours);
    const size_t run = pattern == TPattern::Runs ? 1 + random() % 40 : 1;
    picture.Indexes.insert(picture.Indexes.end(), std::min(run, count - picture.Indexes.size()),
                           index);
  }
  return picture;
}

std::vector<uint32_t> Expected(const TIndexedPicture& picture) {
  std::vector<uint32_t> pixels;
  for (const uint8_t index : picture.Indexes) {
    const TPaletteColour& c = picture.Palette[index];
    pixels.push_back(0xFF000000u | uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B);
  }
  return pixels;
}

// The pixels of the file by our LZW decoder alone: empty when it declines the stream.
std::vector<uint32_t> OwnLzwPixels(const std::string& file, const TIndexedPicture& picture) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const int bits = (bytes[10] & 7) + 1;
  std::vector<uint32_t> colours(256, 0xFF000000u);
  for (int k = 0; k < (1 << bits); ++k) {
    const uint8_t* rgb = bytes + 13 + 3 * k;
    colours[k] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
  const size_t codeSizeAt = 13 + 3 * (size_t{1} << bits) + 10;
  std::vector<uint32_t> pixels(picture.Indexes.size());
  if (!DecodeGifLzw(bytes + codeSizeAt + 1, file.size() - codeSizeAt - 1, bytes[codeSizeAt],
                    colours.data(), pixels.data(), pixels.size())) {
    return {};
  }
  return pixels;
}

std::vector<uint32_t> GiflibPixels(const std::string& file) {
  TDecodedPicture decoded;
  const int error =
      DecodeGifWithGiflib(reinterpret_cast<const uint8_t*>(file.data()), file.size(), decoded);
  EXPECT_EQ(error, 0) << PictureErrorText(error);
  return std::vector<uint32_t>(decoded.Pixels.Pixels.begin(), decoded.Pixels.Pixels.end());
}

TEST(GifWriter, EveryPictureReadsBackExactlyThroughBothDecoders) {
  struct TCase {
    int Width, Height;
    size_t Colours;
    TPattern Pattern;
  };
  for (const TCase& c :
       {TCase{1, 1, 2, TPattern::Noise}, TCase{7, 3, 1, TPattern::OneColour},
        TCase{640, 40, 2, TPattern::Noise}, TCase{333, 71, 5, TPattern::Runs},
        TCase{300, 200, 16, TPattern::Noise}, TCase{5000, 3, 16, TPattern::OneColour},
        TCase{257, 256, 256, TPattern::Noise}, TCase{1280, 90, 256, TPattern::Runs},
        TCase{1280, 800, 200, TPattern::OneColour}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + ", " +
                 std::to_string(c.Colours) + " colours, pattern " +
                 std::to_string(static_cast<int>(c.Pattern)));
    const TIndexedPicture picture = Indexed(c.Width, c.Height, c.Colours, c.Pattern);
    const std::string file = WriteGif(picture);
    ASSERT_EQ(file.substr(0, 6), "GIF87a");
    ASSERT_EQ(file.back(), ';');
    const std::vector<uint32_t> expected = Expected(picture);
    EXPECT_EQ(OwnLzwPixels(file, picture), expected);
    EXPECT_EQ(GiflibPixels(file), expected);
  }
}

// Coding a picture a piece at a time (rows of any length, empty ones too) gives the stream of
// coding it in one call.
TEST(GifLzwEncoder, PiecesGiveTheStreamOfTheWhole) {
  const TIndexedPicture picture = Indexed(300, 200, 16, TPattern::Runs);
  TGifLzwEncoder whole(4);
  whole.Add(picture.Indexes.data(), picture.Indexes.size());
  TGifLzwEncoder pieces(4);
  size_t at = 0;
  for (size_t length = 0; at < picture.Indexes.size(); length = (length * 7 + 3) % 1000) {
    const size_t take = std::min(length, picture.Indexes.size() - at);
    pieces.Add(picture.Indexes.data() + at, take);
    at += take;
  }
  EXPECT_EQ(pieces.Finish(), whole.Finish());
}

TEST(GifWriter, PicturesTheFormatCannotHoldAreRefused) {
  for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {65536, 1}, {1, 65536}}) {
    TIndexedPicture picture{w, h, {{1, 2, 3}, {4, 5, 6}}, {}};
    EXPECT_THROW(WriteGif(picture), std::runtime_error) << w << " x " << h;
  }
  EXPECT_THROW(TGifLzwEncoder(1), std::invalid_argument);
  EXPECT_THROW(TGifLzwEncoder(9), std::invalid_argument);
}

} // namespace
} // namespace orvani::render
