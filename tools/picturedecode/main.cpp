// orvani-picturedecode [--ppm] FILE: decodes FILE as the program does (PNG, GIF, JPEG, IFF ILBM)
// and says its size; with --ppm it writes the pixels to standard output as a binary PPM instead,
// as netpbm's converters do. Exit status 1 with the loader's error on standard error when the
// file does not decode.
#include "platform/pictures/picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Packs `count` pixels 0x??RRGGBB into RGB bytes; four at a time with SSSE3 where the processor
// has it.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void PackRgbSsse3(const uint32_t* source, size_t count,
                                                   unsigned char* out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  size_t x = 0;
  // Each store writes 16 bytes of which 12 are kept; the last group goes through the scalar loop
  // so that nothing is written past the row.
  for (; x + 6 <= count; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(four, order));
  }
  for (; x < count; ++x) {
    out[3 * x] = static_cast<unsigned char>(source[x] >> 16);
    out[3 * x + 1] = static_cast<unsigned char>(source[x] >> 8);
    out[3 * x + 2] = static_cast<unsigned char>(source[x]);
  }
}
#endif

void PackRgb(const uint32_t* source, size_t count, unsigned char* out) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    PackRgbSsse3(source, count, out);
    return;
  }
#endif
  for (size_t x = 0; x < count; ++x) {
    out[3 * x] = static_cast<unsigned char>(source[x] >> 16);
    out[3 * x + 1] = static_cast<unsigned char>(source[x] >> 8);
    out[3 * x + 2] = static_cast<unsigned char>(source[x]);
  }
}

bool WriteAll(const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Writes the picture as a binary PPM to standard output, in pieces of about 256 KiB packed into
// one reused buffer.
bool WritePpm(const orvani::TPixelBuffer& pixels) {
  const std::string header =
      "P6\n" + std::to_string(pixels.Width) + " " + std::to_string(pixels.Height) + "\n255\n";
  if (!WriteAll(reinterpret_cast<const unsigned char*>(header.data()), header.size())) {
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(pixels.Width) * 3;
  const size_t rowsPerPiece = std::max<size_t>(1, (256u << 10) / std::max<size_t>(rowBytes, 1));
  std::vector<unsigned char> piece(rowsPerPiece * rowBytes);
  for (size_t y = 0; y < static_cast<size_t>(pixels.Height); y += rowsPerPiece) {
    const size_t rows = std::min(rowsPerPiece, static_cast<size_t>(pixels.Height) - y);
    PackRgb(pixels.Pixels.data() + y * pixels.Width, rows * pixels.Width, piece.data());
    if (!WriteAll(piece.data(), rows * rowBytes)) {
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  bool ppm = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ppm") == 0) {
      ppm = true;
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: orvani-picturedecode [--ppm] FILE\n");
    return 2;
  }
  const auto picture = orvani::TPictureObject::LoadFromFile(path);
  if (!picture) {
    const int error = orvani::PictureLastError();
    std::fprintf(stderr, "%s: error %d %s\n", path, error, orvani::PictureErrorText(error).c_str());
    return 1;
  }
  if (!ppm) {
    std::printf("%d x %d%s\n", picture->Width(), picture->Height(),
                picture->HasAlpha() ? ", alpha" : "");
    return 0;
  }
  const orvani::TPixelBuffer& pixels = picture->Pixels();
  if (!WritePpm(pixels)) {
    std::fprintf(stderr, "%s: writing the PPM failed: %s\n", path, std::strerror(errno));
    return 1;
  }
  return 0;
}
