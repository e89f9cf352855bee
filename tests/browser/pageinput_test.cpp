// The page input against a fake window: clicks and drags with the scroll offset, pointer moves
// with the position text and the link cache, the resting-pointer lookup, keys and the send-text
// bar, long text, and the clipboard exchange with the rendering-server double.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "browser/pageinput.h"
#include "platform/clipboardhelper.h"
#include "platform/os/codepage.h"
#include "protocol/posthread.h"
#include "settings/prefsunit.h"
#include "support/fetchharness.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

using test::TScriptedRequesters;

// One recorded LoadPage call. Equality compares the three strings together, so expecting {"Fn",
// "Bs", ""} also asserts that no URL was passed.
struct TLoad {
  std::string Name;
  std::string Value;
  std::string Url;
  bool operator==(const TLoad&) const = default;
};

// What the page input sees of the main window, with every call it makes recorded.
class TFakePageWindow : public TPageInput {
public:
  // The defaults describe an idle window with a page open. A test sets this flag by hand: LoadPage
  // and StartClickRequest below just record their call, so several keys or clicks can follow each
  // other without the window seeming busy.
  bool requestRunning = false;
  std::string pageUrl = "https://example.com/dir/page.html";
  std::string mapPath = "/map/7.map";
  // The size is what presses are checked against, so the edge test's limits of 600 and 800 must
  // change together with these two values.
  int32_t viewWidth = 600;
  int32_t viewHeight = 800;
  TPoint scroll;
  // What LoadPage answers. False plays a request that could not be started; the call is still
  // recorded.
  bool loadAccepted = true;
  std::string sendField;
  bool sendFieldActive = false;
  bool urlFieldActive = false;
  std::string urlField = "https://";
  bool moveTimer = false;
  // While false, StartPosLookup stops after recording the point, so no server is needed. When
  // true, it goes on to the real lookup of the base class.
  bool realLookups = false;

  std::vector<TLoad> loads;
  std::vector<std::string> statusTexts;
  std::vector<bool> linkItems; // every change of the link items' state
  int textInputShown = 0;
  std::vector<TRect> clicks; // press and release of every click request started
  std::vector<TPoint> lookups;

  bool RequestInProgress() const override { return requestRunning; }
  std::string CurrentPageUrl() const override { return pageUrl; }
  std::string CurrentMapPath() const override { return mapPath; }
  int32_t PageViewWidth() const override { return viewWidth; }
  int32_t PageViewHeight() const override { return viewHeight; }
  TPoint ScrollPositions() const override { return scroll; }
  bool DownloadBarShown() const override { return false; }
  int32_t DownloadBarHeight() const override { return 0; }
  bool StatusBarShown() const override { return true; }
  int32_t StatusBarHeight() const override { return 20; }
  std::string GetZoom() const override { return "1.0"; }
  TScreenRef Screen() const override { return this; }
  void EnterLoadingState() override {}
  void AutoHideStatus(bool) override {}
  void StartClickRequest(TPoint press, TPoint release) override {
    clicks.push_back({press.X, press.Y, release.X, release.Y});
  }
  bool LoadPage(const std::string& name, const std::string& value,
                const std::string& url) override {
    // Recorded before the answer is given, so a refused load counts as an attempt too.
    loads.push_back({name, value, url});
    return loadAccepted;
  }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void SetMoveTimerEnabled(bool enabled) override { moveTimer = enabled; }
  std::string SendTextFieldText() const override { return sendField; }
  void SetSendTextFieldText(const std::string& text) override { sendField = text; }
  // Focus is in one place at a time, so taking it for the send field also takes it from the URL
  // field.
  void ActivateSendTextField() override {
    sendFieldActive = true;
    urlFieldActive = false;
  }
  bool UrlFieldActive() const override { return urlFieldActive; }
  void SetUrlFieldText(const std::string& text) override { urlField = text; }
  void SetLinkItemsEnabled(bool enabled) override { linkItems.push_back(enabled); }
  void ShowTextInputWin() override { ++textInputShown; }
  void StartPosLookup(TPoint point) override {
    lookups.push_back(point);
    if (realLookups) {
      TPageInput::StartPosLookup(point);
    }
  }

  // Without the check, back() on an empty vector would be undefined behaviour; this way a missing
  // status text shows up as an ordinary failed comparison.
  std::string LastStatus() const { return statusTexts.empty() ? "" : statusTexts.back(); }
};

