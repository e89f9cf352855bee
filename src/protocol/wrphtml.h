// The rendering server's HTML answer as the client reads it: title, picture path, click map,
// version texts, download offer and the page URL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvani {

struct TWrpAnswer {
  std::string Title;             // document title with the first "WRP " removed
  std::string PicturePath;       // "src" of the first "img"; empty when there is none
  std::string MapPath;           // "href" of the last link beginning "/map/"
  std::string WRPVersionText;    // text of the last link containing "Web Rendering Proxy"
  std::string ServerVersionText; // text of the last link containing "Orvani-Server"
  std::string DownloadLink;      // "href" of the last link whose text is "Download" ...
  std::string DownloadMime;      // ... and its "name" attribute
  std::string Url;               // the page URL from the first form that gives one
};

// Tags read of one answer; later ones are ignored (see BoundedAnswer).
inline constexpr size_t kMaxAnswerTags = 8000;

// Reads an answer leniently (any bytes; an empty answer gives empty fields). Texts keep the
// answer's UTF-8; character references are decoded as an HTML reader does.
TWrpAnswer ReadWrpAnswer(std::string_view html);

} // namespace orvani
