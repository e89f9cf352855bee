// PNG row unfiltering and pixel expansion. Sub, Average and Paeth depend on the pixel to the
// left, so for 3 and 4 bytes per pixel they run one pixel at a time with the channels side by
// side in one SSE register (16-bit lanes); Up and the expansions run 16 bytes at a time. One and
// two bytes per pixel (grey, palette) stay scalar: such pages are rare and small.
#include "platform/pictures/pngrows.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#define ORVANI_PNG_SSE 1
#include <immintrin.h>
#endif

namespace orvani {
namespace {

inline int PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) {
    return a;
  }
  return pb <= pc ? b : c;
}

void UnfilterScalar(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t rowBytes,
                    size_t bpp) {
  switch (filter) {
  case 1:
    for (size_t i = bpp; i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
    }
    break;
  case 2:
    for (size_t i = 0; i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + prev[i]);
    }
    break;
  case 3:
    for (size_t i = 0; i < bpp && i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
    }
    for (size_t i = bpp; i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
    }
    break;
  case 4:
    for (size_t i = 0; i < bpp && i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + prev[i]); // a = c = 0: the predictor is b
    }
    for (size_t i = bpp; i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - bpp], prev[i], prev[i - bpp]));
    }
    break;
  default:
    break;
  }
}

// The first row: the row above is zeros, so Up changes nothing, Average halves only the left
// neighbour and Paeth always predicts the left neighbour (Sub).
void UnfilterFirstRow(uint8_t filter, uint8_t* row, size_t rowBytes, size_t bpp) {
  if (filter == 1 || filter == 4) {
    for (size_t i = bpp; i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
    }
  } else if (filter == 3) {
    for (size_t i = bpp; i < rowBytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + (row[i - bpp] >> 1));
    }
  }
}

#if ORVANI_PNG_SSE

// Pixels of 3 or 4 bytes moved in and out of the low bytes of a register. A 3-byte pixel is
// read as 4 bytes (the fourth lane is never stored) and written as 2 + 1 bytes, so that neither
// goes through a stack temporary, whose narrow stores and wide reload stall the pixel chain.
template <size_t Bpp> inline __m128i LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <size_t Bpp> inline void StorePixel(uint8_t* p, __m128i v) {
  const uint32_t value = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  if constexpr (Bpp == 4) {
    std::memcpy(p, &value, 4);
  } else {
    const uint16_t low = static_cast<uint16_t>(value);
    std::memcpy(p, &low, 2);
    p[2] = static_cast<uint8_t>(value >> 16);
  }
}

inline __m128i Abs16(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <size_t Bpp> void SubSse(uint8_t* row, size_t rowBytes) {
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    a = _mm_add_epi8(a, LoadPixel<Bpp>(row + i));
    StorePixel<Bpp>(row + i, a);
  }
}

template <size_t Bpp> void AverageSse(uint8_t* row, const uint8_t* prev, size_t rowBytes) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    const __m128i b = LoadPixel<Bpp>(prev + i);
    // (a + b) >> 1 without a carry out of the byte: the rounding-up average minus the lost bit.
    const __m128i average =
        _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    a = _mm_add_epi8(average, LoadPixel<Bpp>(row + i));
    StorePixel<Bpp>(row + i, a);
  }
}

template <size_t Bpp> void PaethSse(uint8_t* row, const uint8_t* prev, size_t rowBytes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(prev + i), zero);
    const __m128i x = _mm_unpacklo_epi8(LoadPixel<Bpp>(row + i), zero);
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc);
    const __m128i pb = Abs16(ac);
    const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i nearest =
        Select(_mm_cmpeq_epi16(pa, smallest), a, Select(_mm_cmpeq_epi16(pb, smallest), b, c));
    // Byte-wise addition keeps each 16-bit lane within 0..255.
    a = _mm_add_epi8(x, nearest);
    c = b;
    StorePixel<Bpp>(row + i, _mm_packus_epi16(a, a));
  }
}