// A settings store over a file of its own, installed as the program's Prefs.
class TScratchPrefs {
public:
  // The body runs after the members are built, so Prefs points at a finished store. The
  // destructor's body runs before they are destroyed, so Prefs is null again before the store
  // goes.
  TScratchPrefs() { Prefs = &prefs; }
  ~TScratchPrefs() { Prefs = nullptr; }
  // Must stay above prefs, whose initializer uses the directory. Destruction runs the other way
  // round, so the directory outlives the store that has its file there.
  test::TScratchDir dir;
  TGeneralPrefs prefs{dir / "Orvani.ini"};
};

// Drives the input handlers directly on the fake window, with settings, clipboard and requester
// answers replaced. GoogleTest builds a fresh fixture for each test, so recorded calls and cached
// links don't carry over, but the global clipboard unit and code page would.
class PageInput : public ::testing::Test {
protected:
  void SetUp() override {
    SetClipboardUnit(0, clipboard);
    // With the setting on, PosLookupAvailable alone decides in the pointer tests whether the rest
    // timer may start.
    settings.prefs.SetMovePosUrl(true);
  }
  // Undoes the global state. Several tests switch the code page to Latin-1 and leave it so;
  // without the reset the later tests would convert their text differently.
  void TearDown() override {
    SetClipboardUnit(0, nullptr);
    SetSystemCodePage(TCodePage::Utf8);
  }

  // A press and a release in view coordinates with no move in between. The scroll offset is not
  // added here, so the expected clicks show what the page input added.
  void Click(TPoint down, TPoint up) {
    window.MouseDown(TMouseButton::Left, down.X, down.Y);
    window.MouseUp(TMouseButton::Left, up.X, up.Y);
  }
  TKeyInfo Key(uint8_t character, uint16_t raw = kRawUnknown, uint16_t qualifiers = 0,
               std::string text = {}) {
    TKeyInfo key;
    key.Char = character;
    key.RawKey = raw;
    key.Qualifiers = qualifiers;
    // Without an explicit text the character becomes a one-byte string: Key('a') carries "a".
    // Character 0 carries no text, as for Key(0, kRawF1), and a given text wins, so a UTF-8 letter
    // can carry both its bytes while Char holds the first.
    key.Text = text.empty() && character != 0 ? std::string(1, static_cast<char>(character)) : text;
    return key;
  }

  // Declared before window, so Prefs is set when the window is built and still set when it is
  // destroyed.
  TScratchPrefs settings;
  std::shared_ptr<TMemoryClipboardUnit> clipboard = std::make_shared<TMemoryClipboardUnit>();
  TScriptedRequesters requesters;
  TFakePageWindow window;
};

// --- Clicks and drags ---

TEST(ClickReleasePos, WithinFivePixelsInBothDirectionsThePressIsSentTwice) {
  struct TCase {
    TPoint release;
    TPoint sent;
  };
  const TPoint press{100, 100};
  // Both distances have to be at most 5. (105,95) is 5 away in x and in y, so the press point is
  // sent again; (106,100) is 6 away in x, which is enough to send the real release although y did
  // not change.
  for (const TCase& c : std::vector<TCase>{{{105, 95}, {100, 100}},
                                           {{95, 105}, {100, 100}},
                                           {{100, 100}, {100, 100}},
                                           {{106, 100}, {106, 100}},
                                           {{100, 94}, {100, 94}},
                                           {{94, 106}, {94, 106}}}) {
    EXPECT_EQ(ClickReleasePos(press, c.release), c.sent)
        << "release at " << c.release.X << "," << c.release.Y;
  }
}

TEST_F(PageInput, AClickSendsTheClickRequestOfThePageShown) {
  // The release is 5 pixels off in both directions, the largest distance still taken as a click,
  // so the request carries the press point twice.
  Click({100, 100}, {105, 95});
  EXPECT_EQ(window.clicks, std::vector<TRect>{(TRect{100, 100, 100, 100})});
  EXPECT_FALSE(window.LeftDown);
}

TEST_F(PageInput, AReleaseSixPixelsAwayIsADrag) {
  Click({100, 100}, {106, 100});
  EXPECT_EQ(window.clicks, std::vector<TRect>{(TRect{100, 100, 106, 100})});
}

TEST_F(PageInput, TheScrollPositionsAreAddedToPressAndRelease) {
  window.scroll = {0, 400};
  Click({10, 10}, {10, 10});
  // The second click uses another offset: the press becomes 10+30, 10+200 = 40,210 and the release
  // 50+30, 10+200 = 80,210. The ends are 40 pixels apart, so both are kept, whereas the first
  // click collapses to 10,410 twice.
  window.scroll = {30, 200};
  Click({10, 10}, {50, 10}); // a drag: both ends are picture points
  EXPECT_EQ(window.clicks, (std::vector<TRect>{{10, 410, 10, 410}, {40, 210, 80, 210}}));
}

