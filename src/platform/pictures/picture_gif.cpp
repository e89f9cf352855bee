// GIF: the first frame only, mapped through its colour table into 0xAARRGGBB. giflib reads the
// header, the extensions and the frame's descriptor; the image data of a frame that covers the
// screen without interlace goes through our own LZW decoder (giflzw.h, about three times faster),
// everything else, and any stream that decoder declines, through giflib line by line. The
// transparent index of the frame's graphic control extension gives alpha 0; parts of the logical
// screen that the frame does not cover are transparent.
#include "platform/pictures/picturecodecs.h"

#include "platform/pictures/giflzw.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <vector>

namespace orvani {
namespace {

struct TGifSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* target, int length) {
  auto* source = static_cast<TGifSource*>(gif->UserData);
  const size_t count =
      std::min(static_cast<size_t>(std::max(length, 0)), source->Size - source->Pos);
  std::memcpy(target, source->Data + source->Pos, count);
  source->Pos += count;
  return static_cast<int>(count);
}

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Reads extensions up to the first image descriptor; the last graphic control extension before
// it names the transparent index (-1 for none).
int SkipToFirstImage(GifFileType* gif, int& transparent) {
  transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      return kPicErrCorrupt;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) {
      return DGifGetImageDesc(gif) == GIF_ERROR ? kPicErrCorrupt : kPicErrNone;
    }
    if (type != EXTENSION_RECORD_TYPE) {
      return kPicErrCorrupt; // the file ends without an image
    }
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
      return kPicErrCorrupt;
    }
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
        return kPicErrCorrupt;
      }
    }
  }
}

int Decode(const uint8_t* data, size_t size, TDecodedPicture& out, bool ownLzw) {
  TGifSource source{data, size, 0};
  int openError = 0;
  std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&source, ReadFromMemory, &openError));
  if (!gif) {
    return openError == D_GIF_ERR_NOT_ENOUGH_MEM ? kPicErrNoMemory : kPicErrCorrupt;
  }
  int transparent = -1;
  int error = SkipToFirstImage(gif.get(), transparent);
  if (error != kPicErrNone) {
    return error;
  }
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) {
    return kPicErrCorrupt;
  }
  // A frame that reaches past the logical screen enlarges it, as browsers show such files.
  const int64_t width = std::max<int64_t>(gif->SWidth, int64_t{frame.Left} + frame.Width);
  const int64_t height = std::max<int64_t>(gif->SHeight, int64_t{frame.Top} + frame.Height);
  // LZW codes have at least 3 bits and stand for at most 4096 pixels each: the frame must fit the
  // bytes. The screen around a smaller frame needs no data, but is held to the same bound, so
  // that a few bytes cannot claim a huge transparent picture.
  const uint64_t dataLimit = uint64_t{size - source.Pos} * 8 / 3 * 4096;
  error = AllocatePicturePixels(out.Pixels, static_cast<uint64_t>(width),
                                static_cast<uint64_t>(height), dataLimit);
  if (error != kPicErrNone) {
    return error;
  }

  // Indexes outside the colour table are black.
  uint32_t colors[256];
  std::fill(colors, colors + 256, 0xFF000000u);
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    const GifColorType& c = map->Colors[i];
    colors[i] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
  }
  if (transparent >= 0) {
    colors[transparent] &= 0x00FFFFFFu;
  }
  const bool covers =
      frame.Left == 0 && frame.Top == 0 && frame.Width == width && frame.Height == height;
  uint32_t* pixels = out.Pixels.Pixels.data();
  if (!covers) {
    std::fill(pixels, pixels + out.Pixels.Pixels.size(), 0u);
  }
  out.HasAlpha = transparent >= 0 || !covers;

  // giflib has read the minimum code size byte; the data sub-blocks follow.
  if (ownLzw && covers && !frame.Interlace && source.Pos > 0 &&
      DecodeGifLzw(data + source.Pos, size - source.Pos, data[source.Pos - 1], colors, pixels,
                   out.Pixels.Pixels.size())) {
    return kPicErrNone;
  }

  // Interlaced frames deliver rows in four passes: every 8th from 0, every 8th from 4, every 4th
  // from 2, every 2nd from 1.
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kStart[pass] : 0;
    const int step = frame.Interlace ? kStep[pass] : 1;
    for (int y = start; y < frame.Height; y += step) {
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
        return kPicErrCorrupt;
      }
      uint32_t* row =
          pixels + static_cast<size_t>(frame.Top + y) * static_cast<size_t>(width) + frame.Left;
      for (int x = 0; x < frame.Width; ++x) {
        row[x] = colors[line[x]];
      }
    }
  }
  return kPicErrNone;
}

} // namespace

int DecodeGif(const uint8_t* data, size_t size, TDecodedPicture& out) {
  return Decode(data, size, out, true);
}

int DecodeGifWithGiflib(const uint8_t* data, size_t size, TDecodedPicture& out) {
  return Decode(data, size, out, false);
}

} // namespace orvani
