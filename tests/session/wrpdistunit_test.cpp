// The distributor client against the distributor double: the three requests with their headers
// and bodies, the start's outcomes and error texts, the keep-alive's timing and its end.
#include "session/wrpdistunit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "session/errorlog.h"
#include "support/distributordouble.h"

using namespace orvani;
using orvani::test::TDistributorDouble;

namespace {

const std::string kClientId = " Orvani 0.7 123456 98765";
const std::string kAccessToken = std::string(256, 'Q') + std::string(256, '7');
constexpr TPingTimes kQuickFirstPing{10, 60000};

// Aims the services at the test hosts and CA, with a known distributor access token.
void UseDistributorServices() {
  TServices services;
  services.DistributorToken = kAccessToken;
  orvani::test::UseTestServices(services);
}

void ExpectDistributorHeaders(const orvani::test::TRecordedRequest& request) {
  EXPECT_EQ(request.HeaderCount("Bearer"), 1) << request.Method;
  EXPECT_EQ(request.Header("Bearer"), kAccessToken) << request.Method;
  // A header value's leading blank does not survive HTTP: the client identifier starts with
  // the one of OrvaniVer.
  EXPECT_EQ(request.Header("User-Agent"), kClientId.substr(1)) << request.Method;
  EXPECT_EQ(request.HeaderCount("Authorization"), 0) << request.Method;
  EXPECT_EQ(request.Path, "/") << request.Method;
}

class WRPDistributorTest : public ::testing::Test {
protected:
  void SetUp() override { UseDistributorServices(); }
  void TearDown() override { ReloadServices(); }

  std::unique_ptr<TWRPDistributor> NewDistributor(TPingTimes times = kQuickFirstPing) {
    return std::make_unique<TWRPDistributor>(dist.BaseUrl(), kClientId, times);
  }

  TDistributorDouble dist;
};

} // namespace

TEST_F(WRPDistributorTest, StartPingAndEndCarryTheHeaders) {
  dist.SetStart(202, TDistributorDouble::AnswerXml("wrp.example:8080", "tok-1"));
  auto wrp = NewDistributor();
  // No ASSERT while standard output is captured: its report would be swallowed.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(wrp->StartWRP());
  EXPECT_TRUE(wrp->Started());
  EXPECT_EQ(wrp->ServerAddr(), "wrp.example:8080");
  EXPECT_EQ(wrp->SessionToken(), "tok-1");
  EXPECT_EQ(wrp->ErrorText(), "");
  EXPECT_TRUE(wrp->HasPingThread());
  EXPECT_TRUE(dist.WaitForCount("HEAD", 1));
  EXPECT_TRUE(wrp->EndWRP());
  EXPECT_FALSE(wrp->Started());
  EXPECT_FALSE(wrp->HasPingThread());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  auto requests = dist.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Method, "PUT");
  EXPECT_EQ(requests[0].Body, "ssl=0");
  EXPECT_EQ(requests[0].HeaderCount("Content-Type"), 0);
  EXPECT_EQ(requests[1].Method, "HEAD");
  EXPECT_EQ(requests[2].Method, "DELETE");
  for (const auto& request : requests) {
    ExpectDistributorHeaders(request);
  }
}

TEST_F(WRPDistributorTest, UnusableStartsSetTheErrorText) {
  struct TCase {
    int Status;
    std::string Body;
    std::string ErrorText;
    bool Started; // the distributor accepted: the end must still send DELETE
  };
  const TCase cases[] = {
      {200, "<s><wrpUrl>h:1</wrpUrl></s>",
       "Start WRP, PUT returned: 200 Message: \n<s><wrpUrl>h:1</wrpUrl></s>", false},
      {403, "forbidden", "Start WRP, PUT returned: 403 Message: \nforbidden", false},
      {204, "", "Error parse XML response \n", true},
      {202, "<s><token>t</token></s>", "XML node for URL not found \n<s><token>t</token></s>",
       true},
      {202, "busy", "Error parse XML response \nbusy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Status) + " " + c.Body);
    TDistributorDouble local;
    local.SetStart(c.Status, c.Body);
    TWRPDistributor wrp(local.BaseUrl(), kClientId, kQuickFirstPing);
    EXPECT_FALSE(wrp.StartWRP());
    EXPECT_EQ(wrp.ErrorText(), c.ErrorText);
    EXPECT_EQ(wrp.Started(), c.Started);
    EXPECT_FALSE(wrp.HasPingThread());
    EXPECT_EQ(wrp.EndWRP(), c.Started);
    EXPECT_EQ(local.Count("DELETE"), c.Started ? 1 : 0);
    EXPECT_EQ(local.Count("HEAD"), 0);
    EXPECT_EQ(local.Count("PUT"), 1);
  }
}

// A distributor that answers hundreds of megabytes is read only up to the limit; the error log
// then shows how the answer began and says that it was cut.
TEST_F(WRPDistributorTest, HugeErrorAnswerIsReadOnlyUpToTheLimit) {
  dist.SetStart(403, std::string(3 << 20, 'E'));
  auto wrp = NewDistributor();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(wrp->StartWRP());
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "The distributor's answer is larger than 1048576 bytes: it was cut\n");
  const std::string prefix = "Start WRP, PUT returned: 403 Message: \n";
  EXPECT_TRUE(wrp->ErrorText().starts_with(prefix));
  EXPECT_EQ(wrp->ErrorText().size(), prefix.size() + kMaxDistributorAnswerBytes);
  EXPECT_NE(ErrorLogText(wrp->ErrorText()).find("[The text was cut here: only its first 65536 of"),
            std::string::npos);
  EXPECT_FALSE(wrp->Started());
}

