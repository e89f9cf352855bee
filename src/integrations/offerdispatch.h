// The download bar's extra button: by the offer kind it hands the page to the video player or
// the map viewer, or lists an itch.io project's files, with the busy window shown meanwhile.
#pragma once

#include "downloads/offerrule.h"

#include <functional>

namespace orvani {

struct TOfferActions {
  std::function<void()> OpenBusy;
  std::function<void()> CloseBusy;
  std::function<void()> Video;  // SendUrlToKinevo
  std::function<void()> Map;    // SendUrlToMUITerravue
  std::function<void()> ItchIo; // DownloadFromItchIo
};

// Opens the busy window, runs the action of kind (none for TOfferKind::None) and closes the busy
// window again in every case; a failure of the action is passed on after that.
void DispatchOffer(TOfferKind kind, const TOfferActions& actions);

} // namespace orvani
