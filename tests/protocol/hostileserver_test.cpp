// The page road against a hostile rendering server: every size it sends is bounded, every address
// it names is checked, the token goes nowhere else, and a failure frees what it took.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/net/httpclient.h"
#include "platform/os/drawers.h"
#include "platform/pictures/picture.h"
#include "protocol/getfile.h"
#include "protocol/networkthread.h"
#include "protocol/wrphtml.h"
#include "support/fetchharness.h"
#include "support/hostilewrpserver.h"
#include "support/testserver.h"

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TFetchResult;
using test::THostileMode;
using test::THostileWrpServer;

constexpr const char* kToken = "hostile-test-token";

TFormFields PageFields() {
  return {{"url", "https://example.com/"},
          {"w", "800"},
          {"h", "600"},
          {"mh", "600"},
          {"z", "1.0"},
          {"t", "png"},
          {"c", "64"},
          {"lang", "en"}};
}

// Files left in "T:".
size_t TempFiles() {
  size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(TempDrawer(), error)) {
    (void)entry;
    ++count;
  }
  return count;
}

// Memory this process holds: the bytes the allocator has handed out and not had back, in every
// arena and in mapped blocks. Unlike the resident size it does not move with what the allocator
// keeps in reserve or which thread's arena a request happened to use.
size_t HeldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The highest resident memory this process has had, in bytes.
size_t PeakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class HostileServer : public ::testing::Test {
protected:
  void SetUp() override { test::UseTestServices(); }

  TFetchResult Load(THostileWrpServer& server, TPageData& rec) {
    TFetchHarness::UseServer(server.BaseUrl(), kToken);
    rec.FormSettings = PageFields();
    return harness.Fetch(rec);
  }

  TFetchHarness harness;
};

TEST_F(HostileServer, RedirectFromHttpsToHttpIsRefused) {
  THostileWrpServer server(THostileMode::RedirectToHttp);
  TPageData rec;
  TFetchResult result = Load(server, rec);
  EXPECT_FALSE(result.Success);
  EXPECT_TRUE(result.ErrorText.starts_with("Redirect from https to http refused: http://wrp.test:"))
      << result.ErrorText;
  EXPECT_EQ(server.Server().RequestCount(), 1u);
  EXPECT_EQ(server.Bystander().RequestCount(), 0u) << "nothing goes on in the clear";
}

TEST_F(HostileServer, PicturePathNamingAnotherHostIsNotRequested) {
  THostileWrpServer server(THostileMode::AtPicturePath);
  TPageData rec;
  TFetchResult result = Load(server, rec);
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorText,
            "The server's picture path \"@127.0.0.1:" + std::to_string(server.Bystander().Port()) +
                "/img/x.png\" does not lead to the rendering server: not "
                "requested");
  EXPECT_EQ(server.Bystander().RequestCount(), 0u) << "the token went to another host";
  EXPECT_EQ(server.Server().RequestCount(), 1u);
}

TEST_F(HostileServer, OversizedAnswersFailWithAClearError) {
  for (THostileMode mode : {THostileMode::EndlessAnswer, THostileMode::HugeAnswerLength}) {
    THostileWrpServer server(mode);
    TPageData rec;
    TFetchResult result = Load(server, rec);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorText, "The server's answer is larger than 4 MiB: the page was not read");
  }
}

TEST_F(HostileServer, FormattingBombIsReadWithoutGrowingMemory) {
  THostileWrpServer server(THostileMode::FormattingBomb);
  const size_t peakBefore = PeakResidentBytes();
  TPageData rec;
  TFetchResult result = Load(server, rec);
  EXPECT_TRUE(result.Success) << result.ErrorText;
  EXPECT_EQ(rec.Title, "Bomb");
  EXPECT_EQ(rec.Width, 64);
  // The former tree builder took about 2 GB for these 55 KB.
  EXPECT_LT(PeakResidentBytes() - peakBefore, size_t{256} << 20);
}

TEST_F(HostileServer, HugeAttributesFailBeforeThePictureIsFetched) {
  THostileWrpServer server(THostileMode::HugeAttributes);
  TPageData rec;
  TFetchResult result = Load(server, rec);
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorText,
            "The server's answer holds a page title longer than 64 KiB: the page was not read");
  EXPECT_EQ(server.Server().RequestCount(), 1u) << "no picture request";
  EXPECT_EQ(rec.Title, "");
  EXPECT_EQ(rec.MapPath, "");
}

