// The rendering server's picture work on one page, against the plain library call for the same
// pixels with the same settings: PNG (libpng at the same zlib level and filter, and libdeflate's
// call alone on rows filtered beforehand), JPEG (TurboJPEG's one call), GIF (giflib after the same
// quantiser, and giflib's encoder beside our LZW encoder alone) and the screenshot decoding (the
// client's PNG reader, as the server decodes, beside libspng's one call). The GIF and ILBM
// pictures start, as in the server, from the page as 32-bit pixels. ILBM has no library; its writer
// is set beside the PNG writer. The quantiser is set beside libimagequant, with the picture's PSNR
// after quantising as a counter. Two pages of 1280 x 4096: "real", Chromium's screenshot of
// tests/data/render/encodebench/index.html (kept as tests/data/render/encodebench_1280x4096.png),
// and "synthetic", the client benchmarks' page. Run:
//   build/bench/render_encode_bench --benchmark_min_time=1
// The screenshot was made, after a change of the page, with:
//   chromium --headless --disable-gpu --no-sandbox --hide-scrollbars
//     --screenshot=tests/data/render/encodebench_1280x4096.png --window-size=1280,4096
//     file://$PWD/tests/data/render/encodebench/index.html
// (one command line).
#include "render/gifwriter.h"
#include "render/ilbmwriter.h"
#include "render/jpegwriter.h"
#include "render/pictureencoder.h"
#include "render/pngwriter.h"
#include "render/quantiser.h"
#include "support/picturewriters.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <libdeflate.h>
#include <libimagequant.h>
#include <png.h>
#include <spng.h>
#include <stdexcept>
#include <string>
#include <turbojpeg.h>
#include <vector>

namespace orvani::render {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 4096;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& RealScreenshot() {
  static const std::string png =
      ReadWholeFile(std::string(ORVANI_TEST_DATA_DIR) + "/render/encodebench_1280x4096.png");
  return png;
}

const TRgbPicture& RealPage() {
  static const TRgbPicture page = DecodeScreenshot(RealScreenshot());
  return page;
}

const TRgbPicture& SyntheticPage() {
  static const TRgbPicture page = [] {
    const test::TRgbaImage image = test::MakePageImage(kWidth, kHeight, 1);
    TRgbPicture picture{kWidth, kHeight, {}};
    picture.Rgb.reserve(image.Pixels.size() * 3);
    for (uint32_t c : image.Pixels) {
      picture.Rgb.push_back(static_cast<uint8_t>(c >> 16));
      picture.Rgb.push_back(static_cast<uint8_t>(c >> 8));
      picture.Rgb.push_back(static_cast<uint8_t>(c));
    }
    return picture;
  }();
  return page;
}

const TRgbPicture& PageFor(int which) {
  return which == 0 ? RealPage() : SyntheticPage();
}

// The page as the server holds it after decoding Chromium's screenshot: 32-bit pixels.
TPixelView PixelsFor(int which) {
  static const std::array<std::vector<uint32_t>, 2> pages = [] {
    std::array<std::vector<uint32_t>, 2> pixels;
    for (int p = 0; p < 2; ++p) {
      const std::vector<uint8_t>& rgb = PageFor(p).Rgb;
      for (size_t i = 0; i < rgb.size(); i += 3) {
        pixels[p].push_back(0xFF000000u | uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 |
                            rgb[i + 2]);
      }
    }
    return pixels;
  }();
  return {kWidth, kHeight, pages[which].data()};
}

void Label(benchmark::State& state, size_t outputBytes) {
  state.SetLabel(state.range(0) == 0 ? "real" : "synthetic");
  state.counters["KiB"] = static_cast<double>(outputBytes) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

// PSNR of the indexed picture against the truecolour one.
double Psnr(const TRgbPicture& picture, const std::vector<uint8_t>& indexes,
            const std::vector<TPaletteColour>& palette) {
  double squared = 0;
  for (size_t i = 0; i < indexes.size(); ++i) {
    const TPaletteColour& c = palette[indexes[i]];
    const double d[3] = {static_cast<double>(c.R) - picture.Rgb[i * 3],
                         static_cast<double>(c.G) - picture.Rgb[i * 3 + 1],
                         static_cast<double>(c.B) - picture.Rgb[i * 3 + 2]};
    squared += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  }
  const double mse = squared / static_cast<double>(indexes.size() * 3);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---- PNG

void AppendPng(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void FlushPng(png_structp) {}

// libpng's plain use: the whole image through png_write_image, same level and filter.
std::string PlainLibpng(const TRgbPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string out;
  std::vector<png_bytep> rows(static_cast<size_t>(picture.Height));
  for (int y = 0; y < picture.Height; ++y) {
    rows[y] =
        const_cast<png_bytep>(picture.Rgb.data()) + static_cast<size_t>(y) * picture.Width * 3;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed");
  }
  png_set_write_fn(png, &out, AppendPng, FlushPng);
  png_set_IHDR(png, info, picture.Width, picture.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kPngCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libdeflate's one call alone on rows filtered beforehand: the least that our writer can cost.
void BM_PngPlainLibdeflateOnFilteredRows(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  const size_t rowBytes = static_cast<size_t>(page.Width) * 3;
  std::vector<uint8_t> filtered((rowBytes + 1) * page.Height);
  for (int y = 0; y < page.Height; ++y) {
    uint8_t* out = &filtered[(rowBytes + 1) * y];
    const uint8_t* row = &page.Rgb[rowBytes * y];
    out[0] = 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      out[1 + i] = static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
    }
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kPngCompressionLevel);
  std::vector<uint8_t> stream(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), stream.data(),
                                     stream.size());
  }
  libdeflate_free_compressor(compressor);
  Label(state, bytes);
}

void BM_PngOurs(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodePicture(page, TPictureKind::Png, 256).size();
  }
  Label(state, bytes);
}

void BM_PngPlainLibpng(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = PlainLibpng(page).size();
  }
  Label(state, bytes);
}

// ---- JPEG

void BM_JpegOurs(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodePicture(page, TPictureKind::Jpeg, 256).size();
  }
  Label(state, bytes);
}

