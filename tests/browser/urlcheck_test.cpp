// Table tests of the URL field's web-address check.
#include "browser/urlcheck.h"

#include <gtest/gtest.h>

#include <string>

namespace orvani {
namespace {

struct TUrlCase {
  std::string Url;
  bool Valid;        // ValidUrl
  bool ValidWebsite; // IsValidWebsiteUrl on the text as given
};

std::ostream& operator<<(std::ostream& out, const TUrlCase& c) {
  return out << '"' << c.Url << '"';
}

class UrlCheckTest : public testing::TestWithParam<TUrlCase> {};

TEST_P(UrlCheckTest, ClassifiesAddress) {
  const TUrlCase& c = GetParam();
  EXPECT_EQ(ValidUrl(c.Url), c.Valid);
  EXPECT_EQ(IsValidWebsiteUrl(c.Url), c.ValidWebsite);
}

const std::string LongLabel(243, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, UrlCheckTest,
    testing::Values(
        // Ordinary addresses, with and without path, port and capitals.
        TUrlCase{"https://www.example.com", true, true},
        TUrlCase{"http://example.com/path/page.html?q=1&r=2", true, true},
        TUrlCase{"HTTPS://WWW.EXAMPLE.COM/Path", true, true},
        TUrlCase{"HtTp://Example.Org", true, true}, TUrlCase{"https://a.b", true, true},
        TUrlCase{"https://a.b/", true, true}, TUrlCase{"https://example.com:8080/x", true, true},
        TUrlCase{"https://example.com:+80", true, true},
        TUrlCase{"https://example.com:-1", true, true},
        TUrlCase{"https://example.com/a(b)c", true, true},
        TUrlCase{"https://b\xC3\xBC"
                 "cher.de",
                 true, true},
        // Surrounding blanks and control characters are trimmed by ValidUrl only.
        TUrlCase{"  https://example.com \t", true, false},
        // One label, with or without port: a bare machine name is no web address...
        TUrlCase{"http://intranet", false, false},
        TUrlCase{"http://fileserver:8080/", false, false},
        // ... except the machine itself, and IPv6 literals in brackets, as every browser takes.
        TUrlCase{"http://localhost", true, true}, TUrlCase{"http://localhost:8080/", true, true},
        TUrlCase{"HTTP://LocalHost:8080/x", true, true},
        TUrlCase{"http://localhost:port/", false, false},
        TUrlCase{"http://localhost.", false, false}, TUrlCase{"https://[::1]:80/", true, true},
        TUrlCase{"http://[::1]", true, true}, TUrlCase{"http://[2001:db8::1]:8080/a", true, true},
        TUrlCase{"http://[::1]:", false, false}, TUrlCase{"http://[::1]x/", false, false},
        TUrlCase{"http://[::1]:80:90/", false, false}, TUrlCase{"http://[nothing]/", false, false},
        TUrlCase{"http://[::1/", false, false}, TUrlCase{"http://::1/", false, false},
        TUrlCase{"http://[::1]/a]", false, false},
        // Forbidden last character.
        TUrlCase{"https://example.com.", false, false},
        TUrlCase{"https://en.wikipedia.org/wiki/Amiga_(computer)", false, false},
        TUrlCase{"https://example.com/x,", false, false},
        // Port that is not a number.
        TUrlCase{"https://example.com:http", false, false},
        TUrlCase{"https://example.com:", false, false},
        TUrlCase{"https://example.com:8o/", false, false},
        TUrlCase{"https://a.b:80:90", false, false},
        // User name and password before the host.
        TUrlCase{"https://user:pass@example.com", false, false},
        TUrlCase{"https://user@example.com", false, false},
        // Empty labels and forbidden characters inside labels.
        TUrlCase{"https://a..b", false, false}, TUrlCase{"https://.a.b", false, false},
        TUrlCase{"https://exa!mple.com", false, false},
        TUrlCase{"https://exa'mple.com", false, false},
        // Blanks and control characters inside.
        TUrlCase{"https://exa mple.com", false, false},
        TUrlCase{"https://exa\tmple.com", false, false},
        TUrlCase{"https://example.com/a b", false, false},
        // No protocol, another protocol, only a protocol, nothing.
        TUrlCase{"example.com", false, false}, TUrlCase{"ftp://example.com", false, false},
        TUrlCase{"https://", false, false}, TUrlCase{"HTTP://", false, false},
        TUrlCase{"  http://  ", false, false}, TUrlCase{"   ", false, false},
        TUrlCase{"", false, false}, TUrlCase{"hello world", false, false},
        TUrlCase{"w:Amiga", false, false},
        // Only the first 255 bytes are looked at: a host cut there loses its last label...
        TUrlCase{"https://" + std::string(250, 'a') + ".com", false, false},
        // ... and a bad port beyond byte 255 is never seen.
        TUrlCase{"https://" + LongLabel + ".com:x", true, true},
        TUrlCase{"https://example.com/" + std::string(300, 'p'), true, true}));

TEST(HostPortAddress, AHostWithAPortAndNoSchemeIsAnHttpAddress) {
  const std::pair<const char*, const char*> taken[] = {
      {"127.0.0.1:8000/docs/", "http://127.0.0.1:8000/docs/"},
      {"localhost:8000/", "http://localhost:8000/"},
      {"LocalHost:8000", "http://LocalHost:8000"},
      {"  intranet.example:8080/a?b=1 ", "http://intranet.example:8080/a?b=1"},
      {"[::1]:8080/x", "http://[::1]:8080/x"},
      {"a.b:1", "http://a.b:1"},
      {"a.b:65535", "http://a.b:65535"},
  };
  for (const auto& [text, address] : taken) {
    EXPECT_EQ(HostPortAddress(text), std::optional<std::string>(address)) << text;
  }
  const char* const refused[] = {
      "127.0.0.1",   "127.0.0.1/docs", "localhost",   // no port: a search
      "w:Amiga",     "foo:8000",       "intranet:80", // one label, not localhost
      "a.b:0",       "a.b:65536",      "a.b:+80",        "a.b:80x", "a.b:",
      ":8000",       "a.b:80:90",      "[::1]",          "[::1]:",  "[zz]:80",
      "user@a.b:80", "a b.c:80",       "http://a.b:80/", "",        "w:8000 Amiga 500",
  };
  for (const char* text : refused) {
    EXPECT_EQ(HostPortAddress(text), std::nullopt) << text;
  }
}

} // namespace
} // namespace orvani
