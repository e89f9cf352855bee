// JPEG rows while the file arrives: libjpeg (from libjpeg-turbo, as TurboJPEG of the whole-file
// decoder) with a source that suspends when the bytes so far are used up, decoding scanline by
// scanline into the picture's pixels with the settings TurboJPEG uses (the slow integer DCT,
// smooth upsampling, 0xAARRGGBB words), so that the rows are the whole-file decoder's. Baseline
// and extended Huffman-coded files of grey, YCbCr or RGB only: progressive (its rows change with
// every scan), arithmetic-coded and CMYK files are declined, and so is any file libjpeg warns
// about; they are decoded whole, as always.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <vector>

#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/picturestreamengine.h"

namespace orvani {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE kArgb32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kArgb32Space = JCS_EXT_ARGB;
#endif

struct TErrors {
  jpeg_error_mgr Manager;
  jmp_buf Jump;
  bool Warned = false;
};

void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TErrors*>(info->err)->Jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0) {
    reinterpret_cast<TErrors*>(info->err)->Warned = true; // damaged data: left to the decoder
  }
}

// The bytes pushed and not yet read, and a skip that reaches past them.
struct TSource {
  jpeg_source_mgr Manager;
  std::vector<uint8_t> Held;
  size_t Skip = 0;
};

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr) {
  return FALSE; // suspend until more bytes come
}
void SkipInput(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<TSource*>(info->src);
  if (count <= 0) {
    return;
  }
  const size_t n = static_cast<size_t>(count);
  const size_t now = std::min(n, source->Manager.bytes_in_buffer);
  source->Manager.next_input_byte += now;
  source->Manager.bytes_in_buffer -= now;
  source->Skip += n - now;
}
void TermSource(j_decompress_ptr) {}

class TJpegEngine : public TPictureStream::TEngine {
public:
  explicit TJpegEngine(TPictureStream& owner) : owner_(owner) {
    info_.err = jpeg_std_error(&errors_.Manager);
    errors_.Manager.error_exit = OnError;
    errors_.Manager.emit_message = OnMessage;
    if (setjmp(errors_.Jump)) {
      failed_ = true;
      return;
    }
    jpeg_create_decompress(&info_);
    created_ = true;
    source_.Manager = {nullptr,   0, InitSource, FillInput, SkipInput, jpeg_resync_to_restart,
                       TermSource};
    info_.src = &source_.Manager;
  }
  ~TJpegEngine() override {
    if (created_) {
      jpeg_destroy_decompress(&info_);
    }
  }

  bool Push(const uint8_t* data, size_t size) override {
    if (failed_ || done_) {
      return false;
    }
    Hold(data, size);
    if (setjmp(errors_.Jump)) {
      failed_ = true;
      return false;
    }
    Decode();
    failed_ = failed_ || errors_.Warned;
    return !failed_;
  }
  bool Complete() const override { return done_ && !failed_; }

private:
  // Keeps the unread bytes and the new ones in one buffer for libjpeg.
  void Hold(const uint8_t* data, size_t size) {
    std::vector<uint8_t>& held = source_.Held;
    held.erase(held.begin(),
               held.end() - static_cast<std::ptrdiff_t>(source_.Manager.bytes_in_buffer));
    const size_t skipped = std::min(source_.Skip, size);
    source_.Skip -= skipped;
    held.insert(held.end(), data + skipped, data + size);
    source_.Manager.next_input_byte = held.data();
    source_.Manager.bytes_in_buffer = held.size();
  }

  // Goes on as far as the bytes allow: the header, the start, the scanlines, the end.
  void Decode() {
    if (stage_ == 0) {
      if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) {
        return; // suspended
      }
      const bool plain = info_.jpeg_color_space == JCS_GRAYSCALE ||
                         info_.jpeg_color_space == JCS_YCbCr || info_.jpeg_color_space == JCS_RGB;
      // Huffman coding spends at least one bit on every 8x8 block, as the whole-file decoder's
      // bound says.
      if (info_.progressive_mode || info_.arith_code || !plain ||
          owner_.Allocate(info_.image_width, info_.image_height, owner_.FileBound() * 8 * 64,
                          false) != kPicErrNone) {
        failed_ = true;
        return;
      }
      info_.out_color_space = kArgb32Space;
      info_.dct_method = JDCT_ISLOW;
      info_.do_fancy_upsampling = TRUE;
      stage_ = 1;
    }
    if (stage_ == 1) {
      if (!jpeg_start_decompress(&info_)) {
        return;
      }
      if (info_.output_width != info_.image_width || info_.output_components != 4) {
        failed_ = true;
        return;
      }
      stage_ = 2;
    }
    while (stage_ == 2 && info_.output_scanline < info_.output_height && !errors_.Warned) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(owner_.Rows() +
                                                size_t{info_.output_scanline} * info_.output_width);
      if (jpeg_read_scanlines(&info_, &row, 1) == 0) {
        return;
      }
      owner_.RowDone(static_cast<int>(info_.output_scanline));
    }
    if (stage_ == 2 && !errors_.Warned && jpeg_finish_decompress(&info_)) {
      done_ = true; // read to its end, as the whole-file decoder reads it
    }
  }

  TPictureStream& owner_;
  jpeg_decompress_struct info_{};
  TErrors errors_{};
  TSource source_;
  int stage_ = 0; // 0 header, 1 start, 2 scanlines
  bool created_ = false;
  bool failed_ = false;
  bool done_ = false;
};

} // namespace

std::unique_ptr<TPictureStream::TEngine> MakeJpegStreamEngine(TPictureStream& owner) {
  return std::make_unique<TJpegEngine>(owner);
}

} // namespace orvani
