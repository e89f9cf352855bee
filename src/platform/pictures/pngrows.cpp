// PNG row unfiltering and pixel expansion. Sub, Average and Paeth depend on the pixel to the
// left, so for 3 and 4 bytes per pixel they run one pixel at a time with the channels side by
// side in one SSE register (16-bit lanes); Paeth first tries runs of pixels at once, guessing
// that the prediction is the pixel above. Up and the expansions run 16 bytes at a time. One and
// two bytes per pixel (grey, palette) stay scalar: such pages are rare and small.
#include "platform/pictures/pngrows.h"

#include <algorithm>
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

void UnfilterScalar(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prev,
                    size_t rowBytes, size_t bpp) {
  // The first pixel has zeros left of it (and left of the pixel above).
  for (size_t i = 0; i < bpp && i < rowBytes; ++i) {
    const int above = filter == 2 || filter == 4 ? prev[i] : filter == 3 ? prev[i] >> 1 : 0;
    out[i] = static_cast<uint8_t>(in[i] + above);
  }
  for (size_t i = bpp; i < rowBytes; ++i) {
    int predicted = out[i - bpp]; // Sub
    if (filter == 2) {
      predicted = prev[i];
    } else if (filter == 3) {
      predicted = (out[i - bpp] + prev[i]) >> 1;
    } else if (filter == 4) {
      predicted = PaethPredictor(out[i - bpp], prev[i], prev[i - bpp]);
    }
    out[i] = static_cast<uint8_t>(in[i] + predicted);
  }
}

// The first row: the row above is zeros, so Up changes nothing, Average halves only the left
// neighbour and Paeth always predicts the left neighbour (Sub).
void UnfilterFirstRow(uint8_t filter, const uint8_t* in, uint8_t* out, size_t rowBytes,
                      size_t bpp) {
  for (size_t i = 0; i < rowBytes; ++i) {
    const int left = i < bpp ? 0 : out[i - bpp];
    const int predicted = filter == 1 || filter == 4 ? left : filter == 3 ? left >> 1 : 0;
    out[i] = static_cast<uint8_t>(in[i] + predicted);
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

inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i Abs16(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// Bytes 0, 1, ..., 15.
inline __m128i Iota() {
  return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <size_t Bpp> void SubSse(const uint8_t* in, uint8_t* out, size_t rowBytes) {
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    a = _mm_add_epi8(a, LoadPixel<Bpp>(in + i));
    StorePixel<Bpp>(out + i, a);
  }
}

template <size_t Bpp>
void AverageSse(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t rowBytes) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    const __m128i b = LoadPixel<Bpp>(prev + i);
    // (a + b) >> 1 without a carry out of the byte: the rounding-up average minus the lost bit.
    const __m128i average =
        _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    a = _mm_add_epi8(average, LoadPixel<Bpp>(in + i));
    StorePixel<Bpp>(out + i, a);
  }
}

template <size_t Bpp>
void PaethSse(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t rowBytes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  for (size_t i = 0; i + Bpp <= rowBytes; i += Bpp) {
    const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(prev + i), zero);
    const __m128i x = _mm_unpacklo_epi8(LoadPixel<Bpp>(in + i), zero);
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
    StorePixel<Bpp>(out + i, _mm_packus_epi16(a, a));
  }
}

// Paeth for 16-bit lanes with SSSE3's abs and SSE4.1's blends, arranged so that the chain through
// the left neighbour a is short: pa = |b - c| does not depend on a, pc = |a + b - 2c| is taken as
// |a - d| with d = 2c - b, and the choice is reordered: of b and c, b when pb <= pc; then a when
// pa is no larger than the smaller of pb and pc. Returns the choice among the lanes of ifA, ifB
// and ifC: the prediction itself, or the pixel it gives.
__attribute__((target("sse4.1"))) inline __m128i
PaethChoose16(__m128i a, __m128i b, __m128i c, __m128i ifA, __m128i ifB, __m128i ifC) {
  const __m128i pa = _mm_abs_epi16(_mm_sub_epi16(b, c));
  __m128i d = _mm_sub_epi16(_mm_add_epi16(c, c), b);
  __asm__("" : "+x"(d)); // kept whole: folded into a + b - 2c it would add a step to the chain
  const __m128i pb = _mm_abs_epi16(_mm_sub_epi16(a, c));
  const __m128i pc = _mm_abs_epi16(_mm_sub_epi16(a, d));
  const __m128i bOrC = _mm_blendv_epi8(ifB, ifC, _mm_cmpgt_epi16(pb, pc));
  return _mm_blendv_epi8(ifA, bOrC, _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)));
}

