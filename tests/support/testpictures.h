// Page pictures as a rendering server sends them, for tests and benchmarks: a synthetic rendered
// page (picturewriters.h) in each of the four formats the client asks for.
#pragma once

#include <cstdint>
#include <string>

namespace orvani::test {

enum class TPictureFormat { Png, Gif, Jpeg, Ilbm };

// "png", "gif", "jpg", "iff": the server's file extensions and form field values.
std::string PictureFormatExtension(TPictureFormat format);

// A width x height page picture in that format: PNG as RGB, GIF and ILBM with a 256-colour
// palette (ILBM uncompressed, 8 bit planes), JPEG at quality 85.
std::string MakePicture(TPictureFormat format, int width, int height);

// Overwrites bytes 16..23 of a PNG (the IHDR width and height) with a size the data cannot hold,
// keeping the chunk's checksum right, so that only the size check can refuse it.
std::string WithHugePngSize(std::string png, uint32_t width, uint32_t height);

} // namespace orvani::test
