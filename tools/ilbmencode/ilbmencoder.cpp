// The artwork encoder: source picture readers, ByteRun1 and the ILBM writer.
#include "ilbmencoder.h"

#include "platform/pictures/byterun1.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

namespace orvani::ilbm {

namespace {

// Takes lines ending in LF or CRLF. A newline at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

TRgb ParseRgb(const std::string& hex) {
  if (hex.size() != 6) {
    throw TEncodeError("colour \"" + hex + "\" is not RRGGBB");
  }
  // Each digit is checked here because stoul by itself would accept blanks, a sign or "0x" and
  // stop quietly at the first wrong character.
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      throw TEncodeError("colour \"" + hex + "\" is not RRGGBB");
    }
  }
  unsigned long value = std::stoul(hex, nullptr, 16);
  // The casts keep the low byte of each shift: FF8000 gives 255, 128, 0.
  return TRgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
              static_cast<uint8_t>(value)};
}

// IFF numbers are stored high byte first: 320 becomes 01 40.
void PutU16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}

void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(id[i]));
  }
}

// Appends a chunk with its length and, for an odd length, the pad byte that IFF requires.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  PutId(out, id);
  // The length leaves out the pad byte. Three data bytes give length 3 but take 12 bytes in the
  // file: id, length, data and one pad.
  PutU32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) {
    out.push_back(0);
  }
}

// Reads the next PPM header number, skipping blanks and "#" comments.
int ReadPpmNumber(const std::string& bytes, size_t& pos) {
  while (pos < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[pos]);
    if (c == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n') {
        ++pos;
      }
    } else if (std::isspace(c)) {
      ++pos;
    } else {
      break;
    }
  }
  if (pos >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[pos]))) {
    throw TEncodeError("PPM: number expected");
  }
  long value = 0;
  while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos]))) {
    value = value * 10 + (bytes[pos] - '0');
    // Checked after every digit, so the value cannot overflow however many digits follow. pos is
    // left on the character after the number, which ReadPpm relies on to find the pixel data.
    if (value > 65535) {
      throw TEncodeError("PPM: number too large");
    }
    ++pos;
  }
  return static_cast<int>(value);
}

// The limit also keeps each side within the 16-bit fields of the ILBM header, and the sample count
// of a PPM at 50331648 or less.
void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    throw TEncodeError("picture size must be 1 to 4096 in each direction");
  }
}

} // namespace

