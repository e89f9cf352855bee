// The session waiting window.
#include "session/loadingpagewin_qt.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvani {

// Shows a waiting text and an "Abort" button whose click goes through AbortClick to the owner's
// OnAbort, or to Qt when no handler is set.
TLoadingPageWin* LoadingPageWin = nullptr;

TLoadingPageWin::TLoadingPageWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("LoadingPageWin"));
  // The program's name in the title bar rather than an empty one.
  setWindowTitle(QStringLiteral("Orvani"));

  auto* text = new QLabel(QStringLiteral("Starting WRP Session, Please Wait"), this);
  text->setObjectName(QStringLiteral("WaitingText"));
  text->setAlignment(Qt::AlignCenter);
  abortButton_ = new QPushButton(QStringLiteral("Abort"), this);
  abortButton_->setObjectName(QStringLiteral("AbortButton"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(abortButton_);

  connect(abortButton_, &QPushButton::clicked, this, [this] { AbortClick(); });
}

void TLoadingPageWin::AbortClick() {
  // Looked up at each click, so the owner may set or change OnAbort after the window is built. The
  // fallback makes the running event loop return 0.
  if (OnAbort)
    OnAbort();
  else
    QCoreApplication::exit(0);
}

} // namespace orvani
