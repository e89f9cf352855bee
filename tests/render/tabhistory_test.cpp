#include "render/tabhistory.h"

#include <gtest/gtest.h>

namespace orvani::render {
namespace {

TJson History(int current, const std::vector<std::string>& urls) {
  TJson entries = TJson::array();
  for (size_t i = 0; i < urls.size(); ++i) {
    entries.push_back({{"id", static_cast<int>(10 + i)}, {"url", urls[i]}, {"title", ""}});
  }
  return {{"currentIndex", current}, {"entries", entries}};
}

TEST(HistoryStep, StepsWithinTheEntriesAndNowherePastTheirEnds) {
  const TJson three = History(1, {"http://a/", "http://b/", "http://c/"});
  const struct {
    TJson History;
    int Delta;
    std::optional<int> Entry;
  } cases[] = {
      {three, -1, 10},
      {three, 1, 12},
      {three, -2, std::nullopt},
      {three, 2, std::nullopt},
      {History(0, {"http://a/"}), 1, std::nullopt},
      {TJson::object(), -1, std::nullopt},
      // Every tab begins with about:blank: Back on the first page goes nowhere.
      {History(1, {"about:blank", "http://a/"}), -1, std::nullopt},
      {History(0, {"about:blank", "http://a/"}), 1, 11},
      // Pages a client may not be shown are stepped over in both directions.
      {History(2, {"http://a/", "about:blank", "https://b/", "chrome-error://x/", "http://c/"}), -1,
       10},
      {History(2, {"http://a/", "about:blank", "https://b/", "chrome-error://x/", "http://c/"}), 1,
       14},
      {History(0, {"http://a/", "about:blank"}), 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HistoryStep(c.History, c.Delta), c.Entry) << c.History.dump() << " " << c.Delta;
  }
}

} // namespace
} // namespace orvani::render
