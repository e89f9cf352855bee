// Decoding speed of picture objects on a page-sized picture (1280x16384, 80 MiB of pixels):
// TPictureObject::LoadFromMemory with its release (decode and hand-over through the buffer pool)
// against the plain library call decoding the same file into the same pixel format, into a buffer
// that is already mapped (pure decode) and into a fresh block of the program's own page-buffer
// path (the pool emptied first). Inputs are the real rendered page (tests/data/pages, "rendered_"
// names: the PNG as Chromium's shot was saved, JPEG, GIF and ILBM made from it) and a synthetic
// page. ILBM has no library: it is compared with a plain bit-by-bit planar-to-chunky decoder. The
// PNG yardsticks are libpng, libspng and stb_image, the JPEG ones TurboJPEG and stb_image, and
// "limit_inflate_expand" is the least a PNG decode into one buffer can do (one libdeflate inflate
// of the IDAT data and the SSSE3 expansion, no unfiltering). "stream_16k" is the reader of
// pictures as they arrive, fed in pieces of 16 KiB. CPU times are the whole process's.
// Run:
//   build/bench/picture_bench --benchmark_min_time=2
// With --write_page_ppm=FILE [--colour_bits=N] [--rendered] it only writes the synthetic page (or
// the rendered one), reduced to 2^N colours when N is given, as a PPM, the source of
// bench/ilbm_vs_netpbm.sh.
#include "platform/pictures/ilbm.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturestream.h"
#include "platform/pictures/pixelpool.h"
#include "platform/pictures/pngrows.h"
#include "support/libpngbaseline.h"
#include "support/picturewriters.h"
#include "support/renderedpage.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <map>
#include <memory>
#include <png.h>
#include <spng.h>
#include <stdexcept>
#include <string>
#include <turbojpeg.h>
#include <vector>