TEST_F(WRPDistributorTest, BrokenConnectionOnStartIsAConsoleLineAndTheErrorText) {
  dist.SetStart(202, TDistributorDouble::AnswerXml("h:1", "t"),
                TDistributorDouble::TAnswerMode::Drop);
  auto wrp = NewDistributor();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(wrp->StartWRP());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("PUT exception ", 0), 0u) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
  // The error log learns the same reason.
  EXPECT_EQ(wrp->ErrorText() + "\n", out);
  EXPECT_FALSE(wrp->Started());
  EXPECT_FALSE(wrp->EndWRP());
  EXPECT_EQ(dist.Count("DELETE"), 0);
}

TEST_F(WRPDistributorTest, ADistributorThatNeverAnswersIsGivenUpAndALateStartIsStillEnded) {
  dist.SetStart(202, TDistributorDouble::AnswerXml("h:1", "t"),
                TDistributorDouble::TAnswerMode::Silent);
  dist.SetEnd(200, TDistributorDouble::TAnswerMode::Silent);
  auto wrp = NewDistributor({10, 60000, 300});
  testing::internal::CaptureStdout();
  const bool started = wrp->StartWRP();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(started);
  EXPECT_EQ(out.rfind("PUT exception ", 0), 0u) << out;
  EXPECT_FALSE(wrp->Started());
  EXPECT_FALSE(wrp->HasPingThread());

  // The distributor may have accepted after all: the end sends DELETE, which is bounded too.
  testing::internal::CaptureStdout();
  const bool ended = wrp->EndWRP();
  out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ended);
  EXPECT_EQ(out.rfind("Delete exception ", 0), 0u) << out;
  EXPECT_EQ(dist.Count("DELETE"), 1);
  dist.SetEnd(200);
  EXPECT_TRUE(wrp->EndWRP()); // a later end tries again, and then the session is over
  EXPECT_FALSE(wrp->EndWRP());
  EXPECT_EQ(dist.Count("DELETE"), 2);
}

// The program ends while the start waits on a distributor that answers nothing: the start is given
// up at once, and the rest of the end (DELETE, and the second try of the destruction) shares one
// bound instead of a full time-out each.
TEST_F(WRPDistributorTest, AbortGivesTheStartUpAndBoundsTheWholeEnd) {
  dist.SetStart(202, TDistributorDouble::AnswerXml("h:1", "t"),
                TDistributorDouble::TAnswerMode::Silent);
  dist.SetEnd(200, TDistributorDouble::TAnswerMode::Silent);
  const auto begin = std::chrono::steady_clock::now();
  testing::internal::CaptureStdout();
  {
    auto wrp = NewDistributor({10, 60000, 8000, 500});
    auto start = std::async(std::launch::async, [&] { return wrp->StartWRP(); });
    ASSERT_TRUE(dist.WaitForCount("PUT", 1));
    wrp->Abort();
    ASSERT_EQ(start.wait_for(std::chrono::seconds(4)), std::future_status::ready)
        << "the start was not given up";
    EXPECT_FALSE(start.get());
    EXPECT_FALSE(wrp->EndWRP()); // DELETE, unanswered within what is left of the bound
  }                              // the destruction finds no time left and sends nothing
  const std::string out = testing::internal::GetCapturedStdout();
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took, std::chrono::seconds(6)) << "each request took its full time-out";
  EXPECT_EQ(dist.Count("DELETE"), 1);
  EXPECT_EQ(out.rfind("PUT exception ", 0), 0u) << out;
  EXPECT_NE(out.find("Delete exception the time to end the session is up"), std::string::npos)
      << out;

  // Ended before the start went out: nothing is sent at all.
  auto early = NewDistributor();
  early->Abort();
  EXPECT_FALSE(early->StartWRP());
  EXPECT_FALSE(early->EndWRP());
  EXPECT_EQ(dist.Count("PUT"), 1);
}

