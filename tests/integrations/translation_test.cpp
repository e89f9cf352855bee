// "Translate Webpage": the language of each item, the "to Prefs" setting and the messages.
#include "integrations/translation.h"

#include "platform/net/services.h"
#include "support/scripted_requesters.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvani {
namespace {

// Checks how a menu item, a page URL and the language from the settings become a translator
// address, or a message when there is nothing to load. SetUp installs a fixed translator host, so
// the expected addresses can be written out, and TearDown restores the services. Scripted
// requesters record the messages instead of showing them.
class TranslationTest : public ::testing::Test {
protected:
  void SetUp() override {
    TServices services;
    services.TranslatorHost = "https://tr.test";
    SetServices(services);
  }
  void TearDown() override { ReloadServices(); }
  test::TScriptedRequesters requesters;
};

const char kPrefix[] = "https://tr.test/translate?u=http%3A%2F%2Fpage.test%2F%5Fa&sl=auto&tl=";

TEST_F(TranslationTest, EachItemChoosesItsLanguage) {
  const char* languages[] = {"en", "de", "fr", "es"};
  // Items 0 to 3 have fixed languages; passing "pl" shows that they ignore the setting.
  for (int item = 0; item < 4; ++item) {
    EXPECT_EQ(TranslationTarget(item, "http://page.test/_a", "pl").value_or("none"),
              std::string(kPrefix) + languages[item] + "&ie=UTF8");
  }
  EXPECT_EQ(TranslationTarget(kTranslateToPrefs, "http://page.test/_a", "pl").value_or("none"),
            std::string(kPrefix) + "pl&ie=UTF8");
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(TranslationTest, PrefsLanguageKeepsItsBlanks) {
  EXPECT_EQ(TranslationTarget(kTranslateToPrefs, "http://page.test/_a", "  de  ").value_or("none"),
            std::string(kPrefix) + "  de  &ie=UTF8");
}

TEST_F(TranslationTest, TellsWhyThereIsNothingToLoad) {
  EXPECT_FALSE(TranslationTarget(0, "", "de"));
  EXPECT_FALSE(TranslationTarget(kTranslateToPrefs, "http://page.test/", ""));
  // Blanks alone count as no language, although blanks around "de" are kept.
  EXPECT_FALSE(TranslationTarget(kTranslateToPrefs, "http://page.test/", "   "));
  const std::string noLanguage = "No Language defined in Prefs for translation\n"
                                 "use languages defines like de,en,pl,fr and so on";
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"No URL loaded", noLanguage, noLanguage}));
  ASSERT_EQ(requesters.Asked().size(), 3u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
  // An unknown item is a caller's mistake, so it raises instead of showing a message.
  EXPECT_THROW(TranslationTarget(5, "http://page.test/", "de"), std::invalid_argument);
}

} // namespace
} // namespace orvani
