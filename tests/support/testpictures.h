// Page pictures for tests and benchmarks, written by the format libraries themselves (libpng,
// giflib, TurboJPEG) and, for IFF ILBM, by a small writer that follows the IFF layout: a
// rendering-server double serves them as the server's pictures.
#pragma once

#include <cstdint>
#include <string>

namespace orvani::test {

enum class TPictureFormat { Png, Gif, Jpeg, Ilbm };

// "png", "gif", "jpg", "iff": the server's file extensions and form field values.
std::string PictureFormatExtension(TPictureFormat format);

// A width x height picture of a smooth pattern in that format. GIF and ILBM use a 256-colour
// palette; ILBM is uncompressed with 8 interleaved bit planes.
std::string MakePicture(TPictureFormat format, int width, int height);

// Overwrites bytes 16..23 of a PNG (the IHDR width and height) with a size the data cannot hold,
// keeping the chunk's checksum right, so that only the size check can refuse it.
std::string WithHugePngSize(std::string png, uint32_t width, uint32_t height);

} // namespace orvani::test