TEST_F(WRPDistributorTest, SecondStartAndEndWithoutStartSendNothing) {
  auto never = NewDistributor();
  EXPECT_FALSE(never->EndWRP());
  never.reset(); // destruction of a distributor that never started sends nothing either
  EXPECT_TRUE(dist.Requests().empty());

  auto wrp = NewDistributor();
  ASSERT_TRUE(wrp->StartWRP());
  EXPECT_FALSE(wrp->StartWRP());
  EXPECT_EQ(dist.Count("PUT"), 1);
  EXPECT_TRUE(wrp->EndWRP());
  EXPECT_FALSE(wrp->EndWRP());
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPDistributorTest, DestructionEndsAStartedSession) {
  auto wrp = NewDistributor();
  ASSERT_TRUE(wrp->StartWRP());
  wrp.reset();
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPDistributorTest, CapitalisedSchemeSendsSsl0AndStillStarts) {
  // The body's test is case-sensitive; the URL itself works in any case.
  std::string url = dist.BaseUrl();
  url.replace(0, 4, "HTTP");
  TWRPDistributor wrp(url, kClientId, kQuickFirstPing);
  ASSERT_TRUE(wrp.StartWRP());
  EXPECT_EQ(wrp.DistURL(), url);
  ASSERT_TRUE(dist.WaitForCount("HEAD", 1));
  EXPECT_TRUE(wrp.EndWRP());
  EXPECT_EQ(dist.Requests().front().Body, "ssl=0");
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPDistributorTest, TerminationDuringTheLongWaitEndsThePingsAtOnce) {
  auto wrp = NewDistributor({10, 60000});
  ASSERT_TRUE(wrp->StartWRP());
  ASSERT_TRUE(dist.WaitForCount("HEAD", 1));
  // The thread now waits 60 s for its next ping; ending must not wait for that.
  auto ended = std::async(std::launch::async, [&] { return wrp->EndWRP(); });
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(ended.get());
  EXPECT_EQ(dist.Count("HEAD"), 1);
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPDistributorTest, FirstPingWaitsForTheFirstInterval) {
  // With a long first wait, ending right after the start sends no ping at all.
  auto wrp = NewDistributor({60000, 60000});
  ASSERT_TRUE(wrp->StartWRP());
  EXPECT_TRUE(wrp->EndWRP());
  EXPECT_EQ(dist.Count("HEAD"), 0);
}

TEST_F(WRPDistributorTest, RefusedPingsAreReportedAndGoOn) {
  dist.SetPingStatus(403);
  auto wrp = NewDistributor({5, 5});
  testing::internal::CaptureStdout();
  EXPECT_TRUE(wrp->StartWRP());
  EXPECT_TRUE(dist.WaitForCount("HEAD", 3));
  EXPECT_TRUE(wrp->EndWRP());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" HEAD exception ", 0), 0u) << out;
  EXPECT_EQ(out.find(kAccessToken), std::string::npos);
}

TEST_F(WRPDistributorTest, BrokenConnectionOnEndIsReportedAndKeepsTheSession) {
  dist.SetEnd(200, TDistributorDouble::TAnswerMode::Drop);
  auto wrp = NewDistributor({60000, 60000});
  ASSERT_TRUE(wrp->StartWRP());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(wrp->EndWRP());
  EXPECT_TRUE(wrp->Started());
  EXPECT_FALSE(wrp->HasPingThread());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Delete exception ", 0), 0u) << out;
  EXPECT_EQ(out.find(kAccessToken), std::string::npos);

  dist.SetEnd(200);
  EXPECT_TRUE(wrp->EndWRP()); // a later end tries again
  EXPECT_EQ(dist.Count("DELETE"), 2);
}

TEST_F(WRPDistributorTest, KeepAliveAndEndStayOnHttpsAndTheTokenNeverShows) {
  // Both spellings of the scheme: the body says "ssl=1" only for the exact one, and neither is
  // ever switched to plain HTTP, which would send the access token in the clear.
  for (bool capitals : {false, true}) {
    SCOPED_TRACE(capitals ? "HTTPS://" : "https://");
    TDistributorDouble tls(/*https=*/true);
    tls.SetPingStatus(403); // refused pings write console lines, which must not hold the token
    std::string url = tls.BaseUrl();
    if (capitals) {
      url.replace(0, 5, "HTTPS");
    }
    bool started = false, pinged = false, ended = true;
    testing::internal::CaptureStdout();
    {
      TWRPDistributor wrp(url, kClientId, {5, 5});
      started = wrp.StartWRP();
      pinged = started && tls.WaitForCount("HEAD", 2);
      tls.SetEnd(200, TDistributorDouble::TAnswerMode::Drop);
      ended = wrp.EndWRP(); // "Delete exception ", then destruction ends it
      tls.SetEnd(200);
    }
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    EXPECT_TRUE(pinged);
    EXPECT_FALSE(ended);
    EXPECT_NE(out.find(" HEAD exception "), std::string::npos) << out;
    EXPECT_NE(out.find("Delete exception "), std::string::npos) << out;
    EXPECT_EQ(out.find(kAccessToken), std::string::npos);
    EXPECT_EQ(out.find(kAccessToken.substr(0, 32)), std::string::npos);

    EXPECT_EQ(tls.Server().FailedHandshakes(), 0u) << "a request went out without TLS";
    auto requests = tls.Requests();
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(requests.front().Method, "PUT");
    EXPECT_EQ(requests.front().Body, capitals ? "ssl=0" : "ssl=1");
    EXPECT_EQ(requests.back().Method, "DELETE");
    EXPECT_EQ(tls.Count("DELETE"), 2);
    for (const auto& request : requests) {
      EXPECT_EQ(request.ServerName, orvani::test::kTestHost) << request.Method;
      ExpectDistributorHeaders(request);
    }
  }
}
