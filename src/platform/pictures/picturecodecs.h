// The format decoders behind TPictureObject and the recognition of a format by its first bytes.
// Each decoder reads a whole file held in memory, checks the sizes it declares against the bytes
// present and the pixel limit before allocating, and writes every pixel of the result.
#pragma once

#include "platform/pictures/picture.h"

#include <cstddef>
#include <cstdint>

namespace orvani {

enum class TPictureFormat { Unknown, Png, Gif, Jpeg, Ilbm };

// The format named by the file's magic bytes.
TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size);

struct TDecodedPicture {
  TPixelBuffer Pixels;
  bool HasAlpha = false;
};

// Sets the size and takes the pixel storage: kPicErrCorrupt for a zero size, kPicErrTooLarge
// over TPictureObject::kMaxPixels, kPicErrCorrupt over dataLimit, kPicErrNoMemory when the memory
// cannot be had, else 0. dataLimit is the most pixels that the file's bytes can hold at the
// best compression its coding allows, so that a small damaged file cannot make us take the
// memory of a huge picture. extraBytes of working room are taken behind the pixels.
int AllocatePicturePixels(TPixelBuffer& out, uint64_t width, uint64_t height,
                          uint64_t dataLimit = UINT64_MAX, size_t extraBytes = 0);

// The most pixels of bitsPerPixel that a PNG file of fileSize bytes can hold.
uint64_t PngDataLimit(size_t fileSize, int bitsPerPixel);

// Each returns 0 or a TPictureError number. IFF ILBM has its own unit, platform/ilbm.h.
int DecodePng(const uint8_t* data, size_t size, TDecodedPicture& out);
// The general PNG reader (libpng with its transformations), also the reference that the faster
// readers are checked against.
int DecodePngWithLibpng(const uint8_t* data, size_t size, TDecodedPicture& out);
int DecodeGif(const uint8_t* data, size_t size, TDecodedPicture& out);
// GIF through giflib alone, the reference for our own LZW decoder.
int DecodeGifWithGiflib(const uint8_t* data, size_t size, TDecodedPicture& out);
int DecodeJpeg(const uint8_t* data, size_t size, TDecodedPicture& out);

} // namespace orvani
