// Doubles of the maker's web services on a TTestServer: the QR code service ("/qrcode.php?url=",
// answering a PNG picture) and the version file ("/orvaniversion"). The hosts of the services
// configuration point at the server with MakerServicesFor.
#pragma once

#include "platform/net/services.h"
#include "support/testserver.h"

#include <string>
#include <vector>

namespace orvani::test {

// A small black-and-white PNG picture, as the QR code service sends.
std::string QRCodePicture();

// Answers GET /qrcode.php with QRCodePicture() (type "image/png") for any query.
void AnswerQRCodeService(TTestServer& server);

// Answers GET /orvaniversion with the lines given, each ended by "\n". VersionFileLines gives a
// file of the service's form: five lines of comments, then "version;download URL".
void AnswerVersionFile(TTestServer& server, const std::vector<std::string>& lines);
std::vector<std::string> VersionFileLines(const std::string& sixthLine);

// The services configuration with the maker's host (and the translator) at the server, under the
// test host name that UseTestServices maps to 127.0.0.1.
TServices MakerServicesFor(const TTestServer& server, TServices base = TServices());

} // namespace orvani::test
