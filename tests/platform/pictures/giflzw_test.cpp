// Our GIF LZW decoder gives exactly giflib's pixels and verdicts: streams of every minimum code
// size, with and without the first clear code, with the table filling up and going on without a
// clear, in sub-blocks of every size, files made by giflib's own writer and the rendered page;
// and damaged streams, which it must leave to giflib. The clean cases are checked to be taken by
// our decoder, so that one that declines everything cannot pass.
#include "platform/pictures/giflzw.h"
#include "platform/pictures/picturecodecs.h"
#include "support/decodercompare.h"
#include "support/gifbuilder.h"
#include "support/picturewriters.h"
#include "support/renderedpage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvani {
namespace {

using test::TGifSpec;

void ExpectSameAsGiflib(const std::vector<uint8_t>& file) {
  test::ExpectSameDecoding(DecodeGif, DecodeGifWithGiflib, file);
}

// Whether our decoder takes the frame of a file written by BuildGif.
bool OwnDecoderTakes(const TGifSpec& spec, const std::vector<uint8_t>& file) {
  std::vector<uint32_t> colours(256, 0xFF000000u);
  std::vector<uint32_t> pixels(size_t(spec.Width) * spec.Height);
  const size_t at = test::GifDataOffset(spec);
  return DecodeGifLzw(file.data() + at + 1, file.size() - at - 1, file[at], colours.data(),
                      pixels.data(), pixels.size());
}

uint32_t Random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Noise (short strings, many codes) or runs and stripes (long strings, as on pages).
TGifSpec Spec(int minCodeSize, int width, int height, bool noise, uint32_t seed = 3) {
  TGifSpec spec;
  spec.Width = width;
  spec.Height = height;
  spec.MinCodeSize = minCodeSize;
  const uint32_t colours = 1u << minCodeSize;
  for (uint32_t i = 0; i < colours; ++i) {
    spec.Palette.push_back((i * 0x2F4B19u) & 0xFFFFFFu);
  }
  for (int i = 0; i < width * height; ++i) {
    const uint32_t value = noise ? Random(seed) : static_cast<uint32_t>((i / 37) ^ (i % width / 5));
    spec.Indexes.push_back(static_cast<uint8_t>(value % colours));
  }
  return spec;
}

TEST(GifLzw, CleanStreamsMatchGiflibAndAreTaken) {
  for (int minCodeSize : {2, 3, 5, 8}) {
    for (bool noise : {true, false}) {
      for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{300, 200}}) {
        for (const auto& [initialClear, clearWhenFull] :
             {std::pair{true, true}, std::pair{false, true}, std::pair{true, false}}) {
          for (size_t subBlock : {size_t{255}, size_t{1}, size_t{100}}) {
            TGifSpec spec = Spec(minCodeSize, width, height, noise);
            spec.InitialClear = initialClear;
            spec.ClearWhenFull = clearWhenFull;
            spec.SubBlock = subBlock;
            SCOPED_TRACE("code size " + std::to_string(minCodeSize) + ", " + std::to_string(width) +
                         "x" + std::to_string(height) + (noise ? ", noise" : ", runs") +
                         (initialClear ? "" : ", no first clear") +
                         (clearWhenFull ? "" : ", full table kept") + ", sub-blocks of " +
                         std::to_string(subBlock));
            const std::vector<uint8_t> file = test::BuildGif(spec);
            ExpectSameAsGiflib(file);
            EXPECT_TRUE(OwnDecoderTakes(spec, file));
            // Both against the source: the writer is checked too.
            const test::TDecodeOutcome ours = test::DecodeWith(DecodeGif, file);
            ASSERT_EQ(ours.Pixels.size(), spec.Indexes.size());
            for (size_t i = 0; i < spec.Indexes.size(); ++i) {
              ASSERT_EQ(ours.Pixels[i], 0xFF000000u | spec.Palette[spec.Indexes[i]]) << i;
            }
          }
        }
      }
    }
  }
}

TEST(GifLzw, FilesOfGiflibsWriterAndTheRenderedPageMatch) {
  const test::TIndexedImage indexed =
      test::QuantizeForPalette(test::CropImage(test::RenderedPageImage(), 1280, 1500), 256);
  ExpectSameAsGiflib(test::EncodeGif(indexed));
  ExpectSameAsGiflib(test::EncodeGif(indexed, 5));        // with a transparent index
  ExpectSameAsGiflib(test::EncodeGif(indexed, -1, true)); // interlaced: giflib's
}

TEST(GifLzw, DamagedStreamsAreLeftToGiflib) {
  const TGifSpec spec = Spec(4, 40, 30, false);
  const std::vector<uint8_t> lzw = test::GifLzwBytes(spec);
  const uint32_t clear = 1u << spec.MinCodeSize;
  const auto codes = [&](std::vector<uint32_t> list) { // 5-bit codes, packed LSB first
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int held = 0;
    for (uint32_t c : list) {
      bits |= c << held;
      held += 5;
      while (held >= 8) {
        out.push_back(static_cast<uint8_t>(bits));
        bits >>= 8;
        held -= 8;
      }
    }
    out.push_back(static_cast<uint8_t>(bits));
    return out;
  };
  std::vector<uint8_t> noTerminator = test::BuildGif(spec);
  noTerminator.resize(noTerminator.size() - 2); // block terminator and trailer gone
  std::vector<uint8_t> cut = test::BuildGif(spec);
  cut.resize(cut.size() / 2);
  std::vector<uint8_t> codeSize9 = test::BuildGif(spec);
  codeSize9[test::GifDataOffset(spec)] = 9;
  std::vector<uint8_t> codeSize1 = test::BuildGif(spec);
  codeSize1[test::GifDataOffset(spec)] = 1;
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
  };
  const TCase cases[] = {
      {"data ends before the last pixel",
       test::BuildGif(spec, std::vector<uint8_t>(lzw.begin(), lzw.begin() + 60))},
      {"end code before the last pixel", test::BuildGif(spec, codes({clear, 1, 2, clear + 1}))},
      {"undefined code", test::BuildGif(spec, codes({clear, 1, 2, clear + 9, 3}))},
      {"string code right after a clear", test::BuildGif(spec, codes({clear, clear + 2, 1}))},
      {"no block terminator", noTerminator},
      {"file cut in its data", cut},
      {"minimum code size 9", codeSize9},
      {"minimum code size 1", codeSize1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectSameAsGiflib(c.File);
    EXPECT_FALSE(OwnDecoderTakes(spec, c.File));
  }
}

} // namespace
} // namespace orvani
