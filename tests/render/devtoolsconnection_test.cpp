/*
 * Runs the DevTools pipe client against a fake browser that the test plays itself. A call blocks
 * until its answer arrives, so calls that need a reply run in a std::async thread while the test
 * thread reads the command from one pipe and writes messages into the other. Replies reuse the id
 * just read, because the connection picks the ids.
 */
#include "render/devtoolsconnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <string>
#include <unistd.h>

namespace orvani::render {
namespace {

// The other end of the pipes, playing the browser: reads NUL-ended commands, writes messages.
class TFakeBrowser {
public:
  TFakeBrowser() {
    int toBrowser[2], fromBrowser[2];
    EXPECT_EQ(::pipe2(toBrowser, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(fromBrowser, O_CLOEXEC), 0);
    readFd_ = toBrowser[0];
    writeFd_ = fromBrowser[1];
    // The connection gets the opposite ends: it writes where readFd_ reads and reads where
    // writeFd_ writes. The destructor closes only this side's two descriptors.
    connection = std::make_unique<TDevToolsConnection>(toBrowser[1], fromBrowser[0]);
  }
  ~TFakeBrowser() {
    // The write end goes first, so the connection's read pipe is at end of file before it is
    // destroyed. readFd_ stays open until after that, so a late write by the connection still has
    // a reader.
    Close();
    connection.reset();
    ::close(readFd_);
  }
  TJson ReadCommand() {
    std::string text;
    char c;
    // Reading byte by byte leaves a following command in the pipe for the next ReadCommand.
    while (::read(readFd_, &c, 1) == 1 && c != '\0') {
      text.push_back(c);
    }
    return TJson::parse(text);
  }
  // Writes messages, each ended by NUL, in one write (so several may arrive in one read).
  void Send(const std::vector<TJson>& messages) {
    std::string bytes;
    for (const TJson& m : messages) {
      bytes += m.dump();
      bytes.push_back('\0');
    }
    ASSERT_EQ(::write(writeFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    // A test may close early and the destructor closes again; the -1 keeps the second call from
    // closing a number reused by another descriptor.
    if (writeFd_ >= 0) {
      ::close(writeFd_);
      writeFd_ = -1;
    }
  }
  std::unique_ptr<TDevToolsConnection> connection;

private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

TEST(TDevToolsConnection, AnswersByIdAndEventsBySession) {
  TFakeBrowser browser;
  std::promise<std::string> event;
  // The S2 event is sent first, so if it leaked into this handler the promise would hold
  // "Page.loadEventFired " and the comparison below would fail.
  browser.connection->Listen("S1", [&](const std::string& method, const TJson& params) {
    event.set_value(method + " " + params.value("frameId", ""));
  });
  auto first = std::async(std::launch::async, [&] {
    return browser.connection->Call("Page.navigate", {{"url", "http://a/"}}, "S1");
  });
  TJson command = browser.ReadCommand();
  EXPECT_EQ(command["method"], "Page.navigate");
  EXPECT_EQ(command["sessionId"], "S1");
  EXPECT_EQ(command["params"]["url"], "http://a/");
  // An event of another session, the event of ours and the answer arrive together.
  browser.Send({{{"method", "Page.loadEventFired"}, {"sessionId", "S2"}, {"params", {}}},
                {{"method", "Page.frameStartedLoading"},
                 {"sessionId", "S1"},
                 {"params", {{"frameId", "F"}}}},
                {{"id", command["id"]}, {"result", {{"frameId", "F"}}}}});
  EXPECT_EQ(first.get()["frameId"], "F");
  EXPECT_EQ(event.get_future().get(), "Page.frameStartedLoading F");

  auto failing =
      std::async(std::launch::async, [&] { return browser.connection->Call("Bad.method"); });
  TJson second = browser.ReadCommand();
  EXPECT_FALSE(second.contains("sessionId"));
  EXPECT_NE(second["id"], command["id"]);
  browser.Send({{{"id", second["id"]}, {"error", {{"message", "'Bad.method' wasn't found"}}}}});
  try {
    failing.get();
    ADD_FAILURE() << "an error answer must raise";
  } catch (const TDevToolsError& e) {
    EXPECT_NE(std::string(e.what()).find("wasn't found"), std::string::npos);
    EXPECT_FALSE(e.BrowserGone);
  }
}

TEST(TDevToolsConnection, TimeOutAndBrowserGoneRaise) {
  TFakeBrowser browser;
  try {
    // No reply is sent, so the 50 ms limit ends the call, but its command stays in the pipe ahead
    // of the next one.
    browser.connection->Call("Slow.method", TJson::object(), "", std::chrono::milliseconds(50));
    ADD_FAILURE();
  } catch (const TDevToolsError& e) {
    EXPECT_FALSE(e.BrowserGone);
    EXPECT_NE(std::string(e.what()).find("no answer"), std::string::npos);
  }
  std::atomic<bool> closedSeen{false};
  browser.connection->OnClosed([&] { closedSeen = true; });
  auto waiting =
      std::async(std::launch::async, [&] { return browser.connection->Call("Never.answered"); });
  browser.ReadCommand(); // the slow one
  // Having this command in hand proves that the call was sent before the pipe closes.
  browser.ReadCommand();
  browser.Close(); // the browser dies while a command waits
  try {
    waiting.get();
    ADD_FAILURE();
  } catch (const TDevToolsError& e) {
    EXPECT_TRUE(e.BrowserGone);
  }
  // Checked without waiting: the connection must be marked closed and its handler run by the time
  // the pending call raises.
  EXPECT_TRUE(browser.connection->Closed());
  EXPECT_TRUE(closedSeen);
  EXPECT_THROW(browser.connection->Call("After.end"), TDevToolsError);
}

} // namespace
} // namespace orvani::render
