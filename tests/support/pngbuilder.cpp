// The test PNG writer.
#include "support/pngbuilder.h"

#include <cstdlib>
#include <stdexcept>
#include <zlib.h>

namespace orvani::test {
namespace {

// Shifts of 24, 16, 8 and 0 put the most significant byte first, the order PNG uses for its
// numbers: 258 becomes 00 00 01 02.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) {
    out.push_back(static_cast<uint8_t>(v >> s));
  }
}

// a is the byte to the left, b the one above and c the one above left. An unknown filter type
// predicts 0, so its row bytes stay as they are and just the type byte in front is invalid.
uint8_t Predict(uint8_t filter, int a, int b, int c) {
  switch (filter) {
  case 1:
    return static_cast<uint8_t>(a);
  case 2:
    return static_cast<uint8_t>(b);
  case 3:
    // The sum is made in int, so 200 and 100 give 150 instead of wrapping at 256 first.
    return static_cast<uint8_t>((a + b) / 2);
  case 4: {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Paeth: the neighbour nearest to a + b - c wins, ties going to a, then b, as decoders do it.
    // With a 10, b 20, c 12 the estimate is 18, the distances are 8, 2 and 6, and b is taken.
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
  }
  default:
    return 0;
  }
}

} // namespace

size_t TPngSpec::Channels() const {
  switch (ColourType) {
  case 2:
    return 3;
  case 4:
    return 2;
  case 6:
    return 4;
  default:
    return 1;
  }
}

size_t TPngSpec::RowBytes() const {
  // Rounds up to whole bytes: 5 pixels of 2 bits are 10 bits and take 2 bytes. Width is widened
  // first so that the product is not made in 32 bits.
  return (size_t{Width} * Channels() * BitDepth + 7) / 8;
}

size_t TPngSpec::FilterStep() const {
  const size_t bits = Channels() * BitDepth;
  return bits < 8 ? 1 : bits / 8;
}

std::vector<uint8_t> FilterPngRows(const TPngSpec& spec) {
  const size_t rowBytes = spec.RowBytes(), step = spec.FilterStep();
  // The loop below reads Rows through raw pointers, so the size must match exactly.
  if (spec.Rows.size() != rowBytes * spec.Height) {
    throw std::invalid_argument("PNG spec rows do not match its size");
  }
  std::vector<uint8_t> out;
  out.reserve((rowBytes + 1) * spec.Height);
  for (size_t y = 0; y < spec.Height; ++y) {
    // The filters repeat in turn: {0, 4} gives even rows 0 and odd rows 4. The list needs at least
    // one entry.
    const uint8_t filter = spec.Filters[y % spec.Filters.size()];
    const uint8_t* row = spec.Rows.data() + y * rowBytes;
    const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
    out.push_back(filter);
    for (size_t i = 0; i < rowBytes; ++i) {
      // Neighbours come from the unfiltered rows, not from out, because a decoder has restored
      // them by then. Those outside the picture count as 0.
      const int a = i >= step ? row[i - step] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= step ? above[i - step] : 0;
      // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and adding 10 gives 5
      // again.
      out.push_back(static_cast<uint8_t>(row[i] - Predict(filter, a, b, c)));
    }
  }
  return out;
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& bytes, int level) {
  // compressBound gives the worst case, so the output fits; compress2 then replaces size with the
  // real length, to which out is cut.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutBe32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length, hence the offset of 4. It counts on a type of
  // exactly four characters.
  uLong crc = crc32(0, out.data() + 4, static_cast<uInt>(4 + data.size()));
  PutBe32(out, static_cast<uint32_t>(crc));
  return out;
}

// The stream is not checked against the spec, so a test can pass one that is cut short or altered.
std::vector<uint8_t> BuildPng(const TPngSpec& spec, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto append = [&png](const std::vector<uint8_t>& chunk) {
    png.insert(png.end(), chunk.begin(), chunk.end());
  };
  std::vector<uint8_t> header;
  PutBe32(header, spec.Width);
  PutBe32(header, spec.Height);
  header.insert(header.end(), {spec.BitDepth, spec.ColourType, 0, 0, 0});
  append(PngChunk("IHDR", header));
  if (!spec.Palette.empty()) {
    std::vector<uint8_t> plte;
    for (uint32_t c : spec.Palette) {
      plte.insert(plte.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                               static_cast<uint8_t>(c)});
    }
    append(PngChunk("PLTE", plte));
  }
  if (!spec.Trns.empty()) {
    append(PngChunk("tRNS", spec.Trns));
  }
  const size_t piece = spec.IdatPiece == 0 ? stream.size() : spec.IdatPiece;
  size_t at = 0;
  // The body runs once even for an empty stream, so there is always an IDAT. Ten bytes with
  // IdatPiece 4 make chunks of 4, 4 and 2.
  do {
    const size_t n = std::min(piece, stream.size() - at);
    append(PngChunk("IDAT", std::vector<uint8_t>(stream.begin() + static_cast<long>(at),
                                                 stream.begin() + static_cast<long>(at + n))));
    at += n;
  } while (at < stream.size());
  append(PngChunk("IEND", {}));
  return png;
}

std::vector<uint8_t> BuildPng(const TPngSpec& spec) {
  return BuildPng(spec, ZlibCompress(FilterPngRows(spec), spec.ZlibLevel));
}

std::vector<TPngChunkAt> ListPngChunks(const std::vector<uint8_t>& png) {
  std::vector<TPngChunkAt> chunks;
  size_t pos = 8;
  // Twelve bytes are length, type and CRC, the least a chunk can take. A chunk whose data runs
  // past the end is still listed, and then the loop stops.
  while (pos + 12 <= png.size()) {
    const uint32_t length = uint32_t{png[pos]} << 24 | uint32_t{png[pos + 1]} << 16 |
                            uint32_t{png[pos + 2]} << 8 | png[pos + 3];
    chunks.push_back({pos,
                      std::string(png.begin() + static_cast<long>(pos + 4),
                                  png.begin() + static_cast<long>(pos + 8)),
                      length});
    pos += size_t{length} + 12;
  }
  return chunks;
}

} // namespace orvani::test
