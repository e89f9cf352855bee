// The local test site of the rendering server's tests and benchmark: pages of our own (links, a
// form with a text field, a tall page, a download, a page whose picture never arrives) served by
// TTestServer on 127.0.0.1 from tests/data/testsite.
//
//   TTestSite site;
//   site.Url("index.html")     // http://127.0.0.1:<port>/index.html
//
// Paths: the files of the drawer; "/file.zip" (DownloadBytes(), application/zip); "/big.bin" (64
// MiB, an attachment); "/search?q=..." (a page titled "Found: " + q); "/slowsearch?q=..."
// (search.html, held back until ReleaseStalls); "/slowly?text" (the text, a letter every 60 ms);
// "/never" and "/never-image.png" (held back until Stop).
#pragma once

#include <string>

#include "support/testserver.h"

namespace orvani::test {

class TTestSite {
public:
  TTestSite();
  std::string Url(const std::string& page) const;
  TTestServer& Server() { return server_; }
  static std::string DownloadBytes();

private:
  TTestServer server_;
};

} // namespace orvani::test
