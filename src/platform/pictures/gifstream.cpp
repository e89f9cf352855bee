// GIF rows while the file arrives, for the page form only: a first frame that covers the logical
// screen, not interlaced, with codes of 2 to 8 bits at the start. The header and extensions are
// read as giflib reads them, the image data code by code in the same way as our whole-file LZW
// decoder (giflzw.cpp: the output is the dictionary), so that the pixels are the whole-file
// decoder's. A pixel is final once written, as later codes only copy what stands before them; a
// row is reported when its last pixel is. Anything else, or any code that decoder would leave to
// giflib, declines: the rows reported so far stay right, and the file is decoded whole.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/picturestreamengine.h"

namespace orvani {
namespace {

constexpr uint32_t kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

// What precedes the first frame's image data.
struct TGifHead {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Colours[256] = {};
  bool Transparent = false;
  int MinCodeSize = 0;
};

enum class TRead { More, Done, Decline };

// Reads a colour table of 2^bits entries at pos into colours (the rest black, as the whole-file
// decoder maps indexes outside the table).
TRead ReadColours(const std::vector<uint8_t>& b, size_t& pos, int bits, uint32_t* colours) {
  const size_t count = size_t{1} << bits;
  if (b.size() - pos < count * 3) {
    return TRead::More;
  }
  std::fill(colours, colours + 256, 0xFF000000u);
  for (size_t i = 0; i < count; ++i, pos += 3) {
    colours[i] = 0xFF000000u | uint32_t{b[pos]} << 16 | uint32_t{b[pos + 1]} << 8 | b[pos + 2];
  }
  return TRead::Done;
}

// Skips an extension's sub-blocks at pos (after its label); a graphic control extension's first
// block of at least 4 bytes sets the transparent index (-1 for none), as the whole-file decoder
// reads it.
TRead SkipExtension(const std::vector<uint8_t>& b, size_t& pos, bool control, int& transparent) {
  for (bool first = true;; first = false) {
    if (pos >= b.size()) {
      return TRead::More;
    }
    const size_t n = b[pos++];
    if (n == 0) {
      return TRead::Done;
    }
    if (b.size() - pos < n) {
      return TRead::More;
    }
    if (first && control && n >= 4) {
      transparent = (b[pos] & 0x01) != 0 ? b[pos + 3] : -1;
    }
    pos += n;
  }
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
}

// Reads b from the start up to the first frame's image data, which begins at end.
TRead ReadHead(const std::vector<uint8_t>& b, TGifHead& head, size_t& end) {
  if (b.size() < 13) {
    return TRead::More;
  }
  const uint32_t screenWidth = Word(b, 6);
  const uint32_t screenHeight = Word(b, 8);
  size_t pos = 13;
  uint32_t global[256];
  const bool hasGlobal = (b[10] & 0x80) != 0;
  if (hasGlobal && ReadColours(b, pos, (b[10] & 7) + 1, global) == TRead::More) {
    return TRead::More;
  }
  int transparent = -1;
  for (;;) {
    if (b.size() - pos < 2) {
      return TRead::More;
    }
    if (b[pos] != 0x21) {
      break;
    }
    const bool control = b[pos + 1] == 0xF9;
    pos += 2;
    if (const TRead r = SkipExtension(b, pos, control, transparent); r != TRead::Done) {
      return r;
    }
  }
  if (b[pos] != 0x2C) {
    return TRead::Decline; // the end, or a record giflib refuses
  }
  if (b.size() - pos < 10) {
    return TRead::More;
  }
  const uint32_t left = Word(b, pos + 1), top = Word(b, pos + 3);
  head.Width = Word(b, pos + 5);
  head.Height = Word(b, pos + 7);
  const uint8_t flags = b[pos + 9];
  pos += 10;
  if ((flags & 0x80) != 0) {
    if (ReadColours(b, pos, (flags & 7) + 1, head.Colours) == TRead::More) {
      return TRead::More;
    }
  } else if (hasGlobal) {
    std::memcpy(head.Colours, global, sizeof global);
  } else {
    return TRead::Decline;
  }
  if (pos >= b.size()) {
    return TRead::More;
  }
  head.MinCodeSize = b[pos++];
  const bool covers = left == 0 && top == 0 && head.Width >= screenWidth &&
                      head.Height >= screenHeight && head.Width > 0 && head.Height > 0;
  if (!covers || (flags & 0x40) != 0 || head.MinCodeSize < 2 || head.MinCodeSize > 8) {
    return TRead::Decline;
  }
  if (transparent >= 0) {
    head.Transparent = true;
    head.Colours[transparent] &= 0x00FFFFFFu;
  }
  end = pos;
  return TRead::Done;
}

// The LZW codes of the frame, fed a sub-block's payload at a time.
class TLzwRun {
public:
  TLzwRun(int minCodeSize, const uint32_t* colours, uint32_t* pixels, size_t count)
      : minCodeSize_(minCodeSize), clear_(1u << minCodeSize), colours_(colours), pixels_(pixels),
        count_(count) {
    Reset();
  }
  // False for a code the whole-file LZW decoder declines.
  bool Feed(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && out_ < count_; ++i) {
      bits_ |= uint32_t{data[i]} << held_;
      held_ += 8;
      while (held_ >= width_ && out_ < count_) {
        const uint32_t code = bits_ & (limit_ - 1);
        bits_ >>= width_;
        held_ -= width_;
        if (!Step(code)) {
          return false;
        }
      }
    }
    return true;
  }
  size_t Out() const { return std::min(out_, count_); }

private:
  struct TEntry {
    uint32_t Offset;
    uint32_t Length;
  };
  void Reset() {
    width_ = minCodeSize_ + 1;
    limit_ = 1u << width_;
    next_ = clear_ + 2;
    havePrevious_ = false;
  }
  void Copy(const TEntry& from) {
    const size_t n = std::min<size_t>(from.Length, count_ - out_);
    for (size_t i = 0; i < n; ++i) {
      pixels_[out_ + i] = pixels_[from.Offset + i]; // may overlap from below: forwards
    }
  }
  bool Step(uint32_t code) {
    if (code == clear_) {
      Reset();
      return true;
    }
    TEntry current;
    if (code < clear_) {
      pixels_[out_] = colours_[code];
      current = {static_cast<uint32_t>(out_), 1};
    } else if (code < next_ && code != clear_ + 1) {
      current = entries_[code];
      Copy(current);
    } else if (code == next_ && havePrevious_) {
      current = {previous_.Offset, previous_.Length + 1};
      Copy(current);
    } else {
      return false; // the end code before the last pixel, or a code not defined
    }
    if (havePrevious_ && next_ < kMaxCodes) {
      entries_[next_++] = {previous_.Offset, previous_.Length + 1};
      if (next_ == limit_ && width_ < kMaxWidth) {
        ++width_;
        limit_ <<= 1;
      }
    }
    previous_ = {static_cast<uint32_t>(out_), current.Length};
    havePrevious_ = true;
    out_ += current.Length;
    return true;
  }