TEST_F(PageInput, APressOnTheRightOrBottomEdgePixelIsAccepted) {
  struct TCase {
    int32_t x, y;
    bool accepted;
  };
  // The limits are inclusive: in a view 600 wide, x = 600 is accepted and 601 is not. Negative
  // coordinates are refused.
  for (const TCase& c : std::vector<TCase>{{600, 800, true},
                                           {0, 0, true},
                                           {600, 0, true},
                                           {601, 10, false},
                                           {10, 801, false},
                                           {-1, 10, false},
                                           {10, -1, false}}) {
    // No release is sent between the cases, so a press accepted earlier would otherwise make a
    // refused one look accepted.
    window.LeftDown = false;
    window.MouseDown(TMouseButton::Left, c.x, c.y);
    EXPECT_EQ(window.LeftDown, c.accepted) << c.x << "," << c.y;
    if (c.accepted) {
      EXPECT_EQ(window.DownPos, (TPoint{c.x, c.y}));
    }
  }
}

// A press is stored whether or not a request runs, but a release is dropped without clearing the
// button's flag. The press therefore stays pending until a release arrives while the window is
// idle.
TEST_F(PageInput, WhileARequestRunsPressesAreRecordedAndReleasesIgnored) {
  window.requestRunning = true;
  window.MouseDown(TMouseButton::Left, 20, 30);
  EXPECT_TRUE(window.LeftDown);
  window.MouseUp(TMouseButton::Left, 20, 30);
  EXPECT_TRUE(window.clicks.empty());
  EXPECT_TRUE(window.LeftDown);

  // The right button's release is ignored as well, so RightDown stays.
  window.MouseDown(TMouseButton::Right, 5, 5);
  window.MouseUp(TMouseButton::Right, 5, 5);
  EXPECT_TRUE(window.RightDown);

  // Once the request has ended, the next release sends the recorded press.
  window.requestRunning = false;
  // One pixel from the stored press at 20,30, so the press point is sent for both ends.
  window.MouseUp(TMouseButton::Left, 21, 31);
  EXPECT_EQ(window.clicks, std::vector<TRect>{(TRect{20, 30, 20, 30})});
}

TEST_F(PageInput, WithoutAPageUrlAReleaseSendsNothing) {
  window.pageUrl.clear();
  Click({10, 10}, {10, 10});
  EXPECT_TRUE(window.clicks.empty());
}

// The first release has no press before it. The middle button sets neither flag, so its own
// release has nothing to complete either.
TEST_F(PageInput, MiddleReleasesAndReleasesWithoutAPressChangeNothing) {
  window.MouseUp(TMouseButton::Left, 10, 10);
  window.MouseDown(TMouseButton::Middle, 10, 10);
  window.MouseUp(TMouseButton::Middle, 10, 10);
  EXPECT_TRUE(window.clicks.empty());
  EXPECT_FALSE(window.LeftDown);
  EXPECT_FALSE(window.RightDown);
}

// --- Pointer moves and the link cache ---

TEST_F(PageInput, APointerMoveShowsThePicturePositionAndStartsTheRestTimer) {
  window.PosLookupAvailable = true;
  // The offset differs in x and y, so swapped or forgotten parts would show: 120+5 = 125 and
  // 10+400 = 410. Both the stored position and the status text are in picture points.
  window.scroll = {5, 400};
  window.MouseMove(120, 10);
  EXPECT_EQ(window.PointerPos, (TPoint{125, 410}));
  EXPECT_EQ(window.LastStatus(), "125,410");
  EXPECT_TRUE(window.moveTimer);
}

TEST_F(PageInput, WithoutLookupsOrWithTheSettingOffTheRestTimerStaysOff) {
  struct TCase {
    bool available;
    bool setting;
  };
  for (const TCase& c : std::vector<TCase>{{false, true}, {true, false}, {false, false}}) {
    window.PosLookupAvailable = c.available;
    settings.prefs.SetMovePosUrl(c.setting);
    window.moveTimer = true; // a move stops a running rest timer
    window.MouseMove(7, 8);
    EXPECT_EQ(window.LastStatus(), "7,8");
    // The failure message prints the two flags as digits: "01" is lookups unavailable with the
    // setting on.
    EXPECT_FALSE(window.moveTimer) << c.available << c.setting;
  }
}

