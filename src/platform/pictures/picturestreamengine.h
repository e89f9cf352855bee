// The reader of one format inside a TPictureStream: it takes the file's bytes as they come,
// allocates the picture through the stream once it knows the size, writes rows into the stream's
// pixels and reports them with RowDone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pictures/picturestream.h"

namespace orvani {

struct TPictureStream::TEngine {
  virtual ~TEngine() = default;
  // False when the stream cannot go on.
  virtual bool Push(const uint8_t* data, size_t size) = 0;
  // Every row was decoded and the file read as far as the whole-file decoder reads it.
  virtual bool Complete() const = 0;
};

// GIF (gifstream.cpp) and JPEG (jpegstream.cpp).
std::unique_ptr<TPictureStream::TEngine> MakeGifStreamEngine(TPictureStream& owner);
std::unique_ptr<TPictureStream::TEngine> MakeJpegStreamEngine(TPictureStream& owner);

} // namespace orvani
