// The itch.io chooser under the offscreen platform against the marketplace double: the rows and
// title a lookup shows, the messages instead of a chooser, a row's download through the proxy
// into the chosen file, and the requester's answers that start nothing.
#include "downloads/downloadchooserunit_qt.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/session.h"
#include "downloads/downloaderunit_qt.h"
#include "downloads/itchiolookup.h"
#include "platform/qt/widgets_qt.h"
#include "settings/prefsunit.h"
#include "support/itchiodouble.h"
#include "support/qtrunloop.h"
#include "support/qtwindowtestenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

class DownloadChooserTest : public ::testing::Test {
protected:
  // The services point at the double before any lookup can run, and the preferences must exist
  // before the download drawer is set in them.
  void SetUp() override {
    SetServices(itch.Services());
    CreatePrefs(scratch / "Orvani.ini");
    Prefs->SetDownloadDir(scratch / "downloads");
    DownloaderWin = new TDownloaderWin();
    OrvaniVer = " Orvani 0.7";
  }
  // The windows go before the preferences and services they were set up with. The double and the
  // scratch drawer are members, so they outlive all of this.
  void TearDown() override {
    CloseDownloadChooser();
    delete DownloaderWin;
    DownloaderWin = nullptr;
    DestroyPrefs();
    ReloadServices();
  }

  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    // Finds the labels by object name at any depth, so the texts on the buttons are not included.
    // The chooser must exist when this is called.
    for (const QLabel* label : DownloadChooser->findChildren<QLabel*>("ChooserText")) {
      texts.push_back(label->text().toStdString());
    }
    return texts;
  }

  TScratchDir scratch;
  TItchIoDouble itch;
  TScriptedRequesters requesters;
};

TEST_F(DownloadChooserTest, ShowsOneRowPerUploadUnderTheProjectTitle) {
  // The second upload has no display name, so its row shows the file name instead and its button
  // leaves the name out: "Download 100 B" beside "Download game.lha 2.0 kB" for 2048 bytes.
  itch.AddProject("game", 12, "Space \xC3\xA4 Game",
                  {{"Amiga version", "game.lha", 1, 2048, "x"}, {"", "src.zip", 2, 100, "y"}});
  DownloadFromItchIo(itch.ProjectPageUrl("game"));
  ASSERT_NE(DownloadChooser, nullptr);
  EXPECT_TRUE(DownloadChooser->isVisible());
  EXPECT_EQ(DownloadChooser->windowTitle(), QString::fromUtf8("Space \xC3\xA4 Game"));
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Amiga version", "src.zip"}));
  const auto& entries = DownloadChooser->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Button->text(), QStringLiteral("Download game.lha 2.0 kB"));
  EXPECT_EQ(entries[1].Button->text(), QStringLiteral("Download 100 B"));
  EXPECT_EQ(entries[1].Id, 2);
  EXPECT_EQ(entries[1].FileName, "src.zip");
  // The button is as wide as its label with one blank more in front.
  QPushButton probe;
  // The expected width is measured on a probe button rather than written as pixels, because it
  // depends on the font in use.
  SetFixedWidthOfText(&probe, QStringLiteral(" Download 100 B"));
  EXPECT_EQ(entries[1].Button->width(), probe.width());
  EXPECT_TRUE(requesters.Asked().empty());

  // A new lookup replaces the chooser.
  itch.AddProject("other", 13, "Other", {{"", "o.adf", 3, 10, "o"}});
  // Kept only to compare the pointers; the chooser it points to may be gone after the next lookup,
  // so it must not be dereferenced.
  const TDownloadChooser* first = DownloadChooser;
  DownloadFromItchIo(itch.ProjectPageUrl("other"));
  ASSERT_NE(DownloadChooser, nullptr);
  EXPECT_NE(DownloadChooser, first);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"o.adf"}));
}

TEST_F(DownloadChooserTest, EmptyUploadListShowsTheMaskedUrlAndNoChooser) {
  itch.AddProject("game", 14, "Empty", {});
  DownloadFromItchIo(itch.ProjectPageUrl("game"));
  // The message shows the lookup's address with **** in the place of the key, so the key never
  // appears on screen.
  const std::string shown = itch.Server().Url("/api/1/****/game/14/uploads");
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"No Available Downloads - " + shown}));
  // Here the project was found, so a chooser exists but stays hidden. A bad link or a failed
  // lookup leaves the pointer null, so callers cannot rely on the pointer alone to tell whether a
  // chooser is showing.
  ASSERT_NE(DownloadChooser, nullptr);
  EXPECT_FALSE(DownloadChooser->isVisible());
}

