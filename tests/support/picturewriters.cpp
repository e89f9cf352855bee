// Encoders and netpbm file access for picture tests and benchmarks.
#include "support/picturewriters.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <map>
#include <png.h>
#include <stdexcept>
#include <sys/wait.h>
#include <turbojpeg.h>

namespace orvani::test {
namespace {

uint8_t R(uint32_t c) {
  return static_cast<uint8_t>(c >> 16);
}
uint8_t G(uint32_t c) {
  return static_cast<uint8_t>(c >> 8);
}
uint8_t B(uint32_t c) {
  return static_cast<uint8_t>(c);
}
uint8_t A(uint32_t c) {
  return static_cast<uint8_t>(c >> 24);
}

// libpng's write callback: the io pointer is the vector given to png_set_write_fn, and each call
// appends, so the file grows in order.
void PngToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Shifts rather than copies, so the bytes come out highest first on any host: 0x01020304 gives 01
// 02 03 04.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) {
    out.push_back(static_cast<uint8_t>(v >> s));
  }
}

void PutBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Writes an IFF chunk. The length field leaves out the pad byte, which keeps the next chunk at an
// even offset: a body of 3 bytes takes 4 + 4 + 3 + 1 = 12 and is stored with length 3.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  PutBe32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) {
    out.push_back(0);
  }
}

// Bit `bit` of every pixel's value, as one plane row.
void PlaneRow(const std::vector<uint32_t>& values, size_t rowStart, int width, int bit,
              std::vector<uint8_t>& row) {
  // The caller reuses the row and bits are only set below, so old ones must go first; this also
  // leaves the padding after the last pixel zero.
  std::fill(row.begin(), row.end(), 0);
  for (int x = 0; x < width; ++x) {
    if ((values[rowStart + x] >> bit) & 1) {
      // The leftmost pixel has the highest bit: x = 10 sets 0x20 in byte 1.
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
}

// A xorshift generator, so a given start state yields the same numbers on every platform. State
// must not be 0, which maps to itself.
struct TRandom {
  uint32_t State;
  uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
  }
  // Gives 0 to n - 1; n must be above 0.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Clips to the image, so callers may pass rectangles that hang over an edge; a width or height of
// zero or less draws nothing.
void FillRect(TRgbaImage& image, int x0, int y0, int w, int h, uint32_t color) {
  for (int y = std::max(0, y0); y < std::min(image.Height, y0 + h); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.Width, x0 + w); ++x) {
      image.Pixels[static_cast<size_t>(y) * image.Width + x] = color;
    }
  }
}

} // namespace

// Every index must be below the palette's size, as it is used directly as a position.
TRgbaImage TIndexedImage::ToRgba() const {
  TRgbaImage image{Width, Height, std::vector<uint32_t>(Indexes.size())};
  for (size_t i = 0; i < Indexes.size(); ++i) {
    image.Pixels[i] = Palette[Indexes[i]];
  }
  return image;
}