TEST_F(PageInput, PointerMovesAreIgnoredWhileARequestRunsOrAButtonIsHeld) {
  window.PosLookupAvailable = true;
  window.requestRunning = true;
  window.MouseMove(1, 1);
  window.requestRunning = false;
  window.MouseDown(TMouseButton::Left, 2, 2);
  window.MouseMove(3, 3); // a drag in progress
  // Ends the drag, so that the right button alone is what blocks the next move.
  window.MouseUp(TMouseButton::Left, 3, 3);
  window.MouseDown(TMouseButton::Right, 4, 4);
  window.MouseMove(5, 5);
  // Still the initial value, because the three moves, during a request, a left drag and a right
  // press, were dropped before the position was stored.
  EXPECT_EQ(window.PointerPos, (TPoint{0, 0}));
  EXPECT_FALSE(window.moveTimer);
  EXPECT_EQ(std::count(window.statusTexts.begin(), window.statusTexts.end(), "5,5"), 0);

  window.MouseUp(TMouseButton::Right, 4, 4);
  EXPECT_FALSE(window.RightDown);
  window.MouseMove(6, 6);
  EXPECT_EQ(window.LastStatus(), "6,6");
}

TEST_F(PageInput, APointerInsideAKnownAreaShowsItsLinkWithoutALookup) {
  window.PosLookupAvailable = true;
  // Put straight into the cache, so LinkUnderPointer is still empty and the first move has to set
  // it. The area runs from left, top up to but not including right, bottom: 10,19 is inside, while
  // x = 20 is already outside.
  window.PosLinks = {{"https://example.com/a", {10, 10, 20, 20}}};
  window.MouseMove(10, 19); // left and top edges are inside
  EXPECT_EQ(window.LastStatus(), "https://example.com/a");
  EXPECT_EQ(window.LinkUnderPointer, "https://example.com/a");
  EXPECT_EQ(window.linkItems.back(), true);
  EXPECT_FALSE(window.moveTimer);

  window.MouseMove(20, 15); // the right edge is outside: the link is cleared
  EXPECT_EQ(window.LastStatus(), "20,15");
  EXPECT_EQ(window.LinkUnderPointer, "");
  EXPECT_EQ(window.linkItems.back(), false);
  EXPECT_TRUE(window.moveTimer);
}

// The areas share the square from 25 to 50. A point there, such as 30,30, gets the link reported
// first, so a later answer never hides an earlier one. At 100,60 the point lies on the second
// area's excluded right edge, and the result is an empty string.
TEST_F(PageInput, OfTwoOverlappingAreasTheFirstReportedWins) {
  window.GotPositionLink("https://example.com/first", {0, 0, 50, 50});
  window.GotPositionLink("https://example.com/second", {25, 25, 100, 100});
  EXPECT_EQ(window.IsKnownLink({30, 30}), "https://example.com/first");
  EXPECT_EQ(window.IsKnownLink({60, 60}), "https://example.com/second");
  EXPECT_EQ(window.IsKnownLink({100, 60}), "");
  EXPECT_EQ(window.IsKnownLink({49, 10}), "https://example.com/first");
}

