// The page view under the offscreen platform: what is drawn before the first page and for a
// picture at its scroll positions, the scrollbars that follow picture, view and download bar, the
// wheel that scrolls locally and then asks for the next screen, the zoom choice and the release of
// the picture.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <fstream>
#include <functional>

#include "browser/mainwintestenv.h"
#include "browser/pagedrawplan.h"
#include "platform/os/drawers.h"
#include "platform/qt/drawarea_qt.h"
#include "protocol/picturedelta.h"
#include "support/picturewriters.h"
#include "support/testpictures.h"

namespace orvani::test {
namespace {

// The variable exists for its initializer, which registers the environment before the tests run.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

// Puts pictures straight into the window's current page, without a request, so that a test can
// choose sizes relative to the view and the server's log holds just what the test itself caused.
class PageView : public TMainWindowTest {
protected:
  // Gives the window a page of a picture made by the PNG library, as if a result had arrived.
  void ShowPicture(int width, int height) {
    const std::string png = MakePicture(TPictureFormat::Png, width, height);
    std::shared_ptr<TPictureObject> picture =
        TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    // A failed ASSERT leaves this helper alone and not the calling test, and it compiles only
    // because the helper returns void.
    ASSERT_NE(picture, nullptr);
    // The previous picture and its file are released first, while the page still refers to them.
    window->DestroyDTObj();
    window->CurrentPage->PictureObject = picture;
    window->CurrentPage->Width = width;
    window->CurrentPage->Height = height;
    window->CurrentPage->Url = "http://example.com/page";
    window->UpdateScrollbar(width, height);
    Settle();
  }

  // Lets layout and drawing run until the view's size no longer changes (showing or hiding a
  // scrollbar changes it, and the next drawing looks at the scrollbars again).
  void Settle() {
    // A default QSize is (-1, -1) and equals no real size, so the first pass is sure to run; the
    // limit of 10 ends the loop if a scrollbar keeps switching on and off.
    QSize last;
    for (int i = 0; i < 10 && last != window->PageView->size(); ++i) {
      last = window->PageView->size();
      QCoreApplication::processEvents();
      // grab() draws at once, which lets the drawing code adjust the scrollbars; the second
      // processEvents then carries out the layout change this caused.
      window->PageView->grab();
      QCoreApplication::processEvents();
    }
  }

  // This draws the view afresh instead of reading what is on the screen, so it cannot show whether
  // a partial update reached the screen.
  QImage Drawn() { return window->PageView->grab().toImage(); }

  QRgb PicturePixel(int x, int y) const {
    const TPixelBuffer& pixels = window->CurrentPage->PictureObject->Pixels();
    // Rows lie one after another: in a picture 200 wide, point (3, 2) is element 403. The row
    // offset Top is not taken into account, so use this only while the whole picture is held.
    return pixels.Pixels[size_t(y) * size_t(pixels.Width) + size_t(x)];
  }

  void Wheel(bool up) {
    // Starts false so that the check proves MouseWheel set it, even for a step that neither
    // scrolls nor sends anything.
    bool handled = false;
    window->MouseWheel(up, handled);
    EXPECT_TRUE(handled);
  }
};

TEST_F(PageView, EmptyViewIsWhiteWithoutWarningForANamedServer) {
  OpenWindow();
  const QImage image = Drawn();
  // A grid of every seventh pixel is enough to meet text or a strip, and ASSERT stops at the first
  // wrong point instead of reporting thousands.
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
  }
}

// Rows of an image that hold at least one dark pixel.
std::vector<int> DarkRows(const QImage& image) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Pure red has a gray value of 87 and would count as dark too, so the rows are meaningful
      // only where the background has really been painted white.
      if (qGray(image.pixel(x, y)) < 128) {
        rows.push_back(y);
        // One dark pixel settles the row, so each row appears once and in rising order: front() is
        // the topmost and back() the lowest.
        break;
      }
    }
  }
  return rows;
}

