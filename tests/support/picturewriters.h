// Test pictures made at test time: PNG, JPEG and GIF through their own libraries, IFF ILBM through
// a small writer of ours (for the variants netpbm cannot write), netpbm files for comparing with
// netpbm's converters, and a synthetic page picture for benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvani::test {

// Pixels 0xAARRGGBB, rows without padding.
struct TRgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// A picture of colour indexes and its colour table (0xFFRRGGBB entries).
struct TIndexedImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Indexes;
  std::vector<uint32_t> Palette;
  TRgbaImage ToRgba() const;
};

enum class TPngKind { Rgb, Rgba, Gray, Palette };

// Palette PNGs take the image's colours (at most 256) in the smallest bit depth that holds them,
// and a tRNS chunk for any that are not opaque; grey PNGs take the green channel.
std::vector<uint8_t> EncodePng(const TRgbaImage& image, TPngKind kind, bool interlaced = false);
enum class TJpegKind { Yuv420, Yuv444, Grey, Progressive };
std::vector<uint8_t> EncodeJpeg(const TRgbaImage& image, int quality,
                                TJpegKind kind = TJpegKind::Yuv420);
// Four samples C, M, Y, K per pixel, written as TurboJPEG writes CMYK: YCCK with Adobe's marker.
std::vector<uint8_t> EncodeCmykJpeg(int width, int height, const std::vector<uint8_t>& cmyk,
                                    int quality);
// transparent: colour index written as transparent in a graphic control extension, -1 for none.
std::vector<uint8_t> EncodeGif(const TIndexedImage& image, int transparent = -1,
                               bool interlaced = false);

// What the ILBM writer puts into the file.
struct TIlbmLayout {
  int Width = 0;
  int Height = 0;
  int Planes = 0;              // 1..8, 24 or 32
  std::vector<uint8_t> Values; // 1..8 planes: the raw value of each pixel
  std::vector<uint32_t> Deep;  // 24 or 32 planes: 0xAARRGGBB of each pixel
  std::vector<uint32_t> Cmap;  // 0x00RRGGBB entries; empty writes no CMAP
  bool WriteCamg = false;
  uint32_t Camg = 0;
  uint8_t Masking = 0; // 1: mask plane from Mask, 2: transparent colour
  uint16_t TransparentColor = 0;
  std::vector<uint8_t> Mask; // masking 1: nonzero = opaque, one per pixel
  bool ByteRun1 = false;
  bool UnknownChunks = false; // adds an odd-sized unknown chunk before and after the CMAP
};
std::vector<uint8_t> WriteIlbm(const TIlbmLayout& layout);
// ByteRun1 (PackBits) of one row.
std::vector<uint8_t> PackByteRun1(const uint8_t* data, size_t size);

// Netpbm files: writes binary PPM; reads binary PBM, PGM and PPM of any maxval, scaling samples
// to 0..255 with rounding (a PBM reads as black 1 and white 0 in every channel). False on failure.
bool WritePpm(const std::string& path, const TRgbaImage& image);
bool ReadPnm(const std::string& path, TRgbaImage& image);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

// Runs a shell command line; returns its exit status (-1 when it could not run).
int RunShell(const std::string& commandLine);

// A new private directory under the test temporary directory.
std::string MakeTempDir();

// A synthetic rendered web page: white background, bars, lines of text-like glyphs, links,
// photographs with gradients and noise. Deterministic for a seed.
TRgbaImage MakePageImage(int width, int height, uint32_t seed = 1);

// Maps an image to a uniform colour cube of at most 2^bits colours (bits 1..8).
TIndexedImage QuantizeImage(const TRgbaImage& image, int bits);

} // namespace orvani::test
