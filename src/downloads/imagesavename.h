// The name "Save Image" offers for the page picture: the start of the page's title with the
// extension of the picture's format, so that the saved file opens as a picture elsewhere.
#pragma once

#include <string>

namespace orvani {

// The extension of the picture file's format (".png", ".gif", ".jpg", ".iff"), found from its
// first bytes; "" when the file cannot be read or its format is none of these.
std::string PictureFileExtension(const std::string& path);

// name with extension after it, unless name ends in it already (in any case); an empty name
// becomes "page" first.
std::string WithPictureExtension(const std::string& name, const std::string& extension);

} // namespace orvani