std::vector<uint8_t> EncodePng(const TRgbaImage& image, TPngKind kind, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero result; the structs are freed and
  // the error goes on as an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(png, &out, PngToVector, nullptr);
  const int colorType = kind == TPngKind::Rgb    ? PNG_COLOR_TYPE_RGB
                        : kind == TPngKind::Rgba ? PNG_COLOR_TYPE_RGBA
                        : kind == TPngKind::Gray ? PNG_COLOR_TYPE_GRAY
                                                 : PNG_COLOR_TYPE_PALETTE;
  // Palette pictures get the smallest bit depth that holds their colours, as encoders do.
  std::map<uint32_t, int> colorIndex;
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;
  int bitDepth = 8;
  if (kind == TPngKind::Palette) {
    for (uint32_t c : image.Pixels) {
      // The insertion succeeds only at a colour's first appearance, so its index equals its place
      // in palette and alpha. The key includes alpha: one RGB value with two alphas takes two
      // entries.
      if (colorIndex.emplace(c, static_cast<int>(palette.size())).second) {
        palette.push_back({R(c), G(c), B(c)});
        alpha.push_back(A(c));
      }
    }
    if (palette.size() > 256) {
      throw std::runtime_error("too many colours for a palette PNG");
    }
    // PNG allows palette depths of 1, 2, 4 and 8 bits: 3 colours take 2 bits, 17 take 8.
    bitDepth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  }
  png_set_IHDR(png, info, image.Width, image.Height, bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind == TPngKind::Palette) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // An opaque palette gets no tRNS chunk.
    if (std::any_of(alpha.begin(), alpha.end(), [](png_byte a) { return a != 0xFF; })) {
      png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
  }
  png_write_info(png, info);
  if (bitDepth < 8) {
    png_set_packing(png); // one index per byte in the rows below
  }
  const int channels = kind == TPngKind::Rgb ? 3 : kind == TPngKind::Rgba ? 4 : 1;
  std::vector<png_byte> rows(static_cast<size_t>(image.Width) * image.Height * channels);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint32_t c = image.Pixels[i];
    png_byte* p = rows.data() + i * channels;
    switch (kind) {
    case TPngKind::Rgba:
      // Alpha is the one byte that RGBA has beyond RGB, so the case falls through for the other
      // three.
      p[3] = A(c);
      [[fallthrough]];
    case TPngKind::Rgb:
      p[0] = R(c), p[1] = G(c), p[2] = B(c);
      break;
    case TPngKind::Gray:
      // Takes green alone as the grey value, which is exact where the three channels are equal.
      p[0] = G(c);
      break;
    case TPngKind::Palette:
      p[0] = static_cast<png_byte>(colorIndex[c]);
      break;
    }
  }
  std::vector<png_bytep> rowPointers(image.Height);
  for (int y = 0; y < image.Height; ++y) {
    rowPointers[y] = rows.data() + static_cast<size_t>(y) * image.Width * channels;
  }
  // Takes the whole picture and makes the Adam7 passes itself, so the same row pointers serve
  // interlaced output.
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const TRgbaImage& image, int quality, TJpegKind kind) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The pixels are handed over as bytes: a word 0xAARRGGBB lies in memory as B, G, R, A on a
  // little-endian host and as A, R, G, B on a big-endian one.
  const int pixelFormat = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? TJPF_BGRA : TJPF_ARGB;
  const int subsampling = kind == TJpegKind::Yuv444 ? TJSAMP_444
                          : kind == TJpegKind::Grey ? TJSAMP_GRAY
                                                    : TJSAMP_420;
  // Pitch 0 means rows without padding. As jpeg starts null, the library allocates the output,
  // which is copied before tjFree releases it.
  const int rc = tjCompress2(handle, reinterpret_cast<const unsigned char*>(image.Pixels.data()),
                             image.Width, 0, image.Height, pixelFormat, &jpeg, &size, subsampling,
                             quality, kind == TJpegKind::Progressive ? TJFLAG_PROGRESSIVE : 0);
  std::vector<uint8_t> out;
  if (rc == 0) {
    out.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(handle);
  if (rc != 0) {
    throw std::runtime_error("JPEG encoding failed");
  }
  return out;
}

// cmyk holds four bytes per pixel, rows one after another without padding. Chroma is not
// subsampled here.
std::vector<uint8_t> EncodeCmykJpeg(int width, int height, const std::vector<uint8_t>& cmyk,
                                    int quality) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle, cmyk.data(), width, 0, height, TJPF_CMYK, &jpeg, &size,
                             TJSAMP_444, quality, 0);
  std::vector<uint8_t> out;
  if (rc == 0) {
    out.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(handle);
  if (rc != 0) {
    throw std::runtime_error("CMYK JPEG encoding failed");
  }
  return out;
}

namespace {
// giflib takes a return value other than length as a failed write.
int GifToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}
} // namespace

