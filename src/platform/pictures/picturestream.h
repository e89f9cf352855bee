// A picture decoded while its file arrives: bytes are pushed as they come, and the rows decoded so
// far can be drawn before the last byte. Rows come in order and are final once reported, so a
// reader of rows below RowsReady() never meets a row being written. Formats and variants read
// this way: PNG that is not interlaced (through libpng's progressive reader, the reference of
// the fast PNG reader), GIF whose first frame covers the screen without interlace (the page form;
// gifstream.cpp), and Huffman-coded JPEG that is not progressive (libjpeg; jpegstream.cpp). Any
// other file is declined at once and decoded whole at the end, as always; so is one the stream
// reader finds damaged or unusual.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pictures/picture.h"

namespace orvani {

class TPictureStream {
public:
  // fileBytes: the announced size of the file, 0 when unknown (it bounds the picture's size, as
  // the file's size does for the whole-file decoders).
  explicit TPictureStream(uint64_t fileBytes);
  ~TPictureStream();
  TPictureStream(const TPictureStream&) = delete;
  TPictureStream& operator=(const TPictureStream&) = delete;

  // The next bytes of the file. False once the stream is no longer read (declined, damaged, or
  // already complete with bytes to spare); later pushes change nothing.
  bool Push(const uint8_t* data, size_t size);
  bool Declined() const { return declined_; }

  // Rows 0 to RowsReady() - 1 of Picture() are decoded and will not change. The picture exists
  // once the header was read (null before) and keeps its pixels where they are; a reader on
  // another thread takes it and the count through a synchronised hand-over and draws only those
  // rows, while the stream goes on writing the rows below.
  int RowsReady() const { return rowsReady_.load(std::memory_order_acquire); }
  std::shared_ptr<const TPictureObject> Picture() const { return picture_; }

  // After the last byte: the picture when every row was decoded, else null (decode the file).
  std::shared_ptr<TPictureObject> Finish();

  struct TEngine; // a format's stream reader
  // The engines' side: the size is known (pixels allocated, 0) or refused (a TPictureError, also
  // when more pixels are claimed than dataLimit, the format's bound for the file's bytes).
  int Allocate(uint32_t width, uint32_t height, uint64_t dataLimit, bool hasAlpha);
  uint32_t* Rows() { return rows_; }
  void RowDone(int rows) { rowsReady_.store(rows, std::memory_order_release); }
  uint64_t FileBytes() const { return fileBytes_; }
  // The file's size for the bounds: the announced one, else the largest the loaders take.
  uint64_t FileBound() const;

private:
  uint64_t fileBytes_;
  std::unique_ptr<TEngine> engine_;
  uint8_t head_[8] = {};
  size_t headSize_ = 0;
  bool declined_ = false;
  std::shared_ptr<TPictureObject> picture_;
  uint32_t* rows_ = nullptr; // picture_'s pixels, written here alone
  int height_ = 0;
  std::atomic<int> rowsReady_{0};
};

} // namespace orvani
