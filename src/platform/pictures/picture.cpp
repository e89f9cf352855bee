// Loading of picture objects: reading the file, choosing the decoder by the magic bytes, the
// thread's last error and the error texts.
#include "platform/pictures/picture.h"

#include "platform/pictures/ilbm.h"
#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/pixelpool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace orvani {
namespace {

// Only the two load functions write this. LoadFromMemory stores its result on success too, which
// clears an earlier error; FromPixels and KeepRows leave it alone.
thread_local int lastError = kPicErrNone;

// The file's bytes, in a block of the pixel pool: page pictures arrive as files of many megabytes
// one after another, and a reused block saves the page faults of a fresh one.
class TFileBytes {
public:
  ~TFileBytes() { ReturnPixelBlock(block_); }
  const uint8_t* Data() const { return static_cast<const uint8_t*>(block_.Data); }
  size_t Size() const { return size_; }

  // Returns 0 or a file error number (or kPicErrNoMemory).
  int Read(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // ENOTDIR means that a parent in the path is no directory, so the file cannot exist either.
      return errno == ENOENT || errno == ENOTDIR ? kPicErrFileNotFound : kPicErrFileRead;
    }
    // The reading is a function of its own so that the descriptor is closed here whichever way it
    // returns.
    const int result = ReadOpen(fd);
    close(fd);
    return result;
  }

private:
  int ReadOpen(int fd) {
    struct stat st;
    // Asks the open descriptor, not the path, so type and size belong to the very file being read.
    // A directory can be opened read-only and is turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      return kPicErrFileRead;
    }
    if (static_cast<uint64_t>(st.st_size) > TPictureObject::kMaxFileBytes) {
      return kPicErrTooLarge;
    }
    const size_t expected = static_cast<size_t>(st.st_size);
    // The extra byte keeps the request above zero for an empty file, which then passes with size 0
    // and fails in Decode as kPicErrUnknownType.
    block_ = AcquirePixelBlock(expected + 1);
    if (block_.Data == nullptr) {
      return kPicErrNoMemory;
    }
    // Reads until end of file; a file that grew meanwhile is cut at the size it had.
    uint8_t* bytes = static_cast<uint8_t*>(block_.Data);
    size_t got = 0;
    while (got < expected) {
      const ssize_t n = read(fd, bytes + got, expected - got);
      // A signal came before any byte was read; the same read is tried again.
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        return kPicErrFileRead;
      }
      // The file shrank after fstat: size_ becomes what was really read, and the decoder judges
      // the shorter data.
      if (n == 0) {
        break;
      }
      got += static_cast<size_t>(n);
    }
    size_ = got;
    return kPicErrNone;
  }

  TPixelBlock block_;
  size_t size_ = 0;
};

int Decode(const uint8_t* data, size_t size, TDecodedPicture& out) {
  switch (DetectPictureFormat(data, size)) {
  case TPictureFormat::Png:
    return DecodePng(data, size, out);
  case TPictureFormat::Gif:
    return DecodeGif(data, size, out);
  case TPictureFormat::Jpeg:
    return DecodeJpeg(data, size, out);
  case TPictureFormat::Ilbm:
    return DecodeIlbm(data, size, out);
  case TPictureFormat::Unknown:
    break;
  }
  return kPicErrUnknownType;
}

} // namespace

TPixelStore::TPixelStore(TPixelStore&& other) noexcept
    : data_(other.data_), size_(other.size_), blockBytes_(other.blockBytes_) {
  // Without emptying the source, both destructors would hand the same block to the pool.
  other.data_ = nullptr;
  other.size_ = 0;
  other.blockBytes_ = 0;
}

TPixelStore& TPixelStore::operator=(TPixelStore&& other) noexcept {
  // On self-assignment Release would give the block away before its pointer is taken over.
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    blockBytes_ = other.blockBytes_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.blockBytes_ = 0;
  }
  return *this;
}

bool TPixelStore::Allocate(size_t count, size_t extraBytes) {
  Release();
  // The first test keeps the product in the second from wrapping, and the second does the same for
  // the sum in the request below.
  if (count > SIZE_MAX / sizeof(uint32_t) || extraBytes > SIZE_MAX - count * sizeof(uint32_t)) {
    return false;
  }
  const TPixelBlock block = AcquirePixelBlock(count * sizeof(uint32_t) + extraBytes);
  if (block.Data == nullptr) {
    return false;
  }
  data_ = static_cast<uint32_t*>(block.Data);
  // Counts the pixels only: the extra bytes lie behind end() and are covered by blockBytes_ alone.
  size_ = count;
  blockBytes_ = block.Bytes;
  return true;
}

void TPixelStore::Release() {
  if (data_ != nullptr) {
    ReturnPixelBlock({data_, blockBytes_});
  }
  data_ = nullptr;
  size_ = 0;
  blockBytes_ = 0;
}

