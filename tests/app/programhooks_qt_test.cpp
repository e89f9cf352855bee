// The program's Qt hooks: the distributor's addresses come from the services configuration, the
// TLS layer is asked, and the identity reaches the application object.
#include "app/programhooks_qt.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "app/session.h"
#include "platform/net/services.h"
#include "platform/qt/application_qt.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"

namespace orvani {
namespace {

TApplication& App() {
  static int argc = 1;
  static char name[] = "programhooks_qt_test";
  static char* argv[] = {name, nullptr};
  static TQtApplication qtApplication(argc, argv);
  static TApplication application;
  return application;
}

TEST(ProgramHooks, DistributorAddressesComeFromTheServicesFile) {
  test::TScratchDir drawer;
  drawer.WriteFile("services.conf", "DistributorHttpsUrl=https://dist.test:8443\n"
                                    "DistributorHttpUrl=http://dist.test:8080\n");
  test::TScopedEnv services("ORVANI_SERVICES", drawer / "services.conf");
  ReloadServices();
  const TProgramHooks hooks = MakeProgramHooks(App());
  EXPECT_EQ(hooks.DistributorHttpsURL, "https://dist.test:8443");
  EXPECT_EQ(hooks.DistributorHttpURL, "http://dist.test:8080");
  ASSERT_TRUE(hooks.OpenTls);
  ASSERT_TRUE(hooks.CloseTls);
  ReloadServices();
}

TEST(ProgramHooks, IdentityGivesTitleNameAndVersion) {
  const TProgramHooks hooks = MakeProgramHooks(App());
  ASSERT_TRUE(hooks.SetApplicationAttributes);
  ShortVer = " Orvani 0.7";
  hooks.SetApplicationAttributes(ProgramIdentity());
  ResetSessionVariables();
  // The display name stays the plain application name, so window titles get nothing appended.
  EXPECT_EQ(QApplication::applicationDisplayName(), "Orvani");
  EXPECT_EQ(QApplication::applicationName(), "Orvani");
  EXPECT_EQ(QApplication::applicationVersion(), "0.7");
  const TApplicationInfo& info = App().Info();
  EXPECT_EQ(info.Title, " Orvani 0.7");
  EXPECT_EQ(info.Version, "$VER: Orvani 0.7 (02.12.2026)");
  EXPECT_EQ(info.Description, "Browser for classic Amiga");
  EXPECT_EQ(info.BaseName, "ORVANI");
  EXPECT_EQ(App().HelpFile(), "PROGDIR:Orvani.guide");
}

} // namespace
} // namespace orvani