// Paeth predictions of 16 bytes at once.
__attribute__((target("sse4.1"))) inline __m128i PaethPredict8(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i aLow = _mm_cvtepu8_epi16(a), bLow = _mm_cvtepu8_epi16(b);
  const __m128i cLow = _mm_cvtepu8_epi16(c);
  const __m128i aHigh = _mm_unpackhi_epi8(a, zero), bHigh = _mm_unpackhi_epi8(b, zero);
  const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
  const __m128i low = PaethChoose16(aLow, bLow, cLow, aLow, bLow, cLow);
  const __m128i high = PaethChoose16(aHigh, bHigh, cHigh, aHigh, bHigh, cHigh);
  return _mm_packus_epi16(low, high);
}

// Paeth one pixel at a time from byte `start` (a whole pixel) to the end of the row.
template <size_t Bpp>
__attribute__((target("sse4.1"))) void
PaethSse41(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t start, size_t rowBytes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  if (start > 0) {
    a = _mm_cvtepu8_epi16(LoadPixel<Bpp>(out + start - Bpp));
    c = _mm_cvtepu8_epi16(LoadPixel<Bpp>(prev + start - Bpp));
  }
  for (size_t i = start; i + Bpp <= rowBytes; i += Bpp) {
    const __m128i b = _mm_cvtepu8_epi16(LoadPixel<Bpp>(prev + i));
    const __m128i x = _mm_cvtepu8_epi16(LoadPixel<Bpp>(in + i));
    // The pixels each choice gives are formed beside the choice, byte-wise so that each lane
    // stays within 0..255.
    a = PaethChoose16(a, b, c, _mm_add_epi8(x, a), _mm_add_epi8(x, b), _mm_add_epi8(x, c));
    c = b;
    StorePixel<Bpp>(out + i, _mm_packus_epi16(a, a));
  }
}

// Paeth that first guesses that every prediction is the pixel above, as it is for most pixels of
// a page (flat areas, vertical edges). A run of kGuessBlocks blocks of 16 / Bpp pixels is
// unfiltered as if by Up, and each pixel's prediction computed from its guessed neighbours: when
// every one is the pixel above, the guess was right (by induction from the run's exact left
// neighbour), and the blocks, which do not wait for each other, are kept. Otherwise the run is
// unfiltered pixel by pixel. Runs of both kinds come in stretches, so the branch is mostly
// foreseen.
template <size_t Bpp>
__attribute__((target("sse4.1"))) void PaethGuessingUp(const uint8_t* in, uint8_t* out,
                                                       const uint8_t* prev, size_t rowBytes) {
  constexpr size_t kBlockBytes = 16 / Bpp * Bpp;
  constexpr size_t kGuessBlocks = 4;
  constexpr size_t kRunBytes = kBlockBytes * kGuessBlocks;
  const __m128i inBlock = _mm_cmpgt_epi8(_mm_set1_epi8(kBlockBytes), Iota());
  // The first pixel's prediction is the pixel above.
  StorePixel<Bpp>(out, _mm_add_epi8(LoadPixel<Bpp>(in), LoadPixel<Bpp>(prev)));
  size_t i = Bpp;
  for (; i + kRunBytes + 16 - kBlockBytes <= rowBytes; i += kRunBytes) {
    // The left neighbour of each block in the top Bpp bytes.
    __m128i left = _mm_slli_si128(LoadPixel<Bpp>(out + i - Bpp), 16 - Bpp);
    __m128i guesses[kGuessBlocks];
    __m128i wrong = _mm_setzero_si128();
    for (size_t k = 0; k < kGuessBlocks; ++k) {
      const size_t at = i + k * kBlockBytes;
      const __m128i b = Load16(prev + at);
      guesses[k] = _mm_add_epi8(Load16(in + at), _mm_and_si128(b, inBlock));
      const __m128i predicted =
          PaethPredict8(_mm_alignr_epi8(guesses[k], left, 16 - Bpp), b, Load16(prev + at - Bpp));
      wrong = _mm_or_si128(wrong, _mm_andnot_si128(_mm_cmpeq_epi8(predicted, b), inBlock));
      left = _mm_slli_si128(guesses[k], 16 - kBlockBytes);
    }
    if (_mm_testz_si128(wrong, wrong)) {
      for (size_t k = 0; k < kGuessBlocks; ++k) {
        Store16(out + i + k * kBlockBytes, guesses[k]); // a block's last byte is rewritten next
      }
    } else {
      PaethSse41<Bpp>(in, out, prev, i, i + kRunBytes);
    }
  }
  PaethSse41<Bpp>(in, out, prev, i, rowBytes);
}

