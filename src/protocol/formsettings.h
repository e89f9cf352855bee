// The form fields of a page form request (GetFormSettings): the URL and the rendering the client
// wants, built from the settings and from the main window's sizes at the moment of the request.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/formbody.h"
#include "protocol/pageloadview.h"
#include "settings/prefsunit.h"

namespace orvani {

// The wire name of a picture format setting: 0 "png", 1 "gif", 2 "jpg", 3 "iff", else "gif".
std::string PictureFormatName(int32_t format);

// The zoom sent for a page view on a screen with this device pixel ratio: the chosen zoom times
// the ratio, so that the server lays the page out at the screen's scale, as a desktop browser on
// that screen does, while the picture stays one picture pixel per device pixel. Every WRP server
// takes a zoom, so this needs nothing of the server. At a ratio of 1, or with a zoom that is no
// number, the chosen text goes unchanged.
std::string ZoomForScreen(const std::string& zoom, double ratio);

// The sizes a page request asks for in the "Fit to window" modes: the width when "WidthMode" is
// 0, the height when "HeightMode" is 0 (the view's height plus the bars counted with it).
// Comparing two of them tells whether the picture shown still fits the window.
struct TFitToWindowSize {
  bool FitsWidth = false;
  int64_t Width = 0;
  bool FitsHeight = false;
  int64_t Height = 0;
  bool operator==(const TFitToWindowSize&) const = default;
};
TFitToWindowSize FitToWindowSize(const TPageLoadView& window, const TGeneralPrefs& prefs);

// The zoom sent for a page view on a screen with this device pixel ratio: the chosen zoom times
// the ratio, so that the server lays the page out at the screen's scale, as a desktop browser on
// that screen does, while the picture stays one picture pixel per device pixel. Every WRP server
// takes a zoom, so this needs nothing of the server. At a ratio of 1, or with a zoom that is no
// number, the chosen text goes unchanged.
std::string ZoomForScreen(const std::string& zoom, double ratio);

// Appends "url", "w", "h", "mh", "z", "t", "c" and "lang" to list, in that order ("w" and "h"
// only for the width and height modes that send them). An empty url stands for the page shown.
// Gives the fitted size the fields ask for.
TFitToWindowSize GetFormSettings(TFormFields& list, const std::string& url,
                                 const TPageLoadView& window, const TGeneralPrefs& prefs);

} // namespace orvani
