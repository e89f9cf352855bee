// The itch.io lookup against the marketplace double: the requests it makes, every message, the
// masked key, failures and time-outs; and the chooser's texts.
#include "downloads/itchiolookup.h"

#include <gtest/gtest.h>

#include "support/itchiodouble.h"

namespace orvani {
namespace {

using test::TItchIoDouble;
using test::TScriptedAnswer;

// Runs each test against its own marketplace double. The double's services are installed globally
// as well as passed to the lookup, and reloaded afterwards so that its addresses do not reach
// later tests.
class ItchLookupTest : public ::testing::Test {
protected:
  void SetUp() override { SetServices(itch.Services()); }
  void TearDown() override { ReloadServices(); }

  TItchProject LookUp(const std::string& pageUrl) {
    // The options are read at the time of the call, so a test changes a limit or time-out first
    // and looks up afterwards.
    return LookUpItchProject(pageUrl, itch.Services(), options);
  }
  // The message of the error a lookup raises, "" when it raises none.
  std::string FailureOf(const std::string& pageUrl) {
    // Only TItchLookupError counts as a raised failure; another exception type would fail the
    // test. A lookup that ends with a Message instead of raising also gives "" here.
    try {
      LookUp(pageUrl);
    } catch (const TItchLookupError& error) {
      return error.what();
    }
    return "";
  }
  // The address as a user may see it: the double's upload list URL with four asterisks where the
  // key stands.
  std::string ShownListUrl(int64_t id) {
    return itch.Server().Url("/api/1/****/game/" + std::to_string(id) + "/uploads");
  }

