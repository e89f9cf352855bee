// Links under the pointer made absolute against the page URL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/linkabsolute.h"

namespace orvani {
namespace {

TEST(AbsoluteLink, AgainstThePageUrl) {
  struct TCase {
    std::string link;
    std::string base;
    std::string absolute;
  };
  const std::string page = "https://example.com/dir/page.html";
  for (const TCase& c : std::vector<TCase>{
           {"a.zip", page, "https://example.com/dir/a.zip"},
           {"/a.zip", page, "https://example.com/a.zip"},
           {"/a.zip", "http://example.com:8080", "http://example.com:8080/a.zip"},
           {"sub/b.html", "https://example.com/dir/", "https://example.com/dir/sub/b.html"},
           {"b.html", "https://example.com/", "https://example.com/b.html"},
           // A page URL without a path: the host's root.
           {"b.html", "https://example.com", "https://example.com/b.html"},
           {"?q=1", page, "https://example.com/dir/?q=1"},
           // "://" within the first 15 bytes, in any case: used as it is.
           {"https://other.org/x", page, "https://other.org/x"},
           {"FTP://other.org/x", page, "FTP://other.org/x"},
           {"mailto:me@example.com", page, "https://example.com/dir/mailto:me@example.com"},
           {"abcdefghijklm://x", page, "https://example.com/dir/abcdefghijklm://x"},
           {"abcdefghijkl://x", page, "abcdefghijkl://x"},
           {"", page, ""},
       }) {
    EXPECT_EQ(AbsoluteLink(c.link, c.base), c.absolute) << c.link << " on " << c.base;
  }
}

} // namespace
} // namespace orvani
