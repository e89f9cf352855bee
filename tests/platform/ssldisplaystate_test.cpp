// The secure-connection indicator redraws only when its value changes and reads the base URL's
// scheme without regard to case.
#include "platform/ssldisplaystate.h"

#include <gtest/gtest.h>

using namespace orvani;

// Checks the state behind the secure-connection indicator: a boolean that picks the padlock, and a
// static test that derives it from a base URL. SetIsSSLOn returns whether the value changed, and
// calls OnRedraw only then and only if it is set.
TEST(SSLDisplayState, SecureWhenTheBaseUrlSchemeIsHttpsInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"https://wrp.example:8443", true},
      {"HTTPS://wrp.example", true},
      {"HttpS://wrp.example", true},
      {"http://wrp.example", false},
      {"", false},
      {"wrp.example", false},
      {"https:/wrp.example", false},
  };
  for (const auto& [url, secure] : cases) {
    EXPECT_EQ(TSSLDisplayState::IsSecureBaseUrl(url), secure) << url;
  }
}

TEST(SSLDisplayState, RedrawsOnlyOnChange) {
  TSSLDisplayState state(false);
  int redraws = 0;
  state.OnRedraw = [&] { ++redraws; };
  EXPECT_EQ(state.Padlock(), TSSLDisplayState::TPadlock::Open);

  EXPECT_TRUE(state.SetIsSSLOn(true));
  EXPECT_FALSE(state.SetIsSSLOn(true));
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(state.Padlock(), TSSLDisplayState::TPadlock::Closed);

  EXPECT_FALSE(state.SetIsSSLOn(true));
  EXPECT_TRUE(state.SetIsSSLOn(false));
  // Four calls so far, two of them changes, hence two redraws.
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(state.Padlock(), TSSLDisplayState::TPadlock::Open);
}

TEST(SSLDisplayState, ChangeBeforeTheWidgetExistsIsKeptWithoutRedraw) {
  TSSLDisplayState state(false);
  EXPECT_TRUE(state.SetIsSSLOn(true)); // no OnRedraw yet: nothing to draw on
  int redraws = 0;
  state.OnRedraw = [&] { ++redraws; };
  // Attaching the callback late replays nothing: the value is already true, so this is no change.
  EXPECT_FALSE(state.SetIsSSLOn(true));
  EXPECT_EQ(redraws, 0);
  EXPECT_TRUE(state.IsSSLOn());
}
