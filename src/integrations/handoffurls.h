// Which loaded pages can be handed to the video player or the map viewer: the two URL tests the
// download bar's offer rule asks after each page load.
#pragma once

#include <string>

#include "platform/net/services.h"

namespace orvani {

// A YouTube page: on YouTube's main host (any national domain) a watch URL holding both
// "/watch?" and "v=" (anywhere, in any order) or a "/shorts/" URL; or any URL on the short-link
// host. Compared without regard to case. The host texts come from the services configuration.
bool IsYouTubeUrl(const std::string& url, const TServices& services);
bool IsYouTubeUrl(const std::string& url);

// A map position: Google with "/maps/" and "@", or OpenStreetMap with "#map=". Compared without
// regard to case.
bool IsMapUrl(const std::string& url, const TServices& services);
bool IsMapUrl(const std::string& url);

} // namespace orvani