TEST_F(PageView, PublicServerWarningInOneLineOrTwo) {
  OwnServer = false;
  OpenWindow();
  const QFontMetrics metrics(window->PageView->font());
  const int h = metrics.height();
  const int oneLine = metrics.horizontalAdvance(kPublicServerWarning);
  // The two widths lie on either side of the limit: with 3 pixels to spare the warning stays in
  // one line, with 2 it takes a second.
  for (const int width : {oneLine + 3, oneLine + 2}) {
    QImage image(width, 200, QImage::Format_RGB32);
    // Red marks whatever DrawEvent leaves unpainted; the far corner must have turned white.
    image.fill(Qt::red);
    {
      // The inner block ends the painter before the image is read, since painting is complete only
      // when the painter is finished.
      QPainter painter(&image);
      window->DrawEvent(painter, QRect(0, 0, width, 200));
    }
    EXPECT_EQ(image.pixel(width - 1, 199), qRgb(255, 255, 255));
    const std::vector<int> rows = DarkRows(image);
    ASSERT_FALSE(rows.empty());
    // Glyphs lie above their baseline, at most a descent below it.
    EXPECT_GT(rows.front(), h + 5 - metrics.ascent() - 1);
    // Each line takes the font height plus 5: with a height of 16 the last baseline is at 21 for
    // one line and at 42 for two.
    const int lastBaseline = width == oneLine + 3 ? h + 5 : 2 * (h + 5);
    EXPECT_LE(rows.back(), lastBaseline + metrics.descent()) << width;
    // The lower bound shows that the text really reaches its last line; without it a warning cut
    // off after the first line would pass.
    EXPECT_GT(rows.back(), lastBaseline - metrics.ascent()) << width;
  }
}

TEST_F(PageView, PictureIsDrawnUnscaledAtTheScrollPositions) {
  OpenWindow();
  const QSize view = window->PageView->size();
  // The picture exceeds the view both ways, so both bars have a range; in a smaller picture
  // setValue would cut 30 and 100 down to the maximum.
  ShowPicture(view.width() * 2, view.height() * 3);
  ASSERT_FALSE(window->VScroller->isHidden());
  window->HScroller->setValue(30);
  window->VScroller->setValue(100);
  const QImage image = Drawn();
  ASSERT_EQ(image.size(), window->PageView->size());
  for (const QPoint p :
       {QPoint(0, 0), QPoint(10, 20), QPoint(image.width() - 1, image.height() - 1)}) {
    // View point (10, 20) must show picture point (40, 120). The top byte is forced to FF on both
    // sides, so only the colour is compared.
    EXPECT_EQ(image.pixel(p) | 0xFF000000u, PicturePixel(p.x() + 30, p.y() + 100) | 0xFF000000u)
        << p.x() << "," << p.y();
  }
}

TEST_F(PageView, SmallPictureHasBackgroundStripsRightAndBelow) {
  OpenWindow();
  ShowPicture(120, 80);
  const QImage image = Drawn();
  const QRgb background = window->PageView->palette().color(QPalette::Window).rgb();
  // With 120 by 80 pixels, (119, 79) is the last one of the picture, (120, 10) the first column to
  // its right and (10, 80) the first row below it.
  EXPECT_EQ(image.pixel(119, 79) | 0xFF000000u, PicturePixel(119, 79) | 0xFF000000u);
  EXPECT_EQ(image.pixel(120, 10), background);
  EXPECT_EQ(image.pixel(10, 80), background);
  EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), background);
}

// With auto-hide on, the bars come and go with the picture's size and change the view's size in
// turn, which is what the repeated passes in Settle are for.
class AutoHide : public PageView {
  void ChangeSettings() override { Prefs->SetAutoHideScroll(true); }
};

TEST_F(AutoHide, SmallPictureHidesBothBarsAtPositionZero) {
  OpenWindow();
  const QSize view = window->PageView->size();
  // The large picture gives the bars a range, so they really stand at 40 first; otherwise their
  // being at zero afterwards would prove nothing.
  ShowPicture(view.width() * 2, view.height() * 2);
  window->HScroller->setValue(40);
  window->VScroller->setValue(40);
  ShowPicture(100, 60);
  EXPECT_TRUE(window->VScroller->isHidden());
  EXPECT_TRUE(window->HScroller->isHidden());
  EXPECT_EQ(window->VScroller->value(), 0);
  EXPECT_EQ(window->HScroller->value(), 0);
}

TEST_F(AutoHide, PictureAsTallAsTheViewShowsNoBarOnePixelMoreDoes) {
  OpenWindow();
  ShowPicture(100, 60); // both bars hidden: the view has its full size
  // Measured only now, because a visible bar would make the view smaller and move the limit being
  // tested.
  const QSize view = window->PageView->size();
  // A width of 100 keeps the horizontal bar away, which would otherwise take height from the view
  // and blur the one-pixel limit.
  ShowPicture(100, view.height());
  EXPECT_TRUE(window->VScroller->isHidden());
  ShowPicture(100, view.height() + 1);
  EXPECT_FALSE(window->VScroller->isHidden());
}