// Paeth with SSSE3's abs and SSE4.1's blend, and the choice reordered so that the chain from
// one pixel to the next is short: of b and c, b when pb <= pc; then a when pa is no larger than
// the smaller of pb and pc. pa does not depend on the pixel to the left and is off the chain.
template <size_t Bpp>
__attribute__((target("sse4.1"))) void PaethSse41(uint8_t* row, const uint8_t* prev,
                                                  size_t rowBytes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    const __m128i b = _mm_cvtepu8_epi16(LoadPixel<Bpp>(prev + i));
    const __m128i x = _mm_cvtepu8_epi16(LoadPixel<Bpp>(row + i));
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i pa = _mm_abs_epi16(bc);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pb = _mm_abs_epi16(ac);
    const __m128i pc = _mm_abs_epi16(_mm_add_epi16(ac, bc));
    const __m128i bOrC = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
    const __m128i nearest = _mm_blendv_epi8(a, bOrC, _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)));
    a = _mm_add_epi8(x, nearest); // byte-wise: each 16-bit lane stays within 0..255
    c = b;
    StorePixel<Bpp>(row + i, _mm_packus_epi16(a, a));
  }
}

bool HasSse41() {
  static const bool has = __builtin_cpu_supports("sse4.1");
  return has;
}

void UpSse(uint8_t* row, const uint8_t* prev, size_t rowBytes) {
  size_t i = 0;
  for (; i + 16 <= rowBytes; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
  }
  for (; i < rowBytes; ++i) {
    row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  }
}

template <size_t Bpp>
void UnfilterSse(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t rowBytes) {
  switch (filter) {
  case 1:
    SubSse<Bpp>(row, rowBytes);
    break;
  case 2:
    UpSse(row, prev, rowBytes);
    break;
  case 3:
    AverageSse<Bpp>(row, prev, rowBytes);
    break;
  case 4:
    if (HasSse41()) {
      PaethSse41<Bpp>(row, prev, rowBytes);
    } else {
      PaethSse<Bpp>(row, prev, rowBytes);
    }
    break;
  default:
    break;
  }
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

__attribute__((target("ssse3"))) void ExpandRgb8Ssse3(const uint8_t* s, uint32_t* t, size_t count) {
  // Four RGB pixels (12 bytes) become four words with bytes B G R A.
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i),
                     _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
  }
  for (; i < count; ++i) {
    const uint8_t* p = s + 3 * i;
    t[i] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
}

__attribute__((target("ssse3"))) void ExpandRgba8Ssse3(const uint8_t* s, uint32_t* t,
                                                       size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), _mm_shuffle_epi8(v, order));
  }
  for (; i < count; ++i) {
    const uint8_t* p = s + 4 * i;
    t[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
}

#endif // ORVANI_PNG_SSE

} // namespace

bool UnfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t rowBytes,
                    int bytesPerPixel) {
  if (filter > 4) {
    return false;
  }
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  if (filter == 0) {
    return true;
  }
  if (prev == nullptr) {
    UnfilterFirstRow(filter, row, rowBytes, bpp);
    return true;
  }
#if ORVANI_PNG_SSE
  if (bpp == 4) {
    UnfilterSse<4>(filter, row, prev, rowBytes);
    return true;
  }
  if (bpp == 3) {
    UnfilterSse<3>(filter, row, prev, rowBytes);
    return true;
  }
  if (filter == 2) {
    UpSse(row, prev, rowBytes);
    return true;
  }
#endif
  UnfilterScalar(filter, row, prev, rowBytes, bpp);
  return true;
}

void ExpandRgb8(const uint8_t* source, uint32_t* target, size_t count) {
#if ORVANI_PNG_SSE
  if (HasSsse3()) {
    ExpandRgb8Ssse3(source, target, count);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = source + 3 * i;
    target[i] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
}

void ExpandRgba8(const uint8_t* source, uint32_t* target, size_t count) {
#if ORVANI_PNG_SSE
  if (HasSsse3()) {
    ExpandRgba8Ssse3(source, target, count);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = source + 4 * i;
    target[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
}

void ExpandGrey8(const uint8_t* source, uint32_t* target, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    target[i] = 0xFF000000u | uint32_t{source[i]} * 0x010101u;
  }
}

void ExpandGreyAlpha8(const uint8_t* source, uint32_t* target, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    target[i] = uint32_t{source[2 * i + 1]} << 24 | uint32_t{source[2 * i]} * 0x010101u;
  }
}

void ExpandIndexed8(const uint8_t* source, uint32_t* target, size_t count,
                    const uint32_t* colours) {
  for (size_t i = 0; i < count; ++i) {
    target[i] = colours[source[i]];
  }
}

} // namespace orvani
