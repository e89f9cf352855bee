// Starting page form requests from the main window (LoadPage) and the stop rescue request.
#pragma once

#include <memory>
#include <string>

#include "protocol/formsettings.h"
#include "protocol/pagedata.h"

namespace orvani {

// What LoadPage needs of the main window besides the form fields' inputs. The main window
// implements it; its own LoadPage method calls the function below.
class TPageLoadWindow : public TFormWindow {
public:
  // The URL check of the URL field.
  virtual bool ValidUrl(const std::string& url) = 0;
  // Enters the loading state: DisableForLoad(true), the download bar hidden,
  // SetStatusText("Loading Page"), the status timer on, the gauge at 0 and shown.
  virtual void EnterLoadingState() = 0;
  virtual TScreenRef Screen() const = 0;
  // Takes rec into RunningRequests and gives it back for the fetch.
  virtual TPageData* AddRunningRequest(std::unique_ptr<TPageData> rec) = 0;
  virtual void AutoHideStatus(bool hide) = 0;
};

// Starts a page form request for url (empty: the page shown), with the action field name=value
// when name is not empty. Returns false, doing nothing, when the URL check rejects the URL.
bool LoadPage(TPageLoadWindow& window, const TGeneralPrefs& prefs, const std::string& name,
              const std::string& value, const std::string& url);

// Posts the form fields of the placeholder page (the services configuration's StopRescueUrl) to
// the server so that its browser leaves a page it is stuck on; the answer is discarded. Blocking; a
// transport failure raises THttpError.
void SendStopRescue(const TFormWindow& window, const TGeneralPrefs& prefs);

} // namespace orvani
