// The pointer on the page: presses and releases sent as click requests, pointer moves with the
// position or link in the status line, and the link lookups of a resting pointer.
#include "browser/pageinput.h"

#include <cstdlib>

#include "browser/linkabsolute.h"
#include "protocol/posthread.h"
#include "settings/prefsunit.h"

namespace orvani {

TPoint ClickReleasePos(TPoint press, TPoint release) {
  // The differences are taken in 64 bits because two int32_t positions far apart could overflow a
  // 32-bit subtraction. With a press at (100,100), a release at (105,96) sends (100,100) again,
  // while one at (106,100) is sent as it is.
  const bool click = std::abs(int64_t{press.X} - release.X) <= kClickTolerance &&
                     std::abs(int64_t{press.Y} - release.Y) <= kClickTolerance;
  return click ? press : release;
}

std::string PositionText(TPoint point) {
  return std::to_string(point.X) + "," + std::to_string(point.Y);
}

TPageInput::~TPageInput() {
  // The receiver set in StartPosLookup captures this object, so a lookup answered after
  // destruction would call into a dead window.
  if (lookupReceiverSet_) {
    OnGotPosition = nullptr;
  }
}

TPoint TPageInput::PicturePoint(int32_t x, int32_t y) const {
  const TPoint scroll = ScrollPositions();
  return {x + scroll.X, y + scroll.Y};
}

void TPageInput::MouseDown(TMouseButton button, int32_t x, int32_t y) {
  // The right and bottom edge pixels count as inside: a view of width w reports x up to w.
  if (button == TMouseButton::Left && x >= 0 && x <= PageViewWidth() && y >= 0 &&
      y <= PageViewHeight()) {
    LeftDown = true;
    // Kept in picture pixels, so scrolling before the release does not shift the pressed point.
    DownPos = PicturePoint(x, y);
  } else if (button == TMouseButton::Right) {
    RightDown = true;
  }
}

void TPageInput::MouseUp(TMouseButton button, int32_t x, int32_t y) {
  if (RequestInProgress() || CurrentPageUrl().empty()) {
    return;
  }
  if (button == TMouseButton::Left && LeftDown) {
    LeftDown = false;
    StartClickRequest(DownPos, ClickReleasePos(DownPos, PicturePoint(x, y)));
  }
  if (button == TMouseButton::Right) {
    RightDown = false;
  }
}

void TPageInput::MouseMove(int32_t x, int32_t y) {
  // While a button is held, PointerPos, the status line and the timer stay as the last free move
  // left them.
  if (RequestInProgress() || RightDown || LeftDown) {
    return;
  }
  PointerPos = PicturePoint(x, y);
  // Stopped on each handled move and started again only where no known link is found, so moving on
  // postpones the lookup.
  SetMoveTimerEnabled(false);
  SetDownloadLink("");
  if (PosLookupAvailable && Prefs->GetMovePosUrl()) {
    const std::string link = IsKnownLink(PointerPos);
    if (link.empty()) {
      SetStatusText(PositionText(PointerPos));
      SetMoveTimerEnabled(true);
    } else {
      SetDownloadLink(link);
      SetStatusText(LinkUnderPointer);
    }
  } else {
    SetStatusText(PositionText(PointerPos));
  }
}

void TPageInput::MoveTimerEvent() {
  // One lookup per rest: the timer stays off until another move enables it.
  SetMoveTimerEnabled(false);
  // Checked again here because a request may have started since the move that set the timer.
  if (!RequestInProgress() && !CurrentPageUrl().empty()) {
    StartPosLookup(PointerPos);
  }
}

void TPageInput::StartPosLookup(TPoint point) {
  // Set before the lookup starts, so that its result finds a receiver.
  OnGotPosition = [this](const std::string& link, const TRect& rect) {
    GotPositionLink(link, rect);
  };
  lookupReceiverSet_ = true;
  NewPosThread(point, CurrentMapPath());
}

std::string TPageInput::IsKnownLink(TPoint point) const {
  return FindPosLink(PosLinks, point);
}

void TPageInput::GotPositionLink(const std::string& link, const TRect& rect) {
  SetDownloadLink(link);
  SetStatusText(LinkUnderPointer);
  // Stores the absolute form, which lets later moves inside rect show the link without another
  // lookup.
  PosLinks.push_back({LinkUnderPointer, rect});
}

void TPageInput::SetDownloadLink(const std::string& link) {
  const std::string base = CurrentPageUrl();
  if (base.empty()) {
    return;
  }
  std::string absolute = AbsoluteLink(link, base);
  // Compared after resolving, so the menu items are touched only when the target changes.
  if (absolute == LinkUnderPointer) {
    return;
  }
  LinkUnderPointer = std::move(absolute);
  SetLinkItemsEnabled(!LinkUnderPointer.empty());
}

} // namespace orvani