TEST_F(AutoHide, DownloadBarHeightCountsWhileTheBarIsShown) {
  OpenWindow();
  ShowPicture(100, 60);
  window->DownloadBar->show();
  Settle();
  const int viewHeight = window->PageView->height();
  const int barHeight = window->DownloadBar->height();
  ASSERT_GT(barHeight, 0);
  // The bar's height is added back to the view it has shrunk: with a view of 300 and a bar of 30,
  // a picture 330 high needs no scrollbar and one of 331 does.
  ShowPicture(100, viewHeight + barHeight);
  EXPECT_TRUE(window->VScroller->isHidden());
  ShowPicture(100, viewHeight + barHeight + 1);
  EXPECT_FALSE(window->VScroller->isHidden());
}

TEST_F(PageView, WheelScrollsTheLast30PixelsThenAsksForThePageBelow) {
  OpenWindow();
  const int tall = window->PageView->height() * 3;
  // The answer is as tall as the picture shown, so a position of 0 afterwards comes from the reset
  // and not from a short picture that leaves no range.
  server.Configure([tall](TWrpDoubleConfig& c) {
    c.PictureWidth = 200;
    c.PictureHeight = tall;
  });
  ShowPicture(200, tall);
  const int end = window->VScroller->maximum();
  window->VScroller->setValue(end - 30);
  // This step ends exactly at the maximum and is used up by scrolling; a step that starts at the
  // maximum is the one that asks the server.
  Wheel(false);
  EXPECT_EQ(window->VScroller->value(), end);
  EXPECT_TRUE(FormPosts().empty());
  Wheel(false);
  // The flag is set when the request goes out and cleared once the new picture is in place, so it
  // must be read before WaitIdle.
  EXPECT_TRUE(window->ScrollToTop);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "url"), "http://example.com/page");
  EXPECT_EQ(Field(FormPosts()[0], "Fn"), "Pd");
  // The new picture is shown from its top.
  EXPECT_EQ(window->VScroller->value(), 0);
  EXPECT_FALSE(window->ScrollToTop);
}

TEST_F(PageView, WheelUpFromTwentyGoesToTheTopThenAsksForThePageAbove) {
  OpenWindow();
  ShowPicture(200, window->PageView->height() * 3);
  // Less than a full step of 30 remains, so the first step stops at 0 and sends nothing; the next
  // one starts at the top and asks.
  window->VScroller->setValue(20);
  Wheel(true);
  EXPECT_EQ(window->VScroller->value(), 0);
  EXPECT_TRUE(FormPosts().empty());
  Wheel(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "Fn"), "Pu");
}

class FullPageHeight : public PageView {
  void ChangeSettings() override { Prefs->SetHeightMode(2); }
};

TEST_F(FullPageHeight, WheelNeverAsksTheServer) {
  OpenWindow();
  ShowPicture(200, window->PageView->height() * 2);
  // A hundred steps are more than the one view height of range needs; the check after the loop
  // confirms that the end was reached.
  for (int i = 0; i < 100; ++i) {
    Wheel(false);
  }
  EXPECT_EQ(window->VScroller->value(), window->VScroller->maximum());
  Wheel(false); // at the end
  for (int i = 0; i < 100; ++i) {
    Wheel(true);
  }
  EXPECT_EQ(window->VScroller->value(), 0);
  Wheel(true); // at the top
  // A request put off to the event queue would start here, so the checks below do not pass merely
  // because it had not run yet.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PageView, WhileLoadingTheWheelScrollsButSendsNothing) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  ShowPicture(200, window->PageView->height() * 3);
  window->ReGetClick();
  // Waits until the reload has arrived and is held there, so that the wheel steps below fall
  // within a running load.
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  window->VScroller->setValue(window->VScroller->maximum() - 10);
  Wheel(false);
  EXPECT_EQ(window->VScroller->value(), window->VScroller->maximum());
  Wheel(false);
  EXPECT_EQ(window->RunningRequests.size(), 1u);
  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(FormPosts().size(), 1u);
  // The step ignored at the lower end must not leave the flag behind, or a later picture would
  // jump to its top without being asked to.
  EXPECT_FALSE(window->ScrollToTop);
}

