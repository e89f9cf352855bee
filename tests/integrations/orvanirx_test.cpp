// The orvani-rx client run in-process against a port served by the test.
#include "integrations/orvanirx.h"
#include "platform/os/ports.h"
#include "platform/os/rexxargs.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <unistd.h>

namespace orvani {
namespace {

// Runs the client's main function inside the test process and checks its return code, output and
// error text against a port server that the fixture opens in a scratch directory. Run hands the
// client the same directory, which is how the two find each other. The server's handler stores the
// lines it receives under a mutex, and tests read them back through Lines. The quoting test needs
// no server: it builds command lines and gives them to the argument parser.
class OrvaniRxTest : public ::testing::Test {
protected:
  void SetUp() override {
    TPortServerOptions options;
    options.Directory = dir_.Path();
    // Answers like a port would: the return code is the number after "RC", the result the rest.
    server_ = std::make_unique<TPortServer>(
        "ORVANI",
        [this](const std::string& line) {
          std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back(line);
          // Searching backwards from position 0 can match only at the start, so this tests for a
          // prefix. "RC 10" then gives return code 10 and an empty result.
          if (line.rfind("RC ", 0) == 0)
            return TPortReply{std::atoi(line.c_str() + 3), ""};
          if (line == "GETSTATUS")
            return TPortReply{0, "Idle"};
          return TPortReply{0, ""};
        },
        options);
  }
  // Members are destroyed in reverse order, so mutex_ and lines_ would go before server_. Ending
  // the server here keeps its handler from using them too late.
  void TearDown() override { server_.reset(); }
  int Run(const std::vector<std::string>& args) {
    // Emptied so that a test calling Run repeatedly sees the latest call's text alone.
    out_.str("");
    err_.str("");
    return OrvaniRxMain(args, out_, err_, 10000, dir_.Path());
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  test::TScratchDir dir_;
  std::unique_ptr<TPortServer> server_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(OrvaniRxTest, PrintsTheResultAndReturnsTheCode) {
  EXPECT_EQ(Run({"ORVANI.1", "GETSTATUS"}), 0);
  EXPECT_EQ(out_.str(), "Idle\n");
  EXPECT_EQ(err_.str(), "");

  EXPECT_EQ(Run({"ORVANI.1", "RC", "10"}), 10);
  EXPECT_EQ(out_.str(), ""); // no result, no line

  EXPECT_EQ(Run({"ORVANI.1", "URL", "http://a.example/x y"}), 0);
  EXPECT_EQ(Lines().back(), "URL \"http://a.example/x y\"");
}

TEST_F(OrvaniRxTest, MissingPortAndBadUsage) {
  EXPECT_EQ(Run({"ORVANI.7", "GETSTATUS"}), kRxFailed);
  EXPECT_EQ(err_.str(), "orvani-rx: Port \"ORVANI.7\" not found\n");
  EXPECT_EQ(out_.str(), "");

  EXPECT_EQ(Run({"ORVANI.1"}), kRxFailed);
  EXPECT_EQ(err_.str().rfind("orvani-rx: usage: ", 0), 0u);

  EXPECT_EQ(Run({"../ORVANI.1", "GETSTATUS"}), kRxFailed);
  EXPECT_EQ(err_.str(), "orvani-rx: Invalid port name \"../ORVANI.1\"\n");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(OrvaniRxTest, ClosedPortIsReportedAsMissing) {
  server_->Close();
  EXPECT_EQ(Run({"ORVANI.1", "GETSTATUS"}), kRxFailed);
  EXPECT_EQ(err_.str(), "orvani-rx: Port \"ORVANI.1\" not found\n");
}

TEST(RxCommandLine, QuotesArgumentsThatWouldSplit) {
  struct TCase {
    std::vector<std::string> words;
    const char* line;
  } cases[] = {
      {{"GETSTATUS"}, "GETSTATUS"},
      {{"URL http://x"}, "URL http://x"},
      {{"URL", "http://x"}, "URL http://x"},
      {{"URL", "a b"}, "URL \"a b\""},
      {{"URL", "say \"hi\"*"}, "URL \"say *\"hi*\"**\""},
      {{"URL", ""}, "URL \"\""},
  };
  for (const TCase& c : cases) {
    const std::string line = RxCommandLine(c.words);
    EXPECT_EQ(line, c.line);
    // What the port reads back is the word that was given.
    if (c.words.size() == 2) {
      TRexxArgs args;
      std::string error;
      // substr(4) drops "URL ", leaving the quoted word. Inside quotes "*" escapes a quote or
      // another "*".
      ASSERT_TRUE(ParseRexxArgs("URL/A", line.substr(4), args, error)) << error;
      EXPECT_EQ(args.Values[0], c.words[1]);
    }
  }
}

} // namespace
} // namespace orvani
