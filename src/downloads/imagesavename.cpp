#include "downloads/imagesavename.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>

#include "platform/os/drawers.h"
#include "platform/pictures/picturecodecs.h"

namespace orvani {

std::string PictureFileExtension(const std::string& path) {
  std::ifstream in(ResolvePath(path), std::ios::binary);
  uint8_t head[16] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  switch (DetectPictureFormat(head, static_cast<size_t>(in.gcount()))) {
  case TPictureFormat::Png:
    return ".png";
  case TPictureFormat::Gif:
    return ".gif";
  case TPictureFormat::Jpeg:
    return ".jpg";
  case TPictureFormat::Ilbm:
    return ".iff";
  case TPictureFormat::Unknown:
    break;
  }
  return "";
}

std::string WithPictureExtension(const std::string& name, const std::string& extension) {
  const std::string base = name.empty() ? "page" : name;
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  const bool hasIt = base.size() >= extension.size() &&
                     std::equal(extension.begin(), extension.end(), base.end() - extension.size(),
                                [&lower](char a, char b) { return lower(a) == lower(b); });
  return hasIt ? base : base + extension;
}

} // namespace orvani
