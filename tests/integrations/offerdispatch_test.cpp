// The download bar's extra button: each offer kind runs its own action, and the busy window is
// closed in every case, also when the action fails.
#include "integrations/offerdispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvani {
namespace {

struct TRecorder {
  std::string Log;
  TOfferActions Actions() {
    TOfferActions a;
    a.OpenBusy = [this] { Log += "open "; };
    a.CloseBusy = [this] { Log += "close"; };
    a.Video = [this] { Log += "video "; };
    a.Map = [this] { Log += "map "; };
    a.ItchIo = [this] { Log += "itch "; };
    return a;
  }
};

TEST(DispatchOffer, EachKindRunsItsActionUnderTheBusyWindow) {
  const std::pair<TOfferKind, const char*> cases[] = {
      {TOfferKind::None, "open close"},
      {TOfferKind::Video, "open video close"},
      {TOfferKind::Map, "open map close"},
      {TOfferKind::ItchIo, "open itch close"},
  };
  for (const auto& [kind, log] : cases) {
    TRecorder recorder;
    DispatchOffer(kind, recorder.Actions());
    EXPECT_EQ(recorder.Log, log) << static_cast<int>(kind);
  }
}

TEST(DispatchOffer, FailingActionStillClosesTheBusyWindow) {
  TRecorder recorder;
  TOfferActions actions = recorder.Actions();
  actions.ItchIo = [] { throw std::runtime_error("lookup failed"); };
  EXPECT_THROW(DispatchOffer(TOfferKind::ItchIo, actions), std::runtime_error);
  EXPECT_EQ(recorder.Log, "open close");
}

} // namespace
} // namespace orvani
