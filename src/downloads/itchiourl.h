// Which pages are project pages of the itch.io marketplace, whose files the download bar offers
// through the marketplace's own interface.
#pragma once

#include <string>

#include "platform/net/services.h"

namespace orvani {

// True when the url, lower-cased, holds a dot, the marketplace domain and "/" in a row: a page on
// a creator's host under the marketplace domain ("https://maker.itch.io/game"), not the
// marketplace's own front page. The domain comes from the services configuration.
bool IsItchIoUrl(const std::string& url, const TServices& services);
bool IsItchIoUrl(const std::string& url);

} // namespace orvani
