// Planar-to-chunky conversion through a bit-spreading table: kSpread[b] holds, in byte k of a
// little-endian 64-bit word, bit (7 - k) of b, so byte k is pixel k of the 8 pixels of b. Shifting
// plane p's word left by p and OR-ing the planes gives 8 chunky values at once.
#include "platform/ilbmplanar.h"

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

inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Byte k of the result is the value of pixel k, from `count` planes starting at planes[first].
template <int Count>
inline uint64_t Gather(const uint8_t* const* planes, int first, size_t i) {
  uint64_t word = 0;
  for (int p = 0; p < Count; ++p) {
    word |= kSpread[planes[first + p][i]] << p;
  }
  return word;
}

template <int Count>
void IndexesOf(const uint8_t* const* planes, size_t rowBytes, uint8_t* indexes) {
  for (size_t i = 0; i < rowBytes; ++i) {
    Store64(indexes + 8 * i, Gather<Count>(planes, 0, i));
  }
}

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
  switch (planeCount) {
  case 1:
    return IndexesOf<1>(planes, rowBytes, indexes);
  case 2:
    return IndexesOf<2>(planes, rowBytes, indexes);
  case 3:
    return IndexesOf<3>(planes, rowBytes, indexes);
  case 4:
    return IndexesOf<4>(planes, rowBytes, indexes);
  case 5:
    return IndexesOf<5>(planes, rowBytes, indexes);
  case 6:
    return IndexesOf<6>(planes, rowBytes, indexes);
  case 7:
    return IndexesOf<7>(planes, rowBytes, indexes);
  default:
    return IndexesOf<8>(planes, rowBytes, indexes);
  }
}

void PlaneToMask(const uint8_t* plane, size_t rowBytes, uint8_t* mask) {
  for (size_t i = 0; i < rowBytes; ++i) {
    Store64(mask + 8 * i, kSpread[plane[i]] * 0xFF);
  }
}

void DeepPlanesToPixels(const uint8_t* const* planes, int planeCount, const uint8_t* mask,
                        int width, uint32_t* pixels) {
  const bool alphaPlanes = planeCount >= 32;
  const size_t groups = static_cast<size_t>(width) / 8;
  const auto group = [&](size_t i, uint32_t* out) {
    const uint64_t r = Gather<8>(planes, 0, i);
    const uint64_t g = Gather<8>(planes, 8, i);
    const uint64_t b = Gather<8>(planes, 16, i);
    uint64_t a = alphaPlanes ? Gather<8>(planes, 24, i) : ~uint64_t{0};
    if (mask != nullptr) {
      a &= Load64(mask + 8 * i);
    }
    Interleave8(b, g, r, a, out);
  };
  for (size_t i = 0; i < groups; ++i) {
    group(i, pixels + 8 * i);
  }
  const size_t rest = static_cast<size_t>(width) % 8;
  if (rest != 0) {
    uint32_t tail[8];
    group(groups, tail);
    std::memcpy(pixels + 8 * groups, tail, rest * sizeof(uint32_t));
  }
}

} // namespace orvani
