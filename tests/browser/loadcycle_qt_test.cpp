// The page load cycle of the main window against the rendering-server double on 127.0.0.1: typed
// addresses and searches, results taken over or refused, errors shown with the old page kept, the
// queued next URL, history, the server version, navigation, Stop with a server that never
// answers, and the URL field's clipboard items.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <filesystem>

#include "browser/mainwintestenv.h"
#include "history/historyrecord.h"
#include "platform/net/services.h"
#include "platform/os/codepage.h"
#include "platform/qt/drawarea_qt.h"
#include "protocol/networkthread.h"
#include "search/websearchunit.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

// Each test drives one real main window and checks a load from three sides: the form posts the
// server double recorded, the window's own state, and the message requesters it raised. The double
// is configured before the load it should affect, then the window is opened and an address is
// loaded with LoadTyped, whose callers check the finished state directly after it. Tests that must
// act during a load set the field and call UrlAck themselves, with the double holding its answer
// under StallPages until ReleaseStalls. NextUrlToLoad, the services, the code page and the server
// address are globals, so several tests set or restore them around the window.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

class LoadCycle : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // The engine table is copied out of Prefs by index, so this has to follow the base SetUp. The
    // search tests depend on it, and one of them overwrites an entry that the next SetUp fills
    // again.
    InitSearchEngines(Prefs->GetSECount(),
                      [](int32_t index) { return Prefs->GetSearchEngine(index); });
  }
};

TEST_F(LoadCycle, TypedAddressIsSentAsTypedAndItsPageTakenOver) {
  server.Configure([](TWrpDoubleConfig& c) { c.Token = "t0ken"; });
  // The double and the browser get the same token, so the Bearer header below shows that the
  // browser's value was really sent.
  OrvaniServerToken = "t0ken";
  OpenWindow();
  LoadTyped("HTTP://Example.COM/Path?a=1");
  const auto posts = FormPosts();
  // A fatal check, because posts[0] is read next and must exist.
  ASSERT_EQ(posts.size(), 1u);
  // The scheme and host keep their capitals: nothing normalizes an address that was typed with a
  // scheme.
  EXPECT_EQ(Field(posts[0], "url"), "HTTP://Example.COM/Path?a=1");
  // The test server drops the blanks around header values.
  EXPECT_EQ(posts[0].Header("User-Agent"), "Orvani 0.7 arm-AROS");
  EXPECT_EQ(posts[0].Header("Bearer"), "t0ken");

  TMainWindow& w = *window;
  EXPECT_EQ(w.StatusLine->text(), "Loading finished");
  EXPECT_EQ(w.windowTitle(), "Orvani - Example Page");
  EXPECT_EQ(w.CurrentPage->Url, "HTTP://Example.COM/Path?a=1");
  EXPECT_EQ(w.UrlField->text(), "HTTP://Example.COM/Path?a=1");
  ASSERT_NE(w.CurrentPage->PictureObject, nullptr);
  EXPECT_EQ(w.CurrentPage->Width, 64);
  EXPECT_EQ(w.CurrentPage->Height, 48);
  EXPECT_EQ(w.PageWidth, 64);
  EXPECT_EQ(w.PageHeight, 48);
  EXPECT_TRUE(w.RunningRequests.empty());
  EXPECT_EQ(WRPVers, "Web Rendering Proxy 4.6.3");
  EXPECT_EQ(OrvaniServerVers, "Orvani-Server 0.3");
  // The version text is split at its dot: "Orvani-Server 0.3" gives major 0 and minor 3. With 0.3
  // the position lookup and the text copy item are on, while 0.1 turns both off in a later test.
  EXPECT_EQ(w.ServerMajor, 0);
  EXPECT_EQ(w.ServerMinor, 3);
  EXPECT_TRUE(w.PosLookupAvailable);
  EXPECT_TRUE(w.CopyTextItem->isEnabled());
}