TEST_F(PageView, WhileTheNextPageLoadsThePageShownKeepsOnlyItsScreen) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  const QSize view = window->PageView->size();
  ShowPicture(view.width(), view.height() * 4);
  // One screen down, so that the first row held later differs from 0 and a wrong offset would show
  // in the drawing.
  window->VScroller->setValue(view.height());
  const QImage before = Drawn();
  // A point in the last screen of the picture that is not white, to tell the empty view from it.
  QPoint probe(-1, -1);
  // Looks in the last of the four screens, which shares no row with the second one that stays
  // held; both loops end as soon as a point is found.
  for (int y = view.height() * 3; y < view.height() * 4 && probe.x() < 0; y += 7) {
    for (int x = 0; x < view.width() && probe.x() < 0; ++x) {
      if ((PicturePixel(x, y) | 0xFF000000u) != 0xFFFFFFFFu) {
        probe = QPoint(x, y);
      }
    }
  }
  ASSERT_GE(probe.x(), 0);
  window->ReGetClick();
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  QCoreApplication::processEvents();
  // Until the next picture has come, the page shown stays whole: it can still be scrolled.
  EXPECT_EQ(window->CurrentPage->PictureObject->Pixels().HeldRows(), view.height() * 4);
  window->PictureArriving(); // as the fetch does once the picture is there to be decoded
  const TPixelBuffer& pixels = window->CurrentPage->PictureObject->Pixels();
  // With a view 300 high, the buffer now begins at row 300 and holds at most 300 rows, while
  // Height still says 1200, so the scroll range is unchanged.
  EXPECT_EQ(pixels.Top, window->VScroller->value());
  EXPECT_LE(pixels.HeldRows(), view.height());
  EXPECT_EQ(pixels.Height, view.height() * 4);
  EXPECT_EQ(Drawn(), before) << "the screen changed while the next page loads";
  // Scrolled away from the rows held, the view is empty rather than showing stale memory.
  window->VScroller->setValue(window->VScroller->maximum());
  const QImage away = Drawn();
  const int top = window->VScroller->value();
  // Turns the picture row into a view row and makes sure that it lies inside the image before the
  // pixel is read.
  ASSERT_LT(probe.y() - top, away.height());
  EXPECT_EQ(away.pixel(probe.x(), probe.y() - top) | 0xFF000000u, 0xFFFFFFFFu);
  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
}

// The region of every drawing of a widget, joined.
class TPaintRecorder : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      Painted += static_cast<QPaintEvent*>(event)->region();
    }
    // Returning false passes the event on, so the view still paints itself while its region is
    // being noted.
    return false;
  }
  QRegion Painted;
};

std::string PngOf(int width, int height, uint32_t colour) {
  TRgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(size_t(width) * size_t(height), colour);
  const std::vector<uint8_t> bytes = EncodePng(image, TPngKind::Rgb);
  return std::string(bytes.begin(), bytes.end());
}

// The tag names this picture for later answers: a delta applies to the picture whose tag equals
// its BaseTag, so the tags in a script must link up from one answer to the next.
TScriptedAnswer OwnServerPicture(std::string body, const std::string& tag,
                                 const std::string& type = "image/png") {
  TScriptedAnswer answer = TScriptedAnswer::Text(std::move(body), type);
  answer.Headers.push_back({"ETag", tag});
  answer.Headers.push_back({kDeltaHeader, "1"});
  return answer;
}

