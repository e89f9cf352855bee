// The page view: the page picture drawn unscaled at the scroll positions, the empty view before
// the first page, the scrollbars that follow the picture size, the wheel that scrolls locally and
// then asks the server for the next screen, and the zoom choice.
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QtMath>
#include <cstdio>
#include <memory>

#include "app/session.h"
#include "browser/arrivingpicture.h"
#include "browser/mainwinunit_qt.h"
#include "browser/pagedrawplan.h"
#include "browser/scrollrules.h"
#include "browser/zoomchoice.h"
#include "platform/aboutunit_qt.h"
#include "platform/os/drawers.h"
#include "platform/qt/drawarea_qt.h"
#include "protocol/wrpwire.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

// The empty-view pen leaves the switch and shares the final return, so a value outside the listed
// pens is drawn white too.
QColor PenColour(const QWidget* view, TPen pen) {
  switch (pen) {
  case kPenBackground:
    return view->palette().color(QPalette::Window);
  case kPenText:
    return Qt::black;
  case kPenEmptyView:
    break;
  }
  return Qt::white;
}

// TRect excludes its right and bottom edges while QRect's corner points belong to it, hence the
// minus one: Left 0 and Right 10 give a width of 10 ending at x 9. A TRect with Left == Right
// becomes an empty QRect.
QRect ToQRect(const TRect& r) {
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

} // namespace