std::vector<uint8_t> EncodeGif(const TIndexedImage& image, int transparent, bool interlaced) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifToVector, &error);
  // A GIF colour table has a power of two entries: 5 colours give a table of 8, the last three
  // black.
  int colors = 2;
  while (colors < static_cast<int>(image.Palette.size())) {
    colors *= 2;
  }
  std::vector<GifColorType> table(colors, GifColorType{0, 0, 0});
  for (size_t i = 0; i < image.Palette.size(); ++i) {
    table[i] = {R(image.Palette[i]), G(image.Palette[i]), B(image.Palette[i])};
  }
  ColorMapObject* map = GifMakeMapObject(colors, table.data());
  // True selects GIF89a, the version that defines the graphic control extension written below.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, image.Width, image.Height, 8, 0, map) == GIF_OK;
  if (transparent >= 0) {
    // The graphic control block: the flag that a transparent index is present, a delay of 0 in two
    // bytes, then the index. A negative transparent leaves the block out.
    const GifByteType gce[4] = {0x01, 0, 0, static_cast<GifByteType>(transparent)};
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.Width, image.Height, interlaced, nullptr) == GIF_OK;
  // First row and step of the four interlace passes. With 10 rows the order is 0 8, then 4, then 2
  // 6, then 1 3 5 7 9. giflib stores lines as they come, so the loop must do the reordering.
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  std::vector<GifPixelType> line(image.Width);
  for (int pass = 0; pass < (interlaced ? 4 : 1) && ok; ++pass) {
    for (int y = interlaced ? kStart[pass] : 0; y < image.Height && ok;
         y += interlaced ? kStep[pass] : 1) {
      std::copy_n(image.Indexes.begin() + static_cast<size_t>(y) * image.Width, image.Width,
                  line.begin());
      ok = EGifPutLine(gif, line.data(), image.Width) == GIF_OK;
    }
  }
  // Closing writes the trailer into out and frees the encoder, so it comes before the result is
  // tested and also runs after a failure.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  if (!ok) {
    throw std::runtime_error("GIF encoding failed");
  }
  return out;
}

// Alternates between repeat runs and literal stretches of at most 128 bytes each. The bytes 5 5 5
// 5 7 8 become 253 5 (257 - 4, then the value) and 1 7 8 (length 2 less one, then the bytes).
std::vector<uint8_t> PackByteRun1(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < size) {
    size_t run = 1;
    while (i + run < size && run < 128 && data[i + run] == data[i]) {
      ++run;
    }
    // Two equal bytes stay in a literal, as a run of two would save nothing. Runs of 3 to 128 give
    // control bytes 254 down to 129, so 128, which the format keeps as a no-op, does not occur.
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    // A literal stretch up to the next run of three equal bytes.
    size_t start = i;
    // Moves on by at least one byte, because a run of three at the start was already taken above.
    while (i < size && i - start < 128) {
      if (i + 2 < size && data[i] == data[i + 1] && data[i] == data[i + 2]) {
        break;
      }
      ++i;
    }
    out.push_back(static_cast<uint8_t>(i - start - 1));
    out.insert(out.end(), data + start, data + i);
  }
  return out;
}

