// JPEG through TurboJPEG's one-call compressor, into a buffer it sizes itself.
#include "render/jpegwriter.h"

#include <stdexcept>
#include <turbojpeg.h>

namespace orvani::render {
namespace {

struct TCompressor {
  tjhandle Handle = tjInitCompress();
  unsigned char* Buffer = nullptr;
  ~TCompressor() {
    tjFree(Buffer);
    if (Handle != nullptr) {
      tjDestroy(Handle);
    }
  }
};

} // namespace

std::string WriteJpeg(const TRgbPicture& picture) {
  TCompressor jpeg;
  if (jpeg.Handle == nullptr) {
    throw std::runtime_error("JPEG encoder could not be started");
  }
  unsigned long size = 0;
  // 4:2:0 halves the colour planes both ways: the usual form on the web and the fastest to code.
  // The fast DCT is a little less exact than the default one, which at quality 85 is small
  // beside what 4:2:0 gives up.
  if (tjCompress2(jpeg.Handle, picture.Rgb.data(), picture.Width, 0, picture.Height, TJPF_RGB,
                  &jpeg.Buffer, &size, TJSAMP_420, kJpegQuality, TJFLAG_FASTDCT) != 0) {
    throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(jpeg.Handle));
  }
  return std::string(reinterpret_cast<const char*>(jpeg.Buffer), size);
}

std::pair<int, int> JpegSize(std::string_view jpeg) {
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  const bool read = handle != nullptr &&
                    tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                                        static_cast<unsigned long>(jpeg.size()), &width, &height,
                                        &subsampling, &colourspace) == 0;
  if (handle != nullptr) {
    tjDestroy(handle);
  }
  return read ? std::pair{width, height} : std::pair{0, 0};
}

} // namespace orvani::render
