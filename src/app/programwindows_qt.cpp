#include "app/programwindows_qt.h"

#include "browser/mainwinunit_qt.h"
#include "platform/application_qt.h"
#include "search/websearchunit.h"
#include "settings/prefsunit.h"

namespace orvani {

void CreateProgramWindows(TApplication& application) {
  new TMainWindow(); // registers itself as MainWindow
  application.SetMainWindow(MainWindow);
  // The search window, when it exists, fills the list as it is built; until then it is filled
  // here, in its place in the order.
  InitSearchEngines(Prefs->GetSECount(),
                    [](int32_t index) { return Prefs->GetSearchEngine(index); });
}

void DisposeProgramWindows() {
  if (TApplication* application = TApplication::Instance()) {
    application->SetMainWindow(nullptr);
  }
  delete MainWindow;
}

} // namespace orvani
