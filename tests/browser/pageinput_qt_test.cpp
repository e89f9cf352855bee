// The page input of the main window under the offscreen platform, against the rendering-server
// double: pointer events on the page view become click requests with the scroll offset and their
// answers keep the scroll position, a resting pointer asks for the link under it once, keys and
// the send-text bar become form requests, and the Edit menu's text items reach the clipboard.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "browser/mainwintestenv.h"
#include "browser/textinputunit_qt.h"
#include "platform/qt/drawarea_qt.h"

namespace orvani::test {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

class PageInputWindow : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // A picture taller than the view, so that the page can be scrolled.
    server.Configure([](TWrpDoubleConfig& c) {
      c.PictureWidth = 300;
      c.PictureHeight = 3000;
    });
    OpenWindow();
    LoadTyped("http://example.com/dir/page.html");
  }

  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* view = window->PageView;
    QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  }
  void Click(QPoint press, QPoint release) {
    Mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
  }
  void Move(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
  void Key(QWidget* target, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(target, &event);
  }

  // The page form requests' action fields after the first load, as "name=value".
  std::vector<std::string> ActionFields() const {
    std::vector<std::string> actions;
    const auto posts = FormPosts();
    for (size_t i = 1; i < posts.size(); ++i) {
      const auto fields = FormFieldsOf(posts[i]);
      if (fields.size() > 0 && fields.back().first != "lang") {
        actions.push_back(fields.back().first + "=" + fields.back().second);
      }
    }
    return actions;
  }

  // The item of the Edit menu with that title.
  QAction* EditItem(const char* title) const {
    for (QAction* menu : window->menuBar()->actions()) {
      if (menu->text() == "Edit" && menu->menu()) {
        for (QAction* item : menu->menu()->actions()) {
          if (item->text() == title) {
            return item;
          }
        }
      }
    }
    return nullptr;
  }

  std::string Status() const { return window->StatusLine->text().toStdString(); }
};

TEST_F(PageInputWindow, AClickOnThePageSendsPicturePointsAndItsAnswerKeepsTheScrollPosition) {
  ASSERT_FALSE(window->VScroller->isHidden());
  window->VScroller->setValue(400);
  Click({10, 10}, {12, 14});
  EXPECT_TRUE(window->RequestInProgress());
  EXPECT_EQ(Status(), "Loading Page");
  ASSERT_TRUE(WaitIdle());
  auto clicks = server.RequestsTo("/map/");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].Target, "/map/1.map?10,410,10,410");
  EXPECT_EQ(clicks[0].Method, "GET");
  // The answer is the page shown now, at the old scroll position.
  EXPECT_EQ(Status(), "Loading finished");
  EXPECT_TRUE(window->RunningRequests.empty());
  EXPECT_EQ(window->CurrentPage->MapPath, "/map/2.map");
  EXPECT_EQ(window->VScroller->value(), 400);

  // A drag sends both ends; the next click goes to the new page's map.
  Click({20, 30}, {80, 30});
  ASSERT_TRUE(WaitIdle());
  clicks = server.RequestsTo("/map/");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].Target, "/map/2.map?20,430,80,430");
}

TEST_F(PageInputWindow, ARestingPointerAsksForTheLinkOnceAndShowsIt) {
  ASSERT_TRUE(window->PosLookupAvailable); // the double is a server of version 0.3
  server.Configure([](TWrpDoubleConfig& c) { c.PosAnswer = "/docs/a.html\n0,0,200,200\n"; });
  Move({50, 60});
  EXPECT_EQ(Status(), "50,60");
  ASSERT_TRUE(PumpUntil([&] { return !window->PosLinks.empty(); }));
  EXPECT_EQ(Status(), "http://example.com/docs/a.html");
  EXPECT_EQ(window->LinkUnderPointer, "http://example.com/docs/a.html");
  EXPECT_TRUE(window->DownloadLinkItem->isEnabled());
  EXPECT_TRUE(window->CopyLinkItem->isEnabled());
  auto lookups = server.RequestsTo("/pos/");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].Target, "/pos/1.map?50,60");

  // Inside the known area the link is answered at once, and no timer is left to ask again.
  Move({120, 150});
  EXPECT_EQ(Status(), "http://example.com/docs/a.html");
  EXPECT_FALSE(window->MoveTimer.Enabled());
  // Outside it the position is shown and the link items are switched off.
  Move({210, 100});
  EXPECT_EQ(Status(), "210,100");
  EXPECT_FALSE(window->DownloadLinkItem->isEnabled());
  EXPECT_TRUE(window->MoveTimer.Enabled());
}