TEST_F(LoadCycle, NewPageReplacesThePictureAndDeletesTheOldFile) {
  OpenWindow();
  LoadTyped("http://example.com/one");
  // Copied before the second load, because CurrentPage then describes the new page and the old
  // file name could no longer be asked for.
  const std::string firstFile = window->CurrentPage->ImageFile;
  ASSERT_TRUE(PathExists(firstFile));
  // A link is planted by hand so that the empty list further down proves the second load cleared
  // it.
  window->PosLinks.push_back({"http://example.com/link", {0, 0, 10, 10}});
  LoadTyped("http://example.com/two");
  EXPECT_FALSE(PathExists(firstFile));
  EXPECT_TRUE(PathExists(window->CurrentPage->ImageFile));
  EXPECT_TRUE(window->PosLinks.empty());
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/two");
}

TEST_F(LoadCycle, TitleAndAddressComeToTheWindowInTheSystemCodePage) {
  // The code page is process-wide, so the end of the test sets it back to UTF-8 for the tests that
  // follow.
  SetSystemCodePage(TCodePage::Latin1);
  server.Configure([](TWrpDoubleConfig& c) {
    // The literal is split before "e" because a hex escape takes every hex digit after it: "\x9Fe"
    // would be read as one number too large for a byte.
    c.PageTitle = "Gr\xC3\xBC\xC3\x9F"
                  "e";
    c.PageUrl = "http://example.com/\xC3\xA4";
  });
  OpenWindow();
  LoadTyped("http://example.com/a");
  // The letters used here all exist in Latin-1, so the trip from UTF-8 through the system code
  // page to the widget loses nothing.
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Orvani - Gr\xC3\xBC\xC3\x9F"
                                                     "e"));
  EXPECT_EQ(window->UrlField->text(), QString::fromUtf8("http://example.com/\xC3\xA4"));
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/\xC3\xA4"); // kept as UTF-8
  SetSystemCodePage(TCodePage::Utf8);
}

TEST_F(LoadCycle, TextThatIsNoAddressIsSearchedOrIgnored) {
  OpenWindow();
  LoadTyped("hello world");
  ASSERT_EQ(FormPosts().size(), 1u);
  const std::string searched = Field(FormPosts()[0], "url");
  EXPECT_NE(searched.find("/search?q=hello%20world"), std::string::npos) << searched;
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  EXPECT_EQ(searched.rfind("https://", 0), 0u);

  // The text before the colon picks the engine and only the rest is searched, with its blank sent
  // as %20.
  LoadTyped("w:Amiga 500");
  ASSERT_EQ(FormPosts().size(), 2u);
  EXPECT_NE(Field(FormPosts()[1], "url").find("/wiki/Amiga%20500"), std::string::npos);

  // Nothing is loaded, and the status line says why.
  const std::pair<const char*, const char*> refused[] = {
      {"foo:bar", "No search engine has the shortcut \"foo\""},
      {"W:Amiga", "No search engine has the shortcut \"W\""},
      {"https://", "Not a valid web address: https://"},
      {"http://", "Not a valid web address: http://"},
      {"http://intranet:8080/", "Not a valid web address: http://intranet:8080/"}};
  // UrlAck is called directly because no load may start. "W" is refused although "w" worked above,
  // so shortcuts are matched with their case. The host "intranet" is refused even with a scheme
  // and port, while localhost is accepted below.
  for (const auto& [nothing, why] : refused) {
    window->UrlField->setText(nothing);
    window->UrlAck();
    EXPECT_FALSE(window->RequestInProgress()) << nothing;
    EXPECT_EQ(window->StatusLine->text().toStdString(), why);
  }
  // Still the two searches from above: none of the five refused texts reached the server, and with
  // the status bar visible none raised a message.
  EXPECT_EQ(FormPosts().size(), 2u);
  EXPECT_TRUE(requesters.Asked().empty());

  // While the status bar is hidden the reason comes as a message.
  window->StatusBar->hide();
  window->UrlField->setText("foo:bar");
  window->UrlAck();
  EXPECT_EQ(requesters.Texts(),
            std::vector<std::string>{"No search engine has the shortcut \"foo\""});

  // The machine itself and IPv6 literals are addresses.
  LoadTyped("http://localhost:8080/");
  ASSERT_EQ(FormPosts().size(), 3u);
  EXPECT_EQ(Field(FormPosts()[2], "url"), "http://localhost:8080/");

  // A host and port without a scheme is an http address, unless a shortcut matches its host.
  LoadTyped("127.0.0.1:8000/docs/");
  ASSERT_EQ(FormPosts().size(), 4u);
  EXPECT_EQ(Field(FormPosts()[3], "url"), "http://127.0.0.1:8000/docs/");
  LoadTyped("localhost:8000/");
  ASSERT_EQ(FormPosts().size(), 5u);
  EXPECT_EQ(Field(FormPosts()[4], "url"), "http://localhost:8000/");
  SearchEngines[1].Shortcut = "localhost";
  LoadTyped("localhost:8000");
  ASSERT_EQ(FormPosts().size(), 6u);
  EXPECT_EQ(Field(FormPosts()[5], "url").rfind("http://localhost", 0), std::string::npos);
}