void BM_JpegPlainTurbo(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  tjhandle handle = tjInitCompress();
  size_t bytes = 0;
  for (auto _ : state) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, page.Rgb.data(), page.Width, 0, page.Height, TJPF_RGB, &buffer, &size,
                    TJSAMP_420, kJpegQuality, TJFLAG_FASTDCT) != 0) {
      state.SkipWithError("tjCompress2 failed");
    }
    bytes = size;
    tjFree(buffer);
  }
  tjDestroy(handle);
  Label(state, bytes);
}

// ---- GIF

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// giflib's plain use: screen, image and every pixel in one EGifPutLine.
std::string PlainGiflib(TIndexedPicture picture) {
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (size_t i = 0; i < picture.Palette.size(); ++i) {
    map->Colors[i] = GifColorType{picture.Palette[i].R, picture.Palette[i].G, picture.Palette[i].B};
  }
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EGifPutScreenDesc(gif, picture.Width, picture.Height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, picture.Width, picture.Height, false, nullptr);
  EGifPutLine(gif, picture.Indexes.data(), picture.Width * picture.Height);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The server's road from the decoded screenshot's pixels.
void BM_GifOurs(benchmark::State& state) {
  const TPixelView page = PixelsFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodePalettePicture(page, TPictureKind::Gif, 256).size();
  }
  Label(state, bytes);
}

void BM_GifPlainGiflibAfterQuantiser(benchmark::State& state) {
  const TPixelView page = PixelsFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = PlainGiflib(QuantisePixels(page, 256)).size();
  }
  Label(state, bytes);
}

// A writer alone on the page quantised to 256 colours.
template <typename F> void WriterOnQuantisedPage(benchmark::State& state, F write) {
  const TIndexedPicture indexed = QuantisePixels(PixelsFor(static_cast<int>(state.range(0))), 256);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = write(indexed).size();
  }
  Label(state, bytes);
}

// Our LZW encoder against giflib's.
void BM_GifWriterOnly(benchmark::State& state) {
  WriterOnQuantisedPage(state, [](const TIndexedPicture& p) { return WriteGif(p); });
}

void BM_GifPlainGiflibOnly(benchmark::State& state) {
  WriterOnQuantisedPage(state, [](const TIndexedPicture& p) { return PlainGiflib(p); });
}

// ---- ILBM beside PNG

void BM_IlbmOurs(benchmark::State& state) {
  const TPixelView page = PixelsFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodePalettePicture(page, TPictureKind::Ilbm, 256).size();
  }
  Label(state, bytes);
}

