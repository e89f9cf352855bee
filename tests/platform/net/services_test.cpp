// The services configuration: defaults, the file that overrides them, where it is looked for, and
// the process-wide copy.
#include "platform/net/services.h"

#include "support/scopedenv.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <cctype>

namespace orvani {
namespace {

// Write only puts text on disk; a test sees it after calling LoadServices, or ReloadServices
// followed by Services.
class ServicesTest : public ::testing::Test {
protected:
  // The process-wide copy outlives a test, so it is reloaded here. By now the test's own
  // TScopedEnv locals are gone, while the fixture's members still stand.
  void TearDown() override { ReloadServices(); }
  void Write(const std::string& text) { scratch.WriteFile("services.conf", text); }

  test::TScratchDir scratch;
  // Built from scratch, so scratch must stay declared above it: members are initialised in the
  // order of declaration.
  const std::string path_ = scratch / "services.conf";
  // Unset for each test, so that a value in the developer's shell cannot steer ServicesPath.
  test::TScopedEnv noServicesFile{"ORVANI_SERVICES", std::nullopt};
};

std::string HostOf(const std::string& url) {
  size_t start = url.find("://");
  return start == std::string::npos ? std::string() : url.substr(start + 3);
}

TEST_F(ServicesTest, DefaultsNameEveryService) {
  TServices services = TServices::Defaults();
  EXPECT_EQ(services.DistributorHttpsUrl.rfind("https://", 0), 0u);
  EXPECT_EQ(services.DistributorHttpUrl.rfind("http://", 0), 0u);
  // The two distributor addresses may differ in their scheme only.
  EXPECT_EQ(HostOf(services.DistributorHttpsUrl), HostOf(services.DistributorHttpUrl));
  EXPECT_NE(services.DistributorHttpsUrl.back(), '/');

  ASSERT_EQ(services.DistributorToken.size(), 512u);
  // The cast matters: isalnum is undefined for a negative char, which a byte above 0x7F is where
  // char is signed.
  for (char c : services.DistributorToken) {
    ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  }
  EXPECT_EQ(services.ItchApiKey, "Q7wTn2Lk9PzR4vXc8HbY3mJd6FsG1aNe5KuV0oWi");
  EXPECT_EQ(services.ItchMainHost, "https://itch.io");
  EXPECT_EQ(services.ItchApiHost.rfind("https://", 0), 0u);
  EXPECT_EQ(services.MakerHost.rfind("http://", 0), 0u);
  EXPECT_EQ(services.TranslatorHost.rfind("https://", 0), 0u);
  EXPECT_EQ(services.StopRescueUrl, "http://www.google.com");
  EXPECT_EQ(services.YouTubeHostText, "www.youtube.");
  EXPECT_EQ(services.YouTubeShortHostText, "youtu.be/");
  EXPECT_EQ(services.GoogleHostText, "www.google");
  EXPECT_EQ(services.OpenStreetMapHostText, "www.openstreetmap.org");
  EXPECT_EQ(services.ExtraCaFile, "");
  EXPECT_TRUE(services.TestHosts.empty());
  EXPECT_EQ(TServices().DistributorToken, services.DistributorToken);
}

TEST_F(ServicesTest, FileOverridesDefaults) {
  // Keys match in any case, and blanks around key and value are dropped. A line splits at its
  // first '=', so "ItchApiKey=abc=def" yields "abc=def". TestHosts splits at commas, keeps the
  // order and lowers the host name: "Other.Test" becomes "other.test".
  Write("# local services\n"
        "\n"
        "DistributorHttpsUrl = https://dist.test:8443\n"
        "distributorhttpurl=http://dist.test:8080\n"
        "  ItchApiKey=abc=def  \n"
        "ExtraCaFile=/etc/orvani/ca.pem\n"
        "TestHosts=wrp.test=127.0.0.1, Other.Test = 127.0.0.2\n"
        "StopRescueUrl=\n");
  TServices services = LoadServices(path_);
  EXPECT_EQ(services.DistributorHttpsUrl, "https://dist.test:8443");
  EXPECT_EQ(services.DistributorHttpUrl, "http://dist.test:8080");
  EXPECT_EQ(services.ItchApiKey, "abc=def");
  EXPECT_EQ(services.ExtraCaFile, "/etc/orvani/ca.pem");
  // An empty value counts as an override and does not fall back to the default.
  EXPECT_EQ(services.StopRescueUrl, "");
  using THosts = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(services.TestHosts, (THosts{{"wrp.test", "127.0.0.1"}, {"other.test", "127.0.0.2"}}));
  // Keys the file leaves out keep their defaults.
  EXPECT_EQ(services.DistributorToken, TServices::Defaults().DistributorToken);
  EXPECT_EQ(services.MakerHost, TServices::Defaults().MakerHost);
}

TEST_F(ServicesTest, BadLinesAreReportedWithoutTheirValuesAndSkipped) {
  Write("DistributorTokn=SECRETVALUE\n"
        "no equals sign here\n"
        "TestHosts=wrp.test,=127.0.0.1,ok.test=127.0.0.1\n"
        "MakerHost=http://maker.test\n");
  ::testing::internal::CaptureStdout();
  TServices services = LoadServices(path_);
  std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("line 1"), std::string::npos) << output;
  EXPECT_NE(output.find("DistributorTokn"), std::string::npos) << output;
  EXPECT_NE(output.find("line 2"), std::string::npos) << output;
  EXPECT_NE(output.find("line 3"), std::string::npos) << output;
  // The report may name the key but not its value, since a misspelt key can carry a real token.
  EXPECT_EQ(output.find("SECRETVALUE"), std::string::npos) << output;
  EXPECT_EQ(services.MakerHost, "http://maker.test");
  EXPECT_EQ(services.TestHosts.size(), 1u);
  EXPECT_EQ(services.DistributorToken, TServices::Defaults().DistributorToken);
}

TEST_F(ServicesTest, MissingFileGivesTheDefaults) {
  TServices services = LoadServices(scratch / "absent.conf");
  EXPECT_EQ(services.DistributorHttpsUrl, TServices::Defaults().DistributorHttpsUrl);
  EXPECT_EQ(services.ItchApiKey, TServices::Defaults().ItchApiKey);
}

TEST_F(ServicesTest, PathComesFromTheEnvironmentElseTheProgramDrawer) {
  test::TScopedEnv home("ORVANI_HOME", scratch.Path());
  EXPECT_EQ(ServicesPath(), scratch / "services.conf");
  // Both variables are set from here on, so this shows that ORVANI_SERVICES wins over the drawer.
  test::TScopedEnv named("ORVANI_SERVICES", scratch / "elsewhere.conf");
  EXPECT_EQ(ServicesPath(), scratch / "elsewhere.conf");
}

TEST_F(ServicesTest, ProcessWideCopyIsReadOnFirstUseAndCanBeReplaced) {
  Write("TranslatorHost=https://translate.test\n");
  test::TScopedEnv named("ORVANI_SERVICES", path_);
  // Needed after changing the variable: a copy read earlier would otherwise still be served.
  ReloadServices();
  EXPECT_EQ(Services().TranslatorHost, "https://translate.test");

  Write("TranslatorHost=https://changed.test\n");
  EXPECT_EQ(Services().TranslatorHost, "https://translate.test") << "read once";
  ReloadServices();
  EXPECT_EQ(Services().TranslatorHost, "https://changed.test");

  // The file still says changed.test, so set.test can only come from SetServices. TearDown takes
  // this copy away again.
  TServices replaced;
  replaced.TranslatorHost = "https://set.test";
  SetServices(replaced);
  EXPECT_EQ(Services().TranslatorHost, "https://set.test");
}

} // namespace
} // namespace orvani