TEST_F(LoadCycle, FailedRequestShowsLoadingErrorAndItsMessageAndKeepsThePage) {
  OpenWindow();
  LoadTyped("http://example.com/good");
  // Kept to compare identity later: the very same picture object must survive the failed load, not
  // an equal one.
  auto picture = window->CurrentPage->PictureObject;
  // The failing answer also carries another title, so taking the page over by mistake would show
  // up in the window title.
  server.Configure([](TWrpDoubleConfig& c) {
    c.PageStatus = 404;
    c.PageReason = "Not Found";
    c.PageTitle = "Other";
  });
  LoadTyped("http://example.com/missing");
  EXPECT_EQ(window->StatusLine->text(), "Loading error");
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"Error to contact Server: Not Found(404)"}));
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters.Asked()[0].Buttons, (std::vector<std::string>{"_OK"}));
  EXPECT_EQ(window->CurrentPage->PictureObject, picture);
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/good");
  EXPECT_EQ(window->windowTitle(), "Orvani - Example Page");
  // The URL field keeps what was typed; the failed record stays with the window.
  EXPECT_EQ(window->UrlField->text(), "http://example.com/missing");
  // A successful load leaves this list empty, so the one entry here is the failed request. The
  // enabled URL field shows that such a leftover record does not keep the window locked.
  EXPECT_EQ(window->RunningRequests.size(), 1u);
  EXPECT_TRUE(window->UrlField->isEnabled());
}

TEST_F(LoadCycle, GarbageAnswerIsAnErrorWithItsFirstLine) {
  // The message is made from the body by dropping the tag and cutting at the line break:
  // "Proxy<br>failure\nsecond line" becomes "Proxyfailure".
  server.Configure([](TWrpDoubleConfig& c) { c.PageBody = "Proxy<br>failure\nsecond line"; });
  OpenWindow();
  LoadTyped("http://example.com/");
  EXPECT_EQ(window->StatusLine->text(), "Loading error");
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"Proxyfailure"}));
  EXPECT_EQ(window->CurrentPage->PictureObject, nullptr);
}

TEST_F(LoadCycle, StopEndsARequestTheServerNeverAnswers) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  window->UrlField->setText("http://example.com/slow");
  window->UrlAck();
  // The request must have arrived before Stop is pressed; otherwise it could be ended before it
  // was sent, and the count of one post below would not be certain.
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  window->StopClick();
  // Checked without pumping events in between, so the fetch must already have ended when StopClick
  // returns.
  EXPECT_FALSE(window->Loads.Fetching());
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_TRUE(window->StopButton->isEnabled());
  EXPECT_EQ(window->StatusLine->text(), "Stopped");
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(window->StatusTimer.Enabled());
  // Only the stopped request reached the server: no placeholder page was needed.
  EXPECT_EQ(FormPosts().size(), 1u);
  server.ReleaseStalls();

  // The window goes on working.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = false; });
  // Works only because stalling was switched off just before; a held answer would keep this load
  // from finishing.
  LoadTyped("http://example.com/next");
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/next");
}

TEST_F(LoadCycle, StopEndsQuietlyAndStaysStoppedWhenTheServerAnswersLater) {
  OpenWindow();
  LoadTyped("http://example.com/first");
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  window->UrlField->setText("http://example.com/slow");
  window->UrlAck();
  // Waits until the double is really holding the answer, so that there is something to release
  // after the stop.
  ASSERT_TRUE(PumpUntil([this] { return server.StalledNow() == 1; }));
  window->StopClick();
  // No message box and no "Loading error": the status line says what the user did.
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{});
  EXPECT_EQ(window->StatusLine->text(), "Stopped");
  EXPECT_TRUE(window->StopButton->isEnabled());
  // The server answers the stopped request after all: nothing more is loaded, the page shown
  // stays.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = false; });
  // Stalling is switched off before the release, so a request wrongly sent after the stop would be
  // answered at once and counted below.
  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
  // The two posts are "first" and the stopped "slow"; a third would mean that the late answer had
  // started another load.
  EXPECT_EQ(FormPosts().size(), 2u);
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/first");
  EXPECT_EQ(window->StatusLine->text(), "Stopped");
}