std::vector<uint8_t> WriteIlbm(const TIlbmLayout& layout) {
  std::vector<uint8_t> form;
  form.insert(form.end(), {'I', 'L', 'B', 'M'});
  std::vector<uint8_t> bmhd;
  // BMHD is a fixed record of 20 bytes, so the order and width of these pushes are the format
  // itself.
  PutBe16(bmhd, static_cast<uint16_t>(layout.Width));
  PutBe16(bmhd, static_cast<uint16_t>(layout.Height));
  PutBe16(bmhd, 0);
  PutBe16(bmhd, 0);
  bmhd.push_back(static_cast<uint8_t>(layout.Planes));
  bmhd.push_back(layout.Masking);
  bmhd.push_back(layout.ByteRun1 ? 1 : 0);
  bmhd.push_back(0);
  PutBe16(bmhd, layout.TransparentColor);
  bmhd.push_back(1);
  bmhd.push_back(1);
  PutBe16(bmhd, static_cast<uint16_t>(layout.Width));
  PutBe16(bmhd, static_cast<uint16_t>(layout.Height));
  PutChunk(form, "BMHD", bmhd);
  if (layout.UnknownChunks) {
    PutChunk(form, "ANNO", {'o', 'd', 'd'});
  }
  if (!layout.Cmap.empty()) {
    std::vector<uint8_t> cmap;
    for (uint32_t c : layout.Cmap) {
      cmap.insert(cmap.end(), {R(c), G(c), B(c)});
    }
    PutChunk(form, "CMAP", cmap);
  }
  if (layout.UnknownChunks) {
    PutChunk(form, "XTRA", {0, 72, 0, 72, 1});
  }
  if (layout.WriteCamg) {
    std::vector<uint8_t> camg;
    PutBe32(camg, layout.Camg);
    PutChunk(form, "CAMG", camg);
  }

  // With more than 8 planes the pixels come from Deep, otherwise from Values. Red goes to the
  // lowest bits, so planes 0 to 7 carry red, 8 to 15 green, 16 to 23 blue and 24 to 31 alpha.
  const bool deep = layout.Planes > 8;
  std::vector<uint32_t> values(static_cast<size_t>(layout.Width) * layout.Height);
  for (size_t i = 0; i < values.size(); ++i) {
    if (deep) {
      const uint32_t c = layout.Deep[i];
      values[i] =
          uint32_t{R(c)} | uint32_t{G(c)} << 8 | uint32_t{B(c)} << 16 | uint32_t{A(c)} << 24;
    } else {
      values[i] = layout.Values[i];
    }
  }
  std::vector<uint32_t> mask(values.size());
  // layout.Mask is read only with Masking 1 and must then have an entry for each pixel.
  for (size_t i = 0; i < mask.size() && layout.Masking == 1; ++i) {
    mask[i] = layout.Mask[i] != 0 ? 1 : 0;
  }
  // Plane rows are padded to whole 16-bit words: width 17 gives 32 / 16 * 2 = 4 bytes.
  const size_t rowBytes = (static_cast<size_t>(layout.Width) + 15) / 16 * 2;
  std::vector<uint8_t> row(rowBytes);
  std::vector<uint8_t> body;
  const auto putRow = [&](const std::vector<uint32_t>& source, size_t start, int bit) {
    PlaneRow(source, start, layout.Width, bit, row);
    if (layout.ByteRun1) {
      // Each plane row is packed on its own, so no run crosses into the next row.
      const std::vector<uint8_t> packed = PackByteRun1(row.data(), row.size());
      body.insert(body.end(), packed.begin(), packed.end());
    } else {
      body.insert(body.end(), row.begin(), row.end());
    }
  };
  for (int y = 0; y < layout.Height; ++y) {
    const size_t start = static_cast<size_t>(y) * layout.Width;
    // The planes of one row follow each other, lowest bit first, with the mask row last, before
    // the next picture row starts.
    for (int p = 0; p < layout.Planes; ++p) {
      putRow(values, start, p);
    }
    if (layout.Masking == 1) {
      putRow(mask, start, 0);
    }
  }
  PutChunk(form, "BODY", body);

  std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
  // The length counts everything after this field, the ILBM id included, which is why form is
  // built completely before the header.
  PutBe32(file, static_cast<uint32_t>(form.size()));
  file.insert(file.end(), form.begin(), form.end());
  return file;
}

// Alpha is dropped. If the file cannot be opened, the writes do nothing and the stream's state
// gives false at the end.
bool WritePpm(const std::string& path, const TRgbaImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.Width << " " << image.Height << "\n255\n";
  for (uint32_t c : image.Pixels) {
    const char rgb[3] = {static_cast<char>(R(c)), static_cast<char>(G(c)), static_cast<char>(B(c))};
    out.write(rgb, 3);
  }
  return static_cast<bool>(out);
}