namespace orvani {
namespace {

// Either writes the synthetic page as a PPM and stops, or registers the benchmarks and runs them.
// The first call of File encodes the page into all the tested formats and keeps the results, so
// the timed loops start from ready bytes. The reference decoders share one signature, file bytes
// in and kPixels 32-bit words out, which lets Warm and Fresh take them as a parameter; they rely
// on the page size fixed here. Ours and LoadFromFile go through TPictureObject instead.
constexpr int kWidth = 1280;
constexpr int kHeight = 16384;
// 20971520 pixels, so 83886080 bytes at four bytes each.
constexpr size_t kPixels = size_t{kWidth} * kHeight;

// Greedy HAM encoding: per pixel, modify the component that is furthest off. Enough to give
// realistic HAM code sequences.
std::vector<uint8_t> HamValues(const test::TRgbaImage& image, int hamBits,
                               std::vector<uint32_t>& cmap) {
  // With hamBits 4 the shift is 4 and the palette has 16 entries; with 6 they are 2 and 64.
  const int shift = 8 - hamBits;
  const int bases = 1 << hamBits;
  cmap.clear();
  for (int i = 0; i < bases; ++i) {
    // An even grey ramp from black to white: with 16 entries the step is 17, so entry 1 is
    // 0x111111.
    const uint32_t g = static_cast<uint32_t>(i * 255 / (bases - 1));
    cmap.push_back(g << 16 | g << 8 | g);
  }
  std::vector<uint8_t> values(image.Pixels.size());
  for (int y = 0; y < image.Height; ++y) {
    // The held colour goes back to black on each row, matching palette entry 0, the background
    // colour from which a HAM row starts.
    int r = 0, g = 0, b = 0;
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t c = image.At(x, y);
      const int tr = (c >> 16) & 0xFF, tg = (c >> 8) & 0xFF, tb = c & 0xFF;
      const int dr = std::abs(tr - r), dg = std::abs(tg - g), db = std::abs(tb - b);
      uint8_t value;
      // The two control bits sit above the data bits: 2 changes red, 3 green and 1 blue. With
      // hamBits 4 and tr 0xB7 the value is 0x2B. Ties go to red, then green. Code 0, a palette
      // lookup, is never produced.
      if (dr >= dg && dr >= db) {
        value = static_cast<uint8_t>(2 << hamBits | tr >> shift);
        // r has to follow what the code can express, not the true colour, or the next differences
        // would be wrong. Only the top bits are replaced and the low ones stay 0 from the start of
        // the row, so tr 0xB7 with shift 4 leaves r at 0xB0.
        r = (r & ((1 << shift) - 1)) | (tr >> shift) << shift;
      } else if (dg >= db) {
        value = static_cast<uint8_t>(3 << hamBits | tg >> shift);
        g = (g & ((1 << shift) - 1)) | (tg >> shift) << shift;
      } else {
        value = static_cast<uint8_t>(1 << hamBits | tb >> shift);
        b = (b & ((1 << shift) - 1)) | (tb >> shift) << shift;
      }
      values[static_cast<size_t>(y) * image.Width + x] = value;
    }
  }
  return values;
}

std::vector<uint8_t> IndexedIlbm(const test::TIndexedImage& image, int planes, bool packed) {
  test::TIlbmLayout s;
  s.Width = image.Width;
  s.Height = image.Height;
  s.Planes = planes;
  s.Values = image.Indexes;
  for (uint32_t c : image.Palette) {
    s.Cmap.push_back(c & 0xFFFFFF);
  }
  s.ByteRun1 = packed;
  return test::WriteIlbm(s);
}

// The real rendered page in each format, made when a benchmark first asks for it.
std::vector<uint8_t> MakeRendered(const std::string& name) {
  if (name == "rendered_png") {
    return test::RenderedPagePng();
  }
  if (name == "rendered_jpeg") {
    return test::EncodeJpeg(test::RenderedPageImage(), 85);
  }
  if (name == "rendered_gif") {
    return test::EncodeGif(test::RenderedPageIndexed());
  }
  if (name == "rendered_ilbm8") {
    return IndexedIlbm(test::RenderedPageIndexed(), 8, true);
  }
  throw std::runtime_error("no rendered file " + name);
}

struct TFiles {
  std::map<std::string, std::vector<uint8_t>> Bytes;

