// Orvani's fetch path against orvani-render on real Chromium, through the link simulator: ReGet,
// typing into a field, a small scroll and a click on a link each put exactly the picture on
// screen that a whole-picture request gives, pixel for pixel, and cost fewer bytes on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "protocol/pagedata.h"
#include "protocol/picturefetch.h"
#include "render/renderserver.h"
#include "support/fetchharness.h"
#include "support/linksimulator.h"
#include "support/testsite.h"

namespace orvani {
namespace {

std::unique_ptr<TPageData> FormRequest(const std::string& url, const std::string& name = "",
                                       const std::string& value = "") {
  auto rec = std::make_unique<TPageData>();
  rec->FormSettings = {{"url", url}, {"w", "1182"}, {"h", "791"}, {"mh", "791"},
                       {"z", "1.0"}, {"t", "png"},  {"c", "256"}, {"lang", "en"}};
  if (!name.empty()) {
    rec->FormSettings.push_back({name, value});
  }
  return rec;
}

std::unique_ptr<TPageData> ClickRequest(const TPageData& current, int x, int y) {
  auto rec = std::make_unique<TPageData>();
  rec->IsPosRequest = true;
  rec->MapPath = current.MapPath;
  rec->X1 = rec->X2 = x;
  rec->Y1 = rec->Y2 = y;
  return rec;
}

bool SamePixels(const TPageData& a, const TPageData& b) {
  if (!a.PictureObject || !b.PictureObject || a.Width != b.Width || a.Height != b.Height) {
    return false;
  }
  const TPixelBuffer& pa = a.PictureObject->Pixels();
  const TPixelBuffer& pb = b.PictureObject->Pixels();
  return std::memcmp(pa.Pixels.data(), pb.Pixels.data(), pa.Pixels.size() * 4) == 0;
}

class SlowLinkPage : public ::testing::Test {
protected:
  void SetUp() override {
    render::TRenderOptions options;
    options.Port = 0;
    server_ = std::make_unique<render::TRenderServer>(options);
    server_->Start();
    link_ = std::make_unique<test::TLinkSimulator>(server_->Port(), test::TLinkParams{0, 0, 0});
    test::TFetchHarness::UseServer(link_->Url(), "");
    ForgetKnownPicture();
  }
  void TearDown() override { ForgetKnownPicture(); }

  // Runs the request; its bytes down the link are returned.
  uint64_t Run(std::unique_ptr<TPageData> rec, std::unique_ptr<TPageData>& into) {
    link_->ResetCounters();
    test::TFetchResult result = harness_.Fetch(*rec, std::chrono::seconds(60));
    EXPECT_TRUE(result.Success) << result.ErrorText;
    into = std::move(rec);
    return link_->BytesDown();
  }

  // The step's picture, against the whole picture of the same page state: the client forgets
  // what it has, so that it asks plainly, and asks for the page's picture again.
  void ExpectWholeAndSmaller(const char* step, std::unique_ptr<TPageData> rec, bool changes,
                             double share) {
    std::unique_ptr<TPageData> stepped;
    const uint64_t stepBytes = Run(std::move(rec), stepped);
    EXPECT_EQ(!SamePixels(*stepped, *current_), changes) << step << ": the picture changed";
    ForgetKnownPicture();
    std::unique_ptr<TPageData> whole;
    const uint64_t wholeBytes = Run(FormRequest(stepped->Url, "Fn", "St"), whole);
    EXPECT_TRUE(SamePixels(*stepped, *whole)) << step << ": the picture differs from the whole";
    EXPECT_LT(static_cast<double>(stepBytes), static_cast<double>(wholeBytes) * share) << step;
    current_ = std::move(whole);
  }

  test::TTestSite site_;
  std::unique_ptr<render::TRenderServer> server_;
  std::unique_ptr<test::TLinkSimulator> link_;
  test::TFetchHarness harness_;
  std::unique_ptr<TPageData> current_;
};

TEST_F(SlowLinkPage, EveryInteractionShowsTheWholePictureForFewerBytes) {
  Run(FormRequest(site_.Url("docs.html")), current_);
  ASSERT_TRUE(current_->PictureObject);

  ExpectWholeAndSmaller("ReGet", FormRequest(current_->Url, "Fn", "St"), false, 0.02);
  ExpectWholeAndSmaller("click on a link", ClickRequest(*current_, 800, 26), true, 1.0);
  EXPECT_EQ(current_->Title, "Test Site Next");
  Run(FormRequest(current_->Url, "Fn", "Bk"), current_);
  Run(ClickRequest(*current_, 380, 30), current_); // focus the search field
  ExpectWholeAndSmaller("typing", FormRequest(current_->Url, "k", "h"), true, 0.03);
  Run(ClickRequest(*current_, 300, 500), current_); // into the text, so the keys scroll the page
  ExpectWholeAndSmaller("cursor down", FormRequest(current_->Url, "Fn", "v"), true, 0.15);
}

} // namespace
} // namespace orvani
