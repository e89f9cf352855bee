// The download bar's offer rule: after each page load it decides what the bar under the page
// offers — an itch.io project's files, handing a video or a map position to its program, or a file
// the page wants to download — or that it stays hidden.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace orvani {

// What the bar's extra button does. The values are those the window has always stored.
enum class TOfferKind : int {
  None = 0,   // nothing (the start value)
  Video = 1,  // hand the page to the video player
  Map = 2,    // hand the map position to the map viewer
  ItchIo = 3, // list the itch.io project's files
};

// What the bar shows for an offer.
struct TDownloadOffer {
  std::string BarText;
  std::string OfferedUrl;  // the file offered; empty for the hand-offs and itch.io
  std::string OfferedName; // at most 30 bytes; empty for the hand-offs and itch.io
  bool ShowDownload = false;
  bool ShowExtra = false;
  std::string ExtraLabel; // the extra button's label while it is shown
  // The new value of the window's offer kind; empty leaves the stored one as it is (a file offer
  // does not change it).
  std::optional<TOfferKind> Kind;
};

// What the rule asks of the machine: whether the video player or the map viewer can be reached
// (its port is open, or a path for it is set). Asked only for a page of that kind.
struct TOfferReach {
  std::function<bool()> VideoPlayer;
  std::function<bool()> MapViewer;
};

// The most bytes of an offered name.
constexpr std::size_t kOfferedNameLength = 30;

// The offer for a loaded page: pageUrl as the server reported it, and the answer's download URL
// and content type (either may be empty). The first case that applies wins: an itch.io project
// page, a video page whose player is reachable, a map page whose viewer is reachable, a download
// URL of a type IsDownloadableMime allows. Empty when nothing is offered.
std::optional<TDownloadOffer> OfferForPage(const std::string& pageUrl,
                                           const std::string& downloadUrl,
                                           const std::string& downloadMime,
                                           const TOfferReach& reach);

// The name a download URL offers: the part after its last "/" (all of it without one), and of
// that the part after its first "=" when it holds one; cut to kOfferedNameLength bytes.
std::string OfferedNameOf(const std::string& downloadUrl);

} // namespace orvani
