// Building the main window's components: the top row, the edit panel, the page area with its
// scrollbars, the download bar and the status bar.
#include "browser/mainwinunit_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/session.h"
#include "browser/guardedaction.h"
#include "browser/zoomchoice.h"
#include "platform/aboutunit_qt.h"
#include "platform/os/requesters.h"
#include "platform/os/threads.h"
#include "platform/pictures/artwork.h"
#include "platform/pictures/picture.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/picture_qt.h"
#include "platform/qt/sleep_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "platform/ssldisplayunit_qt.h"
#include "protocol/fetchstatus.h"
#include "protocol/getposthreadunit.h"
#include "protocol/networkthread.h"
#include "search/searchurl.h"
#include "session/loadingpagewin_qt.h"
#include "session/wrpstartthread.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

constexpr int kScrollerSingleStep = 20; // pixels per click on a scrollbar's arrow

// A horizontal group without frame and without spacing between its children.
QHBoxLayout* TightRow(QWidget* group) {
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

QPushButton* TextButton(const char* label, const char* objectName, const char* helpNode,
                        QWidget* parent) {
  auto* button = new QPushButton(LiteralLabel(label), parent);
  button->setObjectName(objectName);
  SetFixedWidthOfText(button, LiteralLabel(label));
  SetHelpNode(button, helpNode);
  return button;
}

// A navigation button showing one of our own pictures (the style's standard icons would cost a
// look-up in the desktop's icon theme at every start).
QPushButton* ImageButton(std::span<const unsigned char> picture, const char* objectName,
                         QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  const auto decoded = TPictureObject::LoadFromMemory(picture.data(), picture.size());
  if (decoded) {
    button->setIcon(QIcon(QPixmap::fromImage(ObtainDrawHandle(*decoded).copy())));
    button->setIconSize(QSize(decoded->Width(), decoded->Height()));
  } else {
    std::cout << "Navigation picture: " << PictureErrorText(PictureLastError()) << std::endl;
  }
  SetHelpNode(button, "NaviButtons");
  return button;
}

// A frameless label whose width is fixed to the width of widthText; the text keeps to the right
// so that its words stay visible inside that width.
QLabel* FixedLabel(const char* text, const char* widthText, const char* helpNode, QWidget* parent) {
  auto* label = new QLabel(LiteralLabel(text), parent);
  SetFixedWidthOfText(label, LiteralLabel(widthText));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetHelpNode(label, helpNode);
  return label;
}

// Connects a button's click to a window action that runs guarded.
template <typename Action> void OnClick(QPushButton* button, QObject* context, Action action) {
  QObject::connect(button, &QPushButton::clicked, context, [action] { RunGuarded(action); });
}

} // namespace

void TMainWindow::BuildTopRow(QWidget* parent) {
  auto* group = new QWidget(parent);
  group->setObjectName("TopRow");
  QHBoxLayout* row = TightRow(group);
  BackButton = ImageButton(BackPicture, "BackButton", group);
  ForwardButton = ImageButton(ForwardPicture, "ForwardButton", group);
  StopButton = ImageButton(StopPicture, "StopButton", group);
  UrlField = new QLineEdit(QStringLiteral("https://"), group);
  UrlField->setObjectName("UrlField");
  SetHelpNode(UrlField, "UrlEdit");
  ClearUrlButton = TextButton("X", "ClearUrlButton", "UrlEdit", group);
  EditPanelButton = TextButton("V", "EditPanelButton", "UrlEdit", group);
  for (QWidget* w :
       {static_cast<QWidget*>(BackButton), static_cast<QWidget*>(ForwardButton),
        static_cast<QWidget*>(StopButton), static_cast<QWidget*>(UrlField),
        static_cast<QWidget*>(ClearUrlButton), static_cast<QWidget*>(EditPanelButton)}) {
    row->addWidget(w);
  }
  parent->layout()->addWidget(group);

  OnClick(BackButton, this, [this] { BackClick(); });
  OnClick(ForwardButton, this, [this] { ForwardClick(); });
  OnClick(StopButton, this, [this] { StopClick(); });
  // Return in UrlField runs UrlAck as a typed address (see BuildKeys).
  OnClick(ClearUrlButton, this, [this] { ClearUrlClick(); });
  OnClick(EditPanelButton, this, [this] { ShowEditPanelClick(); });
}

