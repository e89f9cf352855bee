// The translator, QR code and version file addresses, and the encoding of the page URL in them.
#include "integrations/serviceurls.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ServiceUrls, EncodesEveryReservedCharacterAndByte) {
  EXPECT_EQ(EncodeUrlForQuery("http://a.b/x_y?p=1&q=2"),
            "http%3A%2F%2Fa.b%2Fx%5Fy%3Fp%3D1%26q%3D2");
  EXPECT_EQ(EncodeUrlForQuery("\"#%&+/:;<=>?@[\\]^_`{|}~"),
            "%22%23%25%26%2B%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%5F%60%7B%7C%7D%7E");
  // Blanks, control bytes and bytes above 0x7E are escaped; other printable ASCII is kept.
  EXPECT_EQ(EncodeUrlForQuery(std::string("a b\t\x7F\xE4\x01", 7)), "a%20b%09%7F%E4%01");
  EXPECT_EQ(EncodeUrlForQuery("AZaz09-.!$'()*,"), "AZaz09-.!$'()*,");
  EXPECT_EQ(EncodeUrlForQuery(std::string("\0", 1)), "%00");
}

TEST(ServiceUrls, BuildsTheThreeAddresses) {
  EXPECT_EQ(TranslationUrl("https://tr.test", "http://x.test/a&b_c", "de"),
            "https://tr.test/translate?u=http%3A%2F%2Fx.test%2Fa%26b%5Fc&sl=auto&tl=de&ie=UTF8");
  EXPECT_EQ(TranslationUrl("https://tr.test", "http://x", "  de "),
            "https://tr.test/translate?u=http%3A%2F%2Fx&sl=auto&tl=  de &ie=UTF8");
  EXPECT_EQ(QRCodeUrl("http://maker.test:81", "http://x.test/a&b_c"),
            "http://maker.test:81/qrcode.php?url=http%3A%2F%2Fx.test%2Fa%26b%5Fc");
  EXPECT_EQ(VersionFileUrl("http://maker.test"), "http://maker.test/orvaniversion");
}

} // namespace
} // namespace orvani
