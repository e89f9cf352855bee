// Tests of the artwork encoder: ByteRun1 against a reference unpacker, the ILBM layout, and the
// source picture readers.
#include "ilbmencoder.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvani::ilbm;

namespace {

// Reference ByteRun1 unpacker; fails the test on a malformed stream.
std::vector<uint8_t> UnpackByteRun1(const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < packed.size()) {
    // Read as signed, a control byte of 0 to 127 announces that many plus one literal bytes, and
    // -127 to -1 a replicated byte. The value -128 matches neither branch, so it is skipped
    // without consuming data.
    int control = static_cast<int8_t>(packed[i++]);
    if (control >= 0) {
      // EXPECT records the failure but lets the loop go on, since ASSERT cannot be used in a
      // function that returns a value. The separate bounds test in the loop below therefore has to
      // stop the reading.
      EXPECT_LE(i + control + 1, packed.size()) << "literal run beyond the end";
      for (int k = 0; k <= control && i < packed.size(); ++k) {
        out.push_back(packed[i++]);
      }
    } else if (control != -128) {
      EXPECT_LT(i, packed.size()) << "replicate run without its byte";
      if (i < packed.size()) {
        // A control of -1 gives 2 copies and -127 gives 128, the longest run one control byte can
        // describe.
        out.insert(out.end(), static_cast<size_t>(1 - control), packed[i++]);
      }
    }
  }
  return out;
}

// Reads a big-endian 32-bit number. The caller must make sure that at + 3 lies inside b. The
// braces widen each byte before the shift, so a byte of 0x80 or more does not shift into the sign
// of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

} // namespace

TEST(ByteRun1, RoundTripsEveryShapeOfInput) {
  // The fixed seed gives the same mixed input on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // The lengths sit around the 128-byte limit of one run: 128 just fits, 129 leaves a single byte
  // over and 300 needs three runs.
  std::vector<std::vector<uint8_t>> inputs = {
      {},
      {5},
      {5, 5},
      {5, 5, 5},
      std::vector<uint8_t>(128, 9),
      std::vector<uint8_t>(129, 9),
      std::vector<uint8_t>(300, 0),
      {1, 2, 1, 2, 1, 2, 3, 3, 4, 4, 4, 4, 5},
  };
  std::vector<uint8_t> literals(400);
  for (size_t i = 0; i < literals.size(); ++i) {
    // The value wraps from 255 to 0 after 256 bytes, which still leaves neighbours different. At
    // 400 bytes the literals also have to be split, as 128 + 128 + 128 + 16.
    literals[i] = static_cast<uint8_t>(i); // no two equal neighbours: literal runs only
  }
  inputs.push_back(literals);
  std::vector<uint8_t> mixed;
  for (int block = 0; block < 40; ++block) {
    // A length of 0 is possible and simply adds nothing. Blocks of both kinds follow each other
    // directly, so runs begin and end in the middle of literal data.
    size_t length = random() % 200;
    bool run = random() % 2 == 0;
    uint8_t value = static_cast<uint8_t>(random());
    for (size_t k = 0; k < length; ++k) {
      mixed.push_back(run ? value : static_cast<uint8_t>(random()));
    }
  }
  inputs.push_back(mixed);

  for (const auto& input : inputs) {
    // For the empty input the size bound below works out to 0 + 127 / 128 = 0, so it has to pack
    // to nothing at all.
    std::vector<uint8_t> packed = EncodeByteRun1(input);
    EXPECT_EQ(UnpackByteRun1(packed), input) << "input of " << input.size() << " bytes";
    // PackBits never grows data by more than one control byte per 128 bytes.
    EXPECT_LE(packed.size(), input.size() + (input.size() + 127) / 128);
  }
  // The exact size is checked because a wasteful packing would still survive the round trip. Each
  // of the three runs takes a control byte and a value.
  EXPECT_EQ(EncodeByteRun1(std::vector<uint8_t>(300, 0)).size(), 6u); // 128 + 128 + 44
}

