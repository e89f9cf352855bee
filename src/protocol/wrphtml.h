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
  // Not empty when a field the client reads is longer than kMaxAnswerFieldBytes: the reason, for
  // the user. The other fields are then not to be used.
  std::string Error;
};

// The longest text kept of any one field read from an answer (title, a link's address, text or
// type, the picture path, the page URL). A rendering server's fields are far shorter.
inline constexpr size_t kMaxAnswerFieldBytes = 64 * 1024;

// Reads an answer leniently (any bytes; an empty answer gives empty fields), in one pass and in
// time and memory linear in its size, however it nests. Texts keep the answer's bytes; character
// references are decoded once, as an HTML reader does (so the page URL's "&amp;" becomes "&" in
// that one pass, and "&amp;amp;" becomes "&amp;").
TWrpAnswer ReadWrpAnswer(std::string_view html);

} // namespace orvani
