// The named ports on Unix-domain sockets: reply lines, port names, the private directory, naming
// with takeover of stale sockets, refusal of other users, and robustness against bad clients.
#include "integrations/scriptport.h"
#include "platform/os/arexxhost.h"
#include "platform/os/ports.h"
#include "platform/os/printabletext.h"
#include "support/fakescripttarget.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvani {
namespace {

namespace fs = std::filesystem;
using TTestDir = test::TScratchDir;

using test::TFakeWindow;

// A connected raw client socket for tests that misbehave on purpose.
int ConnectRaw(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path is cut to what fits in sun_path and always ends in a null byte, so an overlong path
  // would fail to connect or reach a different name.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes or the bound passes; true when it closed.
bool WaitForClose(int fd, std::string& received, int boundMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd pfd{fd, POLLIN, 0};
    // Polling in slices of 100 ms lets the loop look at the deadline again even when the peer
    // stays silent.
    if (::poll(&pfd, 1, 100) <= 0)
      continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close. An error such as a connection reset counts as closed too, because
    // the server may close while bytes sent to it are still unread.
    if (got <= 0)
      return true;
    received.append(buffer, static_cast<size_t>(got));
  }
  return false;
}

// A server whose handler records every line it is given.
struct TRecordingServer {
  std::mutex mutex;
  std::vector<std::string> lines;
  // Declared last so that it is destroyed first: the handler uses the mutex and the lines, which
  // must outlive the server.
  std::unique_ptr<TPortServer> server;

  explicit TRecordingServer(const std::string& dir, TPortServerOptions options = {}) {
    // The directory given here replaces the one in the caller's options, so a test's port stays
    // inside its scratch directory.
    options.Directory = dir;
    server = std::make_unique<TPortServer>(
        "ORVANI",
        [this](const std::string& line) {
          std::lock_guard<std::mutex> lock(mutex);
          lines.push_back(line);
          return TPortReply{0, "got " + line};
        },
        options);
  }
  // Returns a copy made under the lock, so a test can compare it while the handler may still be
  // adding lines.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
};

TEST(PortReplies, FormatAndParse) {
  EXPECT_EQ(FormatReplyLine({0, ""}), "0");
  EXPECT_EQ(FormatReplyLine({0, "Idle"}), "0 Idle");
  // The line feed and the carriage return each become a space, because a reply must stay on one
  // line: "two\nlines\r" gives "two lines " with a space at the end.
  EXPECT_EQ(FormatReplyLine({10, "two\nlines\r"}), "10 two lines ");
  struct TCase {
    const char* line;
    bool ok;
    int rc;
    const char* result;
  } cases[] = {{"0 Idle", true, 0, "Idle"}, {"10", true, 10, ""},
               {"-1 x y", true, -1, "x y"}, {"0 ", true, 0, ""},
               {"abc", false, 0, ""},       {"5x", false, 0, ""},
               {"", false, 0, ""},          {"12345678901", false, 0, ""}};
  // A bare number is a complete reply with an empty result, but text after it needs a space
  // between, so "10" parses and "5x" does not. "12345678901" is all digits yet too large for a
  // 32-bit int, and is refused rather than wrapped.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    TPortReply reply;
    ASSERT_EQ(ParseReplyLine(c.line, reply), c.ok);
    if (c.ok) {
      EXPECT_EQ(reply.Rc, c.rc);
      EXPECT_EQ(reply.Result, c.result);
    }
  }
}

TEST(PortNames, OnlyPlainNames) {
  EXPECT_TRUE(ValidPortName("ORVANI.1"));
  EXPECT_TRUE(ValidPortName("KINEVO"));
  // A port name becomes a file name in the port directory, so a slash or a name made only of dots
  // could lead out of it.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a b", "x\n"})
    EXPECT_FALSE(ValidPortName(bad)) << bad;
  // Building the path checks the name as well, so a bad name throws before it can be joined to the
  // directory.
  EXPECT_THROW(PortPath("../../etc/passwd", "/tmp"), TPortError);
}

// ---- Port naming and the port directory -------------------------------------------------------

TEST(PortServer, SecondServerTakesTheNextNumberAndFreedNamesAreReused) {
  TTestDir dir;
  TRecordingServer first(dir.Path());
  TRecordingServer second(dir.Path());
  EXPECT_EQ(first.server->Name(), "ORVANI.1");
  EXPECT_EQ(second.server->Name(), "ORVANI.2");
  EXPECT_EQ(second.server->Path(), dir.Path() + "/ORVANI.2");
  EXPECT_EQ(SendPortCommand("ORVANI.2", "HELLO", 10000, dir.Path()).Result, "got HELLO");
  EXPECT_EQ(second.Lines(), std::vector<std::string>{"HELLO"});
  EXPECT_TRUE(first.Lines().empty());

  // Closing removes the socket file while the server object still exists, which frees the number.
  first.server->Close();
  EXPECT_FALSE(fs::exists(dir.Path() + "/ORVANI.1"));
  // The lowest free number is taken, not the one after the highest: ORVANI.2 is still in use, yet
  // the third server becomes ORVANI.1.
  TRecordingServer third(dir.Path());
  EXPECT_EQ(third.server->Name(), "ORVANI.1");
}

