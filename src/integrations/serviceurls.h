// Addresses of the outside web services used by the main window's menus: the translator, the QR
// code service and the version file. Hosts come from the services configuration; paths and query
// keys are fixed.
#pragma once

#include <string>

namespace orvani {

// The page URL as the services read it in a query: every byte below 0x21 or above 0x7E and each
// of  " # % & + / : ; < = > ? @ [ \ ] ^ _ ` { | } ~  becomes "%" and two upper-case hex digits.
std::string EncodeUrlForQuery(const std::string& url);

// translatorHost + "/translate?u=" + encoded page URL + "&sl=auto&tl=" + language + "&ie=UTF8".
// The language goes in as it is given.
std::string TranslationUrl(const std::string& translatorHost, const std::string& pageUrl,
                           const std::string& language);
// makerHost + "/qrcode.php?url=" + encoded page URL.
std::string QRCodeUrl(const std::string& makerHost, const std::string& pageUrl);
// makerHost + "/orvaniversion".
std::string VersionFileUrl(const std::string& makerHost);

} // namespace orvani