  TFiles() {
    const test::TRgbaImage page = test::MakePageImage(kWidth, kHeight);
    const test::TIndexedImage page8 = test::QuantizeImage(page, 8);
    const test::TIndexedImage page6 = test::QuantizeImage(page, 6);
    Bytes["png_rgb"] = test::EncodePng(page, test::TPngKind::Rgb);
    Bytes["png_rgba"] = test::EncodePng(page, test::TPngKind::Rgba);
    Bytes["png_gray"] = test::EncodePng(page, test::TPngKind::Gray);
    Bytes["png_palette16"] =
        test::EncodePng(test::QuantizeImage(page, 4).ToRgba(), test::TPngKind::Palette);
    Bytes["png_palette"] = test::EncodePng(page8.ToRgba(), test::TPngKind::Palette);
    Bytes["jpeg"] = test::EncodeJpeg(page, 85);
    Bytes["gif"] = test::EncodeGif(page8);
    const auto indexed = IndexedIlbm;
    Bytes["ilbm8"] = indexed(page8, 8, true);
    Bytes["ilbm8_raw"] = indexed(page8, 8, false);
    Bytes["ilbm6"] = indexed(page6, 6, true);
    test::TIlbmLayout deep;
    deep.Width = kWidth;
    deep.Height = kHeight;
    deep.Planes = 24;
    deep.Deep = page.Pixels;
    deep.ByteRun1 = true;
    Bytes["ilbm24"] = test::WriteIlbm(deep);
    for (int hamBits : {4, 6}) {
      test::TIlbmLayout ham;
      ham.Width = kWidth;
      ham.Height = kHeight;
      ham.Planes = hamBits + 2;
      ham.Values = HamValues(page, hamBits, ham.Cmap);
      ham.WriteCamg = true;
      ham.Camg = kCamgHam;
      ham.ByteRun1 = true;
      Bytes[hamBits == 4 ? "ilbm_ham6" : "ilbm_ham8"] = test::WriteIlbm(ham);
    }
  }
};

const std::vector<uint8_t>& File(const std::string& name) {
  if (name.rfind("rendered_", 0) == 0) {
    static auto* rendered = new std::map<std::string, std::vector<uint8_t>>;
    auto it = rendered->find(name);
    if (it == rendered->end()) {
      it = rendered->emplace(name, MakeRendered(name)).first;
    }
    return it->second;
  }
  static TFiles* files = new TFiles;
  return files->Bytes.at(name);
}

// A pixel buffer mapped once and kept: the target of the pure-decode references.
uint32_t* WarmBuffer() {
  static uint32_t* buffer = [] {
    auto* b = static_cast<uint32_t*>(std::aligned_alloc(64, kPixels * 4));
    // Writing the whole buffer makes the system map its pages now, so no timed decode pays for the
    // first touch.
    std::memset(b, 0, kPixels * 4);
    return b;
  }();
  return buffer;
}

// --- Plain library calls -------------------------------------------------------------------

struct TMemoryReader {
  const uint8_t* Data;
  size_t Size;
  // Both read callbacks keep Pos at or below Size, so Size - Pos cannot wrap around.
  size_t Pos;
};

void LibpngDecode(const std::vector<uint8_t>& file, uint32_t* target) {
  std::vector<png_bytep> rows;
  int width = 0;
  int height = 0;
  if (!test::LibpngDecodeArgb(
          file.data(), file.size(), rows, [&](int, int) { return target; }, width, height)) {
    throw std::runtime_error("libpng failed");
  }
}

// libspng has no BGRA output: each decoded RGBA row is swapped to ARGB32 while it is in cache.
void LibspngDecode(const std::vector<uint8_t>& file, uint32_t* target) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, file.data(), file.size());
  size_t size = 0;
  spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
  // The size is checked first because the target has room for exactly kPixels words. In
  // progressive mode this call only prepares the decoding; the rows are fetched one by one below.
  if (size != kPixels * 4 || spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                                               SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE)) {
    spng_ctx_free(ctx);
    throw std::runtime_error("libspng failed");
  }
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = target + static_cast<size_t>(y) * kWidth;
    // libspng returns its end-of-image code, which is not zero, with the last row, so a non-zero
    // result there does not count as a failure.
    if (spng_decode_row(ctx, row, kWidth * 4) != 0 && y != kHeight - 1) {
      spng_ctx_free(ctx);
      throw std::runtime_error("libspng row failed");
    }
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t c = row[x]; // bytes R G B A: 0xAABBGGRR
      // Alpha and green stay in place while red and blue change places: 0xFF332211 becomes
      // 0xFF112233.
      row[x] = (c & 0xFF00FF00u) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
    }
  }
  spng_ctx_free(ctx);
}

