/*
 * Checks how an argument list, the ORVANI_RENDER_TOKEN variable and a token file become either a
 * set of options or an error text; no server is started. A refused parse leaves Options empty and
 * puts the reason in Error. Tests whose outcome depends on which tokens exist first clear the
 * variable, since the parser reads it as well as the arguments.
 */
#include "render/renderoptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/scopedenv.h"

namespace orvani::render {
namespace {

TEST(ParseRenderOptions, DefaultsAreLoopbackWithoutToken) {
  test::TScopedEnv noToken("ORVANI_RENDER_TOKEN", std::nullopt);
  auto parsed = ParseRenderOptions({});
  ASSERT_TRUE(parsed.Options);
  EXPECT_EQ(parsed.Options->Address, "127.0.0.1");
  EXPECT_TRUE(parsed.Options->Tokens.empty());
  EXPECT_EQ(parsed.Options->PictureMemoryMiB, 2048);
  // Values may follow "=" or stand as the next argument, and a repeated --token adds to the list
  // in order instead of replacing it.
  auto given = ParseRenderOptions({"--port=0", "--token", "a", "--token=b", "--max-tabs", "3",
                                   "--picture-memory", "64", "--picture-wait", "500"});
  ASSERT_TRUE(given.Options) << given.Error;
  EXPECT_EQ(given.Options->PictureMemoryMiB, 64);
  EXPECT_EQ(given.Options->PictureWaitMs, 500);
  EXPECT_EQ(given.Options->Port, 0);
  EXPECT_EQ(given.Options->Tokens, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(given.Options->MaxTabs, 3);
}

TEST(ParseRenderOptions, AnotherAddressNeedsAToken) {
  test::TScopedEnv noToken("ORVANI_RENDER_TOKEN", std::nullopt);
  auto open = ParseRenderOptions({"--listen", "0.0.0.0"});
  EXPECT_FALSE(open.Options);
  EXPECT_NE(open.Error.find("token"), std::string::npos);
  EXPECT_TRUE(ParseRenderOptions({"--listen", "0.0.0.0", "--token", "s3cret"}).Options);
  EXPECT_TRUE(ParseRenderOptions({"--listen", "::1"}).Options);
  EXPECT_TRUE(ParseRenderOptions({"--listen", "127.0.0.2"}).Options);
  EXPECT_FALSE(ParseRenderOptions({"--listen", "::ffff:0.0.0.0"}).Options);
  test::TScopedEnv token("ORVANI_RENDER_TOKEN", "from-env");
  auto fromEnv = ParseRenderOptions({"--listen", "0.0.0.0"});
  ASSERT_TRUE(fromEnv.Options);
  EXPECT_EQ(fromEnv.Options->Tokens, (std::vector<std::string>{"from-env"}));
}

TEST(ParseRenderOptions, TokensComeFromAFileOneALine) {
  test::TScopedEnv noToken("ORVANI_RENDER_TOKEN", std::nullopt);
  const std::string path = ::testing::TempDir() + "/render-tokens";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // parser opens the file. The carriage return, the blank line and the trailing space must not
  // reach the tokens.
  std::ofstream(path) << "first\r\n\nsecond \n";
  auto parsed = ParseRenderOptions({"--token-file", path, "--listen", "0.0.0.0"});
  ASSERT_TRUE(parsed.Options) << parsed.Error;
  EXPECT_EQ(parsed.Options->Tokens, (std::vector<std::string>{"first", "second"}));
  std::ofstream(path) << "\n";
  EXPECT_FALSE(ParseRenderOptions({"--token-file", path}).Options); // no token in it
  EXPECT_FALSE(ParseRenderOptions({"--token-file", path + ".missing"}).Options);
  std::remove(path.c_str());
}

TEST(ParseRenderOptions, BadArgumentsAreNamed) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                                {"--port", "x"},
                                                                {"--bogus", "1"},
                                                                {"--port"},
                                                                {"--token="},
                                                                {"--load-timeout", "5"},
                                                                {"--picture-memory", "0"}}) {
    auto parsed = ParseRenderOptions(args);
    EXPECT_FALSE(parsed.Options) << args[0];
    // The error must name the option without its value: "--token=" is cut to "--token", while
    // "--port" has no "=", so find gives npos and substr keeps it whole.
    EXPECT_NE(parsed.Error.find(args[0].substr(0, args[0].find('='))), std::string::npos)
        << parsed.Error;
  }
  EXPECT_TRUE(ParseRenderOptions({"--help"}).Options->ShowHelp);
  EXPECT_NE(RenderHelpText().find("--token"), std::string::npos);
  EXPECT_NE(RenderHelpText().find("shows in ps"), std::string::npos);
}

} // namespace
} // namespace orvani::render
