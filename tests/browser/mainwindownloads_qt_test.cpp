// The main window's download bar and page menu against the rendering-server double: the offer a
// loaded page makes (file, itch.io, video, map, none), "Download" into the chosen file through
// the download manager, "Dismiss" and the next load hiding the bar, "Download link", "Copy link",
// "Save Image" and its failure, and the extra button listing an itch.io project's files.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "browser/mainwintestenv.h"
#include "downloads/downloadchooserunit_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "platform/os/drawers.h"
#include "platform/os/ports.h"
#include "support/itchiodouble.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

class DownloadBar : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    SetServices(itch.Services());
    files.Answer("GET", "/pub/demo.lha", TScriptedAnswer::Text("demo bytes"));
    DownloaderWin = new TDownloaderWin();
    OpenWindow();
  }
  void TearDown() override {
    CloseDownloadChooser();
    delete DownloaderWin;
    DownloaderWin = nullptr;
    TMainWindowTest::TearDown();
    ReloadServices();
  }

  // Loads a page whose answer names pageUrl and offers href with mime (no offer when href is
  // empty).
  void LoadOffer(const std::string& pageUrl, const std::string& href, const std::string& mime) {
    server.Configure([&](TWrpDoubleConfig& c) {
      c.PageUrl = pageUrl;
      c.OfferDownload = !href.empty();
      c.DownloadHref = href;
      c.DownloadMime = mime;
    });
    LoadTyped(pageUrl);
  }
  bool BarShown() const { return !window->DownloadBar->isHidden(); }
  std::string BarText() const { return window->DownloadLabel->text().toStdString(); }
  bool WaitDownloadsEnded() {
    return PumpUntil([] {
      DownloaderWin->TimerEvent();
      return DownloaderWin->DownloadList().Count() == 0;
    });
  }

  TTestServer files;
  TItchIoDouble itch;
  TScratchDir scratch;
};

TEST_F(DownloadBar, OfferedFileIsDownloadedIntoTheChosenFile) {
  LoadOffer("http://example.com/page.html", files.Url("/pub/demo.lha"), "application/x-lha");
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(BarText(), "Page wants to download: demo.lha (application/x-lha)");
  EXPECT_FALSE(window->DownloadButton->isHidden());
  EXPECT_TRUE(window->OpenInKinevoButton->isHidden());
  EXPECT_EQ(window->OfferedUrl, files.Url("/pub/demo.lha"));
  EXPECT_EQ(window->OfferKind, TOfferKind::None);

  const std::string target = scratch / "saved.lha";
  requesters.AnswerFiles({target});
  window->DownloadButton->click();
  ASSERT_EQ(requesters.Asked().size(), 1u);
  const TFileRequest& asked = requesters.Asked()[0].File;
  EXPECT_TRUE(asked.SaveMode);
  EXPECT_EQ(asked.Drawer, "RAM:"); // the stored download drawer
  EXPECT_EQ(asked.Name, "demo.lha");
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(DownloaderWin->isVisible());
  ASSERT_TRUE(WaitDownloadsEnded());
  EXPECT_EQ(ReadWholeFile(target), "demo bytes");
}

TEST_F(DownloadBar, CancelledRequesterStartsNothingAndKeepsTheBar) {
  LoadOffer("http://example.com/", files.Url("/pub/"), "application/zip");
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(BarText(), "Page wants to download:  (application/zip)");
  requesters.AnswerFiles({std::nullopt});
  window->StartDownload();
  EXPECT_EQ(requesters.Asked().at(0).File.Name, "NewFile"); // an empty offered name
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(DownloaderWin->DownloadList().Count(), 0u);
  EXPECT_FALSE(DownloaderWin->isVisible());

  window->DismissButton->click();
  EXPECT_FALSE(BarShown());
}

TEST_F(DownloadBar, LongNameIsCutAndEveryLoadHidesTheBar) {
  const std::string name(40, 'n');
  LoadOffer("http://example.com/", files.Url("/get.php?id=" + name), "application/zip");
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(window->OfferedName, std::string(30, 'n'));
  EXPECT_EQ(BarText(), "Page wants to download: " + std::string(30, 'n') + " (application/zip)");

  // A page that offers a type no page may offer, and one that offers nothing: no bar.
  LoadOffer("http://example.com/html", files.Url("/x.html"), "text/html");
  EXPECT_FALSE(BarShown());
  LoadOffer("http://example.com/", files.Url("/a.zip"), "application/zip");
  ASSERT_TRUE(BarShown());
  LoadOffer("http://example.com/none", "", "");
  EXPECT_FALSE(BarShown());
}