// Two kinds of failure: a link that is not a project page is reported in a message and returns
// normally, while an unreadable answer from the service throws and leaves the reporting to the
// caller.
TEST_F(DownloadChooserTest, MessagesAndFailuresShowNoChooser) {
  DownloadFromItchIo("https://maker.itch.io");
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"Not a valid itch.io link https://maker.itch.io"}));
  EXPECT_EQ(DownloadChooser, nullptr);

  itch.SetProjectData("broken", TScriptedAnswer::Text("<html>"));
  EXPECT_THROW(DownloadFromItchIo(itch.ProjectPageUrl("broken")), TItchLookupError);
  EXPECT_EQ(DownloadChooser, nullptr);
  // The one text is still the message about the bad link above.
  EXPECT_EQ(requesters.Texts().size(), 1u); // a failure shows no message box
}

TEST_F(DownloadChooserTest, RowDownloadsThroughTheProxyIntoTheChosenFile) {
  // 34 characters long, more than the requester is offered: the name proposed below keeps 25 of
  // the 30 letters and the whole ".zip", so the file type survives the cut.
  const std::string longName = std::string(30, 's') + ".zip";
  itch.AddProject("game", 15, "Game", {{"Full", longName, 77, 0, "the upload's bytes"}});
  DownloadFromItchIo(itch.ProjectPageUrl("game"));
  ASSERT_NE(DownloadChooser, nullptr);
  const std::string target = scratch / "chosen.zip";
  // The answer must be waiting before the click, since the requester is asked during the click
  // itself.
  requesters.AnswerFiles({target});
  DownloadChooser->Entries()[0].Button->click();

  ASSERT_EQ(requesters.Asked().size(), 1u);
  const TFileRequest& asked = requesters.Asked()[0].File;
  EXPECT_TRUE(asked.SaveMode);
  EXPECT_EQ(asked.Drawer, scratch / "downloads");
  EXPECT_EQ(asked.Name, std::string(25, 's') + ".zip");
  EXPECT_TRUE(DownloaderWin->isVisible());
  EXPECT_TRUE(DownloadChooser->isVisible()); // stays open for more
  // The download needs the event loop to run, and the test calls TimerEvent itself on each round.
  // A finished download leaves the list, so a count of 0 means the file can be read.
  ASSERT_TRUE(RunLoopUntil([&] {
    DownloaderWin->TimerEvent();
    return DownloaderWin->DownloadList().Count() == 0;
  }));
  EXPECT_EQ(ReadWholeFile(target), "the upload's bytes");
  const auto requests = itch.Server().Requests();
  ASSERT_FALSE(requests.empty());
  // The lookup made requests too, so the download is the last one. It asks for the upload by its
  // id, 77, and carries the key in the query.
  EXPECT_EQ(requests.back().Target,
            "/itchiodownload.php?id=77&key=" + std::string(TItchIoDouble::kKey));
}

TEST_F(DownloadChooserTest, FailedProxyDownloadLeavesNoFileAndItsLineHoldsNoKey) {
  itch.AddProject("game", 17, "Game", {{"", "gone.lha", 9, 100, "g"}});
  DownloadFromItchIo(itch.ProjectPageUrl("game"));
  ASSERT_NE(DownloadChooser, nullptr);
  // The proxy no longer knows the upload: 404.
  itch.Server().Answer("GET", "/itchiodownload.php", TScriptedAnswer::WithStatus(404, "Not Found"));
  const std::string target = scratch / "gone.lha";
  requesters.AnswerFiles({target});
  ::testing::internal::CaptureStdout();
  DownloadChooser->Entries()[0].Button->click();
  // The result is kept and asserted later: a failing ASSERT here would leave the test with
  // standard output still captured.
  const bool ended = RunLoopUntil([&] {
    DownloaderWin->TimerEvent();
    return DownloaderWin->DownloadList().Count() == 0;
  });
  const std::string output = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_NE(output.find("Error downloading file: "), std::string::npos) << output;
  // The address that failed has the key in its query, so the error line must not print it as it
  // stands.
  EXPECT_EQ(output.find(TItchIoDouble::kKey), std::string::npos) << output;
}

TEST_F(DownloadChooserTest, NoFileNameOrCancelStartsNothing) {
  itch.AddProject("game", 16, "Game", {{"", "a.lha", 5, 0, "a"}});
  DownloadFromItchIo(itch.ProjectPageUrl("game"));
  ASSERT_NE(DownloadChooser, nullptr);
  // The first answer is a drawer with no file name, which brings up a message; the second is a
  // cancel, which is silent.
  requesters.AnswerFiles({scratch.Path() + "/", std::nullopt});
  QPushButton* button = DownloadChooser->Entries()[0].Button;
  DownloadChooser->DownloadClick(button);
  DownloadChooser->DownloadClick(button);
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"No filename given"}));
  EXPECT_EQ(DownloaderWin->DownloadList().Count(), 0u);
  EXPECT_FALSE(DownloaderWin->isVisible());
  DownloadChooser->DownloadClick(nullptr); // not from a button: nothing
  // Two file requesters and the one message make three; the click without a button asked nothing.
  EXPECT_EQ(requesters.Asked().size(), 3u);
}

} // namespace
} // namespace orvani::test
