/*
 * Runs the one action that belongs to an offer kind between opening and closing the busy window.
 * Callbacks that are not set are skipped.
 */
#include "integrations/offerdispatch.h"

namespace orvani {

namespace {

class TCloseOnExit {
public:
  explicit TCloseOnExit(const std::function<void()>& close) : close_(close) {}
  ~TCloseOnExit() {
    if (close_)
      close_();
  }
  TCloseOnExit(const TCloseOnExit&) = delete;
  TCloseOnExit& operator=(const TCloseOnExit&) = delete;

private:
  const std::function<void()>& close_;
};

} // namespace

void DispatchOffer(TOfferKind kind, const TOfferActions& actions) {
  if (actions.OpenBusy)
    actions.OpenBusy();
  // Made after OpenBusy has returned, so its destructor closes the window on a normal end and
  // while an exception from the action unwinds.
  TCloseOnExit closeBusy(actions.CloseBusy);
  const std::function<void()>* action = nullptr;
  switch (kind) {
  case TOfferKind::Video:
    action = &actions.Video;
    break;
  case TOfferKind::Map:
    action = &actions.Map;
    break;
  case TOfferKind::ItchIo:
    action = &actions.ItchIo;
    break;
  case TOfferKind::None:
    break;
  }
  if (action != nullptr && *action)
    (*action)();
}

} // namespace orvani