bool HasSse41() {
  static const bool has = __builtin_cpu_supports("sse4.1");
  return has;
}

void UpSse(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t rowBytes) {
  size_t i = 0;
  for (; i + 16 <= rowBytes; i += 16) {
    Store16(out + i, _mm_add_epi8(Load16(in + i), Load16(prev + i)));
  }
  for (; i < rowBytes; ++i) {
    out[i] = static_cast<uint8_t>(in[i] + prev[i]);
  }
}

template <size_t Bpp>
void UnfilterSse(TPngRowCode code, uint8_t filter, const uint8_t* in, uint8_t* out,
                 const uint8_t* prev, size_t rowBytes) {
  switch (filter) {
  case 1:
    SubSse<Bpp>(in, out, rowBytes);
    break;
  case 2:
    UpSse(in, out, prev, rowBytes);
    break;
  case 3:
    AverageSse<Bpp>(in, out, prev, rowBytes);
    break;
  default:
    if (code == TPngRowCode::Guessing) {
      PaethGuessingUp<Bpp>(in, out, prev, rowBytes);
    } else if (code == TPngRowCode::PixelChain) {
      PaethSse41<Bpp>(in, out, prev, 0, rowBytes);
    } else {
      PaethSse<Bpp>(in, out, prev, rowBytes);
    }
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

TPngRowCode BestPngRowCode() {
#if ORVANI_PNG_SSE
  return HasSse41() ? TPngRowCode::Guessing : TPngRowCode::Sse2;
#else
  return TPngRowCode::Scalar;
#endif
}

bool UnfilterPngRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prev,
                    size_t rowBytes, int bytesPerPixel) {
  static const TPngRowCode best = BestPngRowCode();
  return UnfilterPngRowWith(best, filter, in, out, prev, rowBytes, bytesPerPixel);
}

bool UnfilterPngRowWith(TPngRowCode code, uint8_t filter, const uint8_t* in, uint8_t* out,
                        const uint8_t* prev, size_t rowBytes, int bytesPerPixel) {
  if (filter > 4) {
    return false;
  }
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  if (filter == 0) {
    if (out != in) {
      std::memcpy(out, in, rowBytes);
    }
    return true;
  }
  if (prev == nullptr) {
    UnfilterFirstRow(filter, in, out, rowBytes, bpp);
    return true;
  }
#if ORVANI_PNG_SSE
  if (code != TPngRowCode::Scalar) {
    if (bpp == 4) {
      UnfilterSse<4>(code, filter, in, out, prev, rowBytes);
      return true;
    }
    if (bpp == 3) {
      UnfilterSse<3>(code, filter, in, out, prev, rowBytes);
      return true;
    }
    if (filter == 2) {
      UpSse(in, out, prev, rowBytes);
      return true;
    }
  }
#endif
  UnfilterScalar(filter, in, out, prev, rowBytes, bpp);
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