TEST(PortServer, StaleSocketIsTakenOverAndOtherFilesAreLeftAlone) {
  TTestDir dir;
  // A socket file whose owner has gone: bound, then closed without removing the file.
  const std::string stale = dir.Path() + "/ORVANI.1";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  // The file exists but nobody listens on it, and the client reports that just like a missing
  // port.
  EXPECT_THROW(SendPortCommand("ORVANI.1", "X", 10000, dir.Path()), TPortNotFound);
  std::ofstream(dir.Path() + "/ORVANI.2") << "not a socket";

  TRecordingServer server(dir.Path());
  EXPECT_EQ(server.server->Name(), "ORVANI.1");
  EXPECT_EQ(SendPortCommand("ORVANI.1", "PING", 10000, dir.Path()).Result, "got PING");

  // Number 1 now has a live owner and number 2 is a regular file, which must not be deleted to
  // make room, so the search goes on to 3.
  TRecordingServer next(dir.Path());
  EXPECT_EQ(next.server->Name(), "ORVANI.3");
  EXPECT_TRUE(fs::is_regular_file(dir.Path() + "/ORVANI.2"));
}

TEST(PortServer, ClosedPortIsNotFound) {
  TTestDir dir;
  EXPECT_THROW(SendPortCommand("ORVANI.1", "GETSTATUS", 10000, dir.Path()), TPortNotFound);
  { TRecordingServer server(dir.Path()); }
  // The server was never closed explicitly; leaving the block destroyed it, and that must remove
  // the socket file too.
  EXPECT_FALSE(fs::exists(dir.Path() + "/ORVANI.1"));
  EXPECT_THROW(SendPortCommand("ORVANI.1", "GETSTATUS", 10000, dir.Path()), TPortNotFound);
}

class PortDirectoryTest : public ::testing::Test {
protected:
  std::string Ports() const { return dir_.Path() + "/orvani-ports"; }
  static mode_t ModeOf(const std::string& path) {
    // lstat describes the path itself and does not follow a symbolic link.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // Drops the file type bits, so that the result can be compared with a plain mode such as 0700.
    return st.st_mode & 07777;
  }

  // Must stay ahead of runtimeDir_, whose initializer uses its path; members are initialized in
  // the order of declaration.
  TTestDir dir_;
  test::TScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", dir_.Path()};
};

TEST_F(PortDirectoryTest, MadePrivateAndNarrowedWhenWide) {
  EXPECT_EQ(PortDirectory(), Ports());
  EXPECT_EQ(ModeOf(Ports()), 0700u);
  ::chmod(Ports().c_str(), 0777);
  // The directory exists this time, so the call has to narrow its mode from 0777 instead of
  // creating it.
  EXPECT_EQ(PortDirectory(), Ports());
  EXPECT_EQ(ModeOf(Ports()), 0700u);
}

