/*
 * Scripts fixed answers on a test server for a QR code picture and a version text, and points a
 * services configuration at that server. The picture is drawn in memory and encoded as a grey PNG.
 * Both host fields get the server's URL, while the rest of the base configuration passes through
 * unchanged.
 */
#include "support/makerservicedoubles.h"

#include "support/picturewriters.h"

namespace orvani::test {

std::string QRCodePicture() {
  TRgbaImage image;
  image.Width = 21;
  image.Height = 21;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      // Squares of 3 by 3 pixels alternate: x = 4, y = 0 gives 1 + 0, odd, so white.
      const bool dark = ((x / 3) + (y / 3)) % 2 == 0;
      image.Pixels.push_back(dark ? 0xFF000000u : 0xFFFFFFFFu);
    }
  }
  const std::vector<uint8_t> png = EncodePng(image, TPngKind::Gray);
  return std::string(png.begin(), png.end());
}

void AnswerQRCodeService(TTestServer& server) {
  server.Answer("GET", "/qrcode.php", TScriptedAnswer::Text(QRCodePicture(), "image/png"));
}

void AnswerVersionFile(TTestServer& server, const std::vector<std::string>& lines) {
  std::string body;
  for (const std::string& line : lines)
    body += line + "\n";
  server.Answer("GET", "/orvaniversion", TScriptedAnswer::Text(body));
}

std::vector<std::string> VersionFileLines(const std::string& sixthLine) {
  return {"# Orvani version file",
          "# one line per field",
          "# the sixth line is read",
          "# version;download URL",
          "#",
          sixthLine};
}

TServices MakerServicesFor(const TTestServer& server, TServices base) {
  base.MakerHost = server.Url("", kTestHost);
  base.TranslatorHost = server.Url("", kTestHost);
  return base;
}

} // namespace orvani::test