TEST_F(PageInput, AReportedLinkIsMadeAbsoluteShownAndCached) {
  window.GotPositionLink("a.zip", {1, 2, 3, 4});
  EXPECT_EQ(window.LinkUnderPointer, "https://example.com/dir/a.zip");
  EXPECT_EQ(window.LastStatus(), "https://example.com/dir/a.zip");
  ASSERT_EQ(window.PosLinks.size(), 1u);
  EXPECT_EQ(window.PosLinks[0].Link, "https://example.com/dir/a.zip");
  EXPECT_EQ(window.PosLinks[0].Area, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(window.linkItems, std::vector<bool>{true});
}

// linkItems gets one entry per call of SetLinkItemsEnabled, so the four calls leaving two entries
// show that a repeated link, or a repeated empty one, does not touch the menu.
TEST_F(PageInput, SetDownloadLinkChangesTheMenuItemsOnlyWhenTheLinkChanges) {
  window.SetDownloadLink("https://example.com/x");
  window.SetDownloadLink("https://example.com/x");
  window.SetDownloadLink("");
  window.SetDownloadLink("");
  EXPECT_EQ(window.linkItems, (std::vector<bool>{true, false}));

  window.pageUrl.clear(); // no page: nothing is kept
  window.SetDownloadLink("https://example.com/y");
  EXPECT_EQ(window.LinkUnderPointer, "");
  EXPECT_EQ(window.linkItems.size(), 2u);
}

TEST_F(PageInput, TheRestTimerLooksUpOnlyWithAPageAndNoRequestRunning) {
  window.PosLookupAvailable = true;
  window.MouseMove(40, 50);
  ASSERT_TRUE(window.moveTimer);
  // The timer is fired by hand. The event switches it off, so a pointer that stays at rest is
  // looked up once, and it uses the position stored by the last move.
  window.MoveTimerEvent();
  EXPECT_FALSE(window.moveTimer);
  EXPECT_EQ(window.lookups, (std::vector<TPoint>{{40, 50}}));

  // Each of the two conditions is broken separately; the lookup count staying at 1 shows that
  // either one is enough to stop the lookup.
  window.requestRunning = true;
  window.MoveTimerEvent();
  window.requestRunning = false;
  window.pageUrl.clear();
  window.MoveTimerEvent();
  EXPECT_EQ(window.lookups.size(), 1u);
}

// For tests that need real answers: the requests go to a server double, while the window itself
// remains the fake one.
class PageInputWithServer : public PageInput {
protected:
  void SetUp() override {
    PageInput::SetUp();
    // The token is the one the copy test expects back in the request's Bearer header.
    test::TFetchHarness::UseServer(server.BaseUrl(), "tok");
  }
  // Runs while window, server and harness still exist. The lookup thread and its global callback
  // are dealt with first, because an answer arriving later could otherwise reach a window that is
  // gone; the base class's cleanup comes last, the reverse of SetUp.
  void TearDown() override {
    KillThread();
    OnGotPosition = nullptr;
    PageInput::TearDown();
  }

  // Declared before the harness and so destroyed after it.
  test::TWrpServerDouble server;
  test::TFetchHarness harness; // plays the GUI thread
};

TEST_F(PageInputWithServer, ARestingPointerAsksTheServerOnceAndCachesTheArea) {
  window.realLookups = true;
  window.PosLookupAvailable = true;
  server.Configure([](auto& c) { c.PosAnswer = "/docs/intro.html\n30,40,130,60\n"; });
  // With this offset the pointer at 50,25 is picture point 50,45, which is what the server must be
  // asked for. The later move to 100,30 becomes 100,50 and falls inside the answered area 30,40 to
  // 130,60.
  window.scroll = {0, 20};
  window.MouseMove(50, 25);
  window.MoveTimerEvent();
  // The answer comes back asynchronously, so the test has to pump until the cache is filled before
  // it looks at the status or the link.
  ASSERT_TRUE(harness.PumpUntil([&] { return !window.PosLinks.empty(); }));
  auto lookups = server.RequestsTo("/pos/");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].Target, "/pos/7.map?50,45");
  EXPECT_EQ(window.LastStatus(), "https://example.com/docs/intro.html");
  EXPECT_EQ(window.PosLinks[0].Area, (TRect{30, 40, 130, 60}));

  // Inside the answered area the link comes from the cache, and no timer runs.
  window.MouseMove(100, 30);
  EXPECT_EQ(window.LastStatus(), "https://example.com/docs/intro.html");
  EXPECT_FALSE(window.moveTimer);
  EXPECT_EQ(server.RequestsTo("/pos/").size(), 1u);
}

// --- Keys and the send-text bar ---

TEST_F(PageInput, CursorKeysSendKeyRequests) {
  struct TCase {
    uint16_t raw;
    uint16_t qualifiers;
    std::string action;
  };
  // Shift turns up and down into paging but leaves left and right as they are. Control has no
  // effect: with it, down is still "v".
  for (const TCase& c : std::vector<TCase>{{kRawCursorUp, 0, "^"},
                                           {kRawCursorUp, kQualShift, "Pu"},
                                           {kRawCursorDown, 0, "v"},
                                           {kRawCursorDown, kQualShift, "Pd"},
                                           {kRawCursorRight, 0, ">"},
                                           {kRawCursorRight, kQualShift, ">"},
                                           {kRawCursorLeft, 0, "<"},
                                           {kRawCursorLeft, kQualShift | kQualControl, "<"},
                                           {kRawCursorDown, kQualControl, "v"},
                                           // Page Up and Page Down page as Shift does.
                                           {kRawPageUp, 0, "Pu"},
                                           {kRawPageDown, 0, "Pd"},
                                           {kRawPageDown, kQualShift, "Pd"}}) {
    window.loads.clear();
    // KeyDown reports the key as handled; the tests below expect the same even of keys that do
    // nothing.
    EXPECT_TRUE(window.KeyDown(Key(0, c.raw, c.qualifiers)));
    EXPECT_EQ(window.loads, (std::vector<TLoad>{{"Fn", c.action, ""}})) << c.raw;
  }
}

