// orvani-picturedecode [--ppm] FILE: decodes FILE as the program does (PNG, GIF, JPEG, IFF ILBM)
// and says its size; with --ppm it writes the pixels to standard output as a binary PPM instead,
// as netpbm's converters do. Exit status 1 with the loader's error on standard error when the
// file does not decode.
#include "platform/pictures/picture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
  std::printf("P6\n%d %d\n255\n", pixels.Width, pixels.Height);
  std::vector<unsigned char> row(static_cast<size_t>(pixels.Width) * 3);
  for (int y = 0; y < pixels.Height; ++y) {
    const uint32_t* source = pixels.Pixels.data() + static_cast<size_t>(y) * pixels.Width;
    for (int x = 0; x < pixels.Width; ++x) {
      row[3 * x] = static_cast<unsigned char>(source[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(source[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(source[x]);
    }
    if (std::fwrite(row.data(), 1, row.size(), stdout) != row.size()) {
      return 1;
    }
  }
  return 0;
}