// Each test checks the size before it touches the bytes, so short or empty data ends as Unknown.
// For ILBM, bytes 4 to 7, the length of the FORM chunk, are not looked at.
TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
    return TPictureFormat::Png;
  }
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
    return TPictureFormat::Gif;
  }
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return TPictureFormat::Jpeg;
  }
  if (size >= 12 && std::memcmp(data, "FORM", 4) == 0 && std::memcmp(data + 8, "ILBM", 4) == 0) {
    return TPictureFormat::Ilbm;
  }
  return TPictureFormat::Unknown;
}

int AllocatePicturePixels(TPixelBuffer& out, uint64_t width, uint64_t height, uint64_t dataLimit,
                          size_t extraBytes) {
  if (width == 0 || height == 0) {
    return kPicErrCorrupt;
  }
  // Each side is held to 2^28 first, so the product is at most 2^56 and cannot wrap. Passing all
  // three tests also means that both sides fit an int.
  if (width > TPictureObject::kMaxPixels || height > TPictureObject::kMaxPixels ||
      width * height > TPictureObject::kMaxPixels) {
    return kPicErrTooLarge;
  }
  // The caller's bound on what its data can encode. A Huffman-coded JPEG of 1000 bytes has the
  // limit 1000 * 8 * 64 = 512000, so a header claiming 1000 x 600 is refused before memory is
  // taken.
  if (width * height > dataLimit) {
    return kPicErrCorrupt;
  }
  if (!out.Pixels.Allocate(static_cast<size_t>(width * height), extraBytes)) {
    return kPicErrNoMemory;
  }
  out.Width = static_cast<int>(width);
  out.Height = static_cast<int>(height);
  return kPicErrNone;
}

int PictureLastError() {
  return lastError;
}

std::string PictureErrorText(int errorNumber) {
  switch (errorNumber) {
  case kPicErrUnknownType:
    return "Unknown picture format";
  case kPicErrCorrupt:
    return "Picture data damaged or incomplete";
  case kPicErrTooLarge:
    return "Picture too large";
  case kPicErrNoMemory:
    return "Not enough memory for the picture";
  case kPicErrUnsupported:
    return "Picture variant not supported";
  default:
    return "";
  }
}

std::unique_ptr<TPictureObject> TPictureObject::LoadFromMemory(const uint8_t* data, size_t size) {
  TDecodedPicture decoded;
  int error;
  try {
    // Containers inside a decoder, such as the GIF line buffer, may throw; that becomes an error
    // number like the others.
    error = Decode(data, size, decoded);
  } catch (const std::bad_alloc&) {
    error = kPicErrNoMemory;
  }
  lastError = error;
  if (error != kPicErrNone) {
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used.
  std::unique_ptr<TPictureObject> picture(new TPictureObject);
  picture->pixels_ = std::move(decoded.Pixels);
  picture->hasAlpha_ = decoded.HasAlpha;
  return picture;
}

std::unique_ptr<TPictureObject> TPictureObject::FromPixels(TPixelBuffer pixels, bool hasAlpha) {
  std::unique_ptr<TPictureObject> picture(new TPictureObject);
  picture->pixels_ = std::move(pixels);
  picture->hasAlpha_ = hasAlpha;
  return picture;
}

bool TPictureObject::KeepRows(int first, int count) {
  TPixelBuffer& p = pixels_;
  // The range is cut to the rows still held, as an earlier call may have dropped some. With rows 0
  // to 999 held, first 900 and count 300 give 900 to 1000; a negative count gives an empty band.
  const int from = std::clamp(first, p.Top, p.Top + p.HeldRows());
  const int to = std::clamp(first + std::max(count, 0), from, p.Top + p.HeldRows());
  const size_t keep = static_cast<size_t>(to - from) * p.Width;
  // Below a pooled block's size the pool would not get a page buffer back.
  if (p.Pixels.size() * sizeof(uint32_t) < 2 * kPooledBlockMin || keep * 2 > p.Pixels.size()) {
    return false;
  }
  TPixelStore band;
  if (keep > 0) {
    // The band is filled apart from pixels_, so a failure leaves the picture as it was.
    if (!band.Allocate(keep)) {
      return false;
    }
    std::memcpy(band.data(), p.Pixels.data() + static_cast<size_t>(from - p.Top) * p.Width,
                keep * sizeof(uint32_t));
  }
  // Pointers taken from Pixels() before this are no longer valid.
  p.Pixels = std::move(band); // the page buffer goes back to the pool
  p.Top = from;
  return true;
}

std::unique_ptr<TPictureObject> TPictureObject::LoadFromFile(const std::string& path) {
  TFileBytes file;
  const int error = file.Read(path);
  if (error != kPicErrNone) {
    lastError = error;
    return nullptr;
  }
  // The file's block must outlive the decoding; it goes back to the pool when this function
  // returns.
  return LoadFromMemory(file.Data(), file.Size());
}

} // namespace orvani
