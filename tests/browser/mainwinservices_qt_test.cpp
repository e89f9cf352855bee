// The main window's side of the outside programs and services: the translation items load the
// page through the translator, "URL as QR code" shows the picture in the built-in viewer while
// the application is busy, "Check for Updates" downloads the new version through the download
// manager, and the download bar's extra button hands a video to the player's port, starting the
// adapter program by its path when the port is not open.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>

#include "browser/mainwintestenv.h"
#include "downloads/busywindow_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "integrations/pictureviewer_qt.h"
#include "platform/os/ports.h"
#include "platform/qt/sleep_qt.h"
#include "support/makerservicedoubles.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

// Drives the main window's menu items and its download-bar button against doubles, then checks
// what those recorded. A test server answers the translator, QR code and version requests,
// scripted requesters answer the questions, and a port server or a started program receives the
// video. Answers are prepared before the action, because trigger() and click() run their handlers
// before they return. Global pointers and the viewer's OnShown hook refer to things inside one
// test, so they are cleared again. The environment is registered during static initialisation,
// before the tests run, and googletest deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

// The item of a menu of the strip, or of a submenu of it when sub is given.
QAction* MenuItem(TMainWindow& w, const char* menu, const char* item, const char* sub = nullptr) {
  for (QAction* m : w.menuBar()->actions()) {
    if (m->text() != menu)
      continue;
    for (QAction* a : m->menu()->actions()) {
      // With sub given, a match on the top level is not enough: the item must be inside the
      // submenu of that title. When nothing matches, the loops run out and the caller gets
      // nullptr.
      if (sub != nullptr && a->text() == sub && a->menu() != nullptr) {
        for (QAction* s : a->menu()->actions()) {
          if (s->text() == item)
            return s;
        }
      }
      if (sub == nullptr && a->text() == item)
        return a;
    }
  }
  return nullptr;
}

class MainWindowServices : public TMainWindowTest {
protected:
  void SetUp() override {
    // The base fixture goes first because it resets the session variables and creates the
    // settings; the services are pointed at the server double after that.
    TMainWindowTest::SetUp();
    UseTestServices(MakerServicesFor(server.Server()));
  }
  void TearDown() override {
    // The hook is static and would outlast the test. Clearing it here also covers a test that an
    // ASSERT ended early, since TearDown still runs then.
    TBuiltInViewer::OnShown = nullptr;
    TMainWindowTest::TearDown();
    ReloadServices();
  }
};

TEST_F(MainWindowServices, TranslationItemsLoadThePageThroughTheTranslator) {
  Prefs->SetTranslateLang("pl");
  OpenWindow();
  LoadTyped("http://page.test/a_b?x=1&y=2");
  // The underscore is escaped along with the reserved characters, so "a_b" becomes "a%5Fb".
  const std::string encoded = "http%3A%2F%2Fpage.test%2Fa%5Fb%3Fx%3D1%26y%3D2";
  const std::string host = server.Server().Url("", kTestHost);
  // "to Prefs" takes its language from the setting made above, hence "pl", while "to German" has a
  // fixed code.
  const std::pair<const char*, std::string> items[] = {{"to German", "de"}, {"to Prefs", "pl"}};
  for (const auto& [item, language] : items) {
    QAction* action = MenuItem(*window, "File", item, "Translate Webpage");
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Field(FormPosts().back(), "url"),
              host + "/translate?u=" + encoded + "&sl=auto&tl=" + language + "&ie=UTF8")
        << item;
    // Goes back to the original page, so that the next item translates that page and not the
    // translator's address.
    LoadTyped("http://page.test/a_b?x=1&y=2");
  }
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(MainWindowServices, TranslationWithoutAPageOrLanguageSaysSo) {
  OpenWindow();
  MenuItem(*window, "File", "to English", "Translate Webpage")->trigger();
  LoadTyped("http://page.test/");
  MenuItem(*window, "File", "to Prefs", "Translate Webpage")->trigger();
  ASSERT_EQ(requesters.Texts().size(), 2u);
  EXPECT_EQ(requesters.Texts()[0], "No URL loaded");
  // rfind with position 0 tests for a prefix: it gives 0 when the text begins with this line,
  // whatever follows it.
  EXPECT_EQ(requesters.Texts()[1].rfind("No Language defined in Prefs for translation\n", 0), 0u);
  // The one form post is the load of page.test; both refused translations sent nothing.
  EXPECT_EQ(FormPosts().size(), 1u);
}

