/*
 * Turns a picture delta into bytes and back, and applies one to a picture's pixels. The writer and
 * the reader mirror each other field by field, so a change to one needs the same change in the
 * other. Reading checks only the form: the magic, the lengths, the number ranges and the step
 * count. Whether the delta fits a picture is settled in ApplyPictureDelta, which compares tag and
 * size and then tests each rectangle before touching pixels. It works on a copy, so the base keeps
 * its pixels even when a late step fails.
 */
#include "protocol/picturedelta.h"

#include <cstring>
#include <memory>

namespace orvani {

namespace {

constexpr char kMagic[] = {'O', 'D', 'L', 'T', 1};
// A delta of a picture at the pixel limit needs no more steps than it has 16 x 16 tiles.
constexpr uint32_t kMaxSteps = static_cast<uint32_t>(TPictureObject::kMaxPixels / 256);

// The highest byte goes first: 640 is written as 00 00 02 80.
void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

// A tag is cut at 255 bytes so that its length fits the one byte in front of it; the length
// written is that of the cut tag.
void PutTag(std::string& out, const std::string& tag) {
  const size_t n = std::min<size_t>(tag.size(), 255);
  out.push_back(static_cast<char>(n));
  out.append(tag, 0, n);
}

// Reads the wire form front to back; every read checks the bytes left first.
class TReader {
public:
  // Only a view is kept, so the bytes must outlive the reader.
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}