TEST_F(PageInputWindow, TypingOnThePageFillsTheSendFieldAndReturnThereSendsIt) {
  Prefs->SetSendKeysAsTyped(false);
  Key(window->PageView, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(window->SendTextField->text(), "a");
  EXPECT_EQ(window->focusWidget(), window->SendTextField);
  window->SendTextField->setText("a b&c");
  Key(window->SendTextField, Qt::Key_Return, Qt::NoModifier, "\r");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window->SendTextField->text(), "");
  ASSERT_EQ(FormPosts().size(), 2u);
  EXPECT_EQ(Field(FormPosts()[1], "k"), "a b&c");
}

TEST_F(PageInputWindow, CursorKeysAndTheSendButtonsSendTheirActions) {
  Key(window->PageView, Qt::Key_Right, Qt::ShiftModifier, "");
  ASSERT_TRUE(WaitIdle());
  Key(window->PageView, Qt::Key_Down, Qt::ShiftModifier, "");
  ASSERT_TRUE(WaitIdle());
  Key(window->PageView, Qt::Key_Up, Qt::NoModifier, "");
  ASSERT_TRUE(WaitIdle());
  Key(window->PageView, Qt::Key_Return, Qt::NoModifier, "\r");
  ASSERT_TRUE(WaitIdle());
  window->SendBackspaceButton->click();
  ASSERT_TRUE(WaitIdle());
  window->SendReturnButton->click();
  ASSERT_TRUE(WaitIdle());
  window->SendTextField->setText("xy");
  window->SendButton->click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ActionFields(),
            (std::vector<std::string>{"Fn=>", "Fn=Pd", "Fn=^", "Fn=Rt", "Fn=Bs", "Fn=Rt", "k=xy"}));
}

TEST_F(PageInputWindow, TheLongTextWindowSendsItsText) {
  window->MoreTextButton->click();
  ASSERT_NE(TextInputWin, nullptr);
  EXPECT_TRUE(TextInputWin->isVisible());
  TextInputWin->Editor()->setPlainText("line one\nline two");
  TextInputWin->findChild<QPushButton*>("SendTextButton")->click();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 2u);
  EXPECT_EQ(Field(FormPosts()[1], "k"), "line one\nline two");
  EXPECT_FALSE(TextInputWin->isVisible());
  // The same window again, with its text kept.
  TTextInputWin* first = TextInputWin;
  window->MoreTextButton->click();
  EXPECT_EQ(TextInputWin, first);
  EXPECT_EQ(TextInputWin->GetText(), "line one\nline two");

  // Open behind the main window: "..." brings it forward.
  ASSERT_TRUE(PumpUntil([] { return QApplication::activeWindow() == TextInputWin; }));
  window->activateWindow();
  ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == window.get(); }));
  window->MoreTextButton->click();
  EXPECT_TRUE(PumpUntil([] { return QApplication::activeWindow() == TextInputWin; },
                        std::chrono::seconds(2)));
}

TEST_F(PageInputWindow, EditMenuTextItemsReachTheDesktopClipboard) {
  server.Configure([](TWrpDoubleConfig& c) { c.CopyAnswer = "\"picked\\nout\""; });
  window->CopyTextItem->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "picked\nout");
  window->GetServerClipboardItem->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "server clipboard");
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"Text copied to clipboard", "Text copied to clipboard"}));
  EXPECT_EQ(server.RequestsTo("/clip/").size(), 2u);
}

TEST_F(PageInputWindow, PasteTextPutsAnAddressIntoTheActiveUrlFieldOrSendsText) {
  QAction* paste = EditItem("Paste Text");
  ASSERT_NE(paste, nullptr);
  QGuiApplication::clipboard()->setText("https://example.org/pasted");
  window->UrlField->setFocus();
  paste->trigger();
  EXPECT_EQ(window->UrlField->text(), "https://example.org/pasted");
  EXPECT_TRUE(requesters.Asked().empty());

  window->PageView->setFocus();
  requesters.AnswerButtons({1});
  paste->trigger();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(requesters.Asked().size(), 1u);
  EXPECT_EQ(requesters.Asked()[0].Text,
            "Send text \"https://example.org/...\"  from clipboard to webpage?");
  ASSERT_EQ(FormPosts().size(), 2u);
  EXPECT_EQ(Field(FormPosts()[1], "k"), "https://example.org/pasted");
}

} // namespace
} // namespace orvani::test
