// The main window's keyboard under the offscreen platform, with keys sent as the window system
// sends them (through the shortcut map first): the menu's shortcuts win over the text fields'
// own bindings, the browser keys (F5, Ctrl+R, Ctrl+L, Alt+D, Alt+Left/Right, Escape, Page
// Up/Down, Backspace), the page view keeping Tab, the focus coming back after a load, and the
// zoom choice taking the wheel only with the focus.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "browser/mainwintestenv.h"
#include "platform/clipboardhelper.h"
#include "platform/qt/drawarea_qt.h"
#include "protocol/networkthread.h"

namespace orvani::test {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

class MainWindowKeys : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    OpenWindow();
    window->activateWindow();
    ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == window.get(); }));
    LoadTyped("http://example.com/first");
    ASSERT_EQ(FormPosts().size(), 1u);
  }

  void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, key, modifiers);
  }

  // The action field ("name=value") of every page request after the first load.
  std::vector<std::string> ActionFields() const {
    std::vector<std::string> actions;
    const auto posts = FormPosts();
    for (size_t i = 1; i < posts.size(); ++i) {
      const auto fields = FormFieldsOf(posts[i]);
      actions.push_back(fields.back().first == "lang"
                            ? "url=" + fields.front().second
                            : fields.back().first + "=" + fields.back().second);
    }
    return actions;
  }

  void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), widget);
  }
};

TEST_F(MainWindowKeys, MenuShortcutsWinOverTheUrlFieldsOwnBindings) {
  QLineEdit* field = window->UrlField;
  Focus(field);
  field->setText("http://typed.example/unfinished");

  // Ctrl+U is "Copy URL" (the page's URL), not the field's "delete line".
  Press(field, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "http://typed.example/unfinished");
  EXPECT_EQ(GetTextFromClip(0), "http://example.com/first");

  // Ctrl+V is "Paste Text": an address goes into the field whole, not at the cursor.
  PutTextToClip(0, "http://pasted.example/");
  field->setCursorPosition(4);
  Press(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "http://pasted.example/");
  // Other text is offered to the page.
  PutTextToClip(0, "plain words");
  requesters.AnswerButtons({0}); // "No"
  Press(field, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(requesters.Asked().size(), 1u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Send Text?");
  EXPECT_EQ(field->text(), "http://pasted.example/");

  // Ctrl+C and Ctrl+X ask the server for text.
  Press(field, Qt::Key_C, Qt::ControlModifier);
  Press(field, Qt::Key_X, Qt::ControlModifier);
  const auto clips = server.RequestsTo("/clip/");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].Target, "/clip/?copy");
  EXPECT_EQ(clips[1].Target, "/clip/");
  EXPECT_EQ(field->text(), "http://pasted.example/");

  // Keys that are no shortcut of the window stay the field's: Ctrl+A selects the whole text.
  Press(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, "z");
  EXPECT_EQ(field->text(), "z");
}

TEST_F(MainWindowKeys, MenuShortcutsWinOverTheSendTextField) {
  QLineEdit* field = window->SendTextField;
  Focus(field);
  field->setText("abc");
  // Ctrl+V offers the clipboard to the page instead of pasting into the field.
  PutTextToClip(0, "pasted");
  requesters.AnswerButtons({1}); // "Yes"
  Press(field, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(requesters.Asked().size(), 1u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Send Text?");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(FormFieldsOf(FormPosts().back()).back(),
            (std::pair<std::string, std::string>{"k", "pasted"}));
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(MainWindowKeys, BrowserKeysReloadNavigateAndGoToTheUrlField) {
  QWidget* page = window->PageView;
  Focus(page);
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_F5, Qt::NoModifier},       {Qt::Key_R, Qt::ControlModifier},
      {Qt::Key_Left, Qt::AltModifier},    {Qt::Key_Right, Qt::AltModifier},
      {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageUp, Qt::NoModifier},
      {Qt::Key_Backspace, Qt::NoModifier}};
  for (const auto& [key, modifiers] : keys) {
    Press(QApplication::focusWidget(), key, modifiers);
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_EQ(ActionFields(), (std::vector<std::string>{"Fn=Re", "Fn=Re", "Fn=Bk", "Fn=Fw", "Fn=Pd",
                                                      "Fn=Pu", "Fn=Bs"}));
  EXPECT_EQ(QApplication::focusWidget(), page);

  // F5 reloads from the URL field too.
  Focus(window->UrlField);
  Press(window->UrlField, Qt::Key_F5);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ActionFields().back(), "Fn=Re");

  // Ctrl+L and Alt+D put the keyboard into the URL field with its text selected.
  for (const Qt::Key key : {Qt::Key_L, Qt::Key_D}) {
    Focus(page);
    Press(page, key, key == Qt::Key_L ? Qt::ControlModifier : Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->UrlField);
    EXPECT_EQ(window->UrlField->selectedText(), window->UrlField->text());
  }
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(MainWindowKeys, EscapeStopsARunningLoad) {
  QWidget* page = window->PageView;
  Focus(page);
  Press(page, Qt::Key_Escape); // nothing runs: nothing happens
  EXPECT_EQ(FormPosts().size(), 1u);
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  Press(page, Qt::Key_F5);
  ASSERT_TRUE(window->RequestInProgress());
  ASSERT_TRUE(server.WaitForRequests(2, "/"));
  Press(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(window->Loads.Fetching()); // it ended; it may still be handing over
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_EQ(window->StatusLine->text(), "Stopped");
  EXPECT_TRUE(requesters.Asked().empty());
  server.ReleaseStalls();
}

TEST_F(MainWindowKeys, ThePageViewKeepsTab) {
  QWidget* page = window->PageView;
  Focus(page);
  Press(page, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page);
  Press(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), page);
  EXPECT_EQ(FormPosts().size(), 1u); // ignored on the page
  // Elsewhere Tab still moves the focus.
  Focus(window->UrlField);
  Press(window->UrlField, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), window->UrlField);
}

