// The fast PNG reader gives exactly libpng's pixels, alpha flag and errors: a table of colour
// types, bit depths, filters, sizes and IDAT splits, interlaced files (left to libpng), and
// damaged files of every kind the reader checks. The cases it must take itself are checked to be
// taken, so that a reader that declines everything cannot pass.
#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/pngfast.h"
#include "support/decodercompare.h"
#include "support/picturewriters.h"
#include "support/pngbuilder.h"
#include "support/renderedpage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvani {
namespace {

using test::TPngSpec;

// The program's reader against libpng alone: same verdict, and on success the same picture.
void ExpectSameAsLibpng(const std::vector<uint8_t>& file) {
  test::ExpectSameDecoding(DecodePng, DecodePngWithLibpng, file);
}

// Any result but kPngFastDeclined counts as taken, an error code included. It tells which reader
// answered, not whether the picture decoded.
bool FastReaderTakes(const std::vector<uint8_t>& file) {
  TDecodedPicture picture;
  return DecodePngFast(file.data(), file.size(), picture) != kPngFastDeclined;
}

// A xorshift generator: the caller's state advances with each call. A state of zero would stay
// zero, so seeds must not be zero.
uint32_t Random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Rows of noise (every Paeth branch) or of smooth gradients (what pages look like).
TPngSpec Spec(uint8_t colourType, uint8_t bitDepth, uint32_t width, uint32_t height,
              std::vector<uint8_t> filters, bool noise, uint32_t seed = 7) {
  // The seed is a copy, so the same arguments give the same picture on each run. Rows holds
  // unfiltered bytes without the filter byte that FilterPngRows puts before each row.
  TPngSpec spec;
  spec.Width = width;
  spec.Height = height;
  spec.ColourType = colourType;
  spec.BitDepth = bitDepth;
  spec.Filters = std::move(filters);
  spec.Rows.resize(spec.RowBytes() * height);
  for (size_t i = 0; i < spec.Rows.size(); ++i) {
    const size_t x = i % spec.RowBytes(), y = i / spec.RowBytes();
    // In the gradient, neighbours differ by 3 along a row and 5 down a column, modulo 256; the
    // last term adds a small step at every seventh byte in rows where y % 3 is not 0. Byte 14 of
    // row 2 is 42 + 10 + 2 * 2 = 56.
    spec.Rows[i] = noise ? static_cast<uint8_t>(Random(seed))
                         : static_cast<uint8_t>(x * 3 + y * 5 + (x / 7) * (y % 3));
  }
  if (colourType == 3) {
    // The palette gets one entry for each index the depth can express, 16 at depth 4, so no index
    // lies outside it unless a test shortens it. The odd multiplier keeps the entries distinct:
    // entry 5 is 0x13B91C3, masked to 0x3B91C3.
    const size_t entries = size_t{1} << std::min<int>(bitDepth, 8);
    for (size_t i = 0; i < entries; ++i) {
      spec.Palette.push_back(static_cast<uint32_t>((i * 0x3F1D27u) & 0xFFFFFFu));
    }
  }
  return spec;
}

TEST(PngFastReader, EveryColourTypeDepthAndFilterMatchesLibpng) {
  const std::vector<std::vector<uint8_t>> filterSets = {
      {0}, {1}, {2}, {3}, {4}, {0, 1, 2, 3, 4}, {4, 2, 4, 1, 3}};
  struct TForm {
    uint8_t ColourType, BitDepth;
  };
  // These are the fifteen pairs of colour type and bit depth that the PNG standard allows.
  const TForm forms[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                         {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  // One-pixel sizes leave the filters without a left or upper neighbour. Widths such as 33 end a
  // row inside a byte at low depths: at depth 1, 33 pixels take 5 bytes and leave 7 bits unused.
  const uint32_t sizes[][2] = {{1, 1}, {1, 9}, {7, 5}, {33, 17}, {130, 3}};
  for (const TForm& form : forms) {
    for (const auto& filters : filterSets) {
      for (const auto& size : sizes) {
        for (bool noise : {true, false}) {
          const TPngSpec spec =
              Spec(form.ColourType, form.BitDepth, size[0], size[1], filters, noise);
          const std::vector<uint8_t> file = test::BuildPng(spec);
          SCOPED_TRACE("colour type " + std::to_string(form.ColourType) + ", depth " +
                       std::to_string(form.BitDepth) + ", " + std::to_string(size[0]) + "x" +
                       std::to_string(size[1]) + ", first filter " + std::to_string(filters[0]) +
                       (noise ? ", noise" : ", gradient"));
          ExpectSameAsLibpng(file);
          // Eight-bit files must be taken and all other depths declined, so teaching the reader a
          // new depth means changing this condition.
          EXPECT_EQ(FastReaderTakes(file), form.BitDepth == 8);
        }
      }
    }
  }
}

TEST(PngFastReader, PaletteTransparencyAndIndexesPastThePaletteMatchLibpng) {
  TPngSpec spec = Spec(3, 8, 40, 12, {0, 1, 4}, true);
  // At depth 8 each noise byte is an index, and 236 of the 256 possible values are 20 or more.
  spec.Palette.resize(20); // most indexes of the noise lie past the palette
  TPngSpec withTrns = spec;
  // Five alpha values for twenty entries: a tRNS chunk may be shorter than the palette, and
  // entries 5 to 19 then stay opaque.
  withTrns.Trns = {0, 10, 128, 255, 7};
  for (const TPngSpec& s : {spec, withTrns}) {
    SCOPED_TRACE(s.Trns.empty() ? "no tRNS" : "tRNS");
    const std::vector<uint8_t> file = test::BuildPng(s);
    ExpectSameAsLibpng(file);
    EXPECT_TRUE(FastReaderTakes(file));
  }
}

TEST(PngFastReader, DataSplitIntoManyChunksIsTaken) {
  const TPngSpec base = Spec(2, 8, 50, 20, {4, 2, 1}, false);
  // With pieces of one byte, even the two-byte zlib header and the Adler-32 are spread over
  // several chunks.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
    SCOPED_TRACE("IDAT pieces of " + std::to_string(piece));
    TPngSpec spec = base;
    spec.IdatPiece = piece;
    const std::vector<uint8_t> file = test::BuildPng(spec);
    ExpectSameAsLibpng(file);
    EXPECT_TRUE(FastReaderTakes(file));
  }
}

TEST(PngFastReader, InterlacedAndColourKeyedFilesAreLeftToLibpng) {
  // At 9x7 each of the seven interlace passes has at least one pixel.
  test::TRgbaImage image{9, 7, std::vector<uint32_t>(63)};
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    image.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507u);
  }
  const std::vector<uint8_t> interlaced = test::EncodePng(image, test::TPngKind::Rgb, true);
  TPngSpec keyed = Spec(2, 8, 9, 7, {0}, false);
  // For RGB the key is three 16-bit big-endian samples, here the colour 3, 5, 7.
  keyed.Trns = {0, 3, 0, 5, 0, 7};
  for (const auto& file : {interlaced, test::BuildPng(keyed)}) {
    ExpectSameAsLibpng(file);
    EXPECT_FALSE(FastReaderTakes(file));
  }
}

