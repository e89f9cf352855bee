/*
 * Builds form requests from the window's current settings and sends them in two ways. LoadPage
 * hands a record to the fetch thread and returns at once, while SendStopRescue posts on the
 * calling thread and waits.
 */
#include "protocol/loadpage.h"

#include <sstream>

#include "app/session.h"
#include "platform/net/services.h"
#include "protocol/getfile.h"
#include "protocol/networkthread.h"

namespace orvani {

bool LoadPage(TPageLoadWindow& window, const TGeneralPrefs& prefs, const std::string& name,
              const std::string& value, const std::string& url) {
  std::string target = url.empty() ? window.CurrentPageUrl() : url;
  if (!window.ValidUrl(target)) {
    return false;
  }
  window.EnterLoadingState();
  auto rec = std::make_unique<TPageData>();
  GetFormSettings(rec->FormSettings, target, window, prefs);
  if (!name.empty()) {
    rec->FormSettings.push_back({name, value});
  }
  rec->Screen = window.Screen();
  // The window owns the record from here on and running only points to it, so the form fields and
  // Screen have to be filled in before this call.
  TPageData* running = window.AddRunningRequest(std::move(rec));
  StartNetworkThread(running);
  window.AutoHideStatus(false);
  return true;
}

void SendStopRescue(const TFormWindow& window, const TGeneralPrefs& prefs) {
  TFormFields fields;
  GetFormSettings(fields, Services().StopRescueUrl, window, prefs);
  std::ostringstream discarded;
  try {
    GetFile(OrvaniBaseURL, OrvaniServerToken, fields, discarded, kMaxAnswerBytes);
  } catch (const THttpBodyTooLarge&) {
    // The answer is not read anyway; one without end is simply cut off.
  }
}

} // namespace orvani
