// PNG written by hand around libdeflate: every row filtered, the whole picture compressed in one
// call (libdeflate works on whole buffers only, and is faster than zlib at the same level), the
// stream cut into IDAT chunks. libpng would do the same work through zlib's streaming coder, which
// very large pictures use here too (kPngWholeBufferLimit).
#include "render/pngwriter.h"

#include "platform/pictures/pixelpool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>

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

// One filtered row: filter "Sub", each byte minus the byte of the pixel to its left. One
// subtraction a byte, which the compiler vectorises; on the rendered test page it packs about 5 %
// smaller than "Up" at the same level.
void FilterRowSub(const uint8_t* row, size_t rowBytes, uint8_t* out) {
  *out++ = kFilterSub;
  std::memcpy(out, row, 3);
  for (size_t i = 3; i < rowBytes; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - row[i - 3]);
  }
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// The row filtered with filter Type (1 Sub, 2 Up, 3 Average, 4 Paeth) into out; returns the
// sum of the filtered bytes read as signed, by absolute value. above is the row above (zeros for
// the first row).
template <int Type>
uint64_t FilterWith(const uint8_t* row, const uint8_t* above, size_t rowBytes, uint8_t* out) {
  uint64_t sum = 0;
  for (size_t i = 0; i < rowBytes; ++i) {
    const int a = i >= 3 ? row[i - 3] : 0;
    const int b = above[i];
    const int c = i >= 3 ? above[i - 3] : 0;
    int predicted = 0;
    if constexpr (Type == 1) {
      predicted = a;
    } else if constexpr (Type == 2) {
      predicted = b;
    } else if constexpr (Type == 3) {
      predicted = (a + b) / 2;
    } else {
      predicted = Paeth(a, b, c);
    }
    out[i] = static_cast<uint8_t>(row[i] - predicted);
    sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(out[i])));
  }
  return sum;
}

// Rows filtered with the one of the five filters whose bytes sum to the least absolute value
// (the usual heuristic, libpng's too).
class TAdaptiveFilter {
public:
  explicit TAdaptiveFilter(size_t rowBytes) : zeros_(rowBytes, 0), trial_(rowBytes) {}

  void Filter(const uint8_t* row, const uint8_t* above, size_t rowBytes, uint8_t* out) {
    if (above == nullptr) {
      above = zeros_.data();
    }
    out[0] = 0;
    std::memcpy(out + 1, row, rowBytes);
    uint64_t best = 0;
    for (size_t i = 0; i < rowBytes; ++i) {
      best += static_cast<uint64_t>(std::abs(static_cast<int8_t>(row[i])));
    }
    Try<1>(row, above, rowBytes, out, best);
    Try<2>(row, above, rowBytes, out, best);
    Try<3>(row, above, rowBytes, out, best);
    Try<4>(row, above, rowBytes, out, best);
  }

private:
  template <int Type>
  void Try(const uint8_t* row, const uint8_t* above, size_t rowBytes, uint8_t* out,
           uint64_t& best) {
    const uint64_t sum = FilterWith<Type>(row, above, rowBytes, trial_.data());
    if (sum < best) {
      best = sum;
      out[0] = static_cast<uint8_t>(Type);
      std::memcpy(out + 1, trial_.data(), rowBytes);
    }
  }

  std::vector<uint8_t> zeros_;
  std::vector<uint8_t> trial_;
};

// Row y filtered into out (rowBytes + 1 bytes, the filter type first).
void FilterRow(const TRgbPicture& picture, int y, TPngFilter filter, uint8_t* out,
               TAdaptiveFilter& adaptive) {
  const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
  const uint8_t* row = picture.Rgb.data() + rowBytes * static_cast<size_t>(y);
  if (filter == TPngFilter::Sub) {
    FilterRowSub(row, rowBytes, out);
  } else {
    adaptive.Filter(row, y > 0 ? row - rowBytes : nullptr, rowBytes, out);
  }
}

void FilterRows(const TRgbPicture& picture, TPngFilter filter, uint8_t* out) {
  const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
  TAdaptiveFilter adaptive(filter == TPngFilter::Adaptive ? rowBytes : 0);
  for (int y = 0; y < picture.Height; ++y) {
    FilterRow(picture, y, filter, out, adaptive);
    out += rowBytes + 1;
  }
}