TEST_F(MainWindowKeys, AfterATypedAddressThePageViewHasTheKeys) {
  QLineEdit* field = window->UrlField;
  Focus(field);
  field->clear();
  QTest::keyClicks(field, "http://example.com/second");
  Press(field, Qt::Key_Return);
  ASSERT_TRUE(window->RequestInProgress());
  // Meanwhile no button nearby holds the focus (Space would hide the edit panel).
  EXPECT_EQ(QApplication::focusWidget(), window->PageView);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/second");
  EXPECT_EQ(QApplication::focusWidget(), window->PageView);
  // The arrow keys scroll the new page at once.
  Press(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ActionFields().back(), "Fn=v");
}

TEST_F(MainWindowKeys, AfterReturnInTheSendFieldTheFocusComesBack) {
  QLineEdit* field = window->SendTextField;
  Focus(field);
  QTest::keyClicks(field, "abc");
  Press(field, Qt::Key_Return);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(QApplication::focusWidget(), field);
  // A second Return goes to the field again: with the field empty, the Return key.
  Press(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ActionFields(), (std::vector<std::string>{"k=abc", "Fn=Rt"}));
  EXPECT_EQ(QApplication::focusWidget(), field);

  // A reload from a button of the edit panel gives the focus back to that button.
  Focus(window->ReloadButton);
  Press(window->ReloadButton, Qt::Key_Space);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(QApplication::focusWidget(), window->ReloadButton);
  EXPECT_FALSE(window->EditPanel->isHidden());
}

TEST_F(MainWindowKeys, TheZoomChoiceTakesTheWheelOnlyWithTheFocus) {
  QComboBox* zoom = window->ZoomChoice;
  const int before = zoom->currentIndex();
  const auto wheel = [zoom] {
    const QPointF at(zoom->width() / 2.0, zoom->height() / 2.0);
    QWheelEvent event(at, zoom->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(zoom, &event);
  };
  Focus(window->PageView);
  wheel();
  EXPECT_EQ(zoom->currentIndex(), before);
  EXPECT_EQ(QApplication::focusWidget(), window->PageView);
  EXPECT_FALSE(window->RequestInProgress());
  Focus(zoom);
  wheel();
  EXPECT_EQ(zoom->currentIndex(), before + 1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ActionFields(), (std::vector<std::string>{"Fn=St"}));
}

TEST_F(MainWindowKeys, CtrlPlusMinusAndZeroStepTheZoomAndLoadThePageAtIt) {
  Focus(window->PageView);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* zoom;
  };
  // From the initial "0.8"; Ctrl+= is Ctrl+plus on keyboards where plus is shifted, and there
  // Ctrl with the plus typed (Shift held) arrives as Ctrl+Shift+plus.
  const Step steps[] = {{Qt::Key_Plus, Qt::ControlModifier, "0.9"},
                        {Qt::Key_Equal, Qt::ControlModifier, "1.0"},
                        {Qt::Key_Minus, Qt::ControlModifier, "0.9"},
                        {Qt::Key_0, Qt::ControlModifier, "1.0"},
                        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "1.1"}};
  size_t posts = FormPosts().size();
  for (const Step& step : steps) {
    Press(window->PageView, step.key, step.modifiers);
    EXPECT_EQ(window->GetZoom(), step.zoom);
    EXPECT_EQ(Prefs->GetZoom(), step.zoom);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(FormPosts().size(), ++posts) << step.zoom;
    EXPECT_EQ(Field(FormPosts().back(), "z"), step.zoom);
    EXPECT_EQ(Field(FormPosts().back(), "Fn"), "St");
  }
  // Past the last entry the zoom stays; the list goes on past 1.3.
  for (int i = 0; i < 10; ++i) {
    Press(window->PageView, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_EQ(window->GetZoom(), "2.5");
  // While a load runs the keys change nothing.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  window->ReGetClick();
  ASSERT_TRUE(window->RequestInProgress());
  Press(window->PageView, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(window->GetZoom(), "2.5");
  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
}

} // namespace
} // namespace orvani::test