// stb_image into its own buffer (it takes no target), freed at once: its decode alone, without
// the byte-order pass the other targets would need.
void StbDecode(const std::vector<uint8_t>& file, uint32_t*) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                          &height, &channels, 4);
  if (pixels == nullptr || width != kWidth || height != kHeight) {
    throw std::runtime_error("stb_image failed");
  }
  benchmark::DoNotOptimize(pixels);
  stbi_image_free(pixels);
}

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The limit of a PNG decode into one buffer: the IDAT data staged at the buffer's front, one
// libdeflate inflate of it into the buffer's tail, and the SSSE3 expansion of every row into the
// pixels from the front, with no unfiltering (the rows come out wrong where a filter was used;
// only the time counts). 8-bit RGB or RGBA only.
void PngLimit(const std::vector<uint8_t>& file, uint32_t* target) {
  const int colourType = file[25];
  const size_t bpp = colourType == 6 ? 4 : 3;
  const size_t rowBytes = size_t{kWidth} * bpp + 1;
  const size_t filtered = rowBytes * kHeight;
  static uint8_t* block = [] {
    auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, kPixels * 4 * 2));
    std::memset(b, 0, kPixels * 4 * 2);
    return b;
  }();
  size_t staged = 0;
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t length = Be32(file.data() + pos);
    if (std::memcmp(file.data() + pos + 4, "IDAT", 4) == 0) {
      std::memcpy(block + staged, file.data() + pos + 8, length);
      staged += length;
    }
    pos += size_t{length} + 12;
  }
  uint8_t* rows = block + kPixels * 4 * 2 - filtered - 16;
  static libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  size_t produced = 0;
  if (libdeflate_zlib_decompress(inflater, block, staged, rows, filtered, &produced) !=
      LIBDEFLATE_SUCCESS) {
    throw std::runtime_error("inflate failed");
  }
  auto* pixels = reinterpret_cast<uint32_t*>(block);
  for (size_t y = 0; y < kHeight; ++y) {
    const uint8_t* raw = rows + y * rowBytes + 1;
    if (bpp == 4) {
      ExpandRgba8(raw, pixels + y * kWidth, kWidth);
    } else {
      ExpandRgb8(raw, pixels + y * kWidth, kWidth);
    }
  }
  benchmark::DoNotOptimize(target);
}

// The filtered rows of a PNG file (one libdeflate inflate of its IDAT data), for the unfiltering
// alone.
std::vector<uint8_t> FilteredRows(const std::vector<uint8_t>& file, size_t filteredBytes) {
  std::vector<uint8_t> idat, rows(filteredBytes + 16);
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t length = Be32(file.data() + pos);
    if (std::memcmp(file.data() + pos + 4, "IDAT", 4) == 0) {
      idat.insert(idat.end(), file.begin() + pos + 8, file.begin() + pos + 8 + length);
    }
    pos += size_t{length} + 12;
  }
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  const libdeflate_result result = libdeflate_zlib_decompress(inflater, idat.data(), idat.size(),
                                                              rows.data(), filteredBytes, nullptr);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS) {
    throw std::runtime_error("inflate failed");
  }
  return rows;
}

// Unfiltering every row of the rendered page (RGB) on one code path, into two rows taking turns
// as the fast reader does.
void Unfilter(benchmark::State& state, TPngRowCode code) {
  if (code < BestPngRowCode()) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  constexpr size_t kRowBytes = size_t{kWidth} * 3;
  const std::vector<uint8_t> rows = FilteredRows(File("rendered_png"), (kRowBytes + 1) * kHeight);
  std::vector<uint8_t> scratch(2 * (kRowBytes + 16));
  for (auto _ : state) {
    const uint8_t* prev = nullptr;
    for (size_t y = 0; y < kHeight; ++y) {
      const uint8_t* row = rows.data() + y * (kRowBytes + 1);
      uint8_t* out = scratch.data() + (y & 1) * (kRowBytes + 16);
      UnfilterPngRowWith(code, row[0], row + 1, out, prev, kRowBytes, 3);
      prev = out;
    }
    benchmark::DoNotOptimize(scratch.data());
  }
}

void TurboJpegDecode(const std::vector<uint8_t>& file, uint32_t* target) {
  tjhandle h = tjInitDecompress();
  const int rc =
      tjDecompress2(h, file.data(), static_cast<unsigned long>(file.size()),
                    reinterpret_cast<unsigned char*>(target), kWidth, 0, kHeight, TJPF_BGRA, 0);
  // The handle is freed before the result is looked at, so the throw does not leak it.
  tjDestroy(h);
  if (rc != 0) {
    throw std::runtime_error("TurboJPEG failed");
  }
}

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<TMemoryReader*>(gif->UserData);
  // Unlike PngRead, this hands over what is left and returns the smaller count, which giflib takes
  // as a read error.
  const size_t count = std::min(static_cast<size_t>(n), r->Size - r->Pos);
  std::memcpy(out, r->Data + r->Pos, count);
  r->Pos += count;
  return static_cast<int>(count);
}