TEST(EncodeIlbm, WritesChunksPlanesAndTransparency) {
  TIndexedPicture picture;
  picture.Width = 20; // two 16-bit words per plane line
  picture.Height = 2;
  // Five colours are fewer than the eight that 3 planes can address, which makes the padding of
  // the colour map visible further down.
  picture.Palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
  picture.TransparentIndex = 4;
  for (int i = 0; i < 40; ++i) {
    picture.Pixels.push_back(static_cast<uint8_t>(i % 5));
  }
  std::vector<uint8_t> file = EncodeIlbm(picture, 3);

  ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  // The FORM length leaves out its own eight bytes of identifier and length.
  EXPECT_EQ(U32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "ILBM");
  std::vector<std::string> order;
  std::vector<uint8_t> bmhd, cmap, body;
  // The first chunk follows "FORM", the length and "ILBM", 12 bytes in all. The condition
  // guarantees a whole chunk header, so U32 stays in range.
  for (size_t at = 12; at + 8 <= file.size();) {
    std::string id(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
    uint32_t length = U32(file, at + 4);
    // This must stop the test, because the iterators below would otherwise run past the end of the
    // file.
    ASSERT_LE(at + 8 + length, file.size());
    std::vector<uint8_t> data(file.begin() + static_cast<long>(at) + 8,
                              file.begin() + static_cast<long>(at + 8 + length));
    order.push_back(id);
    if (id == "BMHD")
      bmhd = data;
    if (id == "CMAP")
      cmap = data;
    if (id == "BODY")
      body = data;
    // IFF chunks start at even offsets: an odd chunk is followed by a pad byte that its length
    // does not count.
    at += 8 + length + length % 2;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"BMHD", "CMAP", "GRAB", "CAMG", "BODY"}));
  ASSERT_EQ(bmhd.size(), 20u);
  // Width and height are big-endian 16-bit words, so these small values appear in the second byte
  // of each.
  EXPECT_EQ(bmhd[1], 20);      // width
  EXPECT_EQ(bmhd[3], 2);       // height
  EXPECT_EQ(bmhd[8], 3);       // planes
  EXPECT_EQ(bmhd[9], 2);       // masking: transparent colour
  EXPECT_EQ(bmhd[10], 1);      // ByteRun1
  EXPECT_EQ(bmhd[13], 4);      // transparent colour
  ASSERT_EQ(cmap.size(), 24u); // padded to 8 colours
  // The fifth colour starts at byte 4 * 3 = 12; byte 23 is the last one of the padding.
  EXPECT_EQ(cmap[12], 13);
  EXPECT_EQ(cmap[23], 0);

  // Unpack the planes and put the pixels back together.
  std::vector<uint8_t> planes = UnpackByteRun1(body);
  ASSERT_EQ(planes.size(), 2u * 3 * 4);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 20; ++x) {
      int index = 0;
      for (int p = 0; p < 3; ++p) {
        // Each picture line stores its planes one after another, 4 bytes apiece, with the leftmost
        // pixel in the top bit. For x = 19, y = 1, p = 2 this is byte (3 + 2) * 4 + 2 = 22, bit 4.
        uint8_t byte = planes[static_cast<size_t>((y * 3 + p) * 4 + x / 8)];
        index |= ((byte >> (7 - x % 8)) & 1) << p;
      }
      EXPECT_EQ(index, picture.Pixels[static_cast<size_t>(y * 20 + x)]) << x << "," << y;
    }
  }
}

TEST(EncodeIlbm, RefusesPalettesThatDoNotFit) {
  TIndexedPicture picture;
  picture.Width = 1;
  picture.Height = 1;
  // Three planes address 2^3 = 8 colours, so 9 is the first size to refuse and 8 the last to
  // accept.
  picture.Palette.resize(9);
  picture.Pixels = {0};
  EXPECT_THROW(EncodeIlbm(picture, 3), TEncodeError);
  picture.Palette.resize(8);
  EXPECT_NO_THROW(EncodeIlbm(picture, 3));
}

TEST(ReadPictureText, ReadsPaletteTransparencyAndRows) {
  TIndexedPicture picture = ReadPictureText("# comment\nsize 3 2\ncolour . 000000\n"
                                            "colour x ff8001\ntransparent .\nrows\n.x.\nxx.\n");
  EXPECT_EQ(picture.Width, 3);
  EXPECT_EQ(picture.Height, 2);
  ASSERT_EQ(picture.Palette.size(), 2u);
  EXPECT_EQ(picture.Palette[1], (TRgb{0xff, 0x80, 0x01}));
  EXPECT_EQ(picture.TransparentIndex, 0);
  EXPECT_EQ(picture.Pixels, (std::vector<uint8_t>{0, 1, 0, 1, 1, 0}));
}

TEST(ReadPictureText, RefusesMalformedPictures) {
  // This header is complete and valid, so each text built on it fails only for what is appended.
  // Faults in the header itself need a text of their own.
  const char* const head = "size 2 1\ncolour . 000000\ncolour x ffffff\n";
  const std::vector<std::string> broken = {
      std::string(head) + "rows\n.\n",                          // row too short
      std::string(head) + "rows\n.y\n",                         // unknown symbol
      std::string(head) + "rows\n",                             // too few rows
      std::string(head) + "rows\n..\nxx\n",                     // too many rows
      std::string(head) + "transparent q\nrows\n..\n",          // transparent symbol is no colour
      "size 2 1\ncolour . 00000g\nrows\n..\n",                  // bad colour
      "size 2 1\ncolour . 000000\ncolour . 111111\nrows\n..\n", // symbol twice
      "colour . 000000\nrows\n..\n",                            // no size
      "size 0 1\ncolour . 000000\nrows\n\n",                    // empty size
  };
  for (const auto& text : broken) {
    EXPECT_THROW(ReadPictureText(text), TEncodeError) << text;
  }
}

TEST(ReadPpm, NumbersColoursByFirstAppearanceWithTheTransparentOneFirst) {
  std::string p6 = "P6\n# made by hand\n2 2\n255\n";
  const unsigned char pixels[] = {10, 20, 30, 1, 2, 3, 10, 20, 30, 4, 5, 6};
  p6.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
  // The transparent colour 4, 5, 6 is the last pixel yet takes index 0. The others follow in order
  // of appearance: 10, 20, 30 becomes 1 and 1, 2, 3 becomes 2.
  TIndexedPicture picture = ReadPicture(p6, "040506");
  EXPECT_EQ(picture.TransparentIndex, 0);
  EXPECT_EQ(picture.Pixels, (std::vector<uint8_t>{1, 2, 1, 0}));
  // The written file equals the input without its comment line; the last 12 bytes are the four
  // pixels of three samples.
  EXPECT_EQ(WritePpm(picture), p6.substr(0, 3) + "2 2\n255\n" + p6.substr(p6.size() - 12));

  // With a maximum of 15, a sample of 15 has to be scaled up to 255.
  TIndexedPicture plain = ReadPicture("P3 2 1 15 15 0 0 0 0 15", "");
  EXPECT_EQ(plain.Palette, (std::vector<TRgb>{{255, 0, 0}, {0, 0, 255}}));
  EXPECT_THROW(ReadPicture(p6.substr(0, p6.size() - 1), ""), TEncodeError);
}