TEST_F(PageView, APictureBuiltOnTheOneShownDrawsOnlyWhatItChanged) {
  const uint32_t red = 0xFFFF0000u;
  const uint32_t blue = 0xFF0000FFu;
  TPictureDelta delta;
  delta.Width = 64;
  delta.Height = 48;
  // The base is the tag of the first scripted picture, and the new tag is repeated by the delta's
  // own answer and by the 304 after it.
  delta.BaseTag = "\"r\"";
  delta.NewTag = "\"rb\"";
  // An 8 by 6 blue picture placed at (10, 12), so it covers columns 10 to 17 and rows 12 to 17.
  delta.Steps.push_back({TDeltaStepKind::Picture, 0, 0, 0, 0, 10, 12, PngOf(8, 6, blue)});
  TScriptedAnswer unchanged = TScriptedAnswer::WithStatus(304, "Not Modified");
  unchanged.Headers.push_back({"ETag", "\"rb\""});
  server.Configure([&](TWrpDoubleConfig& c) {
    // The answers are used up in order: the first by the typed load, the other three by the steps
    // of the loop, so both lists must be kept in the same order.
    c.PictureScript = {OwnServerPicture(PngOf(64, 48, red), "\"r\""),
                       OwnServerPicture(WritePictureDelta(delta), "\"rb\"", kDeltaMimeType),
                       unchanged, OwnServerPicture(PngOf(64, 48, blue), "\"b\"")};
  });
  OpenWindow();
  LoadTyped("http://example.com/page");
  Settle();
  TPaintRecorder recorder;
  // Installed after the first page has settled, so that its full drawing is not counted.
  window->PageView->installEventFilter(&recorder);
  const QRect changed(10, 12, 8, 6);
  struct TStep {
    const char* What;
    QRegion Painted;
  };
  const TStep steps[] = {{"a delta", QRegion(changed)},
                         {"an unchanged picture", QRegion()},
                         {"a whole picture", QRegion(window->PageView->rect())}};
  for (const TStep& step : steps) {
    // The recorder joins regions across events, so it must be emptied before each step or the
    // delta's rectangle would show up in the next one.
    recorder.Painted = QRegion();
    window->ReGetClick();
    ASSERT_TRUE(WaitIdle()) << step.What;
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents(); // the drawing asked for (a grab would draw all)
    }
    EXPECT_EQ(recorder.Painted, step.Painted) << step.What;
    if (step.Painted == QRegion(changed)) {
      // What is on the screen is the new picture, drawn only where it changed.
      const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
      const QPoint origin = window->PageView->mapTo(window.get(), QPoint(0, 0));
      // The first two points are opposite corners inside the change, the next three lie one pixel
      // outside it, and (63, 47) is the picture's last pixel.
      for (const QPoint p : {QPoint(10, 12), QPoint(17, 17), QPoint(9, 12), QPoint(18, 17),
                             QPoint(10, 18), QPoint(63, 47)}) {
        const uint32_t want = changed.contains(p) ? blue : red;
        EXPECT_EQ(screen.pixel(origin + p) | 0xFF000000u, want) << p.x() << "," << p.y();
      }
    }
  }
  window->PageView->removeEventFilter(&recorder);
}

TEST_F(PageView, ZoomChangeStoresTheZoomAndAsksForThePageAgain) {
  OpenWindow();
  ShowPicture(100, 60);
  // Selecting the entry is enough: the change handler stores the zoom and sends the request
  // without a further call.
  window->ZoomChoice->setCurrentIndex(7);
  EXPECT_EQ(window->GetZoom(), "1.2");
  EXPECT_EQ(Prefs->GetZoom(), "1.2");
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "z"), "1.2");
  EXPECT_EQ(Field(FormPosts()[0], "Fn"), "St");

  window->SetZoom("0.50"); // no exact entry: the selection stays
  EXPECT_EQ(window->GetZoom(), "1.2");
}

TEST_F(PageView, AResizedWindowAsksForThePageAgainOnceItHasSettled) {
  OpenWindow();
  EXPECT_EQ(window->ResizeTimer.Interval(), 300u);
  window->UrlField->setText("http://example.com/fitted");
  window->UrlAck();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  // Opening the window may itself have started the timer; it has to run out before the count shows
  // that this caused no request.
  ASSERT_TRUE(PumpUntil([this] { return !window->ResizeTimer.Enabled(); }));
  ASSERT_EQ(FormPosts().size(), 1u); // the window as it opened asks nothing

  // Several steps of one resize: one request, at the size it ends with.
  const QSize start = window->size();
  // The window shrinks by 20, 40 and 60 pixels in width, with far less than the timer's 300 ms
  // between the steps, so the request may come only after the last.
  for (int step = 1; step <= 3; ++step) {
    window->resize(start - QSize(20 * step, 10 * step));
    QCoreApplication::processEvents();
    EXPECT_EQ(FormPosts().size(), 1u) << "asked before the resize settled";
  }
  ASSERT_TRUE(PumpUntil([this] { return FormPosts().size() == 2; }));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Field(FormPosts()[1], "Fn"), "St");
  EXPECT_EQ(Field(FormPosts()[1], "w"), std::to_string(window->PageViewWidth()));
  EXPECT_EQ(Field(FormPosts()[1], "h"), std::to_string(window->PageViewHeight()));
  // Waits for the timer once more, so that a second request for the same resize would be noticed.
  ASSERT_TRUE(PumpUntil([this] { return !window->ResizeTimer.Enabled(); }));
  EXPECT_EQ(FormPosts().size(), 2u);

  // Not while a request runs: the new size is asked for after it.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  window->ReloadClick();
  ASSERT_TRUE(server.WaitForRequests(3, "/"));
  // Going back to the starting size makes the view differ from the size the held request asked
  // for, so a follow-up is due.
  window->resize(start);
  QCoreApplication::processEvents();
  // Two of the timer's intervals pass while the request is held.
  PumpUntil([] { return false; }, std::chrono::milliseconds(600));
  EXPECT_EQ(FormPosts().size(), 3u);
  // Stalling is switched off before the release, because the follow-up leaves soon after the held
  // request ends and would otherwise be held too.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = false; });
  server.ReleaseStalls();
  ASSERT_TRUE(PumpUntil([this] { return FormPosts().size() == 4; }));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Field(FormPosts()[3], "Fn"), "St");
  EXPECT_EQ(Field(FormPosts()[3], "w"), std::to_string(window->PageViewWidth()));
}

