// The rules of the two hand-off adapters: the commands they take, the OpenStreetMap address of a
// position, the command that opens an address, and their settings file.
#include "integrations/handoffadapter.h"

#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvani {
namespace {

// Checks the path from a received command to the program that shows the page. A command line is
// parsed into an address, a quit request or an error reply, with goto arguments first checked and
// turned into a map address. The address then becomes an argument list, built from the configured
// command or from the first fallback found in PATH. The settings file supplies that configured
// command.
TEST(HandOffAdapter, OsmAddressOfGotoArguments) {
  struct TCase {
    const char* arguments;
    const char* address; // nullptr: refused
  };
  // Latitude may run to 90 either way, longitude to 180, and zoom is a whole number from 0 to 19,
  // with 15 used when it is left out. Accepted numbers are copied as written, so 52.5200 keeps its
  // zeros.
  const TCase cases[] = {
      {"52.5200 13.4050 15",
       "https://www.openstreetmap.org/?mlat=52.5200&mlon=13.4050#map=15/52.5200/13.4050"},
      {"52.52 13.40 ", "https://www.openstreetmap.org/?mlat=52.52&mlon=13.40#map=15/52.52/13.40"},
      {"-33.9 -70 0", "https://www.openstreetmap.org/?mlat=-33.9&mlon=-70#map=0/-33.9/-70"},
      {"90 180 19", "https://www.openstreetmap.org/?mlat=90&mlon=180#map=19/90/180"},
      {"91 0 5", nullptr},
      {"0 180.5 5", nullptr},
      {"1 2 20", nullptr},
      {"1 2 3.5", nullptr},
      {"1 2 3 4", nullptr},
      {"52.52", nullptr},
      {"", nullptr},
      {"1e5 2 3", nullptr},
      {"1. 2 3", nullptr},
      {"52.5&x=1 13 3", nullptr}, // nothing but numbers reaches the address
      {"52#map=1 13 3", nullptr},
  };
  for (const TCase& c : cases) {
    const auto address = OsmAddress(c.arguments);
    if (c.address == nullptr)
      EXPECT_FALSE(address) << c.arguments;
    else
      EXPECT_EQ(address.value_or("(none)"), c.address) << c.arguments;
  }
}

TEST(HandOffAdapter, CommandsTheAdaptersTake) {
  auto kinevo = KinevoCommand("SEARCH https://www.youtube.com/watch?v=1");
  EXPECT_EQ(kinevo.Address, "https://www.youtube.com/watch?v=1");
  EXPECT_FALSE(kinevo.Quit);
  // The command word matches in either case, and extra blanks around the argument are dropped.
  EXPECT_EQ(KinevoCommand("search  http://youtu.be/x ").Address, "http://youtu.be/x");
  EXPECT_EQ(KinevoCommand("SEARCH").Reply.Rc, kRcError);
  EXPECT_EQ(KinevoCommand("SEARCH a b").Reply.Rc, kRcError);
  EXPECT_EQ(KinevoCommand("PLAY x").Reply.Rc, kRcError);
  EXPECT_TRUE(KinevoCommand("QUIT").Quit);

  EXPECT_EQ(TerravueCommand("goto 52.5200 13.4050 15").Address,
            "https://www.openstreetmap.org/?mlat=52.5200&mlon=13.4050#map=15/52.5200/13.4050");
  // The trailing blank is what the hand-off sends for a position without a whole zoom, so this
  // form has to be accepted.
  EXPECT_EQ(TerravueCommand("GOTO 1 2 ").Address,
            "https://www.openstreetmap.org/?mlat=1&mlon=2#map=15/1/2");
  const auto refused = TerravueCommand("goto here");
  EXPECT_TRUE(refused.Address.empty());
  EXPECT_EQ(refused.Reply.Rc, kRcError);
  EXPECT_EQ(TerravueCommand("SEARCH x").Reply.Rc, kRcError);
  EXPECT_TRUE(TerravueCommand("quit").Quit);
}

TEST(HandOffAdapter, OpenCommandFromTheSettingOrTheFallbacks) {
  test::TScratchDir dir;
  for (const char* name : {"player", "opener"}) {
    test::WriteWholeFile(dir / name, "#!/bin/sh\n");
    ::chmod((dir / name).c_str(), 0755);
  }
  // PATH holds just the scratch directory, so an mpv or vlc installed on the machine cannot change
  // the results.
  test::TScopedEnv path("PATH", dir.Path());
  using V = std::vector<std::string>;
  EXPECT_EQ(OpenCommand("player --fs", "http://a", {}).value_or(V{}),
            (V{dir / "player", "--fs", "http://a"}));
  // The address takes the place of %u; without that mark it is added at the end.
  EXPECT_EQ(OpenCommand("player %u --fs", "http://a", {}).value_or(V{}),
            (V{dir / "player", "http://a", "--fs"}));
  // Fallbacks are tried in order: mpv is not there, so opener wins although player exists too.
  EXPECT_EQ(OpenCommand("", "http://a", {"mpv", "opener", "player"}).value_or(V{}),
            (V{dir / "opener", "http://a"}));
  EXPECT_FALSE(OpenCommand("", "http://a", {"mpv", "vlc"}));
  // A configured program that is missing gives no command, even though the fallback opener could
  // be found.
  EXPECT_FALSE(OpenCommand("missing-player", "http://a", {"opener"}));
  EXPECT_EQ(DefaultPlayers().back(), "xdg-open");
  EXPECT_EQ(DefaultOpeners(), V{"xdg-open"});
}

TEST(HandOffAdapter, SettingsFile) {
  test::TScratchDir dir;
  // Comment lines, blank lines and other keys are skipped, and blanks around the key and the value
  // are trimmed.
  test::WriteWholeFile(dir / "a.conf", "# player\n\n  command = mpv --fs  \nOther=1\n");
  EXPECT_EQ(LoadAdapterSettings(dir / "a.conf").Command, "mpv --fs");
  // A missing file reads as an empty command, the same value that makes OpenCommand turn to the
  // fallbacks.
  EXPECT_EQ(LoadAdapterSettings(dir / "missing.conf").Command, "");
  test::TScopedEnv home("ORVANI_HOME", dir.Path());
  EXPECT_EQ(AdapterSettingsPath("orvani-kinevo"), dir / "orvani-kinevo.conf");
}

} // namespace
} // namespace orvani