  bool U8(uint8_t& v) {
    if (at_ + 1 > bytes_.size()) {
      return false;
    }
    v = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  bool U32(uint32_t& v) {
    if (at_ + 4 > bytes_.size()) {
      return false;
    }
    v = 0;
    for (int i = 0; i < 4; ++i) {
      // The cast keeps a byte such as 0x80 from being sign-extended where char is signed, which
      // would set all the higher bits of the number.
      v = (v << 8) | static_cast<uint8_t>(bytes_[at_++]);
    }
    return true;
  }
  // A number that must fit a picture coordinate.
  bool Coordinate(int32_t& v) {
    uint32_t u = 0;
    // Refusing the upper half of the range keeps coordinates from turning negative in the cast;
    // Inside relies on that.
    if (!U32(u) || u > 0x7FFFFFFF) {
      return false;
    }
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Bytes(size_t n, std::string& out) {
    // Since at_ never passes the end, the subtraction cannot wrap, whereas at_ + n could for a
    // huge n where size_t has 32 bits.
    if (n > bytes_.size() - at_) {
      return false;
    }
    out.assign(bytes_.substr(at_, n));
    at_ += n;
    return true;
  }
  bool Tag(std::string& out) {
    uint8_t n = 0;
    return U8(n) && Bytes(n, out);
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

private:
  std::string_view bytes_;
  size_t at_ = 0;
};

bool ReadStep(TReader& in, TDeltaStep& step) {
  uint8_t kind = 0;
  if (!in.U8(kind)) {
    return false;
  }
  if (kind == static_cast<uint8_t>(TDeltaStepKind::Copy)) {
    step.Kind = TDeltaStepKind::Copy;
    // The reads run from left to right and stop at the first failure, so their order here is the
    // field order on the wire.
    return in.Coordinate(step.SrcX) && in.Coordinate(step.SrcY) && in.Coordinate(step.Width) &&
           in.Coordinate(step.Height) && in.Coordinate(step.X) && in.Coordinate(step.Y);
  }
  if (kind == static_cast<uint8_t>(TDeltaStepKind::Picture)) {
    step.Kind = TDeltaStepKind::Picture;
    uint32_t length = 0;
    return in.Coordinate(step.X) && in.Coordinate(step.Y) && in.U32(length) &&
           in.Bytes(length, step.Picture);
  }
  return false;
}

// Subtracting on the right side avoids the overflow that X + Width could cause. In a picture 640
// wide, X = 600 passes with Width 40 and fails with 41. Negative X or Y is not tested here:
// Coordinate has already ruled it out for a delta that was read.
bool Inside(const TDeltaRect& r, int32_t width, int32_t height) {
  return r.Width > 0 && r.Height > 0 && r.X <= width - r.Width && r.Y <= height - r.Height;
}

// Copies a rectangle within the picture; source and target may overlap (a scroll).
void CopyRect(TPixelBuffer& pixels, const TDeltaStep& step) {
  const size_t stride = static_cast<size_t>(pixels.Width);
  const size_t rowBytes = static_cast<size_t>(step.Width) * sizeof(uint32_t);
  auto row = [&](int32_t r) {
    std::memmove(&pixels.Pixels[(step.Y + r) * stride + step.X],
                 &pixels.Pixels[(step.SrcY + r) * stride + step.SrcX], rowBytes);
  };
  // When moving down, rows are copied from the bottom up. With SrcY 0, Y 10 and Height 100, going
  // from the top would overwrite row 10 before it was read as a source. Overlap within a row, when
  // the picture moves sideways, is left to memmove.
  if (step.Y > step.SrcY) {
    for (int32_t r = step.Height - 1; r >= 0; --r) {
      row(r);
    }
  } else {
    for (int32_t r = 0; r < step.Height; ++r) {
      row(r);
    }
  }
}

} // namespace

std::string WritePictureDelta(const TPictureDelta& delta) {
  // The array has no terminating zero, so its size has to be given.
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, static_cast<uint32_t>(delta.Width));
  PutU32(out, static_cast<uint32_t>(delta.Height));
  PutTag(out, delta.BaseTag);
  PutTag(out, delta.NewTag);
  PutU32(out, static_cast<uint32_t>(delta.Steps.size()));
  for (const TDeltaStep& step : delta.Steps) {
    out.push_back(static_cast<char>(step.Kind));
    if (step.Kind == TDeltaStepKind::Copy) {
      for (int32_t v : {step.SrcX, step.SrcY, step.Width, step.Height, step.X, step.Y}) {
        PutU32(out, static_cast<uint32_t>(v));
      }
    } else {
      PutU32(out, static_cast<uint32_t>(step.X));
      PutU32(out, static_cast<uint32_t>(step.Y));
      PutU32(out, static_cast<uint32_t>(step.Picture.size()));
      out += step.Picture;
    }
  }
  return out;
}

bool ReadPictureDelta(std::string_view bytes, TPictureDelta& delta, std::string& error) {
  delta = TPictureDelta();
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "the picture delta has an unknown form";
    return false;
  }
  TReader in(bytes.substr(sizeof kMagic));
  uint32_t count = 0;
  if (!in.Coordinate(delta.Width) || !in.Coordinate(delta.Height) || !in.Tag(delta.BaseTag) ||
      !in.Tag(delta.NewTag) || !in.U32(count)) {
    error = "the picture delta is cut short";
    return false;
  }
  // Checked before the loop, so that a damaged count cannot make the step list grow without bound.
  if (count > kMaxSteps) {
    error = "the picture delta has more steps than a picture has room for";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    TDeltaStep step;
    if (!ReadStep(in, step)) {
      error = "step " + std::to_string(i + 1) + " of the picture delta is damaged or cut short";
      return false;
    }
    delta.Steps.push_back(std::move(step));
  }
  if (!in.AtEnd()) {
    error = "the picture delta has bytes past its last step";
    return false;
  }
  return true;
}

bool ApplyPictureDelta(const TPictureDelta& delta, const TPixelBuffer& base,
                       const std::string& baseTag, TAppliedDelta& out, std::string& error) {
  // Without the test for an empty tag, a delta with an empty BaseTag would match a picture that
  // has no ETag.
  if (baseTag.empty() || delta.BaseTag != baseTag) {
    error = "the picture delta is for another picture";
    return false;
  }
  // The number of pixels must match as well, because the steps address rows from row 0 of a full
  // buffer.
  if (delta.Width != base.Width || delta.Height != base.Height ||
      base.Pixels.size() != static_cast<size_t>(base.Width) * static_cast<size_t>(base.Height)) {
    error = "the picture delta is for a picture of another size";
    return false;
  }
  out.Changed.clear();
  out.Pixels.Width = base.Width;
  out.Pixels.Height = base.Height;
  if (!out.Pixels.Pixels.Allocate(base.Pixels.size())) {
    error = "no memory for the page picture";
    return false;
  }
  std::memcpy(out.Pixels.Pixels.data(), base.Pixels.data(), base.Pixels.size() * sizeof(uint32_t));
  const size_t stride = static_cast<size_t>(base.Width);
  for (const TDeltaStep& step : delta.Steps) {
    if (step.Kind == TDeltaStepKind::Copy) {
      const TDeltaRect from{step.SrcX, step.SrcY, step.Width, step.Height};
      const TDeltaRect to{step.X, step.Y, step.Width, step.Height};
      if (!Inside(from, base.Width, base.Height) || !Inside(to, base.Width, base.Height)) {
        error = "a copy of the picture delta lies outside the picture";
        return false;
      }
      // The source is read from the output, not from base, so a copy sees what earlier steps drew
      // and the steps cannot be reordered.
      CopyRect(out.Pixels, step);
      out.Changed.push_back(to);
      continue;
    }
    std::unique_ptr<TPictureObject> part = TPictureObject::LoadFromMemory(
        reinterpret_cast<const uint8_t*>(step.Picture.data()), step.Picture.size());
    if (!part) {
      error = "a rectangle of the picture delta cannot be read";
      return false;
    }
    // The size comes from the decoded picture, since a Picture step carries none of its own on the
    // wire.
    const TDeltaRect to{step.X, step.Y, part->Width(), part->Height()};
    if (!Inside(to, base.Width, base.Height)) {
      error = "a rectangle of the picture delta lies outside the picture";
      return false;
    }
    const TPixelBuffer& src = part->Pixels();
    for (int32_t r = 0; r < to.Height; ++r) {
      // The pixels replace what was there; nothing is blended.
      std::memcpy(&out.Pixels.Pixels[(to.Y + r) * stride + to.X],
                  &src.Pixels[static_cast<size_t>(r) * static_cast<size_t>(src.Width)],
                  static_cast<size_t>(to.Width) * sizeof(uint32_t));
    }
    out.Changed.push_back(to);
  }
  return true;
}

} // namespace orvani
