#include "browser/pageloads.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/session.h"
#include "browser/urlcheck.h"
#include "platform/net/services.h"
#include "platform/os/drawers.h"
#include "protocol/getfile.h"

namespace orvani {

TPageAsk TPageAsk::Form(std::string name, std::string value, std::string url) {
  TPageAsk ask;
  ask.Name = std::move(name);
  ask.Value = std::move(value);
  ask.Url = std::move(url);
  return ask;
}

TPageAsk TPageAsk::CheckedAddress(std::string url) {
  TPageAsk ask = Form("", "", std::move(url));
  ask.UrlChecked = true;
  return ask;
}

TPageAsk TPageAsk::Click(TPoint press, TPoint release) {
  TPageAsk ask;
  ask.IsClick = true;
  ask.Press = press;
  ask.Release = release;
  return ask;
}

TPageLoads::TPageLoads(TPageLoadView& view, const TGeneralPrefs& prefs)
    : view_(view), prefs_(prefs) {}

TPageLoads::~TPageLoads() {
  // Nothing writes into the records below once the fetch is gone.
  fetch_.FreeNetworkThread();
  ReleaseShownPicture();
}

std::unique_ptr<TPageData> TPageLoads::BuildRequest(const TPageAsk& ask) {
  auto rec = std::make_unique<TPageData>();
  if (ask.IsClick) {
    rec->X1 = ask.Press.X;
    rec->Y1 = ask.Press.Y;
    rec->X2 = ask.Release.X;
    rec->Y2 = ask.Release.Y;
    rec->IsPosRequest = true;
    rec->MapPath = shown_.MapPath;
  } else {
    // The loading state is entered first: it hides the download bar, which the height counts.
    askedSize_ =
        GetFormSettings(rec->FormSettings, ask.Url.empty() ? shown_.Url : ask.Url, view_, prefs_);
    if (!ask.Name.empty()) {
      rec->FormSettings.push_back({ask.Name, ask.Value});
    }
  }
  rec->Screen = view_.Screen();
  return rec;
}

bool TPageLoads::Start(const TPageAsk& ask) {
  if (!ask.IsClick && !ask.UrlChecked && !ValidUrl(ask.Url.empty() ? shown_.Url : ask.Url)) {
    return false;
  }
  view_.EnterLoadingState();
  std::unique_ptr<TPageData> rec = BuildRequest(ask);
  const uint64_t number = ++lastNumber_;
  // The thread works on a copy of its own; the record here only remembers what was asked.
  std::unique_ptr<TPageData> fetched = rec->RequestCopy();
  requests_.push_back({number, std::move(rec)});
  running_ = true;
  fetch_.StartNetworkThread(
      std::move(fetched), number,
      [this](TPageResult& result) {
        if (OnResult) {
          OnResult(result);
        }
      },
      [this] { view_.PictureArriving(); });
  view_.AutoHideStatus(false);
  return true;
}

void TPageLoads::Stop() {
  fetch_.StopNetworkThread();
}

TPageOutcome TPageLoads::TakeResult(TPageResult& result) {
  if (!result.Success || !result.Page) {
    return TPageOutcome::Failed;
  }
  const auto running =
      std::find_if(requests_.begin(), requests_.end(),
                   [&result](const TRunningRequest& r) { return r.Number == result.Request; });
  if (running == requests_.end()) {
    return TPageOutcome::NotRunning;
  }
  requests_.erase(running);
  ReleaseShownPicture();
  shown_.Assign(*result.Page);
  // The page shown holds the picture and its file now.
  result.Page.reset();
  return TPageOutcome::TakenOver;
}

void TPageLoads::ReleaseShownPicture() {
  if (shown_.PictureObject) {
    shown_.DrawHandle.reset();
    shown_.PictureObject.reset();
    // A file that is already gone changes nothing.
    std::remove(ResolvePath(shown_.ImageFile).c_str());
  }
  shown_.DrawHandle.reset();
  shown_.PictureObject.reset();
}

void TPageLoads::SendStopRescue() {
  TFormFields fields;
  GetFormSettings(fields, Services().StopRescueUrl, view_, prefs_);
  std::ostringstream discarded;
  try {
    GetFile(OrvaniBaseURL, OrvaniServerToken, fields, discarded, kMaxAnswerBytes);
  } catch (const THttpBodyTooLarge&) {
    // The answer is not read anyway; one without end is simply cut off.
  }
}

} // namespace orvani
