// "Check for Updates" against a double of the version file: the sixth-line rule, the messages,
// the question and the download it starts.
#include "integrations/updatecheck.h"

#include "support/makerservicedoubles.h"
#include "support/scripted_requesters.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// Follows an update check from the version file to the start of a download. A test server supplies
// the file, scripted requesters answer the question and the file request, and this target records
// the URL and path it would have loaded. Answers must be set before CheckForUpdates runs, because
// it asks for them during the call. The UpdateFile tests call the parsing functions directly and
// need neither server nor requesters.
struct TRecordingTarget : TUpdateTarget {
  std::vector<std::pair<std::string, std::string>> Started;
  void StartUpdateDownload(const std::string& url, const std::string& path) override {
    Started.emplace_back(url, path);
  }
};

class UpdateCheckTest : public ::testing::Test {
protected:
  void SetUp() override { test::UseTestServices(test::MakerServicesFor(server)); }
  void TearDown() override { ReloadServices(); }

  test::TTestServer server;
  test::TScriptedRequesters requesters;
  TRecordingTarget target;
};

// Contains the program's own version, 0.7.3, so it has to change whenever InternalVersion does.
// The same holds for the versions the tests below treat as equal or older.
const std::string kQuestion = "There is a new Orvani version.\nYour Version: 0.7.3\n"
                              "Online Version: 0.8.0\nDo you want to load the Update?";

TEST(UpdateFile, ReadsOnlyTheSixthLine) {
  auto file = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
      text += line + "\n";
    return text;
  };
  const auto offer = ReadUpdateFile(file({"1.0.0;a", "", "", "", "", "0.9.1;http://x/o.lha;b"}));
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->Version, (TVerRec{0, 9, 1}));
  EXPECT_EQ(offer->DownloadUrl, "http://x/o.lha;b");

  const auto crlf = ReadUpdateFile("a\r\nb\r\nc\r\nd\r\ne\r\n0.8.0;u\r\n");
  ASSERT_TRUE(crlf);
  // The carriage return belongs to the line break and must not end up in the URL.
  EXPECT_EQ(crlf->DownloadUrl, "u");

  const auto empty = ReadUpdateFile(file({"", "", "", "", "", "0.9.0;"}));
  // An empty URL after the ";" still makes an offer; a missing ";" does not.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->DownloadUrl, "");

  EXPECT_FALSE(ReadUpdateFile(file({"0.9.0;u", "", "", "", ""})));     // five lines only
  EXPECT_FALSE(ReadUpdateFile(file({"", "", "", "", "", "0.9.0 u"}))); // no ";"
  EXPECT_FALSE(ReadUpdateFile("a\nb\nc\nd\ne\n"));                     // a final break adds none
  EXPECT_FALSE(ReadUpdateFile(""));
}

TEST(UpdateFile, StartingNameIsTheLastPathComponent) {
  EXPECT_EQ(UpdateStartingName("http://maker.test/files/Orvani_0.8.lha"), "Orvani_0.8.lha");
  // A URL ending in "/" has nothing after its last slash, so no name is suggested. Without a slash
  // the whole text is the name.
  EXPECT_EQ(UpdateStartingName("http://maker.test/dir/"), "");
  EXPECT_EQ(UpdateStartingName("noslash"), "noslash");
  EXPECT_EQ(UpdateStartingName(""), "");
}

