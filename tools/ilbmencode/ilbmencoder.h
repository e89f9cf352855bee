// The artwork encoder: reads a palette picture (our text format or a PPM) and writes it as an IFF
// ILBM file with ByteRun1-compressed bit planes and one transparent colour.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvani::ilbm {

// A malformed source picture or a picture the encoder cannot express. what() names the reason.
class TEncodeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};

// A picture whose pixels are indices into its palette.
struct TIndexedPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TRgb> Palette;
  int TransparentIndex = -1;   // -1: no transparent colour
  std::vector<uint8_t> Pixels; // Width * Height palette indices, row by row
};

// The text format: lines "size W H", "colour SYMBOL RRGGBB" (one per palette entry, in palette
// order), optionally "transparent SYMBOL", then "rows" followed by H lines of W symbols each.
// Blank lines and lines starting with "#" are ignored before "rows".
TIndexedPicture ReadPictureText(const std::string& text);

// A binary (P6) or plain (P3) PPM. Colours are numbered in order of first appearance; when
// transparent names a colour ("RRGGBB", empty for none) that colour becomes index 0.
TIndexedPicture ReadPpm(const std::string& bytes, const std::string& transparent);

// Reads a source picture: a PPM when it starts with "P3" or "P6", else the text format.
TIndexedPicture ReadPicture(const std::string& bytes, const std::string& transparent);

// ByteRun1 (PackBits) compression of one run of bytes.
std::vector<uint8_t> EncodeByteRun1(const std::vector<uint8_t>& data);

// The ILBM file: FORM ILBM with BMHD, CMAP, GRAB (0, 0), CAMG (0) and BODY, `planes` bit planes
// (the palette must fit, it is padded with black), ByteRun1 per plane row, masking 2 when the
// picture has a transparent colour.
std::vector<uint8_t> EncodeIlbm(const TIndexedPicture& picture, int planes);

// The picture as a binary PPM (transparent pixels keep their palette colour).
std::string WritePpm(const TIndexedPicture& picture);

// A C++ source file that defines `const std::span<const unsigned char> NAME` for each
// (NAME, file bytes) pair, in namespace orvani, including "platform/pictures/artwork.h". sourceNote
// is one comment line on where the file comes from.
std::string
WriteEmbeddingSource(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                     const std::string& sourceNote);

} // namespace orvani::ilbm
