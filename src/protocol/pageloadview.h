// TPageLoadView: what the page cycle reads of and does to the window that shows the pages. The
// main window implements it; the form fields, the page cycle's owner (browser/pageloads.h) and the
// page input (browser/pageinput.h) all go through this one interface.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/pagedata.h"

namespace orvani {

class TPageLoadView {
public:
  virtual ~TPageLoadView() = default;

  // --- What a page form request reads: sizes in the screen's own pixels ---
  virtual int32_t PageViewWidth() const = 0;
  virtual int32_t PageViewHeight() const = 0;
  virtual bool DownloadBarShown() const = 0;
  virtual int32_t DownloadBarHeight() const = 0;
  virtual bool StatusBarShown() const = 0;
  virtual int32_t StatusBarHeight() const = 0;
  // The zoom choice's text, "1.0" when no entry is selected.
  virtual std::string GetZoom() const = 0;
  // Device pixels per layout unit of the screen the page view is on (1 without a scale factor).
  virtual double DevicePixelRatio() const { return 1.0; }
  // The URL of the page now shown (UTF-8, as the server reported it).
  virtual std::string CurrentPageUrl() const = 0;
  // The screen the window is on; it travels with every request.
  virtual TScreenRef Screen() const = 0;

  // --- What a starting load does to the window ---
  // The loading state: DisableForLoad(true), the download bar hidden,
  // SetStatusText("Loading Page"), the status timer on, the gauge at 0 and shown.
  virtual void EnterLoadingState() = 0;
  virtual void AutoHideStatus(bool hide) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The running request's picture has arrived whole and is decoded next; the page shown may let
  // go of what of it is off screen (it stays shown until the new page replaces it).
  virtual void PictureArriving() {}
};

} // namespace orvani
