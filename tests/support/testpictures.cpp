#include "support/testpictures.h"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace orvani::test {

namespace {

// The pattern: red grows to the right, green downwards, blue with both.
void PixelAt(int x, int y, int width, int height, uint8_t rgb[3]) {
  rgb[0] = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
  rgb[1] = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
  rgb[2] = static_cast<uint8_t>((x + y) & 0xFF);
}

// 3-3-2 palette index of the pattern, for the palette formats.
uint8_t PaletteIndexAt(int x, int y, int width, int height) {
  uint8_t rgb[3];
  PixelAt(x, y, width, height, rgb);
  return static_cast<uint8_t>((rgb[0] & 0xE0) | ((rgb[1] & 0xE0) >> 3) | (rgb[2] >> 6));
}

void PaletteColor(int index, uint8_t rgb[3]) {
  rgb[0] = static_cast<uint8_t>((index & 0xE0) | ((index & 0xE0) >> 3) | (index >> 6));
  rgb[1] = static_cast<uint8_t>(((index & 0x1C) << 3) | (index & 0x1C) | ((index & 0x1C) >> 3));
  rgb[2] = static_cast<uint8_t>((index & 0x03) * 0x55);
}

void AppendBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void PngFlush(png_structp) {}

std::string MakePng(int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG could not be written");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      PixelAt(x, y, width, height, &row[static_cast<size_t>(x) * 3]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

std::string MakeGif(int width, int height) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) {
    throw std::runtime_error("GIF could not be opened");
  }
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    PaletteColor(i, rgb);
    colors[i] = {rgb[0], rgb[1], rgb[2]};
  }
  ColorMapObject* map = GifMakeMapObject(256, colors);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      line[static_cast<size_t>(x)] = PaletteIndexAt(x, y, width, height);
    }
    ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
    throw std::runtime_error("GIF could not be written");
  }
  return out;
}

std::string MakeJpeg(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      PixelAt(x, y, width, height, &rgb[(static_cast<size_t>(y) * width + x) * 3]);
    }
  }
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  int rc = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                       85, 0);
  std::string out;
  if (rc == 0) {
    out.assign(reinterpret_cast<const char*>(jpeg), size);
  }
  tjFree(jpeg);
  tjDestroy(handle);
  if (rc != 0) {
    throw std::runtime_error("JPEG could not be written");
  }
  return out;
}

std::string IffChunk(const char* id, const std::string& data) {
  std::string chunk(id, 4);
  AppendBigEndian(chunk, static_cast<uint32_t>(data.size()), 4);
  chunk += data;
  if (data.size() % 2) {
    chunk.push_back('\0');
  }
  return chunk;
}

std::string MakeIlbm(int width, int height) {
  constexpr int kPlanes = 8;
  std::string bmhd;
  AppendBigEndian(bmhd, width, 2);
  AppendBigEndian(bmhd, height, 2);
  AppendBigEndian(bmhd, 0, 2);  // x
  AppendBigEndian(bmhd, 0, 2);  // y
  bmhd.push_back(static_cast<char>(kPlanes));
  bmhd.push_back(0);  // no masking
  bmhd.push_back(0);  // no compression
  bmhd.push_back(0);  // pad
  AppendBigEndian(bmhd, 0, 2);  // transparent colour
  bmhd.push_back(1);  // x aspect
  bmhd.push_back(1);  // y aspect
  AppendBigEndian(bmhd, width, 2);
  AppendBigEndian(bmhd, height, 2);

  std::string cmap;
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    PaletteColor(i, rgb);
    cmap.append(reinterpret_cast<const char*>(rgb), 3);
  }

  const size_t rowBytes = static_cast<size_t>((width + 15) / 16) * 2;
  std::string body(rowBytes * kPlanes * height, '\0');
  std::vector<uint8_t> line(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      line[static_cast<size_t>(x)] = PaletteIndexAt(x, y, width, height);
    }
    for (int plane = 0; plane < kPlanes; ++plane) {
      char* row = &body[(static_cast<size_t>(y) * kPlanes + plane) * rowBytes];
      for (int x = 0; x < width; ++x) {
        if (line[static_cast<size_t>(x)] & (1 << plane)) {
          row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
      }
    }
  }
  std::string form = "ILBM" + IffChunk("BMHD", bmhd) + IffChunk("CMAP", cmap) +
                     IffChunk("BODY", body);
  return IffChunk("FORM", form);
}

} // namespace

std::string PictureFormatExtension(TPictureFormat format) {
  switch (format) {
  case TPictureFormat::Png:
    return "png";
  case TPictureFormat::Gif:
    return "gif";
  case TPictureFormat::Jpeg:
    return "jpg";
  case TPictureFormat::Ilbm:
    return "iff";
  }
  return "gif";
}

std::string MakePicture(TPictureFormat format, int width, int height) {
  switch (format) {
  case TPictureFormat::Png:
    return MakePng(width, height);
  case TPictureFormat::Gif:
    return MakeGif(width, height);
  case TPictureFormat::Jpeg:
    return MakeJpeg(width, height);
  case TPictureFormat::Ilbm:
    return MakeIlbm(width, height);
  }
  return {};
}

std::string WithHugePngSize(std::string png, uint32_t width, uint32_t height) {
  if (png.size() < 33) {
    return png;
  }
  std::string size;
  AppendBigEndian(size, width, 4);
  AppendBigEndian(size, height, 4);
  png.replace(16, 8, size);
  // The IHDR checksum covers the chunk type and its 13 data bytes (offsets 12..28).
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  std::string crcBytes;
  AppendBigEndian(crcBytes, static_cast<uint32_t>(crc), 4);
  png.replace(29, 4, crcBytes);
  return png;
}

} // namespace orvani::test