void PutSignatureAndHeader(const TRgbPicture& picture, std::string& out) {
  out.append("\x89PNG\r\n\x1a\n", 8);
  uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.Width) >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.Height) >> (24 - 8 * i));
  }
  header[8] = 8; // bits a sample
  header[9] = 2; // truecolour; compression, filter method and interlace are 0
  PutChunk(out, "IHDR", header, sizeof header);
}

struct TCompressor {
  explicit TCompressor(int level) : Handle(libdeflate_alloc_compressor(level)) {}
  TCompressor(const TCompressor&) = delete;
  TCompressor& operator=(const TCompressor&) = delete;
  libdeflate_compressor* Handle;
  ~TCompressor() { libdeflate_free_compressor(Handle); }
};

// The whole picture's rows in one libdeflate call.
void PutWholeBufferIdat(const TRgbPicture& picture, const TPngSettings& settings,
                        size_t filteredSize, std::string& out) {
  TCompressor compressor(settings.Level);
  if (compressor.Handle == nullptr) {
    throw std::runtime_error("PNG encoder could not be started");
  }
  TPooledBuffer filtered(filteredSize);
  FilterRows(picture, settings.Filter, filtered.data());
  const size_t bound = libdeflate_zlib_compress_bound(compressor.Handle, filteredSize);
  TPooledBuffer stream(bound);
  const size_t streamSize = libdeflate_zlib_compress(compressor.Handle, filtered.data(),
                                                     filteredSize, stream.data(), bound);
  if (streamSize == 0) {
    throw std::runtime_error("PNG encoding failed: compressed data larger than its bound");
  }
  out.reserve(out.size() + streamSize + streamSize / kIdatPiece * 12 + 12);
  for (size_t at = 0; at < streamSize; at += kIdatPiece) {
    PutChunk(out, "IDAT", stream.data() + at, std::min(kIdatPiece, streamSize - at));
  }
}

struct TZlibStream {
  z_stream Stream{};
  bool Started = false;
  ~TZlibStream() {
    if (Started) {
      deflateEnd(&Stream);
    }
  }
};

// Row by row through zlib's streaming coder, an IDAT chunk whenever a piece is full: memory of a
// row and a piece, whatever the picture's size.
void PutStreamedIdat(const TRgbPicture& picture, const TPngSettings& settings, std::string& out) {
  TZlibStream zlib;
  // zlib's levels end at 9; libdeflate's higher ones map onto its best.
  if (deflateInit(&zlib.Stream, std::min(settings.Level, 9)) != Z_OK) {
    throw std::runtime_error("PNG encoder could not be started");
  }
  zlib.Started = true;
  const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
  std::vector<uint8_t> row(rowBytes + 1);
  std::vector<uint8_t> piece(kIdatPiece);
  TAdaptiveFilter adaptive(settings.Filter == TPngFilter::Adaptive ? rowBytes : 0);
  z_stream& z = zlib.Stream;
  z.next_out = piece.data();
  z.avail_out = static_cast<uInt>(piece.size());
  for (int y = 0; y <= picture.Height; ++y) {
    const bool last = y == picture.Height;
    if (!last) {
      FilterRow(picture, y, settings.Filter, row.data(), adaptive);
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    int rc = Z_OK;
    do {
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) {
        throw std::runtime_error("PNG encoding failed: zlib refused the data");
      }
      if (z.avail_out == 0 || (last && rc == Z_STREAM_END)) {
        PutChunk(out, "IDAT", piece.data(), piece.size() - z.avail_out);
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
      }
    } while (last ? rc != Z_STREAM_END : z.avail_in > 0);
  }
}

} // namespace

std::string WritePng(const TRgbPicture& picture, size_t wholeBufferLimit) {
  return WritePng(picture, TPngSettings{}, wholeBufferLimit);
}

std::string WritePng(const TRgbPicture& picture, const TPngSettings& settings,
                     size_t wholeBufferLimit) {
  if (settings.Level < 0 || settings.Level > 12) {
    throw std::runtime_error("PNG level " + std::to_string(settings.Level) + " is not 0 to 12");
  }
  const size_t filteredSize =
      (static_cast<size_t>(picture.Width) * 3 + 1) * static_cast<size_t>(picture.Height);
  std::string out;
  PutSignatureAndHeader(picture, out);
  if (filteredSize <= wholeBufferLimit) {
    PutWholeBufferIdat(picture, settings, filteredSize, out);
  } else {
    PutStreamedIdat(picture, settings, out);
  }
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

} // namespace orvani::render