void GiflibDecode(const std::vector<uint8_t>& file, uint32_t* target) {
  TMemoryReader reader{file.data(), file.size(), 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, GifRead, &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    throw std::runtime_error("giflib failed");
  }
  const SavedImage& frame = gif->SavedImages[0];
  // A frame's own colour map takes precedence over the one shared by the file.
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  // All 256 entries exist, so any index byte is in range; those beyond the map's count stay 0.
  uint32_t colors[256] = {};
  for (int i = 0; i < map->ColorCount; ++i) {
    colors[i] = 0xFF000000u | uint32_t{map->Colors[i].Red} << 16 |
                uint32_t{map->Colors[i].Green} << 8 | map->Colors[i].Blue;
  }
  // Takes kPixels indexes from the first frame, which must therefore cover the whole page.
  for (size_t i = 0; i < kPixels; ++i) {
    target[i] = colors[frame.RasterBits[i]];
  }
  DGifCloseFile(gif, &error);
}

// The plain decoder: ByteRun1 into plane rows, then every pixel's value gathered bit by bit.
void PlainIlbmDecode(const std::vector<uint8_t>& file, uint32_t* target) {
  // Skips the FORM tag, its length and the ILBM type, four bytes each.
  const uint8_t* p = file.data() + 12;
  const uint8_t* end = file.data() + file.size();
  uint32_t colors[256] = {};
  int planes = 0;
  while (p + 8 <= end) {
    const uint32_t length =
        uint32_t{p[4]} << 24 | uint32_t{p[5]} << 16 | uint32_t{p[6]} << 8 | p[7];
    if (std::memcmp(p, "BMHD", 4) == 0) {
      // The plane count is byte 8 of the BMHD data, which itself starts 8 bytes after the tag.
      planes = p[16];
    } else if (std::memcmp(p, "CMAP", 4) == 0) {
      for (uint32_t i = 0; i < length / 3; ++i) {
        colors[i] = 0xFF000000u | uint32_t{p[8 + 3 * i]} << 16 | uint32_t{p[9 + 3 * i]} << 8 |
                    p[10 + 3 * i];
      }
    } else if (std::memcmp(p, "BODY", 4) == 0) {
      p += 8;
      break;
    }
    // Chunks are padded to an even length: one of 5 data bytes advances p by 8 + 5 + 1 = 14.
    p += 8 + length + (length & 1);
  }
  const size_t rowBytes = IlbmRowBytes(kWidth);
  std::vector<uint8_t> row(rowBytes * planes);
  for (int y = 0; y < kHeight; ++y) {
    for (int plane = 0; plane < planes; ++plane) {
      uint8_t* out = row.data() + rowBytes * plane;
      size_t filled = 0;
      while (filled < rowBytes) {
        // The control byte is signed. From 0 up, n + 1 literal bytes follow; from -1 to -127, the
        // next byte is repeated 1 - n times, so 0xFD, which is -3, writes four copies; -128 does
        // nothing.
        const int n = static_cast<int8_t>(*p++);
        if (n >= 0) {
          std::memcpy(out + filled, p, n + 1);
          p += n + 1;
          filled += n + 1;
        } else if (n != -128) {
          std::memset(out + filled, *p++, 1 - n);
          filled += 1 - n;
        }
      }
    }
    uint32_t* pixels = target + static_cast<size_t>(y) * kWidth;
    for (int x = 0; x < kWidth; ++x) {
      unsigned value = 0;
      for (int plane = 0; plane < planes; ++plane) {
        // The leftmost pixel is the top bit of its byte, and the plane number is the bit's place
        // in the value. For x = 10 that is bit 5 of byte 1 in each plane row.
        value |= ((row[rowBytes * plane + x / 8] >> (7 - x % 8)) & 1u) << plane;
      }
      pixels[x] = colors[value];
    }
  }
}