TEST_F(UpdateCheckTest, NewerVersionOffersItsDownload) {
  test::AnswerVersionFile(server, test::VersionFileLines("0.8.0;http://dl.test/get/Orvani.lha"));
  // Button 1 is "Yes" and 0 is "No".
  requesters.AnswerButtons({1});
  requesters.AnswerFiles({std::string("/tmp/x/Orvani.lha")});
  CheckForUpdates(target, "RAM:");

  ASSERT_EQ(requesters.Asked().size(), 2u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Update found");
  EXPECT_EQ(requesters.Asked()[0].Text, kQuestion);
  EXPECT_EQ(requesters.Asked()[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
  const TFileRequest& file = requesters.Asked()[1].File;
  EXPECT_TRUE(file.SaveMode);
  EXPECT_EQ(file.Drawer, "RAM:");
  // The suggested name comes from the download URL, while the drawer is the one passed to
  // CheckForUpdates.
  EXPECT_EQ(file.Name, "Orvani.lha");
  // The download goes to the path the user chose, not to the suggested drawer and name.
  EXPECT_EQ(target.Started, (std::vector<std::pair<std::string, std::string>>{
                                {"http://dl.test/get/Orvani.lha", "/tmp/x/Orvani.lha"}}));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Path, "/orvaniversion");
  EXPECT_EQ(requests[0].HeaderCount("Bearer"), 0);
  EXPECT_NE(requests[0].Header("User-Agent").find(" arm-AROS"), std::string::npos);
}

TEST_F(UpdateCheckTest, NoAndCancelStartNothing) {
  test::AnswerVersionFile(server, test::VersionFileLines("0.8.0;http://dl.test/Orvani.lha"));
  // The answers serve both calls in turn: 0 ends the first check, 1 takes the second on to the
  // file requester, which is cancelled.
  requesters.AnswerButtons({0, 1});
  requesters.AnswerFiles({std::nullopt});
  CheckForUpdates(target, "RAM:"); // "No"
  CheckForUpdates(target, "RAM:"); // "Yes", then the requester is cancelled
  EXPECT_TRUE(target.Started.empty());
  // Every prepared answer was used, so the second check did reach the file requester.
  EXPECT_EQ(requesters.UnusedAnswers(), 0u);
}

TEST_F(UpdateCheckTest, EmptyDownloadUrlSuggestsAnEmptyName) {
  test::AnswerVersionFile(server, test::VersionFileLines("0.9.0;"));
  requesters.AnswerButtons({1});
  requesters.AnswerFiles({std::string("/tmp/x/f")});
  CheckForUpdates(target, "RAM:");
  ASSERT_EQ(requesters.Asked().size(), 2u);
  EXPECT_NE(requesters.Asked()[0].Text.find("Online Version: 0.9.0"), std::string::npos);
  EXPECT_EQ(requesters.Asked()[1].File.Name, "");
  ASSERT_EQ(target.Started.size(), 1u);
  EXPECT_EQ(target.Started[0].first, "");
}

TEST_F(UpdateCheckTest, SameOrOlderVersionSaysNoUpdate) {
  // "0.7" has no second ".", so it is read as 0.-1.-1 and ranks below 0.7.3.
  for (const char* line : {"0.7.3;http://dl.test/a", "0.6.9;http://dl.test/a", "0.7;x"}) {
    test::AnswerVersionFile(server, test::VersionFileLines(line));
    CheckForUpdates(target, "RAM:");
  }
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"No Update found.", "No Update found.", "No Update found."}));
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_TRUE(target.Started.empty());
}

TEST_F(UpdateCheckTest, FileInAnotherFormEndsSilently) {
  // The version is newer, but it stands in the first line of a file with no sixth.
  test::AnswerVersionFile(server, {"0.9.0;http://dl.test/a"});
  CheckForUpdates(target, "RAM:");
  // Here the sixth line exists but lacks the ";" between version and URL.
  test::AnswerVersionFile(server, test::VersionFileLines("0.9.0 http://dl.test/a"));
  CheckForUpdates(target, "RAM:");
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(UpdateCheckTest, FailedFetchIsReported) {
  server.Answer("GET", "/orvaniversion",
                test::TScriptedAnswer::WithStatus(404, "Not Found", "0.9.0;a"));
  CheckForUpdates(target, "RAM:"); // an error status
  TServices unreachable = test::MakerServicesFor(server);
  // Nothing is expected to listen on this local port, so the connection fails without any HTTP
  // status. Both kinds of failure must lead to the same message.
  unreachable.MakerHost = "http://127.0.0.1:1";
  test::UseTestServices(unreachable);
  CheckForUpdates(target, "RAM:"); // no answer at all
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"Error fetching Update informations.",
                                                          "Error fetching Update informations."}));
  EXPECT_TRUE(target.Started.empty());
}

} // namespace
} // namespace orvani