// Reads the binary forms P4, P5 and P6. Image may already be overwritten when the result is false,
// so its content counts only after true.
bool ReadPnm(const std::string& path, TRgbaImage& image) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  size_t pos = 0;
  // Header fields are separated by white space; comments run to the end of the line.
  const auto field = [&]() -> long {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') {
          ++pos;
        }
      } else if (std::isspace(bytes[pos])) {
        ++pos;
      } else {
        break;
      }
    }
    long value = 0;
    bool any = false;
    while (pos < bytes.size() && std::isdigit(bytes[pos])) {
      value = value * 10 + (bytes[pos++] - '0');
      any = true;
    }
    // A missing number becomes -1, which the range check on the header rejects.
    return any ? value : -1;
  };
  // An unreadable file also ends here, since ReadFile gives no bytes for it.
  if (bytes.size() < 3 || bytes[0] != 'P') {
    return false;
  }
  const char kind = static_cast<char>(bytes[1]);
  pos = 2;
  const long width = field();
  const long height = field();
  // P4 has no maximum field; reading one would eat into the raster.
  const long maxval = kind == '4' ? 1 : field();
  if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535) {
    return false;
  }
  ++pos; // the single white-space byte before the raster
  image = TRgbaImage{static_cast<int>(width), static_cast<int>(height),
                     std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  const int sampleBytes = maxval > 255 ? 2 : 1;
  const auto sample = [&]() -> uint32_t {
    uint32_t v = bytes[pos++];
    if (sampleBytes == 2) {
      v = v << 8 | bytes[pos++];
    }
    // Scales to 0..255 with rounding: 7 of 15 gives (1785 + 7) / 15 = 119.
    return static_cast<uint32_t>((v * 255 + maxval / 2) / maxval);
  };
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      uint32_t r, g, b;
      if (kind == '4') {
        // In P4, pos stays at the start of the row while x picks the byte and the bit, highest bit
        // first.
        const size_t byte = pos + static_cast<size_t>(x / 8);
        if (byte >= bytes.size()) {
          return false;
        }
        r = g = b = ((bytes[byte] >> (7 - x % 8)) & 1) ? 1 : 0;
      } else {
        const size_t need = static_cast<size_t>(sampleBytes) * (kind == '6' ? 3 : 1);
        // Checked for the whole pixel here, because sample reads without looking at the end.
        if (pos + need > bytes.size()) {
          return false;
        }
        r = sample();
        g = kind == '6' ? sample() : r;
        b = kind == '6' ? sample() : r;
      }
      image.Pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    if (kind == '4') {
      // P4 rows fill whole bytes: width 10 moves on by 2.
      pos += static_cast<size_t>((width + 7) / 8);
    }
  }
  return kind == '4' || kind == '5' || kind == '6';
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunShell(const std::string& commandLine) {
  const int status = std::system(commandLine.c_str());
  // -1 stands for a shell that could not be started or was ended by a signal, apart from exit
  // codes 0 to 255.
  if (status == -1 || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base ? base : "/tmp") + "/orvani-pic-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable copy with a terminating zero. The
  // directory is left for the caller to remove.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  return buffer.data();
}

