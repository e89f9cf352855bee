// PNG written by hand around libdeflate: every row filtered, the whole picture compressed in one
// call (libdeflate works on whole buffers only, and is faster than zlib at the same level), the
// stream cut into IDAT chunks. libpng would do the same work through zlib's streaming coder.
#include "render/pngwriter.h"

#include "platform/pictures/pixelpool.h"

#include <cstring>
#include <libdeflate.h>
#include <stdexcept>

namespace orvani::render {
namespace {

// Decoders take IDAT data in any cut; pieces of 1 MiB keep every chunk length small.
constexpr size_t kIdatPiece = 1 << 20;

constexpr uint8_t kFilterSub = 1;

void PutU32(std::string& out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes, 4);
}

// Length, type, data and the CRC over type and data.
void PutChunk(std::string& out, const char* type, const uint8_t* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  const size_t typeAt = out.size();
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), size);
  PutU32(out, libdeflate_crc32(0, out.data() + typeAt, size + 4));
}

// A block of the picture pool, handed back when it goes.
class TPooledBuffer {
public:
  explicit TPooledBuffer(size_t bytes) : block_(AcquirePixelBlock(bytes)) {
    if (block_.Data == nullptr) {
      throw std::runtime_error("PNG encoding failed: out of memory");
    }
  }
  TPooledBuffer(const TPooledBuffer&) = delete;
  TPooledBuffer& operator=(const TPooledBuffer&) = delete;
  ~TPooledBuffer() { ReturnPixelBlock(block_); }
  uint8_t* data() { return static_cast<uint8_t*>(block_.Data); }

private:
  TPixelBlock block_;
};

// The rows with filter "Sub" (each byte minus the byte of the pixel to its left): one
// subtraction a byte, which the compiler vectorises, and on rendered pages within a few per cent
// of the size that choosing a filter per row gives (bench/render_encode_bench.cpp).
void FilterRows(const TRgbPicture& picture, uint8_t* out) {
  const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
  for (int y = 0; y < picture.Height; ++y) {
    const uint8_t* row = picture.Rgb.data() + rowBytes * static_cast<size_t>(y);
    *out++ = kFilterSub;
    std::memcpy(out, row, 3);
    for (size_t i = 3; i < rowBytes; ++i) {
      out[i] = static_cast<uint8_t>(row[i] - row[i - 3]);
    }
    out += rowBytes;
  }
}

struct TCompressor {
  libdeflate_compressor* Handle = libdeflate_alloc_compressor(kPngCompressionLevel);
  ~TCompressor() { libdeflate_free_compressor(Handle); }
};

} // namespace

std::string WritePng(const TRgbPicture& picture) {
  TCompressor compressor;
  if (compressor.Handle == nullptr) {
    throw std::runtime_error("PNG encoder could not be started");
  }
  const size_t filteredSize =
      (static_cast<size_t>(picture.Width) * 3 + 1) * static_cast<size_t>(picture.Height);
  TPooledBuffer filtered(filteredSize);
  FilterRows(picture, filtered.data());
  const size_t bound = libdeflate_zlib_compress_bound(compressor.Handle, filteredSize);
  TPooledBuffer stream(bound);
  const size_t streamSize = libdeflate_zlib_compress(compressor.Handle, filtered.data(),
                                                     filteredSize, stream.data(), bound);
  if (streamSize == 0) {
    throw std::runtime_error("PNG encoding failed: compressed data larger than its bound");
  }

  std::string out;
  out.reserve(streamSize + streamSize / kIdatPiece * 12 + 64);
  out.append("\x89PNG\r\n\x1a\n", 8);
  uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.Width) >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.Height) >> (24 - 8 * i));
  }
  header[8] = 8;  // bits a sample
  header[9] = 2;  // truecolour; compression, filter method and interlace are 0
  PutChunk(out, "IHDR", header, sizeof header);
  for (size_t at = 0; at < streamSize; at += kIdatPiece) {
    PutChunk(out, "IDAT", stream.data() + at, std::min(kIdatPiece, streamSize - at));
  }
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

} // namespace orvani::render
