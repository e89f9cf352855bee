// libFuzzer target for the fast picture readers: a PNG that the fast reader takes must get the
// same verdict from libpng alone, and a GIF the same from our LZW decoder as from giflib alone;
// when they decode, the same size, alpha flag and pixels. The first input byte chooses the format,
// so that mutations stay inside it; the signature is put in front of the rest.
#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/pngfast.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using TDecoder = int (*)(const uint8_t*, size_t, orvani::TDecodedPicture&);

// The fast PNG reader, or nothing to compare when it leaves the file to libpng.
int FastPngOnly(const uint8_t* data, size_t size, orvani::TDecodedPicture& out) {
  return orvani::DecodePngFast(data, size, out);
}

void Compare(const std::vector<uint8_t>& file, TDecoder ours, TDecoder reference) {
  orvani::TDecodedPicture a, b;
  const int errorA = ours(file.data(), file.size(), a);
  if (errorA == orvani::kPngFastDeclined) {
    return;
  }
  const int errorB = reference(file.data(), file.size(), b);
  if (errorA != errorB) {
    std::abort();
  }
  if (errorA != 0) {
    return;
  }
  if (a.Pixels.Width != b.Pixels.Width || a.Pixels.Height != b.Pixels.Height ||
      a.HasAlpha != b.HasAlpha || a.Pixels.Pixels.size() != b.Pixels.Pixels.size() ||
      std::memcmp(a.Pixels.Pixels.data(), b.Pixels.Pixels.data(),
                  a.Pixels.Pixels.size() * sizeof(uint32_t)) != 0) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size == 0) {
    return 0;
  }
  std::vector<uint8_t> file;
  // Whole files (the seeds) are taken as they are.
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
    file.assign(data, data + size);
    Compare(file, FastPngOnly, orvani::DecodePngWithLibpng);
  } else if (size >= 6 && std::memcmp(data, "GIF89a", 6) == 0) {
    file.assign(data, data + size);
    Compare(file, orvani::DecodeGif, orvani::DecodeGifWithGiflib);
  } else if (data[0] & 1) {
    file.assign(kPng, kPng + 8);
    file.insert(file.end(), data + 1, data + size);
    Compare(file, FastPngOnly, orvani::DecodePngWithLibpng);
  } else {
    file.assign({'G', 'I', 'F', '8', '9', 'a'});
    file.insert(file.end(), data + 1, data + size);
    Compare(file, orvani::DecodeGif, orvani::DecodeGifWithGiflib);
  }
  return 0;
}