// --- Benchmarks ----------------------------------------------------------------------------

void Ours(benchmark::State& state, const char* file) {
  const std::vector<uint8_t>& bytes = File(file);
  for (auto _ : state) {
    auto picture = TPictureObject::LoadFromMemory(bytes.data(), bytes.size());
    if (!picture) {
      state.SkipWithError("decode failed");
      // SkipWithError only marks the run as failed, so the loop has to be left by hand.
      break;
    }
    benchmark::DoNotOptimize(picture->Pixels().Pixels.data());
    picture.reset(); // hand-over ends with the release, which returns the buffer to the pool
  }
}

// The file pushed into a stream reader in pieces of 16 KiB, as it arrives from the network.
void Streamed(benchmark::State& state, const char* file) {
  const std::vector<uint8_t>& bytes = File(file);
  for (auto _ : state) {
    TPictureStream stream(bytes.size());
    for (size_t at = 0; at < bytes.size(); at += 16384) {
      stream.Push(bytes.data() + at, std::min<size_t>(16384, bytes.size() - at));
    }
    auto picture = stream.Finish();
    if (!picture) {
      state.SkipWithError("stream did not finish");
      break;
    }
    benchmark::DoNotOptimize(picture->Pixels().Pixels.data());
    picture.reset();
  }
}

void Warm(benchmark::State& state, void (*decode)(const std::vector<uint8_t>&, uint32_t*),
          const char* file) {
  const std::vector<uint8_t>& bytes = File(file);
  uint32_t* target = WarmBuffer();
  for (auto _ : state) {
    decode(bytes, target);
    // Makes the compiler assume that the target is read, so the decoder's writes cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
}

// A block that has never been touched, taken the way the program takes page buffers.
TPixelBlock FreshPageBlock() {
  TrimPixelPool();
  return AcquirePixelBlock(kPixels * 4);
}

void Fresh(benchmark::State& state, void (*decode)(const std::vector<uint8_t>&, uint32_t*),
           const char* file) {
  const std::vector<uint8_t>& bytes = File(file);
  for (auto _ : state) {
    const TPixelBlock block = FreshPageBlock();
    decode(bytes, static_cast<uint32_t*>(block.Data));
    benchmark::DoNotOptimize(block.Data);
    ReturnPixelBlock(block);
  }
  TrimPixelPool();
}

void FreshBufferTouch(benchmark::State& state) {
  for (auto _ : state) {
    const TPixelBlock block = FreshPageBlock();
    std::memset(block.Data, 0, kPixels * 4);
    benchmark::DoNotOptimize(block.Data);
    ReturnPixelBlock(block);
  }
  TrimPixelPool();
}

// Covers the file reading as well as the decoding. The picture goes out of scope at the end of
// each pass, so its release is timed too, as in Ours.
void LoadFromFile(benchmark::State& state, const char* file) {
  const std::string path = test::MakeTempDir() + "/picture";
  test::WriteFile(path, File(file));
  for (auto _ : state) {
    auto picture = TPictureObject::LoadFromFile(path);
    if (!picture) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(picture->Pixels().Pixels.data());
  }
  std::remove(path.c_str());
}

// CPU time is the whole process's: ours has helper threads that fault page buffers in.
void Add(const char* name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, run)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

} // namespace