// What the viewer callback saw, kept for checking after the viewer has closed. The defaults make
// the checks fail if the callback does not run.
struct TViewerCheck {
  bool busy = false;
  bool fileThere = false;
  QSize pictureSize;
  std::string title;
};
TViewerCheck viewerCheck;

TEST_F(MainWindowServices, QRCodeIsShownInTheBuiltInViewerAndRemovedAfterwards) {
  AnswerQRCodeService(server.Server());
  OpenWindow();
  LoadTyped("http://page.test/q_r");
  viewerCheck = {};
  // Runs while the viewer is open, inside the trigger() below. The busy state and the picture file
  // have to be looked at here, as both are gone once trigger() returns.
  TBuiltInViewer::OnShown = [](QDialog& viewer) {
    viewerCheck.busy = ApplicationBusy();
    viewerCheck.fileThere = PathExists(ResolvePath("T:ovqr.png"));
    viewerCheck.title = viewer.windowTitle().toStdString();
    if (auto* picture = viewer.findChild<QLabel*>("ViewerPicture"))
      viewerCheck.pictureSize = picture->pixmap().size();
    // The viewer takes keys while the rest of the program is busy: Escape closes it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the visibility test that follows already
    // shows whether Escape worked.
    QApplication::sendEvent(&viewer, &press);
    if (viewer.isVisible()) {
      ADD_FAILURE() << "the viewer took no input";
      // Closes the viewer by hand after a failure, so that the test can go on instead of waiting
      // in the open dialog.
      viewer.reject();
    }
  };
  MenuItem(*window, "Edit", "URL as QR code")->trigger();
  EXPECT_TRUE(viewerCheck.busy);
  EXPECT_TRUE(viewerCheck.fileThere);
  EXPECT_EQ(viewerCheck.title, "ovqr.png");
  EXPECT_EQ(viewerCheck.pictureSize, QSize(21 * 12, 21 * 12)); // a 21-pixel code, enlarged
  EXPECT_FALSE(ApplicationBusy());
  EXPECT_FALSE(PathExists(ResolvePath("T:ovqr.png")));
  const auto asked = server.Server().Requests();
  EXPECT_EQ(asked.back().Target, "/qrcode.php?url=http%3A%2F%2Fpage.test%2Fq%5Fr");
}

TEST_F(MainWindowServices, QRCodeThatCannotBeFetchedShowsNothing) {
  // A 503 answer stands for a failed fetch: no viewer, no requester, no file left in "T:" and no
  // lasting busy state may follow from it.
  server.Server().Answer("GET", "/qrcode.php", TScriptedAnswer::WithStatus(503, "Busy"));
  OpenWindow();
  LoadTyped("http://page.test/");
  TBuiltInViewer::OnShown = [](QDialog& viewer) {
    ADD_FAILURE() << "viewer shown";
    viewer.reject();
  };
  window->UrlMenu->actions().back()->trigger(); // the URL field's "URL as QR code"
  EXPECT_FALSE(ApplicationBusy());
  EXPECT_TRUE(requesters.Asked().empty());
  EXPECT_FALSE(PathExists(ResolvePath("T:ovqr.png")));
}

