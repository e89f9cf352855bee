// TPictureObject: a decoded picture (PNG, GIF first frame, JPEG, IFF ILBM) held as 32-bit pixels,
// ready to be drawn. It stands for the platform's picture loaders: loading, header, drawing handle
// and release. Decoding happens once, straight into the buffer that is later drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvani {

// Error numbers of a failed load, per thread (as the platform's last-error number). Numbers below
// 2000 are file errors; 2000 and above are loader errors and have a text.
enum TPictureError : int {
  kPicErrNone = 0,
  kPicErrFileNotFound = 205,
  kPicErrFileRead = 223,
  kPicErrUnknownType = 2001,  // not a picture of a known format
  kPicErrCorrupt = 2002,      // header or data damaged or truncated
  kPicErrTooLarge = 2003,     // over the pixel limit or sizes that the file cannot hold
  kPicErrNoMemory = 2004,
  kPicErrUnsupported = 2005,  // a known format in a variant the loader does not read
};

int PictureLastError();                        // last error of the calling thread, 0 after success
std::string PictureErrorText(int errorNumber); // text of a loader error, empty for numbers < 2000

// Pixels are 0xAARRGGBB in native byte order (QImage::Format_ARGB32), rows without padding.
struct TPixelBuffer {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

class TPictureObject {
public:
  static constexpr uint64_t kMaxPixels = 256ull * 1024 * 1024;

  // Decodes the file. Returns null and sets PictureLastError on failure.
  static std::unique_ptr<TPictureObject> LoadFromFile(const std::string& path);
  // Decodes bytes in memory (embedded artwork, fuzzing).
  static std::unique_ptr<TPictureObject> LoadFromMemory(const uint8_t* data, size_t size);

  // Width and height from the picture's header.
  int Width() const { return pixels_.Width; }
  int Height() const { return pixels_.Height; }
  const TPixelBuffer& Pixels() const { return pixels_; }
  bool HasAlpha() const { return hasAlpha_; }

private:
  TPictureObject() = default;
  TPixelBuffer pixels_;
  bool hasAlpha_ = false;
};

} // namespace orvani