TEST_F(LoadCycle, StopWithNothingRunningSendsNothing) {
  OpenWindow();
  window->StopClick();
  EXPECT_TRUE(window->StopButton->isEnabled());
  // Requests() is checked rather than FormPosts(), so requests other than page forms would be
  // noticed as well.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LoadCycle, StopThatDoesNotTakeEffectSendsTheServerAwayAndLoadsTheFieldAgain) {
  TServices services;
  // Replaces the configured rescue address, so the first post below can be recognized as the one
  // StopClick sent by itself.
  services.StopRescueUrl = "http://rescue.example/";
  SetServices(services);
  OpenWindow();
  uint32_t now = 1000;
  window->TickCount = [&now] { return now += 1000; }; // a second passes at every look
  int looks = 0;
  // Reports a running fetch at every look, so the stop never seems to take effect and StopClick
  // has to wait out its limit. The stepped clock above makes that limit pass without real waiting.
  window->FetchRunning = [&looks] {
    ++looks;
    return true;
  };
  window->UrlField->setText("http://example.com/again");
  window->StopClick();
  EXPECT_EQ(looks, 6); // 1 to 6 seconds: still within 5000 ms up to the fifth look
  EXPECT_TRUE(window->StopButton->isEnabled());
  ASSERT_TRUE(WaitIdle());
  const auto posts = FormPosts();
  // The rescue page goes first and the address in the URL field second; this order makes the
  // user's page the one finally shown.
  ASSERT_EQ(posts.size(), 2u);
  std::vector<std::string> names;
  for (const auto& field : FormFieldsOf(posts[0])) {
    names.push_back(field.first);
  }
  // Compares names and order together. There is no "Fn" field as there is for the navigation
  // buttons, so the rescue is sent as a plain page request.
  EXPECT_EQ(names, (std::vector<std::string>{"url", "w", "h", "mh", "z", "t", "c", "lang"}));
  EXPECT_EQ(Field(posts[0], "url"), "http://rescue.example/");
  EXPECT_EQ(Field(posts[1], "url"), "http://example.com/again");
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/again");
  // Drops the test's rescue address again, since the services outlive this window.
  ReloadServices();
}

TEST_F(LoadCycle, StopRescueThatCannotReachTheServerEndsTheActionWithStopUsable) {
  {
    // This double exists only inside the block. Its address is taken while it is alive, and when
    // the block ends nothing answers there any more.
    TWrpServerDouble gone;
    OrvaniBaseURL = gone.BaseUrl();
  }
  OpenWindow();
  uint32_t now = 0;
  // One step of 6000 ms already exceeds the 5000 ms limit, so the rescue is tried almost at once.
  window->TickCount = [&now] { return now += 6000; };
  window->FetchRunning = [] { return true; };
  // The failed rescue leaves StopClick as an exception, yet the button must be enabled again by
  // then, or the user could not press Stop a second time.
  EXPECT_THROW(window->StopClick(), std::exception);
  EXPECT_TRUE(window->StopButton->isEnabled());
  EXPECT_FALSE(window->RequestInProgress()); // the field was not loaded again
}