TEST_F(MainWindowServices, UpdateIsDownloadedThroughTheDownloadManager) {
  // The version line holds the number and the download address, parted by a semicolon. The fixture
  // sets the running version to 0.7, so 0.9.0 counts as newer.
  AnswerVersionFile(
      server.Server(),
      VersionFileLines("0.9.0;" + server.Server().Url("/dl/Orvani_0.9.lha", kTestHost)));
  server.Server().Answer("GET", "/dl/Orvani_0.9.lha", TScriptedAnswer::Text("new version"));
  TScratchDir target;
  TDownloaderWin downloads;
  DownloaderWin = &downloads;
  OpenWindow();
  // Shown beforehand so that the check below can tell that starting the update hides it.
  window->DownloadBar->show();
  // The requesters come up inside trigger(), so their answers are queued first: button 1 for
  // "Update found", then the file to save to.
  requesters.AnswerButtons({1});
  requesters.AnswerFiles({target / "Orvani_0.9.lha"});
  MenuItem(*window, "About", "Check for Updates")->trigger();
  ASSERT_EQ(requesters.Asked().size(), 2u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Update found");
  EXPECT_EQ(requesters.Asked()[1].File.Name, "Orvani_0.9.lha");
  EXPECT_FALSE(window->DownloadBar->isVisible());
  EXPECT_TRUE(downloads.isVisible());
  // The file may exist before all of it has arrived, so its content is compared too.
  EXPECT_TRUE(PumpUntil([&] {
    return PathExists(target / "Orvani_0.9.lha") &&
           ReadWholeFile(target / "Orvani_0.9.lha") == "new version";
  }));
  // The window outlives this local object until TearDown, so the global must not go on pointing to
  // it.
  DownloaderWin = nullptr;
}

TEST_F(MainWindowServices, ExtraButtonHandsTheVideoToThePlayersPort) {
  std::mutex mutex;
  std::vector<std::string> received;
  // With this port open the button has a player to talk to, and no adapter is needed.
  TPortServer player("KINEVO", [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(line);
    return TPortReply{0, ""};
  });
  TBusyWindow busy;
  BusyWindow = &busy;
  OpenWindow();
  // Page address and offer are set directly, so the button is tested without loading a page.
  window->CurrentPage->Url = "https://www.youtube.com/watch?v=abc";
  window->OfferKind = TOfferKind::Video;
  window->OpenInKinevoButton->click();
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(received, std::vector<std::string>{"SEARCH https://www.youtube.com/watch?v=abc"});
  }
  EXPECT_FALSE(busy.isVisible());
  BusyWindow = nullptr;
}

TEST_F(MainWindowServices, VideoPageGoesToTheAdapterStartedByItsPath) {
  // The adapter's settings name a recording script in place of a player.
  const std::string home = TMainWindowEnvironment::Home();
  // The space in the name checks that the quoted Command setting reaches the script as one path.
  const std::string script = home + "/record player";
  // The script notes its parent's process id, which is the adapter's, and then its first argument.
  // It writes to a temporary name and renames it, so "played" appears with its whole content.
  WriteWholeFile(script, "#!/bin/sh\necho $PPID > \"" + home + "/adapter.pid\"\necho \"$1\" > \"" +
                             home + "/played.tmp\"\nmv \"" + home + "/played.tmp\" \"" + home +
                             "/played\"\n");
  ::chmod(script.c_str(), 0755);
  WriteWholeFile(home + "/orvani-kinevo.conf", "Command=\"" + script + "\"\n");
  Prefs->SetKinevoPath(ORVANI_KINEVO_EXE);
  const std::string video = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
  server.Configure([&](TWrpDoubleConfig& config) { config.PageUrl = video; });
  TBusyWindow busy;
  BusyWindow = &busy;
  OpenWindow();
  LoadTyped("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  ASSERT_TRUE(window->DownloadBar->isVisible());
  EXPECT_EQ(window->DownloadLabel->text().toStdString(),
            "This seems to be a YouTube Video, open it in Kinevo?");
  EXPECT_TRUE(window->OpenInKinevoButton->isVisible());
  window->OpenInKinevoButton->click();
  EXPECT_FALSE(busy.isVisible());
  BusyWindow = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return PathExists(home + "/played"); }));
  EXPECT_EQ(ReadWholeFile(home + "/played"), video + "\n");
  EXPECT_TRUE(requesters.Asked().empty());
  // Ends the adapter through its own port; a result of 0 shows that the command was accepted.
  EXPECT_EQ(SendPortCommand("KINEVO.1", "QUIT", 5000).Rc, 0);
  // The script wrote this file before "played", so it is complete by now.
  const pid_t adapter = std::stoi(ReadWholeFile(home + "/adapter.pid"));
  // Signal 0 delivers nothing and just tests whether the process exists. An ended child that
  // nobody has waited for still counts as existing, so this also needs the adapter to be reaped.
  EXPECT_TRUE(PumpUntil([&] { return ::kill(adapter, 0) != 0; }, std::chrono::seconds(5)));
}

} // namespace
} // namespace orvani::test