// Writes a new CRC over a chunk after a test changed its bytes.
void FixCrc(std::vector<uint8_t>& png, const test::TPngChunkAt& chunk) {
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The rebuilt chunk covers
  // exactly the old one as long as the test left the length and type alone.
  const std::vector<uint8_t> data(png.begin() + static_cast<long>(chunk.Offset + 8),
                                  png.begin() + static_cast<long>(chunk.Offset + 8 + chunk.Length));
  const std::vector<uint8_t> fixed = test::PngChunk(chunk.Type, data);
  std::copy(fixed.begin(), fixed.end(), png.begin() + static_cast<long>(chunk.Offset));
}

TEST(PngFastReader, DamagedFilesGetLibpngsVerdict) {
  const TPngSpec spec = Spec(2, 8, 31, 9, {4, 1, 2, 3, 0}, false);
  const std::vector<uint8_t> filtered = test::FilterPngRows(spec);
  const std::vector<uint8_t> stream = test::ZlibCompress(filtered, 6);
  const std::vector<uint8_t> good = test::BuildPng(spec, stream);
  const auto chunks = test::ListPngChunks(good);
  // An RGB file built here has no PLTE, so IDAT follows IHDR directly; the offsets below depend on
  // that order.
  const test::TPngChunkAt& idat = chunks[1];
  ASSERT_EQ(idat.Type, "IDAT");

  const auto streamOf = [&](std::vector<uint8_t> rows) { return test::ZlibCompress(rows, 6); };
  std::vector<uint8_t> badFilter = filtered;
  // A filtered row is 1 + 31 * 3 = 94 bytes, so this is byte 376, the filter type of row 4. PNG
  // defines types 0 to 4.
  badFilter[(spec.RowBytes() + 1) * 4] = 5;
  std::vector<uint8_t> longer = filtered;
  longer.insert(longer.end(), filtered.begin(), filtered.begin() + 40);
  std::vector<uint8_t> noAdler = stream;
  noAdler.resize(noAdler.size() - 4);
  std::vector<uint8_t> badAdler = stream;
  badAdler.back() ^= 0x55;
  std::vector<uint8_t> trailing = stream;
  trailing.insert(trailing.end(), {1, 2, 3});
  std::vector<uint8_t> bigWindow = stream;
  bigWindow[0] = 0x88; // CINFO 8: a window larger than deflate has
  // The two header bytes must form a multiple of 31. 0x8800 leaves 3, so the second byte becomes
  // 28 and the window size is the one thing wrong.
  bigWindow[1] = static_cast<uint8_t>(31 - (0x88 * 256) % 31);
  std::vector<uint8_t> corruptDeflate = stream;
  // Deflate reads from the low bit up: after the two header bytes, the first bit marks the last
  // block and the next two, both set, are its type.
  corruptDeflate[2] = 0xFF; // a reserved block type

  std::vector<uint8_t> badIdatCrc = good;
  badIdatCrc[idat.Offset + 8 + idat.Length] ^= 1;
  std::vector<uint8_t> badHeaderCrc = good;
  // IHDR data is 13 bytes long, so this hits the first byte of its CRC.
  badHeaderCrc[chunks[0].Offset + 8 + 13] ^= 1;
  std::vector<uint8_t> badFilterMethod = good;
  badFilterMethod[chunks[0].Offset + 8 + 11] = 1;
  // With the CRC made valid again, the file is judged on its filter method, byte 11 of the header
  // data, and not on a checksum.
  FixCrc(badFilterMethod, chunks[0]);
  std::vector<uint8_t> cut = good;
  cut.resize(idat.Offset + 8 + idat.Length / 2);
  std::vector<uint8_t> unknownCritical = good;
  // A capital first letter marks a chunk as critical, so a decoder that does not know it must not
  // skip it; the small t of tEXt below marks one that may be skipped.
  const std::vector<uint8_t> xchunk = test::PngChunk("XYZW", {1, 2, 3});
  unknownCritical.insert(unknownCritical.begin() + static_cast<long>(idat.Offset), xchunk.begin(),
                         xchunk.end());
  std::vector<uint8_t> ancillary = good;
  const std::vector<uint8_t> text = test::PngChunk("tEXt", {'a', 0, 'b'});
  ancillary.insert(ancillary.begin() + static_cast<long>(idat.Offset), text.begin(), text.end());
  // The data in two runs with a chunk between them: libpng finds no more data after the first.
  TPngSpec split = spec;
  // Half the size plus one always gives two pieces, 51 and 49 for a stream of 100 bytes, so
  // splitChunks[2] is the second IDAT.
  split.IdatPiece = stream.size() / 2 + 1;
  std::vector<uint8_t> interrupted = test::BuildPng(split, stream);
  const auto splitChunks = test::ListPngChunks(interrupted);
  interrupted.insert(interrupted.begin() + static_cast<long>(splitChunks[2].Offset), text.begin(),
                     text.end());

  TPngSpec palette = Spec(3, 8, 12, 6, {1}, true);
  TPngSpec longTrns = palette;
  longTrns.Trns.assign(palette.Palette.size() + 1, 9);
  TPngSpec noPalette = palette;
  noPalette.Palette.clear();
  TPngSpec greyWithPalette = Spec(0, 8, 12, 6, {1}, true);
  greyWithPalette.Palette = {0x102030};

  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    bool FastTakes;
  };
  const TCase cases[] = {
      {"clean", good, true},
      {"text chunk before the data", ancillary, true},
      {"bad Adler-32", test::BuildPng(spec, badAdler), false},
      {"bytes after the stream", test::BuildPng(spec, trailing), true},
      {"invalid filter type", test::BuildPng(spec, streamOf(badFilter)), false},
      {"more rows than the picture", test::BuildPng(spec, streamOf(longer)), false},
      {"fewer rows than the picture",
       test::BuildPng(spec, streamOf(std::vector<uint8_t>(filtered.begin(), filtered.end() - 9))),
       false},
      {"stream without its check value", test::BuildPng(spec, noAdler), false},
      {"zlib window over 32 KiB", test::BuildPng(spec, bigWindow), false},
      {"corrupt deflate data", test::BuildPng(spec, corruptDeflate), false},
      {"bad IDAT CRC", badIdatCrc, false},
      {"bad IHDR CRC", badHeaderCrc, false},
      {"unknown filter method", badFilterMethod, false},
      {"cut inside the data", cut, false},
      {"unknown critical chunk", unknownCritical, false},
      {"data interrupted by another chunk", interrupted, false},
      {"tRNS longer than the palette", test::BuildPng(longTrns), false},
      {"palette picture without PLTE", test::BuildPng(noPalette), false},
      {"grey picture with a PLTE", test::BuildPng(greyWithPalette), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectSameAsLibpng(c.File);
    // Damage must make the fast reader decline, not report an error of its own: an error code
    // would count as taken and fail here.
    EXPECT_EQ(FastReaderTakes(c.File), c.FastTakes);
  }
}

