// The URLs of every GET request to the rendering server. Numbers are signed decimal without
// padding; base is the server's base URL without a trailing "/".
//
// Paths come from the server's answers (picture, click map), so each URL built from one is checked
// to be a path on the rendering server itself: the path is empty or begins with "/", and the URL
// made from it has the scheme, host and port of base. Otherwise TForeignPathError is raised and
// nothing is sent; the token never travels to a host an answer names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvani {

class TForeignPathError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// base + path, checked as above; what names the path in the error ("picture path").
std::string ServerPathUrl(const std::string& base, const std::string& path, const char* what);

// base + mapPath + "?" + x1 "," y1 "," x2 "," y2: a click (press and release in picture pixels).
std::string ClickRequestUrl(const std::string& base, const std::string& mapPath, int32_t x1,
                            int32_t y1, int32_t x2, int32_t y2);

// base + the picture path of the answer.
std::string PictureUrl(const std::string& base, const std::string& picturePath);

// base + mapPath with every "/map/" replaced by "/pos/" + "?" + x "," y: which link lies there.
// Without a map path this is base + "?" + x "," y.
std::string PosLookupUrl(const std::string& base, const std::string& mapPath, int32_t x, int32_t y);

// The text selected in the server's page, and the server browser's clipboard.
std::string CopyTextUrl(const std::string& base);
std::string ServerClipboardUrl(const std::string& base);

} // namespace orvani
