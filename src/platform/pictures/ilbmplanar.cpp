// Planar-to-chunky conversion, two ways.
//
// With SSE2, 16 byte columns of 8 planes (128 pixels) are done at once: the plane bytes of each
// column are interleaved into a 64-bit word (one byte per plane), and that 8x8 bit matrix is
// flipped about its anti-diagonal with three masked shift-and-swap steps, which leaves in byte k
// the value of pixel k.
//
// Elsewhere, and for the columns left over, a bit-spreading table: kSpread[b] holds, in byte k of
// a little-endian 64-bit word, bit (7 - k) of b, so byte k is pixel k of the 8 pixels of b.
// Shifting plane p's word left by p and OR-ing the planes gives 8 chunky values at once.
#include "platform/pictures/ilbmplanar.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvani {
namespace {

constexpr std::array<uint64_t, 256> MakeSpreadTable() {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      if (b & (0x80 >> k)) {
        word |= uint64_t{1} << (8 * k);
      }
    }
    table[b] = word;
  }
  return table;
}

constexpr std::array<uint64_t, 256> kSpread = MakeSpreadTable();

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void Store64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Byte k of the result is the value of pixel k of byte column i, from `count` planes (at most 8)
// starting at planes[first].
inline uint64_t Gather(const uint8_t* const* planes, int first, int count, size_t i) {
  uint64_t word = 0;
  for (int p = 0; p < count; ++p) {
    word |= kSpread[planes[first + p][i]] << p;
  }
  return word;
}

#if defined(__SSE2__)
constexpr size_t kBlockColumns = 16; // byte columns per block: 128 pixels

inline __m128i Set64(uint64_t v) {
  return _mm_set1_epi64x(static_cast<long long>(v));
}

// Flips the 8x8 bit matrix in each 64-bit lane about its anti-diagonal: bit (row r, column c)
// moves to (7 - c, 7 - r), rows being bytes and columns bits.
inline __m128i FlipAntiDiagonal(__m128i x) {
  const __m128i k1 = Set64(0xAA00AA00AA00AA00u);
  const __m128i k2 = Set64(0xCCCC0000CCCC0000u);
  const __m128i k4 = Set64(0xF0F0F0F00F0F0F0Fu);
  __m128i t = _mm_xor_si128(x, _mm_slli_epi64(x, 36));
  x = _mm_xor_si128(x, _mm_and_si128(k4, _mm_xor_si128(t, _mm_srli_epi64(x, 36))));
  t = _mm_and_si128(k2, _mm_xor_si128(x, _mm_slli_epi64(x, 18)));
  x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_srli_epi64(t, 18)));
  t = _mm_and_si128(k1, _mm_xor_si128(x, _mm_slli_epi64(x, 9)));
  x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_srli_epi64(t, 9)));
  return x;
}

// Writes the 128 values of byte columns column .. column + 15 from `count` planes (at most 8)
// starting at planes[first]; missing planes read as zero.
inline void ChunkyBlock(const uint8_t* const* planes, int first, int count, size_t column,
                        uint8_t* out) {
  __m128i p[8];
  for (int q = 0; q < 8; ++q) {
    p[q] = q < count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[first + q] + column))
                     : _mm_setzero_si128();
  }
  // Interleave with the highest plane first, so that byte 7 - q of each column's word is plane q:
  // the anti-diagonal flip then leaves pixel k's value, plane q in bit q, in byte k.
  const __m128i a0 = _mm_unpacklo_epi8(p[7], p[6]), a1 = _mm_unpackhi_epi8(p[7], p[6]);
  const __m128i b0 = _mm_unpacklo_epi8(p[5], p[4]), b1 = _mm_unpackhi_epi8(p[5], p[4]);
  const __m128i c0 = _mm_unpacklo_epi8(p[3], p[2]), c1 = _mm_unpackhi_epi8(p[3], p[2]);
  const __m128i d0 = _mm_unpacklo_epi8(p[1], p[0]), d1 = _mm_unpackhi_epi8(p[1], p[0]);
  const __m128i ab[4] = {_mm_unpacklo_epi16(a0, b0), _mm_unpackhi_epi16(a0, b0),
                         _mm_unpacklo_epi16(a1, b1), _mm_unpackhi_epi16(a1, b1)};
  const __m128i cd[4] = {_mm_unpacklo_epi16(c0, d0), _mm_unpackhi_epi16(c0, d0),
                         _mm_unpacklo_epi16(c1, d1), _mm_unpackhi_epi16(c1, d1)};
  auto* target = reinterpret_cast<__m128i*>(out);
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_si128(target + 2 * i, FlipAntiDiagonal(_mm_unpacklo_epi32(ab[i], cd[i])));
    _mm_storeu_si128(target + 2 * i + 1, FlipAntiDiagonal(_mm_unpackhi_epi32(ab[i], cd[i])));
  }
}
#endif

