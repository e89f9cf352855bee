/*
 * Builds the answer texts by joining strings. The page answer passes its titles, addresses and
 * paths through EscapeHtml, while the other three writers go through their text character by
 * character, so that a line break inside a value cannot split the answer.
 */
#include "render/pageanswerwriter.h"

#include "protocol/textutil.h"

namespace orvani::render {

std::string WritePageAnswer(const TPageAnswer& a) {
  std::string html = "<HTML><HEAD><META CHARSET=\"UTF-8\"><TITLE>WRP " + EscapeHtml(a.Title) +
                     "</TITLE></HEAD><BODY>\n";
  html += "<FORM ACTION=\"/\" METHOD=\"POST\"><INPUT TYPE=\"TEXT\" NAME=\"url\" VALUE=\"" +
          EscapeHtml(a.PageUrl) + "\" SIZE=\"60\"><INPUT TYPE=\"SUBMIT\" VALUE=\"Go\"></FORM>\n";
  html += "<A HREF=\"" + EscapeHtml(a.MapPath) + "\"><IMG SRC=\"" + EscapeHtml(a.PicturePath) +
          "\" WIDTH=\"" + std::to_string(a.Width) + "\" HEIGHT=\"" + std::to_string(a.Height) +
          "\" ALT=\"page\" ISMAP></A><BR>\n";
  // With no file on offer the whole link is left out; otherwise its NAME attribute carries the
  // MIME type.
  if (!a.DownloadUrl.empty()) {
    html += "<A HREF=\"" + EscapeHtml(a.DownloadUrl) + "\" NAME=\"" + EscapeHtml(a.DownloadMime) +
            "\">Download</A><BR>\n";
  }
  html += "<A HREF=\"https://github.com/tenox7/wrp/\">" + std::string(kProxyVersionText) +
          "</A> <A HREF=\"/\">" + kServerVersionText + "</A>\n</BODY></HTML>\n";
  return html;
}

std::string WriteErrorAnswer(const std::string& text) {
  std::string line;
  for (char c : text) {
    line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  }
  // Every text of six or more characters that starts with '<' gets the prefix; a shorter one
  // cannot hold "<HTML>".
  if (line.size() >= 6 && (line[0] == '<')) {
    line.insert(0, "Error: "); // never mistaken for a page answer
  }
  return line + "\n";
}

std::string WritePosAnswer(const std::string& link, int left, int top, int right, int bottom) {
  std::string oneLine;
  // Dropping line breaks keeps the numbers on the second line: a link "a\nb" with 1, 2, 3, 4 gives
  // "ab", then "1,2,3,4".
  for (char c : link) {
    if (c != '\n' && c != '\r') {
      oneLine.push_back(c);
    }
  }
  return oneLine + "\n" + std::to_string(left) + "," + std::to_string(top) + "," +
         std::to_string(right) + "," + std::to_string(bottom);
}

std::string WriteClipboardAnswer(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out.push_back(c);
    }
  }
  return out + "\"";
}

} // namespace orvani::render
