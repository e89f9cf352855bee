// The main window's status bar, its loading state and the status timer that shows the progress
// of a running page request; the edit panel toggle and the toolkit's own windows.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "browser/mainwinunit_qt.h"
#include "browser/statustext.h"
#include "platform/qt/application_qt.h"
#include "platform/qt/toolkitsettings_qt.h"
#include "platform/qt/widgets_qt.h"
#include "protocol/fetchstatus.h"
#include "settings/prefsunit.h"
#include "settings/prefswinunit_qt.h"

namespace orvani {

// The member keeps the text as given, while the label gets the form ShownStatusText makes of it.
void TMainWindow::SetStatusText(const std::string& text) {
  StatusText = text;
  StatusLine->setText(SystemToQString(ShownStatusText(text)));
}

void TMainWindow::AutoHideStatus(bool hide) {
  // With the preference off the bar's visibility is left as it is, even for a call with hide
  // false.
  if (Prefs->GetHideStatus()) {
    StatusBar->setVisible(!hide);
  }
}

void TMainWindow::DisableForLoad(bool disable) {
  // Focus is moved before the loop, since Qt takes it from a widget being disabled and
  // KeepFocusForLoad could no longer see who had it.
  if (disable) {
    KeepFocusForLoad();
  }
  for (QWidget* component :
       {static_cast<QWidget*>(BackButton), static_cast<QWidget*>(ForwardButton),
        static_cast<QWidget*>(UrlField), EditPanel, static_cast<QWidget*>(ClearUrlButton)}) {
    component->setEnabled(!disable);
  }
  for (QAction* key : {ReloadKeyItem, UrlFieldKeyItem, BackKeyItem, ForwardKeyItem}) {
    key->setEnabled(!disable);
  }
  StopKeyItem->setEnabled(disable);
  // Comes last because RestoreFocusAfterLoad gives focus only to a widget that is enabled again.
  if (!disable) {
    RestoreFocusAfterLoad();
  }
}

void TMainWindow::EnterLoadingState() {
  DisableForLoad(true);
  DownloadBar->hide();
  SetStatusText("Loading Page");
  StatusTimer.SetEnabled(true);
  Gauge->setValue(0);
  Gauge->show();
}

void TMainWindow::TimerEvent() {
  // Stopped during the update and started again only while ThreadStartTime is not 0, so the timer
  // ends by itself after a load.
  StatusTimer.SetEnabled(false);
  const uint32_t started = ThreadStartTime;
  if (started != 0) {
    int32_t percent = 0;
    GetStatus(percent, StatusText);
    // A reported 130 shows as 100 and -5 as 0.
    Gauge->setValue(std::clamp(percent, 0, 100));
    // Unsigned difference: right across a wrap of the tick counter.
    const uint32_t elapsed = TickCount() - started;
    // Only the label gets the elapsed time; StatusText stays without it. With a start at
    // 4294967000 and a tick count of 200, elapsed is 496.
    StatusLine->setText(SystemToQString(StatusWithElapsed(StatusText, elapsed)));
    StatusTimer.SetEnabled(true);
  }
}

void TMainWindow::ShowEditPanelClick() {
  // isHidden reads the panel's own state, so the toggle works even while the window itself is not
  // visible.
  EditPanel->setVisible(EditPanel->isHidden());
}

void TMainWindow::MUISettingsStart() {
  if (TApplication* application = TApplication::Instance()) {
    application->OpenToolkitSettings(this);
  } else {
    OpenToolkitSettingsWindow(this);
  }
}

void TMainWindow::OpenSettings() {
  if (PrefsWin != nullptr)
    PrefsWin->OpenPrefs();
}

void TMainWindow::AboutMUI() {
  if (TApplication* application = TApplication::Instance()) {
    application->AboutToolkit(this);
  } else {
    QMessageBox::aboutQt(this);
  }
}

} // namespace orvani