void TMainWindow::BuildEditPanel(QWidget* parent) {
  EditPanel = new QWidget(parent);
  EditPanel->setObjectName("EditPanel");
  QHBoxLayout* row = TightRow(EditPanel);
  ReGetButton = TextButton("ReGet", "ReGetButton", "ReloadButtons", EditPanel);
  ReloadButton = TextButton("Reload", "ReloadButton", "ReloadButtons", EditPanel);
  QLabel* zoomLabel = FixedLabel("  Zoom", "Zoom", "ReloadButtons", EditPanel);
  ZoomChoice = new QComboBox(EditPanel);
  ZoomChoice->setObjectName("ZoomChoice");
  SetHelpNode(ZoomChoice, "ReloadButtons");
  for (const std::string& entry : ZoomEntries()) {
    ZoomChoice->addItem(QString::fromStdString(entry));
  }
  QLabel* sendLabel = FixedLabel("  Send Text:", "Send Text:", "SendText", EditPanel);
  SendTextField = new QLineEdit(EditPanel);
  SendTextField->setObjectName("SendTextField");
  SetHelpNode(SendTextField, "SendText");
  MoreTextButton = TextButton("...", "MoreTextButton", "SendText", EditPanel);
  SendButton = TextButton("Send", "SendButton", "SendText", EditPanel);
  SendReturnButton = TextButton("Send Return", "SendReturnButton", "SendText", EditPanel);
  SendBackspaceButton = TextButton("Send Backspace", "SendBackspaceButton", "SendText", EditPanel);

  row->addWidget(ReGetButton);
  row->addWidget(ReloadButton);
  row->addWidget(zoomLabel);
  row->addWidget(ZoomChoice);
  row->addStretch(1);
  row->addWidget(sendLabel);
  row->addWidget(SendTextField, 1);
  row->addWidget(MoreTextButton);
  row->addWidget(SendButton);
  row->addWidget(SendReturnButton);
  row->addWidget(SendBackspaceButton);
  parent->layout()->addWidget(EditPanel);

  OnClick(ReGetButton, this, [this] { ReGetClick(); });
  OnClick(ReloadButton, this, [this] { ReloadClick(); });
  // The stored zoom is applied before the change event is wired, so that it loads nothing.
  ZoomChoice->setCurrentIndex(kInitialZoomIndex);
  SetZoom(Prefs->GetZoom());
  connect(ZoomChoice, &QComboBox::currentIndexChanged, this,
          [this] { RunGuarded([this] { ZoomChange(); }); });
  // The send-text bar's field and buttons get their handlers with the page input.
}

void TMainWindow::BuildPageArea(QWidget* parent) {
  auto* area = new QWidget(parent);
  area->setObjectName("PageArea");
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* upper = new QWidget(area);
  QHBoxLayout* row = TightRow(upper);

  PageView = new TDrawArea(upper);
  PageView->setObjectName("PageView");
  PageView->SetSizes(QSize(100, 50), QSize(10000, 10000), QSize(601, 850));
  PageView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The page is the server's picture shown one picture pixel per screen pixel: the view draws,
  // measures and reports the pointer in device pixels.
  PageView->SetDevicePixels(true);
  // Whatever changes the view's size (the window, the edit panel, the download or status bar)
  // may ask for the page at the new size once the change has settled.
  PageView->OnResize = [this] { WindowResized(); };
  // The draw handler gets the whole view; the painter's clip holds the part to draw.
  PageView->OnDraw = [this](QPainter& painter, const QRect&) {
    RunGuarded([&] { DrawEvent(painter, QRect(QPoint(), PageView->DeviceSize())); });
  };
  PageView->OnWheel = [this](bool up, uint16_t) {
    bool handled = false;
    RunGuarded([&] { MouseWheel(up, handled); });
    return handled;
  };
  VScroller = new QScrollBar(Qt::Vertical, upper);
  VScroller->setObjectName("VScroller");
  HScroller = new QScrollBar(Qt::Horizontal, area);
  HScroller->setObjectName("HScroller");
  for (QScrollBar* bar : {VScroller, HScroller}) {
    bar->setRange(0, 0);
    bar->setPageStep(0);
    bar->setSingleStep(kScrollerSingleStep);
    connect(bar, &QScrollBar::valueChanged, this,
            [this] { RunGuarded([this] { ScrollerMove(); }); });
  }
  row->addWidget(PageView, 1);
  row->addWidget(VScroller);
  column->addWidget(upper, 1);
  column->addWidget(HScroller);
  static_cast<QBoxLayout*>(parent->layout())->addWidget(area, 1);
}

