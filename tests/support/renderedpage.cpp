// The rendered page and the formats made from it.
#include "support/renderedpage.h"

#include <libimagequant.h>
#include <png.h>
#include <stdexcept>
#include <string>

namespace orvani::test {

const std::vector<uint8_t>& RenderedPagePng() {
  // The lambda runs on the first call alone, and the vector is never freed, so the reference stays
  // valid until the program ends. If it throws, the next call tries again.
  static const std::vector<uint8_t>* file = [] {
    auto* bytes = new std::vector<uint8_t>(
        ReadFile(std::string(ORVANI_TEST_DATA_DIR) + "/pages/rendered_page.png"));
    if (bytes->empty()) {
      throw std::runtime_error("tests/data/pages/rendered_page.png is missing");
    }
    return bytes;
  }();
  return *file;
}

const TRgbaImage& RenderedPageImage() {
  static const TRgbaImage* image = [] {
    const std::vector<uint8_t>& file = RenderedPagePng();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
      throw std::runtime_error("rendered_page.png does not decode");
    }
    // Must be set between begin and finish, since libpng converts to this format while reading. In
    // memory the bytes are B, G, R, A.
    png.format = PNG_FORMAT_BGRA; // little-endian words 0xAARRGGBB
    auto* decoded = new TRgbaImage{static_cast<int>(png.width), static_cast<int>(png.height),
                                   std::vector<uint32_t>(size_t{png.width} * png.height)};
    // A row stride of 0 means rows without padding, as TRgbaImage keeps them.
    if (!png_image_finish_read(&png, nullptr, decoded->Pixels.data(), 0, nullptr)) {
      throw std::runtime_error("rendered_page.png does not decode");
    }
    return decoded;
  }();
  return *image;
}

const TIndexedImage& RenderedPageIndexed() {
  static const TIndexedImage* image =
      new TIndexedImage(QuantizeForPalette(RenderedPageImage(), 256));
  return *image;
}

// Width and height must not exceed the image's, as At checks no bounds.
TRgbaImage CropImage(const TRgbaImage& image, int width, int height) {
  TRgbaImage out{width, height, std::vector<uint32_t>(size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.Pixels[size_t(y) * width + x] = image.At(x, y);
    }
  }
  return out;
}

TIndexedImage CropImage(const TIndexedImage& image, int width, int height) {
  TIndexedImage out;
  out.Width = width;
  out.Height = height;
  out.Palette = image.Palette;
  for (int y = 0; y < height; ++y) {
    // Steps by the source width but copies just the cropped one: in a picture 1280 wide, row 2
    // starts at index 2560. The palette is kept whole, so the indexes keep their meaning.
    const auto row = image.Indexes.begin() + static_cast<long>(size_t(y) * image.Width);
    out.Indexes.insert(out.Indexes.end(), row, row + width);
  }
  return out;
}

// Indexes are single bytes, so colours can be 256 at most. The pixels are first unpacked to the
// byte order R, G, B, A that libimagequant reads: 0xFF102030 becomes 10 20 30 FF.
TIndexedImage QuantizeForPalette(const TRgbaImage& image, int colours) {
  std::vector<uint8_t> rgba(image.Pixels.size() * 4);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint32_t c = image.Pixels[i];
    rgba[4 * i] = static_cast<uint8_t>(c >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(c >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(c);
    rgba[4 * i + 3] = static_cast<uint8_t>(c >> 24);
  }
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, colours);
  // The library reads from rgba without taking a copy, so the buffer must live until input is
  // destroyed. The last argument, 0, selects the default gamma.
  liq_image* input = liq_image_create_rgba(attr, rgba.data(), image.Width, image.Height, 0);
  liq_result* result = nullptr;
  if (input == nullptr || liq_image_quantize(input, attr, &result) != LIQ_OK) {
    throw std::runtime_error("libimagequant failed");
  }
  TIndexedImage out;
  out.Width = image.Width;
  out.Height = image.Height;
  out.Indexes.resize(image.Pixels.size());
  // The dithering level has to be set before remapping to have an effect on the indexes.
  liq_set_dithering_level(result, 1.0f);
  liq_write_remapped_image(result, input, out.Indexes.data(), out.Indexes.size());
  // Fetched after remapping, which may still refine the colours. The palette belongs to result, so
  // it is copied before the destroy calls below.
  const liq_palette* palette = liq_get_palette(result);
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    // The entry's alpha is dropped: each palette colour is stored as opaque.
    out.Palette.push_back(0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
  }
  liq_result_destroy(result);
  liq_image_destroy(input);
  liq_attr_destroy(attr);
  return out;
}

} // namespace orvani::test
