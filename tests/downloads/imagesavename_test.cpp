/*
 * Checks how a saved picture gets its file name. One test writes byte sequences to scratch files
 * and expects the extension to follow from the content alone; the other joins a name and such an
 * extension.
 */
#include "downloads/imagesavename.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scratchdir.h"

namespace orvani {
namespace {

TEST(ImageSaveName, TheExtensionComesFromThePicturesFirstBytes) {
  test::TScratchDir dir;
  // The IFF entry is built with an explicit length of 16, because a plain C string would end at
  // its first zero byte, after "FORM".
  const std::pair<std::string, const char*> files[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8) + "rest", ".png"},
      {"GIF89a....", ".gif"},
      {"GIF87a....", ".gif"},
      {"\xFF\xD8\xFF\xE0....", ".jpg"},
      {std::string("FORM\0\0\0\x10ILBMBMHD", 16), ".iff"},
      {"not a picture at all", ""},
      {"", ""},
  };
  int n = 0;
  for (const auto& [bytes, extension] : files) {
    const std::string path = dir / ("picture" + std::to_string(n++));
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(PictureFileExtension(path), extension) << path;
  }
  EXPECT_EQ(PictureFileExtension(dir / "missing"), "");
}

TEST(ImageSaveName, TheExtensionIsAddedOnce) {
  struct Case {
    const char* name;
    const char* extension;
    const char* offered;
  };
  // The comparison with an extension already present ignores case, a different one is kept and
  // added to, and an empty name becomes "page". "g" is shorter than ".gif", so the check for an
  // ending must cope with that.
  const Case cases[] = {
      {"Example Domain", ".png", "Example Domain.png"},
      {"photo.JPG", ".jpg", "photo.JPG"},
      {"photo.jpg", ".png", "photo.jpg.png"},
      {"", ".gif", "page.gif"},
      {"Title", "", "Title"},
      {"g", ".gif", "g.gif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithPictureExtension(c.name, c.extension), c.offered) << c.name;
  }
}

} // namespace
} // namespace orvani