TEST_F(HostileServer, PictureLargerThanAnyLoadableOneIsRefusedOnItsLength) {
  THostileWrpServer server(THostileMode::HugePicture);
  TPageData rec;
  TFetchResult result = Load(server, rec);
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorText, "The page picture is larger than " +
                                  std::to_string(TPictureObject::kMaxFileBytes >> 20) +
                                  " MiB, the largest picture that can be shown: not loaded");
  EXPECT_EQ(rec.ImageFile, "");
  EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(HostileServer, EndlessPictureIsCutAtTheClientsLimit) {
  THostileWrpServer server(THostileMode::EndlessPicture);
  THttpClient client;
  client.MaxBodyBytes = 1 << 20;
  std::ostringstream body;
  try {
    client.Get(server.BaseUrl() + "/img/1.png", body);
    ADD_FAILURE() << "an endless body ended";
  } catch (const THttpBodyTooLarge& e) {
    EXPECT_EQ(e.Limit(), 1 << 20);
  }
  EXPECT_LE(body.str().size(), size_t{1} << 20);
}

// The blocking form POST (the stop rescue, whose answer is not read) ends on an endless answer.
TEST_F(HostileServer, EndlessAnswerToABlockingPostIsCutOff) {
  THostileWrpServer server(THostileMode::EndlessAnswer);
  std::ostringstream discarded;
  EXPECT_THROW(GetFile(server.BaseUrl(), kToken, PageFields(), discarded, kMaxAnswerBytes),
               THttpBodyTooLarge);
  EXPECT_LE(discarded.str().size(), static_cast<size_t>(kMaxAnswerBytes));
}

TEST_F(HostileServer, FailedRequestReleasesItsPictureFileAtOnce) {
  THostileWrpServer server(THostileMode::BrokenPicture);
  TPageData rec;
  TFetchResult result = Load(server, rec);
  EXPECT_FALSE(result.Success);
  EXPECT_TRUE(result.ErrorText.starts_with("Datatype loading Error")) << result.ErrorText;
  EXPECT_EQ(server.Server().RequestCount(), 2u);
  EXPECT_EQ(rec.ImageFile, "");
  EXPECT_EQ(rec.PictureObject, nullptr);
  EXPECT_EQ(rec.DrawHandle, nullptr);
  EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(HostileServer, MemoryStaysFlatOverTwentyFailedLoads) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer has an allocator of its own";
  }
  THostileWrpServer server(THostileMode::HugeAttributes);
  // The failed records stay with their owner, as the main window keeps them.
  std::vector<std::unique_ptr<TPageData>> records;
  size_t afterFirst = 0;
  for (int i = 0; i < 20; ++i) {
    records.push_back(std::make_unique<TPageData>());
    TFetchResult result = Load(server, *records.back());
    ASSERT_FALSE(result.Success);
    // Measured once the fetch thread has ended and its HTTP client is gone.
    ASSERT_TRUE(harness.PumpUntil([&] { return !harness.Running(); }));
    if (i == 0) {
      afterFirst = HeldBytes();
    }
  }
  const size_t afterTwenty = HeldBytes();
  EXPECT_LE(static_cast<double>(afterTwenty), 1.2 * static_cast<double>(afterFirst))
      << "after the first: " << afterFirst << " bytes, after twenty: " << afterTwenty;
}

TEST(HostileAnswerReader, FormattingBombAnswerKeepsItsFields) {
  TWrpAnswer a = ReadWrpAnswer(THostileWrpServer::PageHtml(THostileMode::FormattingBomb, "/i.png"));
  EXPECT_EQ(a.PicturePath, "/i.png");
  EXPECT_EQ(a.Url, "https://example.com/");
  EXPECT_EQ(a.ServerVersionText, "Orvani-Server 0.3");
}

TEST(HostilePictureFile, FileLargerThanAnyLoadablePictureIsRefusedUnread) {
  const std::string path = TempDrawer() + "/sparse.png";
  {
    std::ofstream file(path, std::ios::binary);
    file << "\x89PNG\r\n\x1a\n";
  }
  // A sparse file: its size is past the limit without a byte of it on disk.
  std::filesystem::resize_file(path, TPictureObject::kMaxFileBytes + 1);
  const size_t peakBefore = PeakResidentBytes();
  EXPECT_EQ(TPictureObject::LoadFromFile(path), nullptr);
  EXPECT_EQ(PictureLastError(), kPicErrTooLarge);
  EXPECT_LT(PeakResidentBytes() - peakBefore, size_t{64} << 20);
  std::filesystem::remove(path);
  RemoveTempDrawer();
}

} // namespace
} // namespace orvani