TEST(PngFastReader, SizeChecksComeBeforeTheMemory) {
  TPngSpec spec = Spec(6, 8, 4, 4, {0}, false);
  std::vector<uint8_t> file = test::BuildPng(spec);
  const auto chunks = test::ListPngChunks(file);
  const auto withSize = [&](uint32_t width, uint32_t height) {
    std::vector<uint8_t> f = file;
    for (int i = 0; i < 4; ++i) {
      // The header data starts at byte 16, after the 8-byte signature and the chunk's length and
      // type. Width and height are big-endian: 60000 is stored as 0, 0, 0xEA, 0x60.
      f[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
      f[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    FixCrc(f, chunks[0]);
    return f;
  };
  // The IDAT data is longer than a 1x1 picture's rows could be: libpng's own limit.
  for (const auto& [width, height, error] :
       {std::tuple{60000u, 60000u, kPicErrTooLarge}, std::tuple{16000u, 16000u, kPicErrCorrupt}}) {
    const std::vector<uint8_t> f = withSize(width, height);
    TDecodedPicture picture;
    // Here the fast reader must give the error itself instead of declining. The data still holds
    // the 68 filtered bytes of a 4x4 picture, far too few for 16000 rows.
    EXPECT_EQ(DecodePngFast(f.data(), f.size(), picture), error);
    // An empty pixel store shows that the refusal left no picture memory behind.
    EXPECT_TRUE(picture.Pixels.Pixels.empty());
    ExpectSameAsLibpng(f);
  }
}

TEST(PngFastReader, RenderedPageMatchesLibpng) {
  // The real page: long runs of every filter over 1280-pixel rows.
  const std::vector<uint8_t>& file = test::RenderedPagePng();
  // Checked first, because a declined page would be left to libpng and the comparison would then
  // prove nothing about the fast reader.
  ASSERT_TRUE(FastReaderTakes(file));
  ExpectSameAsLibpng(file);
}

} // namespace
} // namespace orvani