void TMainWindow::DrawEvent(QPainter& painter, const QRect& rect) {
  const TRect view{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
  const int32_t width = view.Right - view.Left;
  const int32_t height = view.Bottom - view.Top;
  if (width != LastViewWidth || height != LastViewHeight) {
    UpdateScrollbar(PageWidth, PageHeight);
  }
  LastViewWidth = width;
  LastViewHeight = height;
  // The part that needs drawing: the painter's clip when the toolkit asked for less than all.
  const QRect dirty = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : rect;

  const TPictureObject* picture = CurrentPage->PictureObject.get();
  if (picture != nullptr) {
    const TPictureDraw plan = PlanPictureDraw(view, HScroller->value(), VScroller->value(),
                                              CurrentPage->Width, CurrentPage->Height);
    const TPixelBuffer& pixels = picture->Pixels();
    // Only the part of the picture inside both the view and the area to draw is touched; the
    // pixels are drawn where they are, without a copy. A page being replaced holds only the rows
    // that were on screen; the rest of it shows as the empty view.
    const QRect wanted = ToQRect(plan.Source).intersected(dirty.translated(-plan.X, -plan.Y));
    const QRect held(0, pixels.Top, pixels.Width, pixels.HeldRows());
    const QRect source = wanted.intersected(held);
    if (source != wanted.intersected(QRect(0, 0, pixels.Width, pixels.Height))) {
      painter.fillRect(wanted.translated(plan.X, plan.Y), PenColour(PageView, kPenEmptyView));
    }
    if (!source.isEmpty()) {
      const QImage image(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Width,
                         pixels.HeldRows(), qsizetype(pixels.Width) * 4,
                         picture->HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      const QPoint target = source.topLeft() + QPoint(plan.X, plan.Y);
      if (picture->HasAlpha()) {
        painter.fillRect(QRect(target, source.size()), PenColour(PageView, kPenEmptyView));
      }
      painter.drawImage(target, image, source.translated(0, -pixels.Top));
    }
    for (const TRect& fill : plan.Fills) {
      painter.fillRect(ToQRect(fill), PenColour(PageView, kPenBackground));
    }
    DrawArrivingRows(painter, view, dirty);
    return;
  }

  painter.fillRect(rect, PenColour(PageView, kPenEmptyView));
  if (!OwnServer) {
    // The warning is text in the view's font: laid out and drawn in the layout's units.
    const qreal ratio = PageView->devicePixelRatioF();
    painter.save();
    painter.scale(ratio, ratio);
    const TRect logicalView{qRound(rect.left() / ratio), qRound(rect.top() / ratio),
                            qRound((rect.left() + rect.width()) / ratio),
                            qRound((rect.top() + rect.height()) / ratio)};
    const QFontMetrics metrics(PageView->font());
    const auto textWidth = [&metrics](const std::string& text) {
      return static_cast<int32_t>(metrics.horizontalAdvance(QString::fromLatin1(text.c_str())));
    };
    painter.setPen(PenColour(PageView, kPenText));
    painter.setFont(PageView->font());
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const TTextLine& line :
         PlanPublicServerWarning(logicalView, textWidth, metrics.height())) {
      painter.drawText(QPoint(line.X, line.Y), QString::fromLatin1(line.Text.c_str()));
    }
    painter.restore();
  }
  DrawArrivingRows(painter, view, dirty);
}

TPictureDraw TMainWindow::ArrivingPlan(const TRect& view) const {
  const TPictureObject& picture = *Arriving.Picture;
  return PlanPictureDraw(view, HScroller->value(), ScrollToTop ? 0 : VScroller->value(),
                         picture.Width(), picture.Height());
}

void TMainWindow::PictureRowsEvent(const TArrivingRows& rows) {
  // Only the newest request's picture is shown while it arrives.
  if (RunningRequests.empty() || RunningRequests.back().Number != rows.Request || !rows.Picture) {
    return;
  }
  const int32_t before = Arriving.Picture == rows.Picture ? Arriving.Rows : 0;
  Arriving = rows;
  const QSize area = PageView->DeviceSize();
  const TRect band =
      ArrivedViewBand(ArrivingPlan({0, 0, area.width(), area.height()}), before, rows.Rows);
  if (band.Right > band.Left) {
    PageView->RedrawPart(ToQRect(band));
  }
}

TViewStand TMainWindow::ViewStand() const {
  const QSize area = PageView->DeviceSize();
  return {CurrentPage->Width, CurrentPage->Height, area.width(),
          area.height(),      HScroller->value(),  VScroller->value()};
}

void TMainWindow::RedrawView(const std::optional<std::vector<TRect>>& parts) {
  if (!parts) {
    PageView->Redraw();
    return;
  }
  for (const TRect& part : *parts) {
    PageView->RedrawPart(ToQRect(part));
  }
}

// The rows of the arriving picture in the view, over whatever was drawn there before.
void TMainWindow::DrawArrivingRows(QPainter& painter, const TRect& view, const QRect& dirty) {
  if (!Arriving.Picture) {
    return;
  }
  const TPictureDraw plan = ArrivingPlan(view);
  const TPixelBuffer& pixels = Arriving.Picture->Pixels();
  const QRect source = ToQRect(ArrivedSource(plan, Arriving.Rows))
                           .intersected(dirty.translated(-plan.X, -plan.Y))
                           .intersected(QRect(0, 0, pixels.Width, Arriving.Rows));
  if (source.isEmpty()) {
    return;
  }
  // Only rows the fetch thread reported as done are read; it writes the rows below them.
  const QImage image(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Width,
                     Arriving.Rows, qsizetype(pixels.Width) * 4,
                     Arriving.Picture->HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const QPoint target = source.topLeft() + QPoint(plan.X, plan.Y);
  if (Arriving.Picture->HasAlpha()) {
    painter.fillRect(QRect(target, source.size()), PenColour(PageView, kPenEmptyView));
  }
  painter.drawImage(target, image, source);
}

// A Qt bar's maximum is its last scroll position, so the total adds the page step: maximum 400 and
// page step 600 give 1000. isHidden reads the bar's own flag, whereas isVisible would also be
// false while a parent window is closed.
TScrollbarState TMainWindow::ScrollbarState(const QScrollBar& bar) const {
  TScrollbarState state;
  state.Visible = bar.pageStep();
  state.Total = bar.maximum() + bar.pageStep();
  state.Position = bar.value();
  state.Shown = !bar.isHidden();
  return state;
}

// The range must be set before the value, because setValue clamps to the current range: position
// 700 would be cut to 400 while the old maximum is still 400.
void TMainWindow::ApplyScrollbarState(QScrollBar& bar, const TScrollbarState& state) {
  bar.setPageStep(state.Visible);
  bar.setRange(0, state.MaxPosition());
  bar.setValue(state.Position);
  bar.setVisible(state.Shown);
}

void TMainWindow::UpdateScrollbar(int32_t width, int32_t height) {
  PageWidth = width;
  PageHeight = height;
  TScrollSettings settings;
  settings.AutoHideScroll = Prefs->GetAutoHideScroll();
  settings.DownloadBarShown = DownloadBarShown();
  settings.DownloadBarHeight = DownloadBarHeight();

  TScrollbarState vertical = ScrollbarState(*VScroller);
  if (UpdateVerticalScrollbar(vertical, PageHeight, PageViewHeight(), settings)) {
    ApplyScrollbarState(*VScroller, vertical);
  }
  TScrollbarState horizontal = ScrollbarState(*HScroller);
  if (UpdateHorizontalScrollbar(horizontal, PageWidth, PageViewWidth(), settings)) {
    ApplyScrollbarState(*HScroller, horizontal);
  }
}

// No position is passed on; DrawEvent reads both bars itself when the redraw comes.
void TMainWindow::ScrollerMove() {
  PageView->Redraw();
}

void TMainWindow::WindowResized() {
  ResizeTimer.SetEnabled(true);
}

void TMainWindow::ResizeTimerEvent() {
  if (RequestInProgress()) {
    return; // the timer goes on: the answer of the running request is looked at after it
  }
  ResizeTimer.SetEnabled(false);
  if (CurrentPage->Url.empty() || FitToWindowSize(*this, *Prefs) == Loads.AskedSize()) {
    return;
  }
  ReGetClick();
}

void TMainWindow::MouseWheel(bool up, bool& handled) {
  handled = true;
  const TWheelResult step =
      WheelStep(ScrollbarState(*VScroller), up, RequestInProgress(), Prefs->GetHeightMode());
  switch (step.Action) {
  case TWheelAction::Scrolled:
    VScroller->setValue(step.NewPosition);
    return;
  case TWheelAction::PageDown:
  case TWheelAction::PageUp:
    LoadPage(wire::kActionField,
             step.Action == TWheelAction::PageDown ? wire::kPageDown : wire::kPageUp, "");
    if (step.ScrollToTop) {
      ScrollToTop = true;
    }
    return;
  case TWheelAction::Nothing:
    return;
  }
}

void TMainWindow::ZoomChange() {
  const std::string zoom = GetZoom();
  Prefs->SetZoom(zoom);
  LoadPage(wire::kActionField, wire::kReGet, "");
}

std::string TMainWindow::GetZoom() const {
  return ZoomTextAt(ZoomChoice->currentIndex());
}

double TMainWindow::DevicePixelRatio() const {
  return PageView->devicePixelRatioF();
}

void TMainWindow::ZoomStepKey(int steps) {
  if (ZoomChoice->isEnabled()) {
    ZoomChoice->setCurrentIndex(ZoomIndexStepped(ZoomChoice->currentIndex(), steps));
  }
}

void TMainWindow::ZoomNormalKey() {
  if (ZoomChoice->isEnabled()) {
    ZoomChoice->setCurrentIndex(kNormalZoomIndex);
  }
}

void TMainWindow::SetZoom(const std::string& zoom) {
  ZoomChoice->setCurrentIndex(ZoomIndexFor(zoom, ZoomChoice->currentIndex()));
}

void TMainWindow::PictureArriving() {
  KeepShownPartOfPage();
}

void TMainWindow::KeepShownPartOfPage() {
  // Only once the next picture is there to be decoded: a request that fails or is stopped before
  // that leaves the page shown whole, and it can be scrolled while the request runs.
  if (CurrentPage->PictureObject) {
    CurrentPage->PictureObject->KeepRows(VScroller->value(), LastViewHeight);
  }
}

void TMainWindow::DestroyDTObj() {
  Loads.ReleaseShownPicture();
}

// The namespace qualifier is needed: a plain DrawLogo would find this method and call itself
// without end.
void TMainWindow::DrawLogo(QPainter& painter, const QRect& rect) {
  // Nothing is drawn while the program logo is not loaded.
  orvani::DrawLogo(painter, rect);
}

} // namespace orvani
