// The answers the server writes: the page answer (an HTML page the client decodes into title,
// picture, click map, version texts, download offer and page URL), the position answer and the
// clipboard answer.
#pragma once

#include <string>

namespace orvani::render {

// The version texts of our two links. The server variant's version must read as 0.3 or later
// for the client to ask position lookups, and 0.2 or later for the clipboard menu items.
inline constexpr const char* kProxyVersionText = "Web Rendering Proxy (orvani-render 0.7)";
inline constexpr const char* kServerVersionText = "Orvani-Server 0.7";

struct TPageAnswer {
  std::string Title;       // the page's title, UTF-8
  std::string PageUrl;     // the URL the tab shows now
  std::string PicturePath; // "/img/<name>.<ext>"
  std::string MapPath;     // "/map/<name>.map"
  int Width = 0;
  int Height = 0;
  std::string DownloadUrl;  // absolute URL of an offered file; empty: none
  std::string DownloadMime; // its content type
};

// The page answer; it begins with "<HTML>", which tells the client it is no error text.
std::string WritePageAnswer(const TPageAnswer& answer);

// An error answer: one line that does not begin with "<HTML>" (line breaks become blanks).
std::string WriteErrorAnswer(const std::string& text);

// The two lines of a position answer.
std::string WritePosAnswer(const std::string& link, int left, int top, int right, int bottom);

// A clipboard answer: the text in quotation marks, each line break written as backslash and "n"
// (carriage returns dropped), as the client undoes it.
std::string WriteClipboardAnswer(const std::string& text);

} // namespace orvani::render
