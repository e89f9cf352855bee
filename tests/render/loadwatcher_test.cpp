// The load-wait rule against event sequences recorded from Chromium 156 (the main frame's id
// shortened to "M"; other events of the recordings, which the rule ignores, are kept where they
// came so that the sequences read as Chromium sent them).
#include "render/loadwatcher.h"

#include <gtest/gtest.h>

namespace orvani::render {
namespace {

struct TEvent {
  const char* Method;
  const char* Frame;
};

// index.html: one load.
const std::vector<TEvent> kPlainLoad = {
    {"Page.frameStartedNavigating", "M"}, {"Page.frameStartedLoading", "M"},
    {"Page.frameNavigated", "M"},         {"Page.domContentEventFired", ""},
    {"Page.loadEventFired", ""},          {"Page.frameStoppedLoading", "M"}};

// redirect.html, whose script sets location.href while the page loads: three starts, one stop.
const std::vector<TEvent> kScriptRedirect = {{"Page.frameStartedNavigating", "M"},
                                             {"Page.frameStartedLoading", "M"},
                                             {"Page.frameNavigated", "M"},
                                             {"Page.frameScheduledNavigation", "M"},
                                             {"Page.frameRequestedNavigation", "M"},
                                             {"Page.frameStartedNavigating", "M"},
                                             {"Page.frameStartedLoading", "M"},
                                             {"Page.frameClearedScheduledNavigation", "M"},
                                             {"Page.frameStartedLoading", "M"},
                                             {"Page.frameNavigated", "M"},
                                             {"Page.loadEventFired", ""},
                                             {"Page.frameStoppedLoading", "M"}};

// blocked.html, whose script asks for chrome: and file: addresses, which are refused.
const std::vector<TEvent> kBlocked = {{"Page.frameStartedLoading", "M"},
                                      {"Page.frameNavigated", "M"},
                                      {"Page.frameScheduledNavigation", "M"},
                                      {"Page.frameClearedScheduledNavigation", "M"},
                                      {"Page.frameScheduledNavigation", "M"},
                                      {"Page.frameClearedScheduledNavigation", "M"},
                                      {"Page.loadEventFired", ""},
                                      {"Page.frameStoppedLoading", "M"}};

// windows.html: a thousand window.open calls, each made a navigation of the one tab; Chromium
// starts 200 of them (then throttles), each a start of loading, and stops once at the end.
std::vector<TEvent> ManyWindows() {
  std::vector<TEvent> events = {{"Page.frameStartedLoading", "M"}, {"Page.frameNavigated", "M"}};
  for (int i = 0; i < 200; ++i) {
    events.insert(events.end(), {{"Page.frameScheduledNavigation", "M"},
                                 {"Page.frameRequestedNavigation", "M"},
                                 {"Page.frameStartedNavigating", "M"},
                                 {"Page.frameStartedLoading", "M"},
                                 {"Page.frameClearedScheduledNavigation", "M"}});
  }
  events.insert(events.end(), {{"Page.frameStartedLoading", "M"},
                               {"Page.frameNavigated", "M"},
                               {"Page.loadEventFired", ""},
                               {"Page.frameStoppedLoading", "M"}});
  return events;
}

// Feeds events; whether the watcher took each as loaded, in order.
std::vector<bool> Feed(TLoadWatcher& watcher, const std::vector<TEvent>& events) {
  std::vector<bool> loaded;
  for (const TEvent& e : events) {
    watcher.Event(e.Method, {{"frameId", e.Frame}});
    loaded.push_back(watcher.LoadedSinceAction());
  }
  return loaded;
}

TEST(TLoadWatcher, ALoadIsDoneAtItsLastStopAndTheNextLoadsAreDoneAtTheirsToo) {
  const struct {
    const char* Name;
    std::vector<TEvent> Events;
  } pages[] = {{"plain", kPlainLoad},
               {"script redirect", kScriptRedirect},
               {"blocked navigations", kBlocked},
               {"many windows", ManyWindows()}};
  for (const auto& page : pages) {
    TLoadWatcher watcher("M");
    watcher.BeginAction();
    std::vector<bool> loaded = Feed(watcher, page.Events);
    EXPECT_TRUE(loaded.back()) << page.Name;
    loaded.pop_back();
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), true), 0) << page.Name;
    // The loads after it are waited for as after any other page (the fault was a wait until the
    // time-out for every later load of the tab).
    for (int next = 0; next < 2; ++next) {
      watcher.BeginAction();
      EXPECT_FALSE(watcher.LoadedSinceAction()) << page.Name;
      EXPECT_TRUE(Feed(watcher, kPlainLoad).back()) << page.Name << " then load " << next;
    }
  }
}

TEST(TLoadWatcher, OnlyALoadBegunSinceTheActionCountsAndChildFramesNever) {
  TLoadWatcher watcher("M");
  // The new tab's about:blank stops loading after the first navigation was asked for: that stop
  // is not the navigation's.
  watcher.BeginAction();
  watcher.Event("Page.frameStoppedLoading", {{"frameId", "M"}});
  EXPECT_FALSE(watcher.LoadedSinceAction());
  EXPECT_FALSE(watcher.StartedSinceAction());
  // A frame inside the page loads on its own: neither its start nor its stop is the page's.
  EXPECT_FALSE(watcher.Event("Page.frameStartedLoading", {{"frameId", "child"}}));
  EXPECT_FALSE(watcher.StartedSinceAction());
  EXPECT_TRUE(watcher.Event("Page.frameStartedLoading", {{"frameId", "M"}}));
  EXPECT_TRUE(watcher.StartedSinceAction());
  watcher.Event("Page.frameStoppedLoading", {{"frameId", "child"}});
  EXPECT_FALSE(watcher.LoadedSinceAction());
  watcher.Event("Page.frameStoppedLoading", {{"frameId", "M"}});
  EXPECT_TRUE(watcher.LoadedSinceAction());
  // A click that loads nothing: nothing started, nothing to wait for.
  watcher.BeginAction();
  EXPECT_FALSE(watcher.StartedSinceAction());
  EXPECT_FALSE(watcher.LoadedSinceAction());
}

} // namespace
} // namespace orvani::render