void TMainWindow::BuildDownloadBar(QWidget* parent) {
  DownloadBar = new QWidget(parent);
  DownloadBar->setObjectName("DownloadBar");
  SetHelpNode(DownloadBar, "DownloadBar");
  auto* row = new QHBoxLayout(DownloadBar);
  row->setContentsMargins(0, 0, 0, 0);
  DownloadLabel = new QLabel(DownloadBar);
  DownloadLabel->setObjectName("DownloadLabel");
  DownloadButton = TextButton("Download", "DownloadButton", "DownloadBar", DownloadBar);
  OpenInKinevoButton =
      TextButton("Open in Kinevo", "OpenInKinevoButton", "DownloadBar", DownloadBar);
  DismissButton = TextButton("Dismiss", "DismissButton", "DownloadBar", DownloadBar);
  row->addWidget(DownloadLabel);
  row->addStretch(1);
  row->addWidget(DownloadButton);
  row->addWidget(OpenInKinevoButton);
  row->addWidget(DismissButton);
  DownloadBar->hide();
  parent->layout()->addWidget(DownloadBar);
  connect(OpenInKinevoButton, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { OpenInKinevo(); }); });
  connect(DownloadButton, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { StartDownload(); }); });
  connect(DismissButton, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { CloseDownload(); }); });
}

void TMainWindow::BuildStatusBar(QWidget* parent) {
  StatusBar = new QWidget(parent);
  StatusBar->setObjectName("StatusBar");
  SetHelpNode(StatusBar, "StatusBar");
  auto* row = new QHBoxLayout(StatusBar);
  row->setContentsMargins(0, 0, 0, 0);
  StatusLine = new QLabel(QStringLiteral("Idle"), StatusBar);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setTextFormat(Qt::PlainText);
  StatusLine->setMinimumWidth(1);
  StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Gauge = new QProgressBar(StatusBar);
  Gauge->setObjectName("Gauge");
  Gauge->setOrientation(Qt::Horizontal);
  Gauge->setFixedSize(100, 20);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setTextVisible(false);
  Gauge->hide();
  // The status bar is as tall with the gauge as without it, so that showing the gauge for a
  // load does not shrink the page view the request was sized for.
  StatusLine->setMinimumHeight(Gauge->height());
  Logo = new TDrawArea(StatusBar);
  Logo->setObjectName("Logo");
  // Nothing may be drawn there (no logo yet): then the status bar's background shows.
  Logo->setAttribute(Qt::WA_OpaquePaintEvent, false);
  Logo->setFocusPolicy(Qt::NoFocus);
  Logo->setFixedSize(48, 16);
  Logo->OnDraw = [this](QPainter& painter, const QRect&) {
    RunGuarded([&] { DrawLogo(painter, Logo->rect()); });
  };
  SSLIndicator = new TSSLDisplay(StatusBar);
  SSLIndicator->setObjectName("SSLIndicator");
  SSLIndicator->SetFromBaseUrl(OrvaniBaseURL);
  row->addWidget(StatusLine, 1);
  row->addWidget(Gauge);
  row->addWidget(Logo);
  row->addWidget(SSLIndicator);
  parent->layout()->addWidget(StatusBar);
}

} // namespace orvani