// Reads header lines in any order up to "rows", then one line of symbols for each pixel row. With
// "size 2 1", "colour a 000000", "colour b FFFFFF" and "rows", the line "ba" gives the pixels 1,
// 0. Every violation raises TEncodeError.
TIndexedPicture ReadPictureText(const std::string& text) {
  TIndexedPicture picture;
  std::map<char, int> symbols;
  char transparentSymbol = 0;
  bool haveTransparent = false;
  std::vector<std::string> lines = SplitLines(text);
  size_t row = 0;
  for (; row < lines.size(); ++row) {
    std::istringstream words(lines[row]);
    std::string keyword;
    // Blank lines and "#" comments are skipped in the header only; after "rows" a "#" is a symbol
    // like others.
    if (!(words >> keyword) || keyword[0] == '#') {
      continue;
    }
    if (keyword == "size") {
      if (!(words >> picture.Width >> picture.Height)) {
        throw TEncodeError("line " + std::to_string(row + 1) + ": size W H expected");
      }
      CheckSize(picture.Width, picture.Height);
    } else if (keyword == "colour") {
      std::string symbol, hex;
      if (!(words >> symbol >> hex) || symbol.size() != 1) {
        throw TEncodeError("line " + std::to_string(row + 1) + ": colour SYMBOL RRGGBB expected");
      }
      // As each symbol is a single char and may be used once, there are at most 256 colours and
      // every index fits into a byte.
      if (symbols.count(symbol[0]) != 0) {
        throw TEncodeError("line " + std::to_string(row + 1) + ": symbol used twice");
      }
      symbols[symbol[0]] = static_cast<int>(picture.Palette.size());
      picture.Palette.push_back(ParseRgb(hex));
    } else if (keyword == "transparent") {
      std::string symbol;
      if (!(words >> symbol) || symbol.size() != 1) {
        throw TEncodeError("line " + std::to_string(row + 1) + ": transparent SYMBOL expected");
      }
      transparentSymbol = symbol[0];
      haveTransparent = true;
    } else if (keyword == "rows") {
      // The break skips the loop's own increment, so row is moved here to the first pixel line.
      ++row;
      break;
    } else {
      throw TEncodeError("line " + std::to_string(row + 1) + ": unknown keyword " + keyword);
    }
  }
  // CheckSize refuses 0, so a width of 0 means that no size line was read.
  if (picture.Width == 0) {
    throw TEncodeError("no size line");
  }
  if (picture.Palette.empty()) {
    throw TEncodeError("no colour lines");
  }
  // Looked up only after the whole header, so the transparent line may stand before its colour
  // line.
  if (haveTransparent) {
    auto found = symbols.find(transparentSymbol);
    if (found == symbols.end()) {
      throw TEncodeError("transparent symbol is no colour");
    }
    picture.TransparentIndex = found->second;
  }
  // row is at most lines.size(), also when "rows" is missing, so the subtraction cannot wrap
  // around.
  if (lines.size() - row < static_cast<size_t>(picture.Height)) {
    throw TEncodeError("fewer rows than the size says");
  }
  for (int y = 0; y < picture.Height; ++y, ++row) {
    const std::string& line = lines[row];
    if (line.size() != static_cast<size_t>(picture.Width)) {
      throw TEncodeError("row " + std::to_string(y + 1) + " is not " +
                         std::to_string(picture.Width) + " symbols wide");
    }
    for (char symbol : line) {
      auto found = symbols.find(symbol);
      if (found == symbols.end()) {
        throw TEncodeError("row " + std::to_string(y + 1) + ": unknown symbol '" +
                           std::string(1, symbol) + "'");
      }
      picture.Pixels.push_back(static_cast<uint8_t>(found->second));
    }
  }
  // Empty lines after the last row are accepted, anything else is an error.
  for (; row < lines.size(); ++row) {
    if (!lines[row].empty()) {
      throw TEncodeError("more rows than the size says");
    }
  }
  return picture;
}

// Reads the plain (P3) and the binary (P6) form and builds the palette from the pixels, in the
// order in which colours first appear.
TIndexedPicture ReadPpm(const std::string& bytes, const std::string& transparent) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '3' && bytes[1] != '6')) {
    throw TEncodeError("not a P3 or P6 PPM");
  }
  bool plain = bytes[1] == '3';
  size_t pos = 2;
  TIndexedPicture picture;
  picture.Width = ReadPpmNumber(bytes, pos);
  picture.Height = ReadPpmNumber(bytes, pos);
  CheckSize(picture.Width, picture.Height);
  int maxValue = ReadPpmNumber(bytes, pos);
  if (maxValue < 1 || maxValue > 255) {
    throw TEncodeError("PPM: only maximum values 1 to 255 are read");
  }
  // Exactly one blank is consumed. In P6 the next byte is already a sample and may itself have the
  // value of a blank or a "#".
  if (pos >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[pos]))) {
    throw TEncodeError("PPM: blank expected after the header");
  }
  ++pos; // the one blank between the header and the pixel data
  std::vector<std::pair<TRgb, int>> colours;
  // Gives the index of a known colour or adds a new one. The 257th colour gets index 256, which
  // the pixel loop refuses before the index is cut to a byte.
  auto indexOf = [&](const TRgb& rgb) {
    for (const auto& [known, index] : colours) {
      if (known == rgb) {
        return index;
      }
    }
    int index = static_cast<int>(colours.size());
    colours.emplace_back(rgb, index);
    picture.Palette.push_back(rgb);
    return index;
  };
  // Registered before any pixel, so the transparent colour has index 0 and takes up a palette
  // place even if no pixel uses it.
  if (!transparent.empty()) {
    picture.TransparentIndex = indexOf(ParseRgb(transparent));
  }
  size_t count = static_cast<size_t>(picture.Width) * picture.Height;
  // Checked once for P6, so that the loop can read bytes without a test of its own. For P3
  // ReadPpmNumber notices the end.
  if (!plain && bytes.size() - pos < count * 3) {
    throw TEncodeError("PPM: pixel data too short");
  }
  auto scale = [maxValue](int value) {
    if (value > maxValue) {
      throw TEncodeError("PPM: sample above the maximum value");
    }
    // Brings samples to the range 0 to 255, rounding to the nearest: 16 of 31 is (4080 + 15) / 31
    // = 132.
    return static_cast<uint8_t>((value * 255 + maxValue / 2) / maxValue);
  };
  for (size_t i = 0; i < count; ++i) {
    int sample[3];
    for (int& s : sample) {
      s = plain ? ReadPpmNumber(bytes, pos) : static_cast<unsigned char>(bytes[pos++]);
    }
    int index = indexOf(TRgb{scale(sample[0]), scale(sample[1]), scale(sample[2])});
    if (index > 255) {
      throw TEncodeError("PPM: more than 256 colours");
    }
    picture.Pixels.push_back(static_cast<uint8_t>(index));
  }
  return picture;
}

