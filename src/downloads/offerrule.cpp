#include "downloads/offerrule.h"

#include "downloads/downloaderlogic.h"
#include "downloads/itchiourl.h"
#include "integrations/handoffurls.h"

namespace orvani {

namespace {

TDownloadOffer ExtraButtonOffer(std::string text, std::string label, TOfferKind kind) {
  TDownloadOffer offer;
  offer.BarText = std::move(text);
  offer.ShowExtra = true;
  offer.ExtraLabel = std::move(label);
  offer.Kind = kind;
  return offer;
}

bool Ask(const std::function<bool()>& reachable) {
  return reachable && reachable();
}

} // namespace

std::string OfferedNameOf(const std::string& downloadUrl) {
  const std::size_t slash = downloadUrl.rfind('/');
  std::string name = slash == std::string::npos ? downloadUrl : downloadUrl.substr(slash + 1);
  const std::size_t equals = name.find('=');
  if (equals != std::string::npos) {
    name.erase(0, equals + 1);
  }
  if (name.size() > kOfferedNameLength) {
    name.resize(kOfferedNameLength);
  }
  return name;
}

std::optional<TDownloadOffer> OfferForPage(const std::string& pageUrl,
                                           const std::string& downloadUrl,
                                           const std::string& downloadMime,
                                           const TOfferReach& reach) {
  if (IsItchIoUrl(pageUrl)) {
    return ExtraButtonOffer("This seems to be a Itch.io Software", "Download", TOfferKind::ItchIo);
  }
  if (IsYouTubeUrl(pageUrl) && Ask(reach.VideoPlayer)) {
    return ExtraButtonOffer("This seems to be a YouTube Video, open it in Kinevo?",
                            "Open in Kinevo", TOfferKind::Video);
  }
  if (IsMapUrl(pageUrl) && Ask(reach.MapViewer)) {
    return ExtraButtonOffer("Open this position in MUITerravue?", "Open in MUITerravue",
                            TOfferKind::Map);
  }
  if (!downloadUrl.empty() && IsDownloadableMime(downloadMime)) {
    TDownloadOffer offer;
    offer.OfferedUrl = downloadUrl;
    offer.OfferedName = OfferedNameOf(downloadUrl);
    offer.BarText = "Page wants to download: " + offer.OfferedName + " (" + downloadMime + ")";
    offer.ShowDownload = true;
    return offer;
  }
  return std::nullopt;
}

} // namespace orvani