  const int minCodeSize_;
  const uint32_t clear_;
  const uint32_t* colours_;
  uint32_t* pixels_;
  const size_t count_;
  int width_ = 0;
  uint32_t limit_ = 0;
  uint32_t next_ = 0;
  bool havePrevious_ = false;
  TEntry previous_{0, 0};
  size_t out_ = 0;
  uint32_t bits_ = 0;
  int held_ = 0;
  TEntry entries_[kMaxCodes];
};

class TGifEngine : public TPictureStream::TEngine {
public:
  explicit TGifEngine(TPictureStream& owner) : owner_(owner) {}

  bool Push(const uint8_t* data, size_t size) override {
    if (failed_) {
      return false;
    }
    if (!lzw_) {
      head_.insert(head_.end(), data, data + size);
      size_t end = 0;
      const TRead read = ReadHead(head_, gif_, end);
      if (read != TRead::Done) {
        failed_ = read == TRead::Decline;
        return !failed_;
      }
      if (!Start(end)) {
        failed_ = true;
        return false;
      }
      std::vector<uint8_t> rest(head_.begin() + static_cast<std::ptrdiff_t>(end), head_.end());
      head_.clear();
      head_.shrink_to_fit();
      return Blocks(rest.data(), rest.size());
    }
    return Blocks(data, size);
  }
  bool Complete() const override {
    return lzw_ && ended_ && lzw_->Out() == size_t{gif_.Width} * gif_.Height;
  }

private:
  // The size is known: the same bound as the whole-file decoder's (codes of at least 3 bits,
  // each for at most 4096 pixels, in the bytes after the header).
  bool Start(size_t dataStart) {
    const uint64_t file = owner_.FileBound();
    const uint64_t dataLimit = file > dataStart ? (file - dataStart) * 8 / 3 * 4096 : 0;
    if (owner_.Allocate(gif_.Width, gif_.Height, dataLimit, gif_.Transparent) != kPicErrNone) {
      return false;
    }
    lzw_ = std::make_unique<TLzwRun>(gif_.MinCodeSize, gif_.Colours, owner_.Rows(),
                                     size_t{gif_.Width} * gif_.Height);
    return true;
  }

  // Walks the data sub-blocks to their terminator, feeding their payloads to the codes.
  bool Blocks(const uint8_t* data, size_t size) {
    for (size_t pos = 0; pos < size && !ended_;) {
      if (blockLeft_ == 0) {
        blockLeft_ = data[pos++];
        ended_ = blockLeft_ == 0;
        continue;
      }
      const size_t n = std::min(blockLeft_, size - pos);
      failed_ = !lzw_->Feed(data + pos, n);
      if (failed_) {
        break; // the rows before the code stand
      }
      blockLeft_ -= n;
      pos += n;
    }
    owner_.RowDone(static_cast<int>(lzw_->Out() / gif_.Width));
    return !failed_;
  }

  TPictureStream& owner_;
  std::vector<uint8_t> head_; // the bytes before the image data, until they are complete
  TGifHead gif_;
  std::unique_ptr<TLzwRun> lzw_;
  size_t blockLeft_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

} // namespace

std::unique_ptr<TPictureStream::TEngine> MakeGifStreamEngine(TPictureStream& owner) {
  return std::make_unique<TGifEngine>(owner);
}

} // namespace orvani