TEST_F(PageInput, BackspaceSendsTheKeyOnlyWhileTheSendFieldIsEmpty) {
  EXPECT_TRUE(window.KeyDown(Key(8, kRawBackspace)));
  EXPECT_EQ(window.loads, (std::vector<TLoad>{{"Fn", "Bs", ""}}));
  // With text in the field the key is still reported as handled, but it neither sends a request
  // nor shortens the text.
  window.sendField = "ab";
  EXPECT_TRUE(window.KeyDown(Key(8, kRawBackspace)));
  EXPECT_EQ(window.loads.size(), 1u);
  EXPECT_EQ(window.sendField, "ab");
}

TEST_F(PageInput, KeysWithoutACharacterOrWithAControlCharacterDoNothing) {
  // Key(8) has the backspace character without the raw code and must not send "Bs": that key is
  // recognised by kRawBackspace. Key(31) is the last control character; the space, 32, is the
  // first that counts as typing.
  for (const TKeyInfo& key :
       {Key(0, kRawF1), Key(0, kRawHelp), Key(9, kRawTab), Key(8), Key(27, kRawEscape), Key(31)}) {
    EXPECT_TRUE(window.KeyDown(key));
  }
  EXPECT_TRUE(window.loads.empty());
  EXPECT_EQ(window.sendField, "");
  EXPECT_FALSE(window.sendFieldActive);
}

// The same key does two things: with an empty field it sends the Return key, and with text it
// sends that text and empties the field, so a further Return would send the key again.
TEST_F(PageInput, ReturnSendsTheFieldsTextOrElseTheReturnKey) {
  EXPECT_TRUE(window.KeyDown(Key(13, kRawReturn)));
  window.sendField = "hello world";
  EXPECT_TRUE(window.KeyDown(Key(13, kRawReturn)));
  EXPECT_EQ(window.loads, (std::vector<TLoad>{{"Fn", "Rt", ""}, {"k", "hello world", ""}}));
  EXPECT_EQ(window.sendField, "");
}

// Characters are appended, not substituted, so what was typed before stays. Typing alone sends
// nothing; the text waits for Return or the send button.
TEST_F(PageInput, TypingOnThePageFillsTheSendFieldAndMovesTheFocusThere) {
  EXPECT_TRUE(window.KeyDown(Key('a')));
  EXPECT_EQ(window.sendField, "a");
  EXPECT_TRUE(window.sendFieldActive);
  EXPECT_TRUE(window.KeyDown(Key(' ')));
  EXPECT_TRUE(window.KeyDown(Key(0xC3, 0x11, 0, "\xC3\xA4"))); // a two-byte character, whole
  EXPECT_EQ(window.sendField, "a \xC3\xA4");
  EXPECT_TRUE(window.loads.empty());
}

TEST_F(PageInput, KeysDoNothingWhileARequestRuns) {
  window.requestRunning = true;
  window.sendField = "x";
  // One key for each path: Return would send the "x", the cursor key would send its action and the
  // letter would be appended to the field.
  for (const TKeyInfo& key : {Key(13), Key(0, kRawCursorUp), Key('b')}) {
    EXPECT_TRUE(window.KeyDown(key));
  }
  EXPECT_TRUE(window.loads.empty());
  EXPECT_EQ(window.sendField, "x");
}

TEST_F(PageInput, SentTextTravelsInUtf8) {
  SetSystemCodePage(TCodePage::Latin1);
  // The field's bytes are in the system code page. In Latin-1, FC and DF are one letter each, and
  // each becomes two bytes in UTF-8, C3 BC and C3 9F.
  window.sendField = "gr\xFC\xDF";
  window.SendText();
  EXPECT_EQ(window.loads, (std::vector<TLoad>{{"k", "gr\xC3\xBC\xC3\x9F", ""}}));
}

TEST_F(PageInput, TextThatCouldNotBeSentStaysInTheField) {
  // The field is cleared just when LoadPage returns true, so after a refused request the user can
  // try again without retyping. The attempt itself is still made, hence one recorded load.
  window.loadAccepted = false;
  window.sendField = "draft";
  window.SendText();
  EXPECT_EQ(window.loads.size(), 1u);
  EXPECT_EQ(window.sendField, "draft");
}

