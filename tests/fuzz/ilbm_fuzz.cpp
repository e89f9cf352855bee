// libFuzzer target for the picture loaders: the format dispatch and every decoder behind it, the
// IFF ILBM reader first (its seeds are ILBM files). A decoded picture must be as large as it says
// and every pixel readable; a refused one must leave a loader error number.
#include "platform/pictures/picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto picture = orvani::TPictureObject::LoadFromMemory(data, size);
  if (!picture) {
    if (orvani::PictureLastError() < 2000) {
      std::abort();
    }
    return 0;
  }
  const orvani::TPixelBuffer& pixels = picture->Pixels();
  if (pixels.Width <= 0 || pixels.Height <= 0 ||
      pixels.Pixels.size() != static_cast<size_t>(pixels.Width) * pixels.Height) {
    std::abort();
  }
  uint32_t sum = 0;
  for (uint32_t p : pixels.Pixels) {
    sum += p; // every pixel was written: MemorySanitizer and ASan see reads of the whole buffer
  }
  if (!picture->HasAlpha()) {
    for (uint32_t p : pixels.Pixels) {
      if ((p >> 24) != 0xFF) {
        std::abort(); // an opaque picture must be opaque everywhere
      }
    }
  }
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
