// The main window's side of the history window: opening it from the menu and loading a chosen
// visit.
#include "app/session.h"
#include "browser/mainwinunit_qt.h"
#include "history/historywinunit_qt.h"
#include "platform/os/codepage.h"

#include <QLineEdit>

namespace orvani {

void TMainWindow::HistoryMenu() {
  if (HistoryWin == nullptr)
    return;
  HistoryWin->StartMe();
  // Visits are recorded as the page requests hold them, in UTF-8; the URL field shows the system
  // code page.
  HistoryWin->OnOpenUrl = [this](const std::string& url) { HistoryUrl(Utf8ToSystem(url)); };
}

void TMainWindow::HistoryUrl(const std::string& url) {
  if (!RequestInProgress())
    EnterUrl(url);
  else
    NextUrlToLoad = url;
}

} // namespace orvani
