// Redrawing the page view while scrolling, offscreen: a 1280 x 1024 view over pictures 1280 pixels
// wide and 2048 or 16384 high. A frame is one scroll step of 50 pixels and the view's repaint
// through the toolkit (DrawEvent into the window's backing store); the figure should not depend on
// the picture's height, since only the visible part is drawn. A second benchmark draws straight
// into an image, without the toolkit's repaint around it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/session.h"
#include "browser/mainwinunit_qt.h"
#include "platform/qt/application_qt.h"
#include "platform/qt/drawarea_qt.h"
#include "settings/prefsunit.h"
#include "support/scratchdir.h"
#include "support/testpictures.h"

namespace orvani {
namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 1024;

// One application, settings in a scratch drawer, and a main window whose page view is 1280 x 1024.
struct TBench {
  TBench() {
    ::setenv("ORVANI_HOME", (scratch.Path() + "/home").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "pageview_qt_bench";
    static char* argv[] = {name, nullptr};
    qtApp = std::make_unique<TQtApplication>(argc, argv);
    app = std::make_unique<TApplication>();
    std::filesystem::create_directories(scratch.Path() + "/home");
    CreatePrefs(scratch.Path() + "/home/Orvani.ini");
    OwnServer = true;
    OrvaniBaseURL = "http://127.0.0.1:9";
    window = std::make_unique<TMainWindow>();
    window->show();
    for (int i = 0; i < 50 && window->PageView->size() != QSize(kViewWidth, kViewHeight); ++i) {
      const QSize view = window->PageView->size();
      window->resize(window->size() +
                     QSize(kViewWidth - view.width(), kViewHeight - view.height()));
      QCoreApplication::processEvents();
    }
  }
  ~TBench() {
    window.reset();
    DestroyPrefs();
  }

  void ShowPicture(int height) {
    if (shownHeight == height) {
      return;
    }
    const std::string png = test::MakePicture(test::TPictureFormat::Png, kViewWidth, height);
    std::shared_ptr<TPictureObject> picture =
        TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    window->DestroyDTObj();
    window->CurrentPage->PictureObject = picture;
    window->CurrentPage->Width = kViewWidth;
    window->CurrentPage->Height = height;
    window->UpdateScrollbar(kViewWidth, height);
    QCoreApplication::processEvents();
    shownHeight = height;
  }

  test::TScratchDir scratch;
  std::unique_ptr<TQtApplication> qtApp;
  std::unique_ptr<TApplication> app;
  std::unique_ptr<TMainWindow> window;
  int shownHeight = 0;
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

void BM_ScrollAndRepaint(benchmark::State& state) {
  TBench& bench = Bench();
  bench.ShowPicture(static_cast<int>(state.range(0)));
  TMainWindow& w = *bench.window;
  if (w.PageView->size() != QSize(kViewWidth, kViewHeight) || w.VScroller->maximum() <= 0) {
    state.SkipWithError("the page view did not get its size");
    return;
  }
  int position = 0;
  for (auto _ : state) {
    position += 50;
    if (position > w.VScroller->maximum()) {
      position = 0;
    }
    w.VScroller->setValue(position);
    w.PageView->repaint();
  }
  state.counters["view_w"] = w.PageView->width();
  state.counters["view_h"] = w.PageView->height();
}
BENCHMARK(BM_ScrollAndRepaint)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_DrawEventIntoImage(benchmark::State& state) {
  TBench& bench = Bench();
  bench.ShowPicture(static_cast<int>(state.range(0)));
  TMainWindow& w = *bench.window;
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  int position = 0;
  for (auto _ : state) {
    position += 50;
    if (position > w.VScroller->maximum()) {
      position = 0;
    }
    w.VScroller->setValue(position);
    QPainter painter(&target);
    w.DrawEvent(painter, QRect(0, 0, kViewWidth, kViewHeight));
  }
  benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(BM_DrawEventIntoImage)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