  TItchIoDouble itch;
  TItchLookupOptions options{"Orvani-Test arm-AROS", 5000, 5000};
};

TEST_F(ItchLookupTest, ListsTheUploadsOfTheProjectInOrder) {
  // 5 * 2^30 is 5368709120, which no 32-bit integer holds, so a narrowed size would show up in the
  // comparison below.
  const int64_t big = int64_t{5} << 30; // over 2 GiB
  itch.AddProject(
      "game", 4711, "My Game \xC3\xA4",
      {{"Amiga version", "game.lha", 501, 0, "lha bytes"}, {"", "game-src.zip", 502, big, "zip"}});
  // Further path pieces are dropped: only the project's data.json is asked for.
  const TItchProject project = LookUp(itch.ProjectPageUrl("game", "/devlog/12/more"));
  ASSERT_EQ(project.Message, "");
  EXPECT_EQ(project.Title, "My Game \xC3\xA4");
  ASSERT_EQ(project.Uploads.size(), 2u);
  EXPECT_EQ(project.Uploads[0].DisplayName, "Amiga version");
  EXPECT_EQ(project.Uploads[0].FileName, "game.lha");
  EXPECT_EQ(project.Uploads[0].Id, 501);
  // The upload was added with size 0, and the lookup is expected to report 9, the length of "lha
  // bytes".
  EXPECT_EQ(project.Uploads[0].Size, 9);
  EXPECT_EQ(project.Uploads[1].DisplayName, "");
  EXPECT_EQ(project.Uploads[1].Size, big);
  EXPECT_EQ(project.ShownUploadListUrl, ShownListUrl(4711));

  const auto requests = itch.Server().Requests();
  // The project data must come first, since it holds the id 4711 that the path of the second
  // request is built from. The count is asserted because the lines below index into the list.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Target, "/game/data.json");
  // The request reaches the local double, yet it has to name the creator's host together with the
  // double's port.
  EXPECT_EQ(requests[0].Header("Host"),
            std::string(TItchIoDouble::kCreatorHost) + ":" + std::to_string(itch.Server().Port()));
  EXPECT_EQ(requests[1].Target, TItchIoDouble::UploadListPath(4711));
  for (const auto& request : requests) {
    EXPECT_EQ(request.Header("User-Agent"), "Orvani-Test arm-AROS");
  }
}

TEST_F(ItchLookupTest, EntriesThatAreNoObjectsAreSkippedAndMissingFieldsAreEmpty) {
  // AddProject supplies the project data with id 9; the call after it replaces only the upload
  // list, so the lookup gets as far as the odd entries.
  itch.AddProject("game", 9, "", {});
  itch.SetUploadList(9, TScriptedAnswer::Text(
                            R"({"uploads":[17,{"id":3},"x",{"filename":"a.adf","size":"12"}]})"));
  const TItchProject project = LookUp(itch.ProjectPageUrl("game"));
  ASSERT_EQ(project.Message, "");
  // Of the four entries, 17 and "x" are dropped. The two objects stay in their order, although
  // each lacks some fields.
  ASSERT_EQ(project.Uploads.size(), 2u);
  EXPECT_EQ(project.Uploads[0].Id, 3);
  EXPECT_EQ(project.Uploads[0].FileName, "");
  EXPECT_EQ(project.Uploads[1].FileName, "a.adf");
  EXPECT_EQ(project.Uploads[1].Size, 0); // a size that is no number counts as 0
  EXPECT_EQ(project.Uploads[1].Id, 0);
}

// Answers that can be read but are of no use end in a Message and an empty upload list, not in an
// exception. Each text ends with the address concerned, and the one of the upload list has its key
// masked.
TEST_F(ItchLookupTest, MessagesForTheUser) {
  const std::string dataUrl = itch.ProjectPageUrl("game") + "/data.json";
  struct Case {
    const char* name;
    // Run just before the case's own lookup, not while the table is built: the cases share one
    // double and the page "game", so each arrangement has to replace what the one before it left.
    std::function<void()> arrange;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty project data", [&] { itch.SetProjectData("game", TScriptedAnswer::Text("")); },
       "Itch.io responds error - " + dataUrl},
      {"blank project data", [&] { itch.SetProjectData("game", TScriptedAnswer::Text(" \r\n\t")); },
       "Itch.io responds error - " + dataUrl},
      {"no id", [&] { itch.AddProject("game", 0, "Nameless", {}); },
       "Itch.io GameID not found - " + dataUrl},
      {"data that is no object", [&] { itch.SetProjectData("game", TScriptedAnswer::Text("[1]")); },
       "Itch.io GameID not found - " + dataUrl},
      {"empty upload list",
       [&] {
         // Puts valid project data back after the "[1]" of an earlier case; without it the lookup
         // would stop before it asks for uploads.
         itch.AddProject("game", 5, "T", {});
         itch.SetUploadList(5, TScriptedAnswer::Text(""));
       },
       "Error get uploads - " + ShownListUrl(5)},
      {"no uploads entry",
       [&] {
         itch.AddProject("game", 5, "T", {});
         itch.SetUploadList(5, TScriptedAnswer::Text(R"({"errors":["invalid game"]})"));
       },
       "Error get uploads entry - " + ShownListUrl(5)},
      {"uploads that are no array",
       [&] {
         itch.AddProject("game", 5, "T", {});
         itch.SetUploadList(5, TScriptedAnswer::Text(R"({"uploads":{}})"));
       },
       "Error get uploads entry - " + ShownListUrl(5)},
  };
  for (const Case& c : cases) {
    // Names the case in a failure report, as the checks below are the same for all rows.
    SCOPED_TRACE(c.name);
    c.arrange();
    const TItchProject project = LookUp(itch.ProjectPageUrl("game"));
    EXPECT_EQ(project.Message, c.expected);
    EXPECT_EQ(project.Message.find(TItchIoDouble::kKey), std::string::npos);
    EXPECT_TRUE(project.Uploads.empty());
  }
  // With no project path after the host there is no data.json to ask for, so the message repeats
  // the link as it was given, even when that is empty.
  EXPECT_EQ(LookUp("https://maker.itch.io").Message,
            "Not a valid itch.io link https://maker.itch.io");
  EXPECT_EQ(LookUp("").Message, "Not a valid itch.io link ");
}

// An uploads array with nothing in it is a valid answer and gives no message, unlike an answer
// without that array. The masked address is filled in all the same.
TEST_F(ItchLookupTest, EmptyUploadListGivesNoUploadsAndTheMaskedUrl) {
  itch.AddProject("game", 6, "Nothing Yet", {});
  const TItchProject project = LookUp(itch.ProjectPageUrl("game"));
  EXPECT_EQ(project.Message, "");
  EXPECT_TRUE(project.Uploads.empty());
  EXPECT_EQ(project.ShownUploadListUrl, ShownListUrl(6));
  EXPECT_EQ(project.ShownUploadListUrl.find(TItchIoDouble::kKey), std::string::npos);
}

TEST_F(ItchLookupTest, RedirectsAreFollowed) {
  itch.AddProject("real", 8, "Moved", {{"", "m.lha", 1, 0, "m"}});
  // The target is a bare path, so it has to be resolved against the host that was asked. The id 8
  // then comes from the data of "real", and with it the one upload.
  itch.SetProjectData("game", TScriptedAnswer::Redirect(301, "/real/data.json"));
  const TItchProject project = LookUp(itch.ProjectPageUrl("game"));
  EXPECT_EQ(project.Title, "Moved");
  EXPECT_EQ(project.Uploads.size(), 1u);
}

// Broken JSON and a failed connection raise an error, where readable but useless answers give a
// Message. An error text may quote the answer or the address, so the key has to be masked there
// too.
TEST_F(ItchLookupTest, FailuresRaiseWithTheKeyMasked) {
  // An answer that is no JSON and echoes the address asked, key and all.
  itch.AddProject("game", 5, "T", {});
  itch.SetUploadList(5, TScriptedAnswer::Text(std::string("<html>no such page /api/1/") +
                                              TItchIoDouble::kKey + "</html>"));
  std::string failure = FailureOf(itch.ProjectPageUrl("game"));
  EXPECT_NE(failure, "");
  EXPECT_EQ(failure.find(TItchIoDouble::kKey), std::string::npos) << failure;

  // JSON cut off in the project data fails at the first request, before the upload list matters.
  itch.SetProjectData("game", TScriptedAnswer::Text("{\"id\": "));
  EXPECT_NE(FailureOf(itch.ProjectPageUrl("game")), "");

  // A host that does not answer at all.
  EXPECT_NE(FailureOf("http://127.0.0.1:1/game"), "");
}

TEST_F(ItchLookupTest, AnOversizedAnswerEndsTheLookup) {
  itch.AddProject("game", 5, "T", {});
  // The small project data still fits in 1000 bytes; the upload list of a little over 5000 does
  // not, so it is the second request that fails.
  options.MaxAnswerBytes = 1000;
  // Announced, or sent without a length.
  for (const test::TBodyMode mode : {test::TBodyMode::ContentLength, test::TBodyMode::Chunked}) {
    TScriptedAnswer huge =
        TScriptedAnswer::Text("{\"uploads\":[\"" + std::string(5000, 'x') + "\"]}");
    // A chunked answer announces no total, so its size only shows while it is being read; both
    // modes must end in the same error.
    huge.Mode = mode;
    itch.SetUploadList(5, huge);
    const std::string failure = FailureOf(itch.ProjectPageUrl("game"));
    EXPECT_NE(failure.find("larger than 1000 bytes"), std::string::npos) << failure;
  }
  // An answer within the limit is read.
  options.MaxAnswerBytes = 100000;
  // The same large answer now passes. Its only entry is a string, which is skipped, and that
  // leaves no message.
  EXPECT_EQ(LookUp(itch.ProjectPageUrl("game")).Message, "");
}

// The project data is answered at once and the upload list stalls, so the time-out has to work on
// the second request as well.
TEST_F(ItchLookupTest, ASilentMarketplaceCannotHoldTheLookupForEver) {
  itch.AddProject("game", 5, "T", {});
  TScriptedAnswer silent = TScriptedAnswer::Text("{}");
  silent.StallBeforeAnswer = true;
  itch.SetUploadList(5, silent);
  options.RequestTimeoutMs = 300;
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = FailureOf(itch.ProjectPageUrl("game"));
  EXPECT_NE(failure.find("timed out"), std::string::npos) << failure;
  // The limit is 300 ms; the wide bound of five seconds keeps a slow machine from failing the test
  // while still catching a lookup that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(failure.find(TItchIoDouble::kKey), std::string::npos);
  // Lets go of the answer the double is still holding back, before the fixture is torn down.
  itch.Server().ReleaseStalls();
}

// Needs no server: these functions only build or change text from the services they are given.
TEST(ItchUrlsTest, UploadListAndProxyCarryTheKey) {
  TServices services;
  services.ItchApiHost = "https://api.test";
  services.MakerHost = "http://maker.test";
  services.ItchApiKey = "KEY";
  EXPECT_EQ(ItchUploadListUrl(42, services), "https://api.test/api/1/KEY/game/42/uploads");
  // 3000000000 is above 2147483647, so an id kept in a signed 32-bit integer would come out wrong.
  EXPECT_EQ(ItchProxyUrl(3000000000, services),
            "http://maker.test/itchiodownload.php?id=3000000000&key=KEY");
  // Empty path pieces are skipped and only the first real one is kept: "//game//x" becomes
  // "/game".
  EXPECT_EQ(ItchProjectDataUrl("https://maker.itch.io//game//x"),
            "https://maker.itch.io/game/data.json");
  // Each occurrence becomes four asterisks whatever the length of the key, so "KEYKEY" gives
  // eight. An empty key must leave the text alone, although an empty search string matches at
  // every position.
  EXPECT_EQ(MaskKey("a KEY b KEYKEY", "KEY"), "a **** b ********");
  EXPECT_EQ(MaskKey("no key", ""), "no key");
}

// Below 1024, negative sizes included, the number is shown whole; from there on it has one
// decimal. 1536 / 1024 gives "1.5 kB", and 5 * 2^40 bytes are 5120 * 2^30.
TEST(SizeScaleTest, StepsOf1024WithABlankBeforeTheUnit) {
  struct {
    int64_t size;
    const char* text;
  } const cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 kB"},
      {1536, "1.5 kB"},
      {1024 * 1024 * 3 / 2, "1.5 MB"},
      {int64_t{1} << 30, "1.0 GB"},
      {int64_t{5} << 40, "5120.0 GB"}, // no unit above GB
      {-5, "-5 B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeScale(c.size), c.text) << c.size;
  }
}

// Without a display name the row shows the file name and the button leaves it out. The size goes
// through the same scaling as above: 2048 gives "2.0 kB".
TEST(ChooserTextsTest, RowTextAndButtonLabel) {
  const TItchUpload named{"Amiga version", "game.lha", 1, 2048};
  EXPECT_EQ(ChooserRowText(named), "Amiga version");
  EXPECT_EQ(ChooserButtonLabel(named), "Download game.lha 2.0 kB");
  const TItchUpload unnamed{"", "game.lha", 1, 100};
  EXPECT_EQ(ChooserRowText(unnamed), "game.lha");
  EXPECT_EQ(ChooserButtonLabel(unnamed), "Download 100 B");
}

// Any path in front is dropped first, then the stem is cut to 25 characters and the extension put
// back: 30 letters and ".zip" become 25 letters and ".zip", 29 characters in all.
TEST(ChooserTextsTest, StartingNameKeepsTheExtension) {
  struct {
    std::string name;
    std::string expected;
  } const cases[] = {
      {"short.lha", "short.lha"},
      {std::string(25, 'a') + ".z", std::string(25, 'a') + ".z"}, // 27 characters, stem 25
      {std::string(30, 's') + ".zip", std::string(25, 's') + ".zip"},
      {std::string(36, 'f') + ".lha", std::string(25, 'f') + ".lha"}, // 40 characters
      {std::string(30, 'n'), std::string(25, 'n')},                   // no extension
      {"../../" + std::string(30, 'p') + ".adf", std::string(25, 'p') + ".adf"},
      {"dir/file.lha", "file.lha"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooserStartingName(c.name), c.expected) << c.name;
  }
}

} // namespace
} // namespace orvani