TEST_F(LoadCycle, QueuedUrlIsLoadedOnceAfterTheResult) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  window->UrlField->setText("http://example.com/first");
  window->UrlAck();
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  window->GotoUrl("http://example.com/typed-meanwhile"); // changes only the field
  EXPECT_EQ(window->RunningRequests.size(), 1u);
  // Set while the first answer is still held, so the window can find the queued address only when
  // it handles that result.
  NextUrlToLoad = "http://example.com/queued";
  server.ReleaseStalls();
  // Both conditions are needed. The second post is recorded before its page is taken over, and the
  // window may be idle for a moment before the queued load begins.
  ASSERT_TRUE(PumpUntil([&] { return FormPosts().size() == 2 && !window->RequestInProgress(); }));
  // The entry has to be cleared when it is used, otherwise each finished load would start the same
  // address again.
  EXPECT_TRUE(NextUrlToLoad.empty());
  const auto posts = FormPosts();
  EXPECT_EQ(Field(posts[1], "url"), "http://example.com/queued");
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/queued");
  // Nothing more follows.
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  // The condition of the pump above is never true, so events run for the full 300 ms and an
  // unwanted third request has time to appear.
  EXPECT_EQ(FormPosts().size(), 2u);
}

TEST_F(LoadCycle, ResultWhoseRecordIsNoLongerRunningChangesNoPageButEndsLoading) {
  OpenWindow();
  LoadTyped("http://example.com/shown");
  // Puts the window into its loading state by hand, as no request is running. The enabled field at
  // the end then shows that the stray result ended that state.
  window->DisableForLoad(true);
  TPageResult result;
  result.Request = 99; // no request of the window's
  result.Page = std::make_unique<TPageData>();
  result.Page->Url = "http://example.com/stray";
  result.Page->Title = "Stray";
  result.Success = true;
  result.ServerVersionText = "Orvani-Server 0.3";
  // Hands the result over directly, without a fetch. It is marked successful and carries a page,
  // so only its unknown request number can keep that page from being shown.
  window->ThreadEvent(result);
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/shown");
  EXPECT_EQ(window->windowTitle(), "Orvani - Example Page");
  EXPECT_EQ(window->UrlField->text(), "http://example.com/shown");
  EXPECT_TRUE(window->UrlField->isEnabled());
  EXPECT_EQ(window->StatusLine->text(), "Loading finished");
}

// The same fixture with history recording switched on in the preferences, so that every load in
// these tests tries to write a visit.
class RecordingHistory : public LoadCycle {
  void ChangeSettings() override { Prefs->SetRecordHistory(true); }
};

TEST_F(RecordingHistory, EveryLoadedPageIsAVisit) {
  OpenWindow();
  LoadTyped("http://example.com/visited");
  LoadTyped("http://example.com/visited");
  std::vector<std::string> days;
  GetDayList(days);
  ASSERT_EQ(days.size(), 1u);
  const std::string day = ReadWholeFile(DayFilePath(days[0]));
  const std::string url = "http://example.com/visited";
  // A record is 12 bytes followed by the URL. The address has 26 bytes, so two visits take 2 * (12
  // + 26) = 76 bytes; the same address loaded twice is not merged into one record.
  ASSERT_EQ(day.size(), 2 * (12 + url.size()));
  EXPECT_EQ(day.substr(12, url.size()), url);
}

TEST_F(RecordingHistory, AHistoryErrorIsOneConsoleLineAndTheLoadCompletes) {
  const std::string blocked = TMainWindowEnvironment::Home() + "/blocked";
  // An ordinary file stands where the history needs a directory, so nothing can be created below
  // it.
  WriteWholeFile(blocked, "a file where the drawer should be");
  SetHistoryBaseDir(blocked);
  OpenWindow();
  // Capturing starts after the window is open, so only what the load itself prints is counted.
  testing::internal::CaptureStdout();
  LoadTyped("http://example.com/page");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("exception create history ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/page");
  EXPECT_EQ(window->StatusLine->text(), "Loading finished");
  EXPECT_TRUE(requesters.Asked().empty());
  std::filesystem::remove(blocked);
}

TEST_F(LoadCycle, ServerVersionSwitchesTheClipboardItemsOnce) {
  // Set before the first load, because the window takes the version from the first answer and
  // keeps it.
  server.Configure([](TWrpDoubleConfig& c) { c.ServerVersion = "Orvani-Server 0.1"; });
  OpenWindow();
  LoadTyped("http://example.com/");
  EXPECT_EQ(window->ServerMinor, 1);
  EXPECT_FALSE(window->PosLookupAvailable);
  EXPECT_FALSE(window->CopyTextItem->isEnabled());
  EXPECT_FALSE(window->GetServerClipboardItem->isEnabled());
  // Known once: a later page's text changes nothing.
  server.Configure([](TWrpDoubleConfig& c) { c.ServerVersion = "Orvani-Server 0.3"; });
  LoadTyped("http://example.com/");
  EXPECT_EQ(window->ServerMinor, 1);
  EXPECT_FALSE(window->CopyTextItem->isEnabled());
}