TEST_F(DownloadBar, ProjectVideoAndMapPagesOfferTheExtraButton) {
  LoadOffer(itch.ProjectPageUrl("game"), files.Url("/pub/demo.lha"), "application/x-lha");
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(BarText(), "This seems to be a Itch.io Software");
  EXPECT_TRUE(window->DownloadButton->isHidden());
  EXPECT_FALSE(window->OpenInKinevoButton->isHidden());
  EXPECT_EQ(window->OpenInKinevoButton->text(), QStringLiteral("Download"));
  EXPECT_EQ(window->OfferKind, TOfferKind::ItchIo);
  EXPECT_EQ(window->OfferedUrl, "");

  // No video player: no port, no path.
  const std::string video = "https://www.youtube.com/watch?v=abc";
  LoadOffer(video, "", "");
  EXPECT_FALSE(BarShown());
  Prefs->SetKinevoPath("/usr/bin/kinevo-that-is-not-there");
  LoadOffer(video, "", "");
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(BarText(), "This seems to be a YouTube Video, open it in Kinevo?");
  EXPECT_EQ(window->OpenInKinevoButton->text(), QStringLiteral("Open in Kinevo"));
  EXPECT_EQ(window->OfferKind, TOfferKind::Video);

  // A file offer after it leaves the kind as it was.
  LoadOffer("http://example.com/", files.Url("/a.zip"), "application/zip");
  EXPECT_TRUE(window->OpenInKinevoButton->isHidden());
  EXPECT_EQ(window->OfferKind, TOfferKind::Video);

  // The map viewer reached through its open port.
  const std::string map = "https://www.openstreetmap.org/#map=15/52.5200/13.4050";
  LoadOffer(map, "", "");
  EXPECT_FALSE(BarShown());
  TPortServer terravue("TERRAVUE", [](const std::string&) { return TPortReply{}; });
  ASSERT_EQ(terravue.Name(), "TERRAVUE.1");
  LoadOffer(map, "", "");
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(BarText(), "Open this position in MUITerravue?");
  EXPECT_EQ(window->OpenInKinevoButton->text(), QStringLiteral("Open in MUITerravue"));
  EXPECT_EQ(window->OfferKind, TOfferKind::Map);
}

TEST_F(DownloadBar, ExtraButtonListsTheItchIoProjectsFiles) {
  itch.AddProject("game", 21, "Test Game", {{"Amiga", "game.lha", 4, 0, "lha"}});
  LoadOffer(itch.ProjectPageUrl("game"), "", "");
  ASSERT_EQ(window->OfferKind, TOfferKind::ItchIo);
  window->OpenInKinevoButton->click();
  ASSERT_NE(DownloadChooser, nullptr);
  EXPECT_TRUE(DownloadChooser->isVisible());
  EXPECT_EQ(DownloadChooser->windowTitle(), QStringLiteral("Test Game"));
  ASSERT_EQ(DownloadChooser->Entries().size(), 1u);
  EXPECT_TRUE(requesters.Texts().empty());
}

TEST_F(DownloadBar, LinkUnderThePointerIsDownloadedOrCopied) {
  LoadOffer("http://example.com/dir/page.html", "", "");
  window->SetDownloadLink(files.Url("/pub/demo.lha"));
  EXPECT_TRUE(window->DownloadLinkItem->isEnabled());
  EXPECT_TRUE(window->CopyLinkItem->isEnabled());

  window->CopyDownloadLink();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), files.Url("/pub/demo.lha"));

  requesters.AnswerFiles({scratch.Path() + "/", scratch / "link.lha"});
  window->DownloadLink();
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"No filename given"}));
  EXPECT_EQ(DownloaderWin->DownloadList().Count(), 0u);
  window->DownloadLink();
  EXPECT_EQ(requesters.Asked().back().File.Name, "demo.lha");
  EXPECT_TRUE(DownloaderWin->isVisible());
  ASSERT_TRUE(WaitDownloadsEnded());
  EXPECT_EQ(ReadWholeFile(scratch / "link.lha"), "demo bytes");

  // A link that is no web address asks nothing.
  const size_t asked = requesters.Asked().size();
  window->SetDownloadLink("ftp://example.com/a.lha");
  window->DownloadLink();
  EXPECT_EQ(requesters.Asked().size(), asked);
}

TEST_F(DownloadBar, SaveImageCopiesThePictureOrSaysItCouldNot) {
  // A title of 29 ASCII bytes and a two-byte letter: the starting name stops before the letter
  // rather than cutting it, and ends in the picture's extension.
  const std::string title = std::string(29, 't') + "\xC3\xA4 and more";
  server.Configure([&](TWrpDoubleConfig& c) { c.PageTitle = title; });
  LoadTyped("http://example.com/picture");
  ASSERT_FALSE(window->CurrentPage->ImageFile.empty());
  const std::string picture = ReadWholeFile(ResolvePath(window->CurrentPage->ImageFile));
  ASSERT_FALSE(picture.empty());

  requesters.AnswerFiles({scratch / "page.gif", std::nullopt, scratch / "no/drawer/page.gif"});
  window->SaveImage();
  EXPECT_EQ(requesters.Asked().at(0).File.Name, std::string(29, 't') + ".png");
  EXPECT_EQ(requesters.Asked().at(0).File.Drawer, "RAM:");
  EXPECT_EQ(ReadWholeFile(scratch / "page.gif"), picture);
  window->SaveImage(); // cancelled
  EXPECT_TRUE(requesters.Texts().empty());
  window->SaveImage();
  ASSERT_EQ(requesters.Texts().size(), 1u);
  EXPECT_EQ(requesters.Texts()[0].rfind("The picture could not be saved.", 0), 0u)
      << requesters.Texts()[0];
}

} // namespace
} // namespace orvani::test
