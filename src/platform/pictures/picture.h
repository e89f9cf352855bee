// TPictureObject: a decoded picture (PNG, GIF first frame, JPEG, IFF ILBM) held as 32-bit pixels,
// ready to be drawn. It stands for the platform's picture loaders: loading, header, drawing handle
// and release. Decoding happens once, straight into the buffer that is later drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvani {

// Error numbers of a failed load, per thread (as the platform's last-error number). Numbers below
// 2000 are file errors; 2000 and above are loader errors and have a text.
enum TPictureError : int {
  kPicErrNone = 0,
  kPicErrFileNotFound = 205,
  kPicErrFileRead = 223,
  kPicErrUnknownType = 2001, // not a picture of a known format
  kPicErrCorrupt = 2002,     // header or data damaged or truncated
  kPicErrTooLarge = 2003,    // over the pixel limit (TPictureObject::kMaxPixels)
  kPicErrNoMemory = 2004,
  kPicErrUnsupported = 2005, // a known format in a variant the loader does not read
};

int PictureLastError();                        // last error of the calling thread, 0 after success
std::string PictureErrorText(int errorNumber); // text of a loader error, empty for numbers < 2000

// Storage of a picture's pixels: a block taken from the page-buffer pool (platform/pixelpool.h)
// and handed back to it when the store is released, so that the next page picture decodes into
// memory that is already mapped. Reads like a std::vector<uint32_t>; move-only. Allocate leaves
// the contents undefined: the decoder writes every pixel.
class TPixelStore {
public:
  TPixelStore() = default;
  TPixelStore(const TPixelStore&) = delete;
  TPixelStore& operator=(const TPixelStore&) = delete;
  TPixelStore(TPixelStore&& other) noexcept;
  TPixelStore& operator=(TPixelStore&& other) noexcept;
  ~TPixelStore() { Release(); }

  // Takes room for count pixels and extraBytes more behind them (working room of a decoder that
  // stages its input in the same block); false (and empty) when the memory cannot be had.
  bool Allocate(size_t count, size_t extraBytes = 0);
  void Release();

  uint32_t* data() { return data_; }
  const uint32_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint32_t& operator[](size_t i) { return data_[i]; }
  const uint32_t& operator[](size_t i) const { return data_[i]; }
  uint32_t* begin() { return data_; }
  uint32_t* end() { return data_ + size_; }
  const uint32_t* begin() const { return data_; }
  const uint32_t* end() const { return data_ + size_; }

private:
  uint32_t* data_ = nullptr;
  size_t size_ = 0;
  size_t blockBytes_ = 0;
};

// Pixels are 0xAARRGGBB in native byte order (QImage::Format_ARGB32, not premultiplied), rows
// without padding: pixel (x, y) is Pixels[(y - Top) * Width + x]. Every row is held (Top 0)
// until the picture keeps only a band of its rows (TPictureObject::KeepRows).
struct TPixelBuffer {
  int Width = 0;
  int Height = 0;
  TPixelStore Pixels;
  int Top = 0; // the picture row of the first row held
  int HeldRows() const { return Width == 0 ? 0 : static_cast<int>(Pixels.size() / Width); }
};

class TPictureObject {
public:
  static constexpr uint64_t kMaxPixels = 256ull * 1024 * 1024;
  // The largest picture file read: a picture at the pixel limit stored as raw 32-bit pixels, with
  // room for headers, palettes and chunk framing. A larger file is refused with kPicErrTooLarge
  // before it is read, and a download is cut at this size.
  static constexpr uint64_t kMaxFileBytes = kMaxPixels * 4 + 16ull * 1024 * 1024;

  // Decodes the file; the format is taken from the file's first bytes, not from its name.
  // Returns null and sets PictureLastError on failure. The file is closed on return and may be
  // deleted at once.
  static std::unique_ptr<TPictureObject> LoadFromFile(const std::string& path);
  // Decodes bytes in memory (embedded artwork, fuzzing).
  static std::unique_ptr<TPictureObject> LoadFromMemory(const uint8_t* data, size_t size);
  // A picture of pixels made elsewhere (a page picture with a delta applied).
  static std::unique_ptr<TPictureObject> FromPixels(TPixelBuffer pixels, bool hasAlpha);

  // Width and height from the picture's header.
  int Width() const { return pixels_.Width; }
  int Height() const { return pixels_.Height; }
  const TPixelBuffer& Pixels() const { return pixels_; }
  // True when some pixel may be less than opaque (alpha channel, mask or transparent colour);
  // false means every pixel's alpha is 0xFF.
  bool HasAlpha() const { return hasAlpha_; }

  // Keeps only rows [first, first + count) (cut to the picture), copied into a block of their
  // own, and hands the picture's block back to the pool, so that the next page decodes into it
  // while this one still shows what is on screen. Width and Height stay; Pixels().Top is the
  // first row held. Does nothing (false) when the band would not save at least half the
  // pixels, when the picture is small, or when no memory can be had for the band.
  bool KeepRows(int first, int count);

private:
  TPictureObject() = default;
  TPixelBuffer pixels_;
  bool hasAlpha_ = false;
};

} // namespace orvani
