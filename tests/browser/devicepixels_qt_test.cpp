// The page view in device pixels on a desktop with a scale factor: the sizes asked of the server
// (w, h, mh) are the view's size in device pixels, the picture is drawn one picture pixel per
// device pixel, and pointer positions are sent as picture pixels. The scale factor is fixed when
// the Qt application starts, so each factor runs in a child process of this test program
// (QT_SCALE_FACTOR=2 and 1.5), which runs the tests of "AtScale" that are skipped otherwise.
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <cmath>
#include <cstdlib>

#include "browser/mainwintestenv.h"
#include "platform/qt/drawarea_qt.h"
#include "support/childprocess.h"
#include "support/testpictures.h"

namespace orvani::test {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

constexpr const char* kChildMarker = "ORVANI_DEVICE_PIXELS_CHILD";

// The scale factor the child runs under (QT_SCALE_FACTOR), 0 in the parent.
double ChildScale() {
  if (std::getenv(kChildMarker) == nullptr || std::getenv("QT_SCALE_FACTOR") == nullptr) {
    return 0;
  }
  return std::atof(std::getenv("QT_SCALE_FACTOR"));
}

class AtScale : public TMainWindowTest {
protected:
  void SetUp() override {
    scale_ = ChildScale();
    if (scale_ == 0) {
      GTEST_SKIP() << "runs in the child processes of DevicePixels";
    }
    TMainWindowTest::SetUp();
    // A picture larger than the view in both directions: the whole view shows picture.
    server.Configure([](TWrpDoubleConfig& c) {
      c.PictureWidth = 3000;
      c.PictureHeight = 3000;
    });
    OpenWindow();
    ASSERT_DOUBLE_EQ(window->PageView->devicePixelRatioF(), scale_);
  }

  // The view's size in device pixels, computed from its size in the layout's units.
  QSize DeviceView() const {
    return QSize(static_cast<int>(std::lround(window->PageView->width() * scale_)),
                 static_cast<int>(std::lround(window->PageView->height() * scale_)));
  }

  void Mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* view = window->PageView;
    QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  }

  double scale_ = 0;
};

TEST_F(AtScale, TheServerIsAskedForTheViewsDevicePixels) {
  LoadTyped("http://example.com/sized");
  ASSERT_EQ(FormPosts().size(), 1u);
  const QSize device = DeviceView();
  EXPECT_EQ(window->PageViewWidth(), device.width());
  EXPECT_EQ(window->PageViewHeight(), device.height());
  EXPECT_EQ(Field(FormPosts()[0], "w"), std::to_string(device.width()));
  EXPECT_EQ(Field(FormPosts()[0], "h"), std::to_string(device.height()));
  EXPECT_EQ(Field(FormPosts()[0], "mh"), std::to_string(device.height()));
  // The page is laid out at the screen's scale: the chosen zoom "0.8" times the ratio.
  EXPECT_EQ(Field(FormPosts()[0], "z"), scale_ == 2 ? "1.6" : "1.2");
  EXPECT_EQ(window->GetZoom(), "0.8");
  // The scrollbars count picture pixels: a view's worth of device pixels is one page.
  EXPECT_EQ(window->VScroller->pageStep(), device.height());
  EXPECT_EQ(window->VScroller->maximum(), 3000 - device.height());
}

TEST_F(AtScale, ThePictureIsDrawnOnePixelPerDevicePixel) {
  LoadTyped("http://example.com/drawn");
  window->HScroller->setValue(31);
  window->VScroller->setValue(101);
  const QImage image = window->PageView->grab().toImage();
  ASSERT_EQ(image.size(), DeviceView());
  const TPixelBuffer& pixels = window->CurrentPage->PictureObject->Pixels();
  const auto picturePixel = [&pixels](int x, int y) {
    return pixels.Pixels[size_t(y) * size_t(pixels.Width) + size_t(x)] | 0xFF000000u;
  };
  // Neighbouring pixels too: a magnified picture would repeat each pixel.
  for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(2, 1), QPoint(3, 3), QPoint(17, 29),
                         QPoint(image.width() - 1, image.height() - 1),
                         QPoint(image.width() - 2, image.height() - 1)}) {
    EXPECT_EQ(image.pixel(p) | 0xFF000000u, picturePixel(p.x() + 31, p.y() + 101))
        << p.x() << "," << p.y();
  }
}

TEST_F(AtScale, PointerPositionsAreSentInPicturePixels) {
  LoadTyped("http://example.com/clicked");
  window->VScroller->setValue(400);
  const QPointF press(10, 20);
  Mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(WaitIdle());
  const auto clicks = server.RequestsTo("/map/");
  ASSERT_EQ(clicks.size(), 1u);
  const int x = static_cast<int>(std::floor(10 * scale_));
  const int y = static_cast<int>(std::floor(20 * scale_)) + 400;
  const std::string point = std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(clicks[0].Target, "/map/1.map?" + point + "," + point);

  // The status line shows the picture position under a moving pointer.
  Mouse(QEvent::MouseMove, QPointF(101, 7), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(window->StatusLine->text().toStdString(),
            std::to_string(static_cast<int>(std::floor(101 * scale_))) + "," +
                std::to_string(static_cast<int>(std::floor(7 * scale_)) + 400));
}

TEST_F(AtScale, APartAskedInDevicePixelsIsDrawnAndLittleMore) {
  LoadTyped("http://example.com/part");
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents(); // the drawings the load asked for
  }
  QRect drawn;
  window->PageView->OnDraw = [&drawn](QPainter& painter, const QRect&) {
    drawn |= painter.clipBoundingRect().toAlignedRect();
  };
  const QRect part(101, 53, 7, 5); // device pixels
  window->PageView->RedrawPart(part);
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(drawn.contains(part))
      << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
  EXPECT_TRUE(part.adjusted(-4, -4, 4, 4).contains(drawn))
      << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
}

// The parent: runs the tests above in a child process at each scale factor.
class DevicePixels : public ::testing::TestWithParam<const char*> {};

TEST_P(DevicePixels, AtTheScaleFactor) {
  if (ChildScale() != 0) {
    GTEST_SKIP() << "the child runs AtScale only";
  }
  std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                          std::string("QT_SCALE_FACTOR=") + GetParam(),
                                          std::string(kChildMarker) + "=1", "PATH=/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME")) {
    environment.push_back(std::string("HOME=") + home);
  }
  TChildProcess child("/proc/self/exe", {"--gtest_filter=AtScale.*"}, environment);
  int exitCode = -1;
  ASSERT_TRUE(child.WaitForExit(std::chrono::minutes(2), exitCode)) << child.Output();
  EXPECT_EQ(exitCode, 0) << child.Output();
  EXPECT_NE(child.Output().find("[  PASSED  ] 4 tests."), std::string::npos) << child.Output();
}

INSTANTIATE_TEST_SUITE_P(Factors, DevicePixels, ::testing::Values("2", "1.5"),
                         [](const auto& info) {
                           return std::string(info.param) == "2" ? "Two" : "OneAndAHalf";
                         });

} // namespace
} // namespace orvani::test