// The writers alone: the ILBM writer from the quantised page, the PNG writer from the page.
void BM_IlbmWriterOnly(benchmark::State& state) {
  WriterOnQuantisedPage(state, [](const TIndexedPicture& p) { return WriteIlbm(p); });
}

// The row-by-row zlib path that pictures above kPngWholeBufferLimit take.
void BM_PngWriterStreamed(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = WritePng(page, 0).size();
  }
  Label(state, bytes);
}

void BM_PngWriterOnly(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = WritePng(page).size();
  }
  Label(state, bytes);
}

// ---- Quantiser beside libimagequant

void BM_QuantiserOurs(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  const int colours = static_cast<int>(state.range(1));
  const TPixelView pixels = PixelsFor(static_cast<int>(state.range(0)));
  TIndexedPicture indexed;
  for (auto _ : state) {
    indexed = QuantisePixels(pixels, colours);
  }
  Label(state, 0);
  state.counters.erase("KiB");
  state.counters["PSNR"] = Psnr(page, indexed.Indexes, indexed.Palette);
}

// libimagequant at its fastest speed (10) and at its default (4), without dithering, from RGBA.
void BM_QuantiserLibimagequant(benchmark::State& state) {
  const TRgbPicture& page = PageFor(static_cast<int>(state.range(0)));
  const int colours = static_cast<int>(state.range(1));
  const int speed = static_cast<int>(state.range(2));
  std::vector<uint8_t> indexes(static_cast<size_t>(page.Width) * page.Height);
  std::vector<uint8_t> rgba(indexes.size() * 4);
  std::vector<TPaletteColour> palette;
  for (auto _ : state) {
    for (size_t i = 0; i < indexes.size(); ++i) {
      rgba[i * 4] = page.Rgb[i * 3];
      rgba[i * 4 + 1] = page.Rgb[i * 3 + 1];
      rgba[i * 4 + 2] = page.Rgb[i * 3 + 2];
      rgba[i * 4 + 3] = 255;
    }
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, colours);
    liq_set_speed(attr, speed);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), page.Width, page.Height, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
      state.SkipWithError("liq_image_quantize failed");
      break;
    }
    liq_set_dithering_level(result, 0);
    liq_write_remapped_image(result, image, indexes.data(), indexes.size());
    const liq_palette* p = liq_get_palette(result);
    palette.clear();
    for (unsigned k = 0; k < p->count; ++k) {
      palette.push_back({p->entries[k].r, p->entries[k].g, p->entries[k].b});
    }
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
  }
  Label(state, 0);
  state.counters.erase("KiB");
  state.counters["PSNR"] = Psnr(page, indexes, palette);
}

// ---- Screenshot decoding

void BM_ScreenshotOurs(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = DecodeScreenshotPixels(RealScreenshot()).Pixels.size() * 4;
  }
  Label(state, bytes);
}

void BM_ScreenshotPlainSpng(benchmark::State& state) {
  const std::string& png = RealScreenshot();
  size_t bytes = 0;
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
    std::vector<uint8_t> rgb(size);
    spng_decode_image(ctx, rgb.data(), size, SPNG_FMT_RGB8, 0);
    spng_ctx_free(ctx);
    bytes = rgb.size();
  }
  Label(state, bytes);
}

#define PAGES ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PngOurs) PAGES;
BENCHMARK(BM_PngPlainLibpng) PAGES;
BENCHMARK(BM_PngPlainLibdeflateOnFilteredRows) PAGES;
BENCHMARK(BM_JpegOurs) PAGES;
BENCHMARK(BM_JpegPlainTurbo) PAGES;
BENCHMARK(BM_GifOurs) PAGES;
BENCHMARK(BM_GifPlainGiflibAfterQuantiser) PAGES;
BENCHMARK(BM_GifWriterOnly) PAGES;
BENCHMARK(BM_GifPlainGiflibOnly) PAGES;
BENCHMARK(BM_IlbmOurs) PAGES;
BENCHMARK(BM_IlbmWriterOnly) PAGES;
BENCHMARK(BM_PngWriterOnly) PAGES;
BENCHMARK(BM_PngWriterStreamed) PAGES;
BENCHMARK(BM_ScreenshotOurs)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotPlainSpng)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiserOurs)->ArgsProduct({{0, 1}, {16, 256}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiserLibimagequant)
    ->ArgsProduct({{0, 1}, {16, 256}, {10, 4}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani::render
BENCHMARK_MAIN();