// The first two bytes decide. A text picture must therefore not begin with "P3" or "P6".
TIndexedPicture ReadPicture(const std::string& bytes, const std::string& transparent) {
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '3' || bytes[1] == '6')) {
    return ReadPpm(bytes, transparent);
  }
  if (!transparent.empty()) {
    throw TEncodeError("--transparent is for PPM input; the text format names its own");
  }
  return ReadPictureText(bytes);
}

std::vector<uint8_t> EncodeByteRun1(const std::vector<uint8_t>& data) {
  // The buffer has the size ByteRun1Bound gives for this length and is then cut to the length the
  // packer returns.
  std::vector<uint8_t> out(ByteRun1Bound(data.size()));
  out.resize(PackByteRun1(data.data(), data.size(), out.data()));
  return out;
}

// Writes header, palette and packed bit planes as one FORM. All checks come first, so a picture
// that does not fit gives an error and no partial file.
std::vector<uint8_t> EncodeIlbm(const TIndexedPicture& picture, int planes) {
  if (planes < 1 || planes > 8) {
    throw TEncodeError("1 to 8 bit planes");
  }
  // The palette may be smaller than the planes allow, but not larger: 3 planes take up to 8
  // colours.
  const size_t colours = size_t{1} << planes;
  if (picture.Palette.size() > colours) {
    throw TEncodeError(std::to_string(picture.Palette.size()) + " colours do not fit into " +
                       std::to_string(planes) + " bit planes");
  }
  // The body loop computes positions from width and height, so the pixels must match them exactly.
  if (picture.Pixels.size() != static_cast<size_t>(picture.Width) * picture.Height) {
    throw TEncodeError("pixel count does not match the size");
  }

  // The order and width of these fields is the fixed 20-byte BMHD layout; readers find them by
  // position.
  std::vector<uint8_t> bmhd;
  PutU16(bmhd, static_cast<unsigned>(picture.Width));
  PutU16(bmhd, static_cast<unsigned>(picture.Height));
  PutU16(bmhd, 0); // x position
  PutU16(bmhd, 0); // y position
  bmhd.push_back(static_cast<uint8_t>(planes));
  bmhd.push_back(picture.TransparentIndex >= 0 ? 2 : 0); // masking: transparent colour
  bmhd.push_back(1);                                     // compression: ByteRun1
  bmhd.push_back(0);                                     // pad
  // The index has a meaning only with masking 2 above; the two lines must change together.
  PutU16(bmhd, picture.TransparentIndex >= 0 ? static_cast<unsigned>(picture.TransparentIndex) : 0);
  bmhd.push_back(1); // pixel aspect 1:1
  bmhd.push_back(1);
  PutU16(bmhd, static_cast<unsigned>(picture.Width)); // page size
  PutU16(bmhd, static_cast<unsigned>(picture.Height));

  std::vector<uint8_t> cmap;
  // The colour map is filled up to the full 2^planes entries: 5 colours in 3 planes still give 8
  // entries, 24 bytes.
  for (size_t i = 0; i < colours; ++i) {
    TRgb rgb = i < picture.Palette.size() ? picture.Palette[i] : TRgb{};
    cmap.push_back(rgb.R);
    cmap.push_back(rgb.G);
    cmap.push_back(rgb.B);
  }

  // Both chunks are all zero: the hot spot is at 0,0 and no Amiga view mode is set.
  std::vector<uint8_t> grab(4, 0);
  std::vector<uint8_t> camg(4, 0);

  // Each row holds one line of every plane in turn, each line padded to a whole 16-bit word.
  const size_t rowBytes = ((static_cast<size_t>(picture.Width) + 15) / 16) * 2;
  std::vector<uint8_t> body;
  for (int y = 0; y < picture.Height; ++y) {
    for (int plane = 0; plane < planes; ++plane) {
      std::vector<uint8_t> line(rowBytes, 0);
      for (int x = 0; x < picture.Width; ++x) {
        uint8_t index = picture.Pixels[static_cast<size_t>(y) * picture.Width + x];
        // Plane 0 takes the lowest bit of the index, so index 5 sets a bit in planes 0 and 2. The
        // leftmost pixel is the highest bit of its byte: x = 10 is bit 0x20 of byte 1. A width of
        // 20 makes lines of 4 bytes.
        if ((index >> plane) & 1) {
          line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
      // Each line is packed by itself, since ILBM allows no run to cross the end of a line.
      std::vector<uint8_t> packed = EncodeByteRun1(line);
      body.insert(body.end(), packed.begin(), packed.end());
    }
  }

  std::vector<uint8_t> form;
  // The type id belongs to the FORM's content, so its 4 bytes count in the length written below,
  // while "FORM" and the length itself do not. PutChunk keeps every chunk even, so the FORM needs
  // no pad byte.
  PutId(form, "ILBM");
  PutChunk(form, "BMHD", bmhd);
  PutChunk(form, "CMAP", cmap);
  PutChunk(form, "GRAB", grab);
  PutChunk(form, "CAMG", camg);
  PutChunk(form, "BODY", body);

  std::vector<uint8_t> file;
  PutId(file, "FORM");
  PutU32(file, static_cast<uint32_t>(form.size()));
  file.insert(file.end(), form.begin(), form.end());
  return file;
}

// Writes binary PPM with maximum 255, which ReadPpm takes back without changing a sample. The
// transparent index is not recorded; its pixels appear in their palette colour.
std::string WritePpm(const TIndexedPicture& picture) {
  std::string out =
      "P6\n" + std::to_string(picture.Width) + " " + std::to_string(picture.Height) + "\n255\n";
  for (uint8_t index : picture.Pixels) {
    // at() throws std::out_of_range for an index beyond the palette.
    const TRgb& rgb = picture.Palette.at(index);
    out.push_back(static_cast<char>(rgb.R));
    out.push_back(static_cast<char>(rgb.G));
    out.push_back(static_cast<char>(rgb.B));
  }
  return out;
}

// Generates C++ source with one byte array and one span for each file. The names are pasted into
// identifiers, so they must be valid and distinct, and sourceNote must be a single line because it
// follows "//".
std::string
WriteEmbeddingSource(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                     const std::string& sourceNote) {
  std::string out;
  out += "// The program's embedded pictures as IFF ILBM bytes.\n// " + sourceNote + "\n";
  out += "#include \"platform/pictures/artwork.h\"\n\nnamespace orvani {\n\nnamespace {\n";
  for (const auto& [name, bytes] : files) {
    out += "\nconst unsigned char k" + name + "Bytes[" + std::to_string(bytes.size()) + "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Starts a new line before every twelfth byte, beginning with the first.
      out += i % 12 == 0 ? "\n   " : "";
      char hex[8];
      // Each entry is six characters and the closing zero, which fits into the 8 bytes.
      std::snprintf(hex, sizeof hex, " 0x%02x,", bytes[i]);
      out += hex;
    }
    out += "\n};\n";
  }
  out += "\n} // namespace\n\n";
  // The spans stand outside the unnamed namespace that hides the arrays. A const is still local to
  // its file unless declared extern before, so other files can use only names that the included
  // header declares so.
  for (const auto& [name, bytes] : files) {
    out += "const std::span<const unsigned char> " + name + "{k" + name + "Bytes};\n";
  }
  out += "\n} // namespace orvani\n";
  return out;
}

} // namespace orvani::ilbm
