// The search window: its bars for the built-in and stored engine lists, the URL a bar's search
// hands to OnSearchStart, "X", and the window rebuilt after the engine list changed.
#include "search/websearchunit_qt.h"

#include "platform/os/codepage.h"
#include "search/searchurl.h"
#include "settings/prefsunit.h"
#include "support/qtwindowtestenv.h"
#include "support/scratchdir.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace orvani {
namespace {

class WebSearchWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetSystemCodePage(TCodePage::Utf8);
    CreatePrefs(scratch_ / "Orvani.ini");
    OnSearchStart = [this](const std::string& url) { started_.push_back(url); };
  }
  void TearDown() override {
    OnSearchStart = nullptr;
    DestroyWebSearchWindow();
    DestroyPrefs();
    SetSystemCodePage(TCodePage::Utf8);
  }

  // Stores an engine list in the settings, as the engine editor saves it.
  static void StoreEngines(const std::vector<std::string>& entries) {
    Prefs->SetSECount(static_cast<int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
      Prefs->SetSearchEngine(static_cast<int32_t>(i), entries[i]);
  }

  // Types text into a bar and presses its "Search" button.
  static void Search(TSearchBar* bar, const QString& text) {
    bar->SearchField()->setText(text);
    bar->findChild<QPushButton*>("SearchButton")->click();
  }

  static std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (TSearchBar* bar : WebSearchWindow->Bars())
      labels.push_back(bar->Label()->text().toStdString());
    return labels;
  }

  test::TScratchDir scratch_;
  std::vector<std::string> started_;
};

TEST_F(WebSearchWindowTest, NoStoredListShowsTheBuiltInFour) {
  CreateWebSearchWindow();
  ASSERT_NE(WebSearchWindow, nullptr);
  EXPECT_EQ(WebSearchWindow->windowTitle(), "Search Engines");
  EXPECT_FALSE(WebSearchWindow->isVisible());
  EXPECT_EQ(Labels(), (std::vector<std::string>{
                          "Google Shortcut: \"g:\"", "Aminet Shortcut: \"a:\"",
                          "DuckDuckGo Shortcut: \"d:\"", "Wikipedia Shortcut: \"w:\""}));
  ASSERT_EQ(SearchEngines.size(), 4u);
  EXPECT_EQ(SearchEngines[3].Shortcut, "w");
  for (TSearchBar* bar : WebSearchWindow->Bars()) {
    EXPECT_EQ(bar->findChild<QPushButton*>("ClearButton")->text(), "X");
    EXPECT_EQ(bar->findChild<QPushButton*>("SearchButton")->text(), "Search");
  }
}

TEST_F(WebSearchWindowTest, SearchBuildsTheUrlWithTheBarEncoder) {
  StoreEngines({"One\tq\thttps://one.test/find?q=%s", "Twice\t\thttps://two.test/%s/%s",
                "Tail\tt\thttps://tail.test/search?term="});
  CreateWebSearchWindow();
  const std::vector<TSearchBar*>& bars = WebSearchWindow->Bars();
  ASSERT_EQ(bars.size(), 3u);

  struct TCase {
    std::size_t Bar;
    QString Text;
    std::string Url;
  };
  const std::vector<TCase> cases = {
      {0, "a+b", "https://one.test/find?q=a%2Bb"},
      {0, "Amiga 500 + A1200", "https://one.test/find?q=Amiga%20500%20%2B%20A1200"},
      {0, "x_y.z", "https://one.test/find?q=x%5Fy%2Ez"},
      {0, "", "https://one.test/find?q="},
      {1, "a b", "https://two.test/a%20b/a%20b"},
      {2, "c:d", "https://tail.test/search?term=c%3Ad"},
  };
  for (const TCase& c : cases) {
    started_.clear();
    Search(bars[c.Bar], c.Text);
    EXPECT_EQ(started_, std::vector<std::string>{c.Url}) << c.Text.toStdString();
  }
}

TEST_F(WebSearchWindowTest, TermsGoInTheSystemCodePageUnconverted) {
  SetSystemCodePage(TCodePage::Latin1);
  CreateWebSearchWindow();
  Search(WebSearchWindow->Bars()[3], QString::fromUtf8("M\u00e4rz"));
  EXPECT_EQ(started_, std::vector<std::string>{"https://en.wikipedia.org/wiki/M%E4rz"});
}

TEST_F(WebSearchWindowTest, ClearEmptiesTheFieldAndNoReceiverStartsNothing) {
  CreateWebSearchWindow();
  TSearchBar* bar = WebSearchWindow->Bars()[0];
  bar->SearchField()->setText("words");
  bar->findChild<QPushButton*>("ClearButton")->click();
  EXPECT_TRUE(bar->SearchField()->text().isEmpty());
  EXPECT_TRUE(started_.empty());

  // Return in the field starts no search.
  WebSearchWindow->show();
  bar->SearchField()->setText("words");
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(bar->SearchField(), &press);
  QApplication::sendEvent(bar->SearchField(), &release);
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(bar->SearchField()->text(), "words");

  OnSearchStart = nullptr;
  Search(bar, "words"); // nobody to hand the URL to: nothing happens
  EXPECT_TRUE(started_.empty());
}

TEST_F(WebSearchWindowTest, RedoSearchWindowRebuildsFromTheChangedList) {
  CreateWebSearchWindow();
  QPointer<TWebSearchWindow> old = WebSearchWindow;
  old->show();
  ASSERT_EQ(old->Bars().size(), 4u);

  // The editor saved a new list: a malformed entry keeps its place without a bar, names are
  // shown as plain text, and an empty shortcut gives no hint.
  StoreEngines({"<b>Mark</b>\tm\thttps://mark.test/?q=%s", "Broken\tb\thttps://x.test/\textra",
                "Last\t \thttps://last.test/%s"});
  RedoSearchWindow();

  EXPECT_TRUE(old.isNull()); // freed
  ASSERT_NE(WebSearchWindow, nullptr);
  EXPECT_FALSE(WebSearchWindow->isVisible()); // the new window is not opened
  EXPECT_EQ(Labels(), (std::vector<std::string>{"<b>Mark</b> Shortcut: \"m:\"", "Last"}));
  EXPECT_EQ(WebSearchWindow->Bars()[0]->Label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(WebSearchWindow->Bars()[1]->EngineIndex(), 2u);
  ASSERT_EQ(SearchEngines.size(), 3u);
  EXPECT_TRUE(SearchEngines[1].Name.empty());
  EXPECT_EQ(SearchEngines[2].Name, "Last");

  Search(WebSearchWindow->Bars()[1], "z");
  EXPECT_EQ(started_, std::vector<std::string>{"https://last.test/z"});

  // An empty stored list: an empty window.
  StoreEngines({});
  RedoSearchWindow();
  EXPECT_TRUE(WebSearchWindow->Bars().empty());
  EXPECT_TRUE(SearchEngines.empty());
}

TEST_F(WebSearchWindowTest, WindowNeedsTheSettings) {
  DestroyPrefs();
  EXPECT_THROW(CreateWebSearchWindow(), std::logic_error);
  EXPECT_EQ(WebSearchWindow, nullptr);
}

} // namespace
} // namespace orvani