TEST_F(PageView, TheBarsAroundTheViewChangingItsHeightAskForThePageAtTheNewSize) {
  OpenWindow();
  LoadTyped("http://example.com/bars");
  ASSERT_TRUE(PumpUntil([this] { return !window->ResizeTimer.Enabled(); }));
  ASSERT_EQ(FormPosts().size(), 1u);
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // Each change starts from the state the one before it left, so the order is part of the test:
  // bars are hidden and shown in mixed combinations, not one at a time.
  const Change changes[] = {
      {"edit panel hidden", [this] { window->EditPanel->hide(); }},
      {"status bar hidden", [this] { window->StatusBar->hide(); }},
      {"download bar shown", [this] { window->DownloadBar->show(); }},
      {"edit panel shown", [this] { window->EditPanel->show(); }},
      {"download bar hidden", [this] { window->DownloadBar->hide(); }},
      {"status bar shown", [this] { window->StatusBar->show(); }},
  };
  for (const Change& change : changes) {
    const std::string askedBefore = Field(FormPosts().back(), "h");
    change.apply();
    QCoreApplication::processEvents();
    ASSERT_TRUE(PumpUntil([this] { return !window->ResizeTimer.Enabled(); })) << change.what;
    ASSERT_TRUE(WaitIdle());
    // The picture asked last fits the view as it is now: asked again when the height it needs
    // changed (a download bar's height is asked with the view already).
    const std::string fits = std::to_string(FitToWindowSize(*window, *Prefs).Height);
    EXPECT_EQ(Field(FormPosts().back(), "h"), fits) << change.what;
    // If the needed height is the same as before, no new request is due and the last form may be
    // an older one, so its action is checked only after a change.
    if (fits != askedBefore) {
      EXPECT_EQ(Field(FormPosts().back(), "Fn"), "St") << change.what;
    }
  }
}

// With both of these modes the size asked for does not follow the window, so a resize gives no
// reason for a new request.
class FixedSizes : public PageView {
  void ChangeSettings() override {
    Prefs->SetWidthMode(1);
    Prefs->SetHeightMode(2);
  }
};

TEST_F(FixedSizes, AResizedWindowAsksNothing) {
  OpenWindow();
  window->UrlField->setText("http://example.com/fixed");
  window->UrlAck();
  ASSERT_TRUE(WaitIdle());
  window->resize(window->size() - QSize(30, 30));
  QCoreApplication::processEvents();
  ASSERT_TRUE(PumpUntil([this] { return !window->ResizeTimer.Enabled(); }));
  // The timer has run out by now; this extra turn lets anything it queued go out before the
  // requests are counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(FormPosts().size(), 1u);
}

TEST_F(PageView, DestroyDTObjReleasesThePictureAndDeletesItsFile) {
  OpenWindow();
  ShowPicture(50, 40);
  const std::string file = FreeTempName("Img", 5, ".tmp");
  // The temporary stream closes the file at the end of this statement, so the file exists and is
  // no longer open when DestroyDTObj deletes it.
  std::ofstream(ResolvePath(file)) << "picture";
  window->CurrentPage->ImageFile = file;
  window->DestroyDTObj();
  EXPECT_EQ(window->CurrentPage->PictureObject, nullptr);
  EXPECT_EQ(window->CurrentPage->DrawHandle, nullptr);
  EXPECT_FALSE(PathExists(file));
  window->DestroyDTObj(); // nothing left: changes nothing
  // Drawing without a picture must work as well and gives the white view shown before the first
  // page.
  EXPECT_EQ(Drawn().pixel(5, 5), qRgb(255, 255, 255));
}

} // namespace
} // namespace orvani::test
