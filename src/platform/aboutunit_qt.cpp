// The About window and the program logo.
#include "platform/aboutunit_qt.h"

#include "app/session.h"
#include "platform/aboutunit.h"
#include "platform/os/drawers.h"
#include "platform/pictures/artwork.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/temppicturefile.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/picture_qt.h"
#include "platform/qt/widgets_qt.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>
#include <memory>

namespace orvani {

TAboutWin* AboutWin = nullptr;

namespace {

// The logo: its file, the picture object and the drawing handle over the picture's pixels.
struct TLogo {
  std::string FileName;
  std::unique_ptr<TPictureObject> Picture;
  QImage Handle; // declared last: released before the pixels it points into
};

TLogo& Logo() {
  static TLogo logo;
  return logo;
}

QLabel* CentredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

} // namespace

TAddressLabel::TAddressLabel(const std::string& address, QWidget* parent)
    : QLabel(SystemToQString(address), parent), address_(address) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignHCenter);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
}

void TAddressLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void TAddressLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a press and a release over the address, as with a button.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
  pressed_ = false;
  event->accept();
  if (click && OnClick)
    OnClick(address_);
}

TAboutWin::TAboutWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("AboutWin"));
  setWindowTitle(QStringLiteral("About Orvani"));

  auto* layout = new QVBoxLayout(this);

  // Row 1: the logo between two flexible spacers.
  auto* logoArea = new TDrawArea(this);
  logoArea->setObjectName(QStringLiteral("AboutLogo"));
  logoArea->SetSizes(QSize(48, 16), QSize(48, 16), QSize(48, 16));
  // The logo has a transparent colour: the window's background shows through. It goes at the
  // area's corner, whatever part of the area needs drawing.
  logoArea->setAttribute(Qt::WA_OpaquePaintEvent, false);
  logoArea->OnDraw = [logoArea](QPainter& painter, const QRect&) {
    DrawLogo(painter, logoArea->rect());
  };
  auto* logoRow = new QHBoxLayout;
  logoRow->addStretch(1);
  logoRow->addWidget(logoArea);
  logoRow->addStretch(1);
  layout->addLayout(logoRow);

  // Row 2: the version, bold and large.
  QLabel* version = CentredText(QString::fromLatin1(kAboutVersionText), this);
  version->setObjectName(QStringLiteral("AboutVersion"));
  QFont large = version->font();
  large.setBold(true);
  large.setPointSizeF(large.pointSizeF() * 1.6);
  version->setFont(large);
  layout->addWidget(version);

  auto addAddress = [this, layout](const char* address) {
    auto* label = new TAddressLabel(address, this);
    label->setObjectName(QStringLiteral("AboutAddress"));
    label->OnClick = [this](const std::string& url) { AddressClick(url); };
    layout->addWidget(label);
  };
  auto addText = [this, layout](const char* text) {
    layout->addWidget(CentredText(SystemToQString(text), this));
  };

  addText(kAboutIdeaCredit);       // row 3
  addAddress(kAboutCommunitySite); // row 4
  addText(" ");                    // row 5
  addText(kAboutServerCredit);     // row 6
  addAddress(kAboutDistributorSource);
  addAddress(kAboutServerSource);
  addAddress(kAboutWrpSource); // row 9
  addText(" ");                // row 10
  addText(kAboutHaveFun);      // row 11

  // Rows 12 to 14: hidden while empty.
  serverText_ = CentredText(QString(), this);
  serverText_->setObjectName(QStringLiteral("ServerText"));
  serverVersion_ = CentredText(QString(), this);
  serverVersion_->setObjectName(QStringLiteral("ServerVersionText"));
  orvaniVersion_ = CentredText(QString(), this);
  orvaniVersion_->setObjectName(QStringLiteral("OrvaniVersionText"));
  for (QLabel* row : {serverText_, serverVersion_, orvaniVersion_}) {
    row->hide();
    layout->addWidget(row);
  }

  layout->addStretch(1); // row 15

  // Row 16: "Close", as wide as " Close ", centred.
  auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setObjectName(QStringLiteral("CloseButton"));
  SetFixedWidthOfText(closeButton, QStringLiteral(" Close "));
  layout->addWidget(closeButton, 0, Qt::AlignHCenter);
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
}

namespace {

void SetRow(QLabel* row, const std::string& text) {
  row->setText(SystemToQString(text));
  row->setVisible(!text.empty());
}

} // namespace

void TAboutWin::SetServerText(const std::string& text) {
  SetRow(serverText_, text);
}
void TAboutWin::SetServerVersionText(const std::string& text) {
  SetRow(serverVersion_, text);
}
void TAboutWin::SetOrvaniVersionText(const std::string& text) {
  SetRow(orvaniVersion_, text);
}

void TAboutWin::AboutOrvani() {
  SetServerText(AboutServerText(OwnServer, OrvaniBaseURL));
  SetServerVersionText(WRPVers);
  SetOrvaniVersionText(OrvaniServerVers);
  BringWindowToFront(this);
}

void TAboutWin::AddressClick(const std::string& address) {
  if (OnGotoUrl)
    OnGotoUrl(address);
  close();
}

void AboutOrvani() {
  if (AboutWin != nullptr)
    AboutWin->AboutOrvani();
}

void LoadLogo() {
  DestroyLogo();
  TLogo& logo = Logo();
  int counter = 0;
  logo.FileName = WriteTempPictureFile(LogoPicture, counter);
  if (logo.FileName.empty())
    return;
  logo.Picture = TPictureObject::LoadFromFile(ResolvePath(logo.FileName));
  if (!logo.Picture) {
    // Embedded artwork that does not load is a fault of the build, worth a line.
    std::cout << "Cannot load the logo " << logo.FileName << ": error " << PictureLastError() << " "
              << PictureErrorText(PictureLastError()) << std::endl;
    return;
  }
  logo.Handle = ObtainDrawHandle(*logo.Picture);
}

void DestroyLogo() {
  TLogo& logo = Logo();
  logo.Handle = QImage();
  logo.Picture.reset();
  DeleteTempPictureFile(logo.FileName);
  logo.FileName.clear();
}

void DrawLogo(QPainter& painter, const QRect& rect) {
  const TLogo& logo = Logo();
  if (logo.Handle.isNull())
    return;
  DrawPicture(painter, logo.Handle, rect.left(), rect.top(), rect.width(), rect.height());
}

std::string LogoFileName() {
  return Logo().FileName;
}
bool LogoLoaded() {
  return !Logo().Handle.isNull();
}

} // namespace orvani
