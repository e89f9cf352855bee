// The About window's server line.
#include "platform/aboutunit.h"

#include <gtest/gtest.h>
#include <vector>

namespace orvani {
namespace {

// With OwnServer false the address only selects the wording: https gives "Secure", while http and
// an empty address give "Unsecure". With OwnServer true the address itself is shown. A failure
// prints the BaseUrl to identify its row.
TEST(AboutServerText, FromTheDistributorOrNamedByTheUser) {
  struct TCase {
    bool OwnServer;
    std::string BaseUrl;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {false, "https://wrp.example.net:8443", "Secure Orvani Server"},
      {false, "http://wrp.example.net:8080", "Unsecure Orvani Server"},
      {false, "", "Unsecure Orvani Server"},
      {true, "http://192.168.1.20:8080", "http://192.168.1.20:8080"},
      {true, "https://my.server", "https://my.server"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AboutServerText(c.OwnServer, c.BaseUrl), c.Expected) << c.BaseUrl;
}

} // namespace
} // namespace orvani
