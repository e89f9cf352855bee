// Fuzz target of the bookmark file reader: any bytes must read without fault, no title may hold a
// tab or a line end and no URL a line end, and writing what was read and reading it back must give
// the same bookmarks.
#include "bookmarks/bookmarkunit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<orvani::TBookmarkLine> lines = orvani::ParseBookmarkText(text);
  orvani::TBookmarkList list;
  for (const orvani::TBookmarkLine& line : lines) {
    if (line.Title.find_first_of("\t\r\n") != std::string::npos ||
        line.URL.find_first_of("\r\n") != std::string::npos)
      std::abort();
    auto bookmark = std::make_unique<orvani::TBookmark>();
    bookmark->Title = line.Title;
    bookmark->URL = line.URL;
    list.push_back(std::move(bookmark));
  }
  if (orvani::ParseBookmarkText(orvani::FormatBookmarkText(list)) != lines)
    std::abort();
  return 0;
}
