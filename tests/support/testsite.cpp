/*
 * Runs a small web site for tests on a TTestServer, with one handler that decides by the request's
 * path. Paths with special behaviour come first: held, slow, large, missing once, or a search that
 * echoes its words. Other names are read from the testsite folder of the test data on each
 * request, and what is not found there gets a 404. The handler runs on the connections' threads,
 * which share only a counter.
 */
#include "support/testsite.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>

namespace orvani::test {

namespace {

// Turns "a+b%21" into "a b!". A percent sign with fewer than two characters after it is copied as
// it stands.
std::string FormDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

TScriptedAnswer Page(const std::string& html) {
  return TScriptedAnswer::Text(html, "text/html; charset=utf-8");
}

} // namespace

// Computed from the index alone, so each call gives the same 20000 bytes and a test can compare a
// download with them.
std::string TTestSite::DownloadBytes() {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    bytes.push_back(static_cast<char>((i * 7919) >> 3));
  }
  return bytes;
}

TTestSite::TTestSite() {
  // The server copies the handler for each call; through the shared pointer all copies use one
  // counter. It is atomic because requests can arrive on several threads at once.
  auto lateAsked = std::make_shared<std::atomic<int>>(0);
  server_.SetHandler([lateAsked](const TRecordedRequest& request) {
    if (request.Path == "/never" || request.Path == "/never-image.png") {
      TScriptedAnswer held = TScriptedAnswer::Text("too late");
      held.StallBeforeAnswer = true;
      return held;
    }
    if (request.Path == "/slowly") {
      // The query back, a letter every 60 ms.
      TScriptedAnswer slow = TScriptedAnswer::Text(request.Query);
      slow.PieceSize = 1;
      slow.PieceDelay = std::chrono::milliseconds(60);
      return slow;
    }
    if (request.Path == "/file.zip") {
      return TScriptedAnswer::Text(DownloadBytes(), "application/zip");
    }
    if (request.Path == "/big.bin") {
      // 64 MiB without any memory here: one piece of 1 MiB sent 64 times, at about 100 MiB/s
      // so that a download is cut while it runs.
      TScriptedAnswer big =
          TScriptedAnswer::Text(std::string(1 << 20, 'b'), "application/octet-stream");
      big.Headers.emplace_back("Content-Disposition", "attachment; filename=\"big.bin\"");
      big.RepeatBody = 64;
      // Gives 4 pieces per round, 256 in all. The 255 pauses of 2 ms make the download last at
      // least about half a second.
      big.PieceSize = 256 << 10;
      big.PieceDelay = std::chrono::milliseconds(2);
      return big;
    }
    if (request.Path == "/late.zip") {
      // Missing at first (an HTML error page), the file from the second request on.
      if (lateAsked->fetch_add(1) == 0) {
        return TScriptedAnswer::WithStatus(404, "Not Found", "<html><body>not yet</body></html>");
      }
      return TScriptedAnswer::Text(DownloadBytes(), "application/zip");
    }
    if (request.Path == "/slowsearch") {
      // Held until ReleaseStalls: a page of search.html's kind, which searches on /search.
      std::ifstream file(std::string(ORVANI_TEST_DATA_DIR) + "/testsite/search.html");
      std::ostringstream text;
      text << file.rdbuf();
      TScriptedAnswer held = Page(text.str());
      held.StallBeforeAnswer = true;
      return held;
    }
    if (request.Path == "/search") {
      std::string q;
      if (request.Query.starts_with("q=")) {
        q = FormDecode(request.Query.substr(2));
      }
      return Page("<!DOCTYPE html><html><head><title>Found: " + q +
                  "</title></head><body><p>You searched for " + q + "</p></body></html>");
    }
    const std::string name = request.Path == "/" ? "index.html" : request.Path.substr(1);
    // Only names directly in the folder are looked up; a further slash or ".." leads to the 404
    // below.
    if (name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
      std::ifstream file(std::string(ORVANI_TEST_DATA_DIR) + "/testsite/" + name, std::ios::binary);
      if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        return Page(text.str());
      }
    }
    return TScriptedAnswer::WithStatus(404, "Not Found", "no such page");
  });
}

// The page is named without its leading slash; an empty name gives index.html.
std::string TTestSite::Url(const std::string& page) const {
  return server_.Url("/" + page);
}

} // namespace orvani::test