TEST_F(PortDirectoryTest, WithoutRuntimeDirAPerUserDirectoryUnderTmp) {
  const test::TScopedEnv noRuntimeDir("XDG_RUNTIME_DIR", std::nullopt);
  const test::TScopedEnv tmp("TMPDIR", dir_.Path());
  // The user id is part of the name because the temporary directory is usually shared, and two
  // users must not meet on one port directory.
  const std::string expected = dir_.Path() + "/orvani-ports-" + std::to_string(::geteuid());
  EXPECT_EQ(PortDirectory(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST_F(PortDirectoryTest, RefusesALinkAndAFile) {
  fs::create_directory(dir_.Path() + "/elsewhere");
  // The link leads to a real directory of the same user, so the link itself is the only reason
  // left to refuse it.
  fs::create_directory_symlink(dir_.Path() + "/elsewhere", Ports());
  EXPECT_THROW(PortDirectory(), TPortError);
  // Removes the link and not its target, which makes room for the regular file of the second case.
  fs::remove(Ports());
  std::ofstream(Ports()) << "x";
  EXPECT_THROW(PortDirectory(), TPortError);
}

TEST_F(PortDirectoryTest, RefusesADirectoryOfAnotherUser) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a directory to another user needs root";
  ASSERT_EQ(::mkdir(Ports().c_str(), 0700), 0);
  ASSERT_EQ(::chown(Ports().c_str(), 65534, 65534), 0);
  // The text is checked as well as the type, since a TPortError for some other reason would not
  // prove that the owner was looked at.
  try {
    PortDirectory();
    ADD_FAILURE() << "a directory of another user was accepted";
  } catch (const TPortError& e) {
    EXPECT_NE(std::string(e.what()).find("another user"), std::string::npos) << e.what();
  }
}

// ---- Who may connect ---------------------------------------------------------------------------

TEST(PortPeers, OnlyTheSameUser) {
  EXPECT_TRUE(PeerUidAllowed(1000, 1000));
  EXPECT_TRUE(PeerUidAllowed(0, 0));
  // User 0 gets no exemption: the two ids must be equal, even when one of them is root.
  EXPECT_FALSE(PeerUidAllowed(0, 1000));
  EXPECT_FALSE(PeerUidAllowed(1001, 1000));

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // A preset value that differs from the usual user id shows that the call really fills it in.
  uid_t uid = 12345;
  EXPECT_TRUE(PeerUidOf(pair[0], uid));
  EXPECT_EQ(uid, ::geteuid());
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(PortPeers, AnotherUserIsRefusedUnanswered) {
  TTestDir dir;
  TPortServerOptions options;
  options.AllowedUid = ::geteuid() + 1; // we are the stranger
  TRecordingServer server(dir.Path(), options);
  // TPortNotFound is caught ahead of TPortError because it would mean the server was not running;
  // any other TPortError is the expected refusal.
  try {
    SendPortCommand("ORVANI.1", "URL http://x", 10000, dir.Path());
    ADD_FAILURE() << "a stranger got a reply";
  } catch (const TPortNotFound&) {
    ADD_FAILURE() << "the port is there";
  } catch (const TPortError&) {
  }
  EXPECT_TRUE(server.Lines().empty());
  EXPECT_EQ(server.server->RefusedPeers(), 1u);
}

// ---- Bad clients -------------------------------------------------------------------------------

TEST(PortRobustness, HugeLineIsRefusedAndNeverRun) {
  TTestDir dir;
  TRecordingServer server(dir.Path());
  const size_t max = TPortServerOptions{}.MaxLineLength;
  // One letter plus max - 1 more makes exactly max characters, the longest line still accepted.
  // Adding one "a" below crosses the limit.
  const std::string exact = "X" + std::string(max - 1, 'a');
  EXPECT_EQ(SendPortCommand("ORVANI.1", exact, 10000, dir.Path()).Rc, 0);
  const TPortReply tooLong = SendPortCommand("ORVANI.1", exact + "a", 10000, dir.Path());
  EXPECT_EQ(tooLong.Rc, kRcFailure);
  EXPECT_EQ(tooLong.Result, "Command line too long");

  // A stream without any line feed is cut off without waiting for the end of the line.
  const int fd = ConnectRaw(server.server->Path());
  ASSERT_GE(fd, 0);
  // Sending from a second thread keeps this one free to read the reply; a send that blocks on a
  // full socket buffer would otherwise hold up the test. MSG_NOSIGNAL turns a closed peer into an
  // error return instead of a SIGPIPE that ends the process.
  std::thread writer([fd, max] {
    const std::string chunk(4096, 'z');
    for (size_t sent = 0; sent < 4 * max;) {
      const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0)
        break;
      sent += static_cast<size_t>(n);
    }
  });
  std::string received;
  EXPECT_TRUE(WaitForClose(fd, received));
  // The writer must be done before the descriptor is closed, or it could send on a number that has
  // been reused.
  writer.join();
  ::close(fd);
  EXPECT_EQ(received, "20 Command line too long\n");
  // Only the line of exactly max characters reached the handler.
  EXPECT_EQ(server.Lines().size(), 1u);
}

TEST(PortRobustness, DisconnectMidCommandRunsNothing) {
  TTestDir dir;
  TRecordingServer server(dir.Path());
  for (int i = 0; i < 3; ++i) {
    const int fd = ConnectRaw(server.server->Path());
    ASSERT_GE(fd, 0);
    // All 15 characters go out but no line feed, so the server must drop the text when the
    // connection ends.
    ASSERT_EQ(::send(fd, "URL http://half", 15, MSG_NOSIGNAL), 15);
    ::close(fd);
  }
  // A client that leaves right after a whole line: the line runs, the lost reply harms nobody.
  const int fd = ConnectRaw(server.server->Path());
  ASSERT_EQ(::send(fd, "WHOLE\n", 6, MSG_NOSIGNAL), 6);
  ::close(fd);
  EXPECT_EQ(SendPortCommand("ORVANI.1", "NEXT", 10000, dir.Path()).Result, "got NEXT");
  // The three half lines are absent, and WHOLE ran although its sender did not stay for the reply.
  EXPECT_EQ(server.Lines(), (std::vector<std::string>{"WHOLE", "NEXT"}));
}

TEST(PortRobustness, GarbageGetsAnErrorAndTheConnectionGoesOn) {
  TTestDir dir;
  TFakeWindow window;
  TARexxHost host;
  host.SetCommands(OrvaniRexx(window));
  TPortServerOptions options;
  options.Directory = dir.Path();
  TPortServer server(
      "ORVANI", [&host](const std::string& line) { return host.Execute(line); }, options);
  const int fd = ConnectRaw(server.Path());
  ASSERT_GE(fd, 0);
  // The explicit length of 10 is needed because the text holds a zero byte, where the string would
  // otherwise end. Further down a literal is split before "2J", since the 2 would be read as
  // another digit of the hex escape.
  const std::string garbage = std::string("\xff\xfe\x00\x01junk\r\n", 10) + "\n" +
                              "\x1b]0;title\x07 \xc2\x9b"
                              "2J\n" +
                              "GETSTATUS\r\n";
  ASSERT_EQ(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(garbage.size()));
  ::shutdown(fd, SHUT_WR);
  // Only the sending side was shut down, so the replies can still be read. Four come back for four
  // lines: the empty one gives "No command", and a carriage return before the line feed is not
  // part of the command.
  std::string received;
  EXPECT_TRUE(WaitForClose(fd, received));
  ::close(fd);
  // The bad command comes back with its control bytes escaped, so that the terminal showing the
  // reply obeys none of them (a title change, a cursor command).
  EXPECT_EQ(received, "10 Unknown command \xff\xfe\\x00\\x01junk\n10 No command\n"
                      "10 Unknown command \\x1B]0;title\\x07\n0 Idle\n");
  // C2 9B is a control character in UTF-8 and is escaped, while C2 A0, a no-break space, is kept.
  // A limit of 0 leaves the text uncut; the limit of 3 below keeps "abc" and adds dots.
  EXPECT_EQ(EscapeControlBytes("a\xc2\x9b"
                               "2J\xc2\xa0\x7f",
                               0),
            "a\\xC2\\x9B2J\xc2\xa0\\x7F");
  EXPECT_EQ(EscapeControlBytes("abcdef", 3), "abc...");
  EXPECT_TRUE(window.Entered.empty());
}

TEST(PortRobustness, SlowClientStallsNobodyAndIsDroppedAfterItsTimeOut) {
  TTestDir dir;
  TPortServerOptions options;
  // Short enough for the test to see the drop well within the bound of WaitForClose.
  options.IdleTimeoutMs = 300;
  TRecordingServer server(dir.Path(), options);
  const int slow = ConnectRaw(server.server->Path());
  ASSERT_GE(slow, 0);
  ASSERT_EQ(::send(slow, "GETST", 5, MSG_NOSIGNAL), 5);
  // While the slow client sits on half a line, others are served.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SendPortCommand("ORVANI.1", "FAST", 10000, dir.Path()).Result, "got FAST");
  std::string received;
  EXPECT_TRUE(WaitForClose(slow, received));
  ::close(slow);
  // The drop is silent: no error line is sent for the unfinished command.
  EXPECT_EQ(received, "");
  EXPECT_EQ(server.Lines(), (std::vector<std::string>{"FAST", "FAST", "FAST"}));
}

TEST(PortRobustness, TooManyConnectionsAreTurnedAway) {
  TTestDir dir;
  TPortServerOptions options;
  options.MaxConnections = 2;
  TRecordingServer server(dir.Path(), options);
  const int a = ConnectRaw(server.server->Path());
  const int b = ConnectRaw(server.server->Path());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Make sure both are accepted before the third one arrives.
  ASSERT_EQ(::send(a, "A\n", 2, MSG_NOSIGNAL), 2);
  ASSERT_EQ(::send(b, "B\n", 2, MSG_NOSIGNAL), 2);
  char buffer[16];
  // A reply proves that the connection was accepted. Both sockets stay open afterwards and so keep
  // holding the two places.
  EXPECT_GT(::recv(a, buffer, sizeof buffer, 0), 0);
  EXPECT_GT(::recv(b, buffer, sizeof buffer, 0), 0);
  // The third client is told why with an ordinary reply line, and its command must not reach the
  // handler.
  const TPortReply reply = SendPortCommand("ORVANI.1", "C", 10000, dir.Path());
  EXPECT_EQ(reply.Rc, kRcFailure);
  EXPECT_EQ(reply.Result, "Too many connections");
  ::close(a);
  ::close(b);
  EXPECT_EQ(server.Lines(), (std::vector<std::string>{"A", "B"}));
}

} // namespace
} // namespace orvani