TEST_F(PageInput, EmptyFieldSendsEmptyTextAndTheButtonsSendTheirKeys) {
  // Unlike the Return key, SendText does not fall back to "Rt" when the field is empty: it sends
  // "k" with an empty value.
  window.SendText();
  window.SendReturn();
  window.SendBackspace();
  EXPECT_EQ(window.loads, (std::vector<TLoad>{{"k", "", ""}, {"Fn", "Rt", ""}, {"Fn", "Bs", ""}}));
  window.MoreTextClick();
  EXPECT_EQ(window.textInputShown, 1);
}

// --- Long text ---

TEST_F(PageInput, LongTextUpTo2000BytesIsSentWithoutAsking) {
  // 2000 is the last length that passes without a question; the next test starts at 2001.
  window.LongTextEvent(std::string(2000, 'x'));
  EXPECT_TRUE(requesters.Asked().empty());
  ASSERT_EQ(window.loads.size(), 1u);
  EXPECT_EQ(window.loads[0].Value.size(), 2000u);
}

TEST_F(PageInput, LongerTextIsSentOnlyAfterYes) {
  // The answers count the way the requester numbers its buttons: 1 is the first, "Yes", and 0 the
  // last, "No". Both texts are asked about, so the refusal is not remembered.
  requesters.AnswerButtons({0, 1}); // "No", then "Yes"
  window.LongTextEvent(std::string(2001, 'x'));
  EXPECT_TRUE(window.loads.empty());
  window.LongTextEvent(std::string(2001, 'y'));
  ASSERT_EQ(window.loads.size(), 1u);
  EXPECT_EQ(window.loads[0].Value, std::string(2001, 'y'));
  ASSERT_EQ(requesters.Asked().size(), 2u);
  const auto& asked = requesters.Asked()[0];
  EXPECT_EQ(asked.Title, "Long text send");
  EXPECT_EQ(asked.Buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(asked.Text, "You try to send a very long Text (2001 Chars) to the server\n"
                        "This will take a long time, because the server will emulate the input "
                        "as individual key events\n"
                        "Do you really want to send this text?");
}

TEST_F(PageInput, TheLongTextLimitCountsBytesOfTheSystemCodePage) {
  SetSystemCodePage(TCodePage::Latin1);
  // 1500 Latin-1 letters are 3000 bytes in UTF-8 but only 1500 here: no question.
  window.LongTextEvent(std::string(1500, '\xE4'));
  EXPECT_TRUE(requesters.Asked().empty());
  ASSERT_EQ(window.loads.size(), 1u);
  // The limit is checked on the 1500 bytes before conversion, while the value sent is UTF-8, where
  // E4 becomes two bytes: 1500 x 2 = 3000.
  EXPECT_EQ(window.loads[0].Value.size(), 3000u);
}

// --- Clipboard exchange ---

TEST_F(PageInputWithServer, CopyTextPutsTheServersSelectionOnTheClipboard) {
  // On the wire the answer is a quoted string with backslash escapes. The quotes are removed and
  // \n becomes a real line break, but \t stays as a backslash and a "t", as the expected text
  // shows.
  server.Configure([](auto& c) { c.CopyAnswer = "\"line one\\nline two\\tend\""; });
  window.CopyTextEvent(kCopyTextTag);
  EXPECT_EQ(GetTextFromClip(0), "line one\nline two\\tend");
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"Text copied to clipboard"});
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Target, "/clip/?copy");
  EXPECT_EQ(requests[0].Header("Bearer"), "tok");
}

TEST_F(PageInputWithServer, GetServerClipboardAsksTheClipboardPath) {
  server.Configure([](auto& c) { c.ClipAnswer = "\"abc\""; });
  // The tag picks the request: this one asks for /clip/ alone, without the "?copy" that the copy
  // item adds.
  window.CopyTextEvent(kServerClipboardTag);
  EXPECT_EQ(GetTextFromClip(0), "abc");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Target, "/clip/");
}

TEST_F(PageInputWithServer, AnAnswerOfTwoBytesHoldsNoTextAndThreeBytesOne) {
  // Filled beforehand to show that an answer without text leaves the clipboard as it was. Two
  // bytes are just the pair of quotes; the third is the first byte of text.
  PutTextToClip(0, "before");
  server.Configure([](auto& c) { c.ClipAnswer = "\"\""; });
  window.CopyTextEvent(kServerClipboardTag);
  EXPECT_EQ(GetTextFromClip(0), "before");
  server.Configure([](auto& c) { c.ClipAnswer = "\"z\""; });
  window.CopyTextEvent(kServerClipboardTag);
  EXPECT_EQ(GetTextFromClip(0), "z");
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"No Text recieved", "Text copied to clipboard"}));
}

