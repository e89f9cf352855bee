// The words of the WRP wire, written once for the client, the rendering server and the test
// double: the fields of a page form request, the values of its action field, the picture format
// names and the path prefixes of the server's GET requests.
#pragma once

#include <array>
#include <cstdint>

namespace orvani::wire {

// --- Fields of a page form request, in the order the client sends them ---
inline constexpr const char* kUrlField = "url";
inline constexpr const char* kWidthField = "w";
inline constexpr const char* kHeightField = "h";
inline constexpr const char* kViewHeightField = "mh";
inline constexpr const char* kZoomField = "z";
inline constexpr const char* kFormatField = "t";
inline constexpr const char* kColorsField = "c";
inline constexpr const char* kLanguagesField = "lang";
// The one action field that may follow: a named action, or text typed into the page.
inline constexpr const char* kActionField = "Fn";
inline constexpr const char* kTextField = "k";

// --- Values of the action field ---
inline constexpr const char* kBack = "Bk";    // back in the server's history
inline constexpr const char* kForward = "Fw"; // forward
inline constexpr const char* kReGet = "St";   // the page's current picture again
inline constexpr const char* kReload = "Re";  // reload the page
inline constexpr const char* kPageUp = "Pu";
inline constexpr const char* kPageDown = "Pd";
inline constexpr const char* kCursorUp = "^";
inline constexpr const char* kCursorDown = "v";
inline constexpr const char* kCursorRight = ">";
inline constexpr const char* kCursorLeft = "<";
inline constexpr const char* kReturn = "Rt";
inline constexpr const char* kBackspace = "Bs";
// Sent only to our own renderer (its version text says Orvani-Server 0.7 or later).
inline constexpr const char* kHome = "Hm";
inline constexpr const char* kEnd = "En";

// --- Picture formats ("t"), by the format setting: 0 png, 1 gif, 2 jpg, 3 iff ---
inline constexpr const char* kPng = "png";
inline constexpr const char* kGif = "gif";
inline constexpr const char* kJpeg = "jpg";
inline constexpr const char* kIlbm = "iff";
inline constexpr std::array<const char*, 4> kFormatBySetting = {kPng, kGif, kJpeg, kIlbm};
// What a format setting outside the table asks for.
inline constexpr const char* kFallbackFormat = kGif;

// --- Paths of the server ---
inline constexpr const char* kMapPrefix = "/map/"; // click map: "/map/<name>.map?x1,y1,x2,y2"
inline constexpr const char* kMapSuffix = ".map";
inline constexpr const char* kPicturePrefix = "/img/"; // page picture: "/img/<name>.<format>"
inline constexpr const char* kPosPrefix = "/pos/";     // link lookup: the map path with "/pos/"
inline constexpr const char* kClipPath = "/clip/";     // the server browser's clipboard
inline constexpr const char* kCopyQuery = "copy";      // "/clip/?copy": the selected text
inline constexpr const char* kDownloadPrefix = "/dl/"; // an offered file: "/dl/<name>/<file>"

} // namespace orvani::wire
