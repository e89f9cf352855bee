// GIF through giflib's encoder, written into a string.
#include "render/gifwriter.h"

#include <gif_lib.h>
#include <stdexcept>

namespace orvani::render {
namespace {

int AppendToString(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

std::runtime_error GifError(int code) {
  const char* text = GifErrorString(code);
  return std::runtime_error(std::string("GIF encoding failed: ") + (text != nullptr ? text : "?"));
}

struct TColourMap {
  ColorMapObject* Map;
  ~TColourMap() { GifFreeMapObject(Map); }
};

} // namespace

std::string WriteGif(TIndexedPicture picture) {
  if (picture.Width > 65535 || picture.Height > 65535) {
    throw std::runtime_error("GIF pictures are at most 65535 pixels in each direction");
  }
  int bits = 1;
  while ((size_t{1} << bits) < picture.Palette.size()) {
    ++bits;
  }
  TColourMap map{GifMakeMapObject(1 << bits, nullptr)};
  if (map.Map == nullptr) {
    throw std::runtime_error("GIF encoding failed: no memory for the colour table");
  }
  for (int i = 0; i < map.Map->ColorCount; ++i) {
    const TPaletteColour colour =
        static_cast<size_t>(i) < picture.Palette.size() ? picture.Palette[i] : TPaletteColour{};
    map.Map->Colors[i] = GifColorType{colour.R, colour.G, colour.B};
  }

  std::string out;
  out.reserve(picture.Indexes.size() / 4);
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToString, &error);
  if (gif == nullptr) {
    throw GifError(error);
  }
  bool written =
      EGifPutScreenDesc(gif, picture.Width, picture.Height, bits, 0, map.Map) == GIF_OK &&
      EGifPutImageDesc(gif, 0, 0, picture.Width, picture.Height, false, nullptr) == GIF_OK;
  for (int y = 0; written && y < picture.Height; ++y) {
    written = EGifPutLine(gif, picture.Indexes.data() + static_cast<size_t>(y) * picture.Width,
                          picture.Width) == GIF_OK;
  }
  if (!written) {
    error = gif->Error;
    EGifCloseFile(gif, nullptr);
    throw GifError(error);
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) {
    throw GifError(error);
  }
  return out;
}

} // namespace orvani::render