// Both items return without a message as well, so the user sees no "No Text recieved" for a
// request that was never made.
TEST_F(PageInputWithServer, ClipboardItemsDoNothingWhileARequestRuns) {
  window.requestRunning = true;
  window.CopyTextEvent(kCopyTextTag);
  window.CopyTextEvent(kServerClipboardTag);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(PageInput, AServerThatCannotBeReachedGivesNoTextReceived) {
  // A port that was just free: nothing listens there.
  std::string base;
  {
    // Lives just for this block. Its address is copied out, and its destruction stops the server
    // before the request is made. The failed request ends in the same message as an answer without
    // text.
    test::TWrpServerDouble gone;
    base = gone.BaseUrl();
  }
  test::TFetchHarness::UseServer(base, "");
  window.CopyTextEvent(kCopyTextTag);
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"No Text recieved"});
}

// Refuses each write, while reading succeeds with an empty string.
class TRefusingClipboardUnit : public TClipboardUnit {
public:
  std::optional<std::string> ReadStream() override { return std::string(); }
  bool WriteStream(const std::string&) override { return false; }
};

TEST_F(PageInputWithServer, AClipboardThatRefusesTheTextIsReported) {
  // Replaces the memory unit from SetUp; TearDown removes it from unit 0 again. The text must
  // arrive from the server first, since without one the message would be a different one.
  SetClipboardUnit(0, std::make_shared<TRefusingClipboardUnit>());
  window.CopyTextEvent(kServerClipboardTag);
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"Text could not be put on the clipboard"});
}

TEST(PasteQuestion, TwentyBytesArePreviewedWholeAndTwentyOneCut) {
  EXPECT_EQ(PasteQuestion("abcdefghijklmnopqrst"),
            "Send text \"abcdefghijklmnopqrst\"  from clipboard to webpage?");
  // The 21st byte brings the cut: the first 20 are kept and "..." is added inside the quotes.
  EXPECT_EQ(PasteQuestion("abcdefghijklmnopqrstu"),
            "Send text \"abcdefghijklmnopqrst...\"  from clipboard to webpage?");
}

TEST_F(PageInput, PastedTextIsSentAfterYes) {
  SetSystemCodePage(TCodePage::Latin1);
  PutTextToClip(0, "caf\xE9");
  // Yes to the first question and No to the second, so two questions give a single load. Pasting
  // leaves the clipboard's text in place, which is why the second call asks again.
  requesters.AnswerButtons({1, 0});
  window.PasteTextEvent();
  window.PasteTextEvent();
  EXPECT_EQ(window.loads, (std::vector<TLoad>{{"k", "caf\xC3\xA9", ""}}));
  ASSERT_EQ(requesters.Asked().size(), 2u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Send Text?");
  EXPECT_EQ(requesters.Asked()[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(PageInput, AnEmptyClipboardIsReported) {
  // Each test gets a new memory unit, and nothing was put into it here. The empty case ends before
  // the Send Text question.
  window.PasteTextEvent();
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"Clipboard is empty"});
  EXPECT_TRUE(window.loads.empty());
}

TEST_F(PageInput, AnAddressPastedWhileTheUrlFieldIsActiveGoesThere) {
  // The start of the address is compared without regard to case, but the text goes into the field
  // as it is, capitals included.
  for (const std::string url : {"https://example.org/x", "HTTP://Example.org"}) {
    PutTextToClip(0, url);
    window.urlFieldActive = true;
    window.PasteTextEvent();
    EXPECT_EQ(window.urlField, url);
  }
  EXPECT_TRUE(requesters.Asked().empty());
  EXPECT_TRUE(window.loads.empty());

  // The same text with the page active is offered as text.
  window.urlFieldActive = false;
  // Neither paste above asked, so this is the first question; together with the one for the ftp
  // text it makes the two counted at the end.
  requesters.AnswerButtons({1});
  window.PasteTextEvent();
  EXPECT_EQ(window.loads, (std::vector<TLoad>{{"k", "HTTP://Example.org", ""}}));

  // Text that is no address is offered even while the URL field is active.
  PutTextToClip(0, "ftp://example.org");
  window.urlFieldActive = true;
  // The answer is No, so the text is neither sent nor put into the URL field, which keeps the
  // address from the loop.
  requesters.AnswerButtons({0});
  window.PasteTextEvent();
  EXPECT_EQ(window.urlField, "HTTP://Example.org");
  EXPECT_EQ(requesters.Asked().size(), 2u);
}

} // namespace
} // namespace orvani