void RegisterAll() {
  Add("fresh_buffer_touch_80MiB", [](benchmark::State& s) { FreshBufferTouch(s); });
  Add("rendered_png/ours", [](benchmark::State& s) { Ours(s, "rendered_png"); });
  Add("rendered_png/libpng_warm",
      [](benchmark::State& s) { Warm(s, LibpngDecode, "rendered_png"); });
  Add("rendered_png/libspng_warm",
      [](benchmark::State& s) { Warm(s, LibspngDecode, "rendered_png"); });
  Add("rendered_png/stb_image", [](benchmark::State& s) { Warm(s, StbDecode, "rendered_png"); });
  Add("rendered_png/limit_inflate_expand",
      [](benchmark::State& s) { Warm(s, PngLimit, "rendered_png"); });
  Add("rendered_png/unfilter/guessing",
      [](benchmark::State& s) { Unfilter(s, TPngRowCode::Guessing); });
  Add("rendered_png/unfilter/pixel_chain",
      [](benchmark::State& s) { Unfilter(s, TPngRowCode::PixelChain); });
  Add("rendered_png/unfilter/sse2", [](benchmark::State& s) { Unfilter(s, TPngRowCode::Sse2); });
  Add("rendered_png/unfilter/scalar",
      [](benchmark::State& s) { Unfilter(s, TPngRowCode::Scalar); });
  Add("rendered_png/libpng_fresh",
      [](benchmark::State& s) { Fresh(s, LibpngDecode, "rendered_png"); });
  Add("rendered_jpeg/ours", [](benchmark::State& s) { Ours(s, "rendered_jpeg"); });
  Add("rendered_jpeg/turbojpeg_warm",
      [](benchmark::State& s) { Warm(s, TurboJpegDecode, "rendered_jpeg"); });
  Add("rendered_jpeg/stb_image", [](benchmark::State& s) { Warm(s, StbDecode, "rendered_jpeg"); });
  Add("rendered_gif/ours", [](benchmark::State& s) { Ours(s, "rendered_gif"); });
  Add("rendered_gif/stream_16k", [](benchmark::State& s) { Streamed(s, "rendered_gif"); });
  Add("rendered_png/stream_16k", [](benchmark::State& s) { Streamed(s, "rendered_png"); });
  Add("rendered_jpeg/stream_16k", [](benchmark::State& s) { Streamed(s, "rendered_jpeg"); });
  Add("rendered_gif/giflib_warm",
      [](benchmark::State& s) { Warm(s, GiflibDecode, "rendered_gif"); });
  Add("rendered_ilbm8/ours", [](benchmark::State& s) { Ours(s, "rendered_ilbm8"); });
  Add("rendered_ilbm8/plain_warm",
      [](benchmark::State& s) { Warm(s, PlainIlbmDecode, "rendered_ilbm8"); });
  Add("png_rgb/ours", [](benchmark::State& s) { Ours(s, "png_rgb"); });
  Add("png_rgb/libpng_warm", [](benchmark::State& s) { Warm(s, LibpngDecode, "png_rgb"); });
  Add("png_rgb/libspng_warm", [](benchmark::State& s) { Warm(s, LibspngDecode, "png_rgb"); });
  Add("png_rgb/stb_image", [](benchmark::State& s) { Warm(s, StbDecode, "png_rgb"); });
  Add("png_rgb/limit_inflate_expand", [](benchmark::State& s) { Warm(s, PngLimit, "png_rgb"); });
  Add("png_rgb/libpng_fresh", [](benchmark::State& s) { Fresh(s, LibpngDecode, "png_rgb"); });
  Add("png_rgba/ours", [](benchmark::State& s) { Ours(s, "png_rgba"); });
  Add("png_rgba/libpng_warm", [](benchmark::State& s) { Warm(s, LibpngDecode, "png_rgba"); });
  Add("png_rgba/libspng_warm", [](benchmark::State& s) { Warm(s, LibspngDecode, "png_rgba"); });
  Add("png_gray/ours", [](benchmark::State& s) { Ours(s, "png_gray"); });
  Add("png_gray/libpng_warm", [](benchmark::State& s) { Warm(s, LibpngDecode, "png_gray"); });
  Add("png_gray/libspng_warm", [](benchmark::State& s) { Warm(s, LibspngDecode, "png_gray"); });
  Add("png_palette16/ours", [](benchmark::State& s) { Ours(s, "png_palette16"); });
  Add("png_palette16/libpng_warm",
      [](benchmark::State& s) { Warm(s, LibpngDecode, "png_palette16"); });
  Add("png_palette16/libspng_warm",
      [](benchmark::State& s) { Warm(s, LibspngDecode, "png_palette16"); });
  Add("png_palette/ours", [](benchmark::State& s) { Ours(s, "png_palette"); });
  Add("png_palette/libpng_warm", [](benchmark::State& s) { Warm(s, LibpngDecode, "png_palette"); });
  Add("png_palette/libspng_warm",
      [](benchmark::State& s) { Warm(s, LibspngDecode, "png_palette"); });
  Add("jpeg/ours", [](benchmark::State& s) { Ours(s, "jpeg"); });
  Add("jpeg/turbojpeg_warm", [](benchmark::State& s) { Warm(s, TurboJpegDecode, "jpeg"); });
  Add("jpeg/stb_image", [](benchmark::State& s) { Warm(s, StbDecode, "jpeg"); });
  Add("jpeg/turbojpeg_fresh", [](benchmark::State& s) { Fresh(s, TurboJpegDecode, "jpeg"); });
  Add("gif/ours", [](benchmark::State& s) { Ours(s, "gif"); });
  Add("gif/giflib_warm", [](benchmark::State& s) { Warm(s, GiflibDecode, "gif"); });
  Add("ilbm8/ours", [](benchmark::State& s) { Ours(s, "ilbm8"); });
  Add("ilbm8/plain_warm", [](benchmark::State& s) { Warm(s, PlainIlbmDecode, "ilbm8"); });
  Add("ilbm8_uncompressed/ours", [](benchmark::State& s) { Ours(s, "ilbm8_raw"); });
  Add("ilbm6/ours", [](benchmark::State& s) { Ours(s, "ilbm6"); });
  Add("ilbm6/plain_warm", [](benchmark::State& s) { Warm(s, PlainIlbmDecode, "ilbm6"); });
  Add("ilbm24/ours", [](benchmark::State& s) { Ours(s, "ilbm24"); });
  Add("ilbm_ham6/ours", [](benchmark::State& s) { Ours(s, "ilbm_ham6"); });
  Add("ilbm_ham8/ours", [](benchmark::State& s) { Ours(s, "ilbm_ham8"); });
  Add("png_rgb/ours_from_file", [](benchmark::State& s) { LoadFromFile(s, "png_rgb"); });
  Add("ilbm8_uncompressed/ours_from_file",
      [](benchmark::State& s) { LoadFromFile(s, "ilbm8_raw"); });
}

} // namespace orvani

int main(int argc, char** argv) {
  std::string pagePath;
  int colourBits = 0;
  bool rendered = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--write_page_ppm=", 0) == 0) {
      pagePath = arg.substr(17);
    } else if (arg.rfind("--colour_bits=", 0) == 0) {
      colourBits = std::atoi(arg.c_str() + 14);
    } else if (arg == "--rendered") {
      rendered = true;
    }
  }
  if (!pagePath.empty()) {
    using namespace orvani;
    if (rendered) {
      const test::TRgbaImage& page = test::RenderedPageImage();
      return test::WritePpm(
                 pagePath,
                 colourBits == 0 ? page : test::QuantizeForPalette(page, 1 << colourBits).ToRgba())
                 ? 0
                 : 1;
    }
    const test::TRgbaImage page = test::MakePageImage(kWidth, kHeight);
    const bool ok = test::WritePpm(
        pagePath, colourBits == 0 ? page : test::QuantizeImage(page, colourBits).ToRgba());
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  orvani::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
