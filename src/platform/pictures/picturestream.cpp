// The stream reader of PNG is libpng's progressive reader with the transformations of the
// whole-file libpng reader (picture_png.cpp), so that the rows are the pixels that reader gives.
#include "platform/pictures/picturestream.h"
#include "platform/pictures/pngtransforms.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <png.h>

#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/picturestreamengine.h"

namespace orvani {

namespace {

// libpng requires an error handler that does not return; the jump lands at the setjmp of the Push
// that is running.
void OnPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

class TPngEngine : public TPictureStream::TEngine {
public:
  explicit TPngEngine(TPictureStream& owner) : owner_(owner) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
  }
  ~TPngEngine() override {
    // Either creation in the constructor may have failed. libpng returns at once when png_ is
    // null, and info_ is handed over only if it exists.
    png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  }

  bool Push(const uint8_t* data, size_t size) override {
    if (info_ == nullptr || failed_ || done_) {
      return false;
    }
    // Set again on each call, because a jump is valid only while the function that called setjmp
    // is still active. Errors from libpng and from Fail both arrive here, with the state that
    // outlives the jump held in members.
    if (setjmp(png_jmpbuf(png_))) {
      failed_ = true;
      return false;
    }
    png_set_progressive_read_fn(png_, this, OnInfo, OnRow, OnEnd);
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_process_data(png_, info_, const_cast<png_bytep>(data), size);
    return !failed_;
  }
  bool Complete() const override { return done_ && !failed_; }

private:
  static TPngEngine& Of(png_structp png) {
    return *static_cast<TPngEngine*>(png_get_progressive_ptr(png));
  }

  // The header: the same transformations as the whole-file reader; interlaced pictures, whose
  // rows come back pass after pass, are left to it.
  static void OnInfo(png_structp png, png_infop info) {
    TPngEngine& self = Of(png);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Taken before png_read_update_info, which changes the channel count to that of the expanded
    // rows. A 4-bit palette picture counts 1 * 4 = 4 bits here, not the 32 of its output.
    const int storedBitsPerPixel = png_get_channels(png, info) * bitDepth;
    const bool hasAlpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (interlace != PNG_INTERLACE_NONE) {
      self.Fail(png);
    }
    AskForPixelRows(png, colorType);
    png_read_update_info(png, info);
    // OnRow copies width * 4 bytes from each row, so any other row size must be refused before
    // pixels are allocated.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4 ||
        self.owner_.Allocate(width, height,
                             PngDataLimit(self.owner_.FileBound(), storedBitsPerPixel),
                             hasAlpha) != kPicErrNone) {
      self.Fail(png);
    }
    self.width_ = width;
    self.height_ = height;
  }

  // The copy comes before RowDone, whose release store makes the row's pixels visible to a reader
  // that loads the count. Row 0 reports 1 row ready.
  static void OnRow(png_structp png, png_bytep row, png_uint_32 y, int) {
    TPngEngine& self = Of(png);
    if (row == nullptr || y >= self.height_) {
      return;
    }
    std::memcpy(self.owner_.Rows() + size_t{y} * self.width_, row, size_t{self.width_} * 4);
    self.owner_.RowDone(static_cast<int>(y) + 1);
  }

  static void OnEnd(png_structp png, png_infop) { Of(png).done_ = true; }

  // Does not return, so the code after a call in OnInfo runs only for an accepted picture.
  void Fail(png_structp png) {
    failed_ = true;
    png_longjmp(png, 1);
  }

  TPictureStream& owner_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_uint_32 width_ = 0;
  png_uint_32 height_ = 0;
  bool failed_ = false;
  bool done_ = false;
};

} // namespace

TPictureStream::TPictureStream(uint64_t fileBytes) : fileBytes_(fileBytes) {}

// Defined here, where TEngine is a complete type, as the unique_ptr needs to delete it.
TPictureStream::~TPictureStream() = default;

bool TPictureStream::Push(const uint8_t* data, size_t size) {
  if (declined_) {
    return false;
  }
  if (!engine_) {
    // The format is known from the first eight bytes.
    const size_t take = std::min(size, sizeof head_ - headSize_);
    std::memcpy(head_ + headSize_, data, take);
    headSize_ += take;
    data += take;
    size -= take;
    if (headSize_ < sizeof head_) {
      return true;
    }
    switch (DetectPictureFormat(head_, headSize_)) {
    case TPictureFormat::Png:
      engine_ = std::make_unique<TPngEngine>(*this);
      break;
    case TPictureFormat::Gif:
      engine_ = MakeGifStreamEngine(*this);
      break;
    case TPictureFormat::Jpeg:
      engine_ = MakeJpegStreamEngine(*this);
      break;
    default:
      declined_ = true;
      return false;
    }
    // The engine has to see the file from its first byte, so the collected head is replayed before
    // the rest of this push.
    if (!engine_->Push(head_, headSize_)) {
      declined_ = true;
      return false;
    }
  }
  if (size > 0 && !engine_->Push(data, size)) {
    declined_ = true;
  }
  return !declined_;
}

uint64_t TPictureStream::FileBound() const {
  return fileBytes_ > 0 ? fileBytes_ : TPictureObject::kMaxFileBytes;
}

int TPictureStream::Allocate(uint32_t width, uint32_t height, uint64_t dataLimit, bool hasAlpha) {
  TPixelBuffer pixels;
  const int error = AllocatePicturePixels(pixels, width, height, dataLimit);
  if (error != kPicErrNone) {
    return error;
  }
  // The pointer and the height are read before the move, after which pixels no longer holds the
  // picture.
  rows_ = pixels.Pixels.data();
  height_ = pixels.Height;
  picture_ = TPictureObject::FromPixels(std::move(pixels), hasAlpha);
  return kPicErrNone;
}

std::shared_ptr<TPictureObject> TPictureStream::Finish() {
  // The engine's end mark alone is not enough: the count of reported rows must also match the
  // height.
  if (declined_ || !engine_ || !engine_->Complete() || !picture_ || RowsReady() != height_) {
    return nullptr;
  }
  return picture_;
}

} // namespace orvani
