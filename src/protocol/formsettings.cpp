/*
 * Builds the fields of a page request from the preferences and the window's present sizes.
 * GetFormSettings takes the fitted size from FitToWindowSize first, appends the fields to the
 * caller's list and returns that same size, so a later FitToWindowSize result can be compared with
 * what was requested. Fields already in the list stay in front.
 */
#include "protocol/formsettings.h"

#include <charconv>
#include <cmath>

#include "protocol/wrpwire.h"

namespace orvani {

std::string PictureFormatName(int32_t format) {
  if (format < 0 || static_cast<size_t>(format) >= wire::kFormatBySetting.size()) {
    return wire::kFallbackFormat;
  }
  return wire::kFormatBySetting[static_cast<size_t>(format)];
}

std::string ZoomForScreen(const std::string& zoom, double ratio) {
  double chosen = 0;
  const char* end = zoom.data() + zoom.size();
  const auto read = std::from_chars(zoom.data(), end, chosen);
  // The whole text must be a finite number: for an empty zoom or "1.5x" the text goes back
  // untouched, as it does for a ratio that cannot scale.
  if (ratio == 1.0 || !std::isfinite(ratio) || ratio <= 0 || read.ec != std::errc() ||
      read.ptr != end || !std::isfinite(chosen)) {
    return zoom;
  }
  // Three decimals at most, without trailing zeros but with one decimal kept: "1.6", "2.0".
  char text[32];
  const auto written =
      std::to_chars(text, text + sizeof text, chosen * ratio, std::chars_format::fixed, 3);
  std::string sent(text, written.ptr);
  // With zoom "0.8" and ratio 2, "1.600" loses two zeros and becomes "1.6"; "2.000" stops at
  // "2.0", because the zero after the point stays.
  while (sent.size() > 1 && sent.back() == '0' && sent[sent.size() - 2] != '.') {
    sent.pop_back();
  }
  return sent;
}

// In the other modes the flag stays false and the size 0, so resizing the window does not make two
// results differ.
TFitToWindowSize FitToWindowSize(const TPageLoadView& window, const TGeneralPrefs& prefs) {
  TFitToWindowSize size;
  if (prefs.GetWidthMode() == 0) {
    size.FitsWidth = true;
    size.Width = window.PageViewWidth();
  }
  if (prefs.GetHeightMode() == 0) {
    size.FitsHeight = true;
    size.Height = window.PageViewHeight();
    if (window.DownloadBarShown()) {
      size.Height += window.DownloadBarHeight();
    }
    // The status bar's height counts only when the bar is visible now and the hide preference is
    // set: a view of 400 with a status bar of 16 then asks for 416.
    if (window.StatusBarShown() && prefs.GetHideStatus()) {
      size.Height += window.StatusBarHeight();
    }
  }
  return size;
}

TFitToWindowSize GetFormSettings(TFormFields& list, const std::string& url,
                                 const TPageLoadView& window, const TGeneralPrefs& prefs) {
  const TFitToWindowSize fit = FitToWindowSize(window, prefs);
  // The page URL is kept as the server reported it, which is UTF-8 already.
  list.push_back({wire::kUrlField, url.empty() ? window.CurrentPageUrl() : url});

  switch (prefs.GetWidthMode()) {
  case 0:
    list.push_back({wire::kWidthField, std::to_string(window.PageViewWidth())});
    break;
  case 1:
    list.push_back({wire::kWidthField, std::to_string(prefs.GetWidthValue())});
    break;
  default:
    break;
  }

  switch (prefs.GetHeightMode()) {
  case 0:
    list.push_back({wire::kHeightField, std::to_string(fit.Height)});
    break;
  case 1:
    list.push_back({wire::kHeightField, std::to_string(prefs.GetHeightValue())});
    break;
  case 2:
    list.push_back({wire::kHeightField, "0"});
    break;
  default:
    break;
  }

  // Sent in every height mode and without the bars, so it can be smaller than the fitted height
  // above.
  list.push_back({wire::kViewHeightField, std::to_string(window.PageViewHeight())});
  list.push_back({wire::kZoomField, ZoomForScreen(window.GetZoom(), window.DevicePixelRatio())});
  list.push_back({wire::kFormatField, PictureFormatName(prefs.GetFormat())});
  list.push_back({wire::kColorsField, std::to_string(prefs.GetNumColors())});
  list.push_back({wire::kLanguagesField, prefs.GetLanguages()});
  return fit;
}

} // namespace orvani