// Fills the page from top to bottom with random blocks. The same arguments give the same picture,
// and since all blocks draw from one generator, adding or moving a draw changes everything after
// it.
TRgbaImage MakePageImage(int width, int height, uint32_t seed) {
  TRgbaImage image{width, height,
                   std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFFFFFFFFu)};
  // The + 1 starts seed 0 at state 1, as TRandom would stay at 0.
  TRandom random{seed * 2654435761u + 1};
  FillRect(image, 0, 0, width, 64, 0xFF2B4F81u); // header bar
  int y = 80;
  while (y < height) {
    const int block = random.Below(10);
    // Of the ten values 0 to 6 give a paragraph, 7 and 8 a photograph and 9 a box.
    if (block < 7) {
      // A paragraph: lines of words made of glyph-like strokes with anti-aliased edges.
      const int lines = 3 + random.Below(8);
      for (int l = 0; l < lines && y + 20 < height; ++l, y += 20) {
        int x = 24;
        const uint32_t ink = random.Below(8) == 0 ? 0xFF1A0DABu : 0xFF202020u;
        while (x < width - 40) {
          const int word = 3 + random.Below(8);
          for (int c = 0; c < word && x < width - 24; ++c, x += 8) {
            // Heights run from 8 to 12 and the top is set from y + 14, so all strokes stand on one
            // baseline.
            const int glyphHeight = 8 + random.Below(5);
            FillRect(image, x + 1, y + 14 - glyphHeight, 2, glyphHeight, ink);
            FillRect(image, x + 3, y + 6, 3, 2, ink);
            FillRect(image, x, y + 14 - glyphHeight, 1, glyphHeight, 0xFFA0A0A0u);
          }
          x += 8;
        }
      }
      // The line loop has already moved y past the text; this gap also lets the outer loop advance
      // when no line fitted.
      y += 12;
    } else if (block < 9) {
      // A photograph: smooth gradients with noise.
      const int h = 120 + random.Below(200);
      const int w = std::min(width - 48, 300 + random.Below(600));
      // Keeps a margin of at least 24 pixels on both sides; the max avoids Below(0) when the
      // photograph takes the full width.
      const int x0 = 24 + random.Below(std::max(1, width - 48 - w));
      for (int py = 0; py < h && y + py < height; ++py) {
        for (int px = 0; px < w; ++px) {
          // One noise value serves all three channels, blue taking half of it. Blue reaches at
          // most 128 + 95 + 11 = 234.
          const int n = random.Below(24);
          const uint32_t r = static_cast<uint32_t>(std::min(255, px * 255 / w + n));
          const uint32_t g = static_cast<uint32_t>(std::min(255, py * 255 / h + n));
          const uint32_t b = static_cast<uint32_t>(std::min(255, 128 + (px ^ py) % 96 + n / 2));
          image.Pixels[static_cast<size_t>(y + py) * width + x0 + px] =
              0xFF000000u | r << 16 | g << 8 | b;
        }
      }
      y += h + 16;
    } else {
      // A coloured box with a border.
      const int h = 40 + random.Below(80);
      // Keeps seven random bits per channel and sets the eighth, so each channel lies in 0x80 to
      // 0xFF and the box is light.
      const uint32_t color = 0xFF000000u | (random.Next() & 0x7F7F7Fu) | 0x808080u;
      FillRect(image, 24, y, width - 48, h, 0xFFCCCCCCu);
      // Drawn over the grey rectangle and inset by 2 pixels, which leaves the border.
      FillRect(image, 26, y + 2, width - 52, h - 4, color);
      y += h + 16;
    }
  }
  return image;
}

// Uses a fixed palette of evenly spaced levels that does not depend on the picture, so an index is
// computed rather than searched for. Alpha is ignored and all entries are opaque.
TIndexedImage QuantizeImage(const TRgbaImage& image, int bits) {
  // Levels per channel whose product stays within 2^bits, green getting the most.
  static const int kLevels[9][3] = {{1, 1, 1}, {1, 2, 1}, {2, 2, 1}, {2, 2, 2}, {2, 4, 2},
                                    {4, 4, 2}, {4, 4, 4}, {4, 8, 4}, {6, 7, 6}};
  // The clamp also keeps the lookup inside the table. 8 bits give 6 * 7 * 6 = 252 colours.
  const int* levels = kLevels[std::clamp(bits, 1, 8)];
  TIndexedImage out;
  out.Width = image.Width;
  out.Height = image.Height;
  // Blue varies fastest, then green, then red; the index formula at the end depends on this order.
  for (int r = 0; r < levels[0]; ++r) {
    for (int g = 0; g < levels[1]; ++g) {
      for (int b = 0; b < levels[2]; ++b) {
        const auto level = [](int v, int n) {
          // A single level would divide by zero, so that channel stays 0: with 1 bit the palette
          // is black and pure green.
          return n == 1 ? 0u : static_cast<uint32_t>(v * 255 / (n - 1));
        };
        out.Palette.push_back(0xFF000000u | level(r, levels[0]) << 16 | level(g, levels[1]) << 8 |
                              level(b, levels[2]));
      }
    }
  }
  out.Indexes.resize(image.Pixels.size());
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint32_t c = image.Pixels[i];
    // Rounds to the nearest level: 100 with 4 levels gives (300 + 127) / 255 = 1, which the
    // palette holds as 85.
    const auto quantize = [](uint8_t v, int n) { return (v * (n - 1) + 127) / 255; };
    const int r = quantize(R(c), levels[0]);
    const int g = quantize(G(c), levels[1]);
    const int b = quantize(B(c), levels[2]);
    // With 4, 4, 4 levels r = 1, g = 2, b = 3 gives (4 + 2) * 4 + 3 = 27. The largest index, 251,
    // fits the byte.
    out.Indexes[i] = static_cast<uint8_t>((r * levels[1] + g) * levels[2] + b);
  }
  return out;
}

} // namespace orvani::test