TEST_F(LoadCycle, NavigationButtonsSendTheirActionAndKeepTheScrollPosition) {
  OpenWindow();
  // The picture is three times as high as the view, which leaves room to scroll; on a short page
  // the scroller would limit 120 to its own maximum. The height is known only once the window is
  // open.
  const int tall = window->PageView->height() * 3;
  server.Configure([tall](TWrpDoubleConfig& c) { c.PictureHeight = tall; });
  LoadTyped("http://example.com/nav");
  window->VScroller->setValue(120);
  const std::pair<QPushButton*, const char*> buttons[] = {{window->BackButton, "Bk"},
                                                          {window->ForwardButton, "Fw"},
                                                          {window->ReGetButton, "St"},
                                                          {window->ReloadButton, "Re"}};
  size_t expected = 1;
  for (const auto& [button, action] : buttons) {
    button->click();
    ASSERT_TRUE(WaitIdle());
    // The count is raised before it is compared: the typed load was post 1, so the four buttons
    // must bring it to 2, 3, 4 and 5, one request for each click.
    ASSERT_EQ(FormPosts().size(), ++expected);
    EXPECT_EQ(Field(FormPosts().back(), "Fn"), action);
    EXPECT_EQ(Field(FormPosts().back(), "url"), "http://example.com/nav");
    EXPECT_EQ(window->VScroller->value(), 120) << action;
  }
  LoadTyped("http://example.com/nav"); // a typed address shows the page from its top
  EXPECT_EQ(window->VScroller->value(), 0);
}

TEST_F(LoadCycle, ClearUrlLeavesTheSchemeWithTheCursorAfterIt) {
  OpenWindow();
  window->UrlField->setText("http://example.com/long/path");
  window->ClearUrlButton->click();
  EXPECT_EQ(window->UrlField->text(), "https://");
  EXPECT_EQ(window->UrlField->cursorPosition(), 8);
  EXPECT_TRUE(window->UrlField->hasFocus());
}

TEST_F(LoadCycle, UrlClipboardItems) {
  OpenWindow();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  window->PasteUrl();
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"Clipboard empty"}));

  // A field holding only a scheme is completed by a pasted address that has none. An address with
  // its own scheme, in capitals too, replaces the whole field instead.
  window->UrlField->setText("https://");
  clipboard->setText("www.example.com");
  window->PasteUrl();
  EXPECT_EQ(window->UrlField->text(), "https://www.example.com");
  clipboard->setText("HTTP://other.example/");
  window->PasteUrl();
  EXPECT_EQ(window->UrlField->text(), "HTTP://other.example/");
  EXPECT_FALSE(window->RequestInProgress()); // pasting loads nothing

  window->CopyUrl();
  EXPECT_EQ(clipboard->text(), "HTTP://other.example/");
  clipboard->setText("unchanged");
  window->CopyUrlEvent(); // no page yet: nothing is copied
  EXPECT_EQ(clipboard->text(), "unchanged");
  LoadTyped("http://example.com/copied");
  // Field and page now differ on purpose: CopyUrl takes the text of the field, while CopyUrlEvent
  // takes the URL of the page shown.
  window->UrlField->setText("typed");
  window->CopyUrlEvent();
  EXPECT_EQ(clipboard->text(), "http://example.com/copied");
}

TEST_F(LoadCycle, SearchWindowResultLoadsAtOnceOrAfterTheRunningRequest) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  // Nothing is running yet, so this address is sent at once. The next one arrives while the answer
  // is held and is put into NextUrlToLoad instead.
  window->SearchStartEvent("http://example.com/found");
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  window->SearchStartEvent("http://example.com/later");
  EXPECT_EQ(NextUrlToLoad, "http://example.com/later");
  server.ReleaseStalls();
  ASSERT_TRUE(PumpUntil([&] { return FormPosts().size() == 2 && !window->RequestInProgress(); }));
  // The queued address is loaded last, so its page is the one that stays.
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/later");
}

} // namespace
} // namespace orvani::test
