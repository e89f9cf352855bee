// libFuzzer target for the reader of pictures as they arrive (PNG and GIF): the input is pushed
// in pieces whose sizes come from its first byte. Rows reported ready must never change, and a
// finished picture must be exactly the whole-file decoder's.
#include "platform/pictures/picture.h"
#include "platform/pictures/picturestream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const size_t piece = size_t{data[0]} * 7 + 1;
  ++data;
  --size;
  orvani::TPictureStream stream(size);
  std::vector<uint32_t> seen; // the rows reported so far, as they were then
  for (size_t at = 0; at < size; at += piece) {
    stream.Push(data + at, std::min(piece, size - at));
    const int ready = stream.RowsReady();
    if (ready == 0) {
      continue;
    }
    const orvani::TPixelBuffer& pixels = stream.Picture()->Pixels();
    const size_t count = size_t(ready) * size_t(pixels.Width);
    if (ready > pixels.Height || count < seen.size() ||
        (!seen.empty() && std::memcmp(pixels.Pixels.data(), seen.data(), seen.size() * 4) != 0)) {
      std::abort(); // more rows than the picture has, or a reported row changed
    }
    seen.assign(pixels.Pixels.begin(), pixels.Pixels.begin() + static_cast<std::ptrdiff_t>(count));
  }
  const auto finished = stream.Finish();
  if (!finished) {
    return 0;
  }
  const auto whole = orvani::TPictureObject::LoadFromMemory(data, size);
  if (!whole || whole->Width() != finished->Width() || whole->Height() != finished->Height() ||
      whole->HasAlpha() != finished->HasAlpha() ||
      std::memcmp(whole->Pixels().Pixels.data(), finished->Pixels().Pixels.data(),
                  whole->Pixels().Pixels.size() * 4) != 0) {
    std::abort(); // the stream's picture is not the whole-file decoder's
  }
  return 0;
}