// Eight pixels from the per-pixel bytes of blue, green, red and alpha (byte k = pixel k).
inline void Interleave8(uint64_t b, uint64_t g, uint64_t r, uint64_t a, uint32_t* out) {
#if defined(__SSE2__)
  const __m128i bg = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(b)),
                                       _mm_cvtsi64_si128(static_cast<long long>(g)));
  const __m128i ra = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(r)),
                                       _mm_cvtsi64_si128(static_cast<long long>(a)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ra));
#else
  for (int k = 0; k < 8; ++k) {
    const int s = 8 * k;
    out[k] = static_cast<uint32_t>(((a >> s) & 0xFF) << 24 | ((r >> s) & 0xFF) << 16 |
                                   ((g >> s) & 0xFF) << 8 | ((b >> s) & 0xFF));
  }
#endif
}

} // namespace

void PlanesToIndexes(const uint8_t* const* planes, int planeCount, size_t rowBytes,
                     uint8_t* indexes) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + kBlockColumns <= rowBytes; i += kBlockColumns) {
    ChunkyBlock(planes, 0, planeCount, i, indexes + 8 * i);
  }
#endif
  for (; i < rowBytes; ++i) {
    Store64(indexes + 8 * i, Gather(planes, 0, planeCount, i));
  }
}

uint8_t HighestValue(const uint8_t* values, int width, uint8_t mask) {
  uint8_t highest = 0;
  int x = 0;
#if defined(__SSE2__)
  const __m128i masks = _mm_set1_epi8(static_cast<char>(mask));
  __m128i highest16 = _mm_setzero_si128();
  for (; x + 16 <= width; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
    highest16 = _mm_max_epu8(highest16, _mm_and_si128(v, masks));
  }
  alignas(16) uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), highest16);
  for (uint8_t lane : lanes) {
    highest = lane > highest ? lane : highest;
  }
#endif
  for (; x < width; ++x) {
    const uint8_t v = values[x] & mask;
    highest = v > highest ? v : highest;
  }
  return highest;
}

void PlaneToMask(const uint8_t* plane, size_t rowBytes, uint8_t* mask) {
  for (size_t i = 0; i < rowBytes; ++i) {
    Store64(mask + 8 * i, kSpread[plane[i]] * 0xFF);
  }
}

void DeepPlanesToPixels(const uint8_t* const* planes, int planeCount, const uint8_t* mask,
                        int width, uint32_t* pixels) {
  const bool alphaPlanes = planeCount >= 32;
  const size_t columns = (static_cast<size_t>(width) + 7) / 8;
  size_t i = 0;
#if defined(__SSE2__)
  // Whole blocks of 128 pixels that lie inside the row.
  alignas(16) uint8_t r[128], g[128], b[128], a[128];
  for (; i + kBlockColumns <= columns && 8 * (i + kBlockColumns) <= static_cast<size_t>(width);
       i += kBlockColumns) {
    ChunkyBlock(planes, 0, 8, i, r);
    ChunkyBlock(planes, 8, 8, i, g);
    ChunkyBlock(planes, 16, 8, i, b);
    if (alphaPlanes) {
      ChunkyBlock(planes, 24, 8, i, a);
    } else {
      std::memset(a, 0xFF, sizeof a);
    }
    if (mask != nullptr) {
      for (int k = 0; k < 128; ++k) {
        a[k] &= mask[8 * i + k];
      }
    }
    for (int k = 0; k < 128; k += 8) {
      Interleave8(Load64(b + k), Load64(g + k), Load64(r + k), Load64(a + k), pixels + 8 * i + k);
    }
  }
#endif
  const auto group = [&](size_t column, uint32_t* out) {
    const uint64_t red = Gather(planes, 0, 8, column);
    const uint64_t green = Gather(planes, 8, 8, column);
    const uint64_t blue = Gather(planes, 16, 8, column);
    uint64_t alpha = alphaPlanes ? Gather(planes, 24, 8, column) : ~uint64_t{0};
    if (mask != nullptr) {
      alpha &= Load64(mask + 8 * column);
    }
    Interleave8(blue, green, red, alpha, out);
  };
  for (; 8 * (i + 1) <= static_cast<size_t>(width); ++i) {
    group(i, pixels + 8 * i);
  }
  const size_t rest = static_cast<size_t>(width) - 8 * i;
  if (rest != 0) {
    uint32_t tail[8];
    group(i, tail);
    std::memcpy(pixels + 8 * i, tail, rest * sizeof(uint32_t));
  }
}

} // namespace orvani
