// Tests of the file download: the stream adapter's counting, buffering and report timing with a
// tick the test drives, and DownloadFile against the local test server.
#include "downloads/filedownloaderunit.h"

#include <gtest/gtest.h>

#include "app/session.h"
#include "support/filesizelimit.h"
#include "support/scratchdir.h"
#include "support/testserver.h"
#include "support/wholefile.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace orvani {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TScriptedAnswer;

// Drives the stream adapter directly with a tick under the test's control, then runs whole
// downloads against a local server. In both parts the progress callback appends its figures to a
// locked list, and the tests compare that list and the bytes in the target file with what was
// sent. The adapter takes the caller's size first, then the header lines, then the body, and its
// buffered bytes are sure to be in the file only after it is closed or destroyed. Whole downloads
// also check the printed text: empty after success or a stop, one line after a failure.
struct TReport {
  float Percent;
  float Speed;
  int64_t Downloaded;
  int64_t FullSize;
};

// Collects reports; safe to read while the download runs on another thread.
struct TReports {
  std::mutex Mutex;
  std::vector<TReport> List;
  // The returned callback holds a plain pointer to this object, so the TReports must outlive the
  // adapter or download that calls it.
  TOnProgress Callback() {
    return [this](TStreamAdapter&, float percent, float speed, int64_t downloaded, int64_t full) {
      std::lock_guard<std::mutex> lock(Mutex);
      List.push_back({percent, speed, downloaded, full});
    };
  }
  // Hands out a copy made under the lock, so a test can walk through the reports while more are
  // being added.
  std::vector<TReport> Copy() {
    std::lock_guard<std::mutex> lock(Mutex);
    return List;
  }
};

// A tick that moves on by `step` at every reading, so that every write is due for a report.
TTickSource SteppingTick(uint32_t step) {
  // The counter lives on the heap and is shared by all copies of the returned function, so a
  // copied tick continues the same count instead of starting again at 10000.
  auto now = std::make_shared<uint32_t>(10000);
  return [now, step] { return *now += step; };
}

std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) {
    // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, but byte 256 is 1. Blocks
    // that are lost, repeated or swapped at a multiple of 256 therefore do not look alike.
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  return bytes;
}

class TAdapterTest : public ::testing::Test {
protected:
  // Empties the file at path_ each time and gives the open stream to the adapter, which from then
  // on owns it.
  std::unique_ptr<TStreamAdapter> MakeAdapter(TTickSource tick) {
    auto file =
        std::make_unique<std::fstream>(path_, std::ios::out | std::ios::binary | std::ios::trunc);
    return std::make_unique<TStreamAdapter>(std::move(file), std::move(tick));
  }
  test::TScratchDir dir_;
  // Initialised from dir_, so it has to stay declared after it.
  std::string path_ = dir_ / "out.bin";
};

struct TLengthCase {
  std::vector<std::string> Lines;
  int64_t CallerSize;
  int64_t Expected;
};

TEST_F(TAdapterTest, HeaderLinesDecideTheFullSize) {
  // A valid length line beats the caller's size, and without one the caller's size stands. A
  // length that is not wholly a number gives 0, even for 12x, and does not fall back to the
  // caller's 1000. Of two length lines the first counts, and 3000000000 checks that the value is
  // not squeezed into a signed 32-bit integer.
  const std::vector<TLengthCase> cases = {
      {{"Content-Type: text/plain", "Content-Length: 2048"}, 1000, 2048},
      {{"Content-Type: text/plain"}, 1000, 1000},
      {{"Transfer-Encoding: chunked"}, 0, 0},
      {{"content-length:    77"}, 5, 77},
      {{"Content-Length: abc"}, 1000, 0},
      {{"Content-Length: 12x"}, 1000, 0},
      {{"Content-Length: 10", "Content-Length: 20"}, 0, 10},
      {{"Content-Length: 3000000000"}, 0, 3000000000LL},
  };
  for (const TLengthCase& c : cases) {
    auto adapter = MakeAdapter(SteppingTick(1));
    adapter->SetCallerSize(c.CallerSize);
    for (const std::string& line : c.Lines) {
      adapter->HeaderEvent(line);
    }
    EXPECT_EQ(adapter->TotalSize(), c.Expected) << c.Lines.back();
  }
}

TEST_F(TAdapterTest, ReportsAreThrottledAndFiguresComputed) {
  uint32_t now = 1000;
  // The tick reads the local variable by reference, so each assignment to now below moves the
  // adapter's clock.
  auto adapter = MakeAdapter([&now] { return now; }); // start tick 1000
  TReports reports;
  adapter->OnProgress = reports.Callback();
  adapter->SetCallerSize(4000);
  adapter->HeaderEvent("Server: test"); // restarts the clock: still 1000
  std::string piece(1000, 'x');

  now = 1000; // first write reports at once (last report tick 0); no time elapsed: speed 0
  adapter->Write(piece.data(), 1000);
  now = 1500; // exactly 500 later: not yet
  adapter->Write(piece.data(), 1000);
  now = 1501;
  adapter->Write(piece.data(), 1000);
  now = 900; // the counter went back (wrapped): no report
  adapter->Write(piece.data(), 1000);

  auto list = reports.Copy();
  // Four writes give two reports: the distance to the last report must be more than 500, so 1500 -
  // 1000 is not enough and 1501 - 1000 is. The bytes of the silent second write still count, which
  // makes 3000 of 4000, or 75 %.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FLOAT_EQ(list[0].Percent, 25.0f);
  EXPECT_FLOAT_EQ(list[0].Speed, 0.0f);
  EXPECT_EQ(list[0].Downloaded, 1000);
  EXPECT_EQ(list[0].FullSize, 4000);
  EXPECT_FLOAT_EQ(list[1].Percent, 75.0f);
  // Ticks are milliseconds: 3000 bytes in 501 ticks since the header line are about 5988 bytes per
  // second.
  EXPECT_NEAR(list[1].Speed, 3000 / 0.501, 0.5);
  EXPECT_EQ(list[1].Downloaded, 3000);
}

TEST_F(TAdapterTest, UnknownSizeKeepsPercentAtZero) {
  auto adapter = MakeAdapter(SteppingTick(600));
  TReports reports;
  adapter->OnProgress = reports.Callback();
  adapter->HeaderEvent("Transfer-Encoding: chunked");
  adapter->Write("abcd", 4);
  auto list = reports.Copy();
  ASSERT_EQ(list.size(), 1u);
  // With a full size of 0 there is nothing to divide by, so the percentage has to stay exactly 0
  // while bytes and speed are still reported.
  EXPECT_EQ(list[0].Percent, 0.0f);
  EXPECT_EQ(list[0].FullSize, 0);
  EXPECT_GT(list[0].Speed, 0.0f);
}

TEST_F(TAdapterTest, AnswerWithoutHeaderLinesCountsTheCallerSize) {
  auto adapter = MakeAdapter(SteppingTick(600));
  TReports reports;
  adapter->OnProgress = reports.Callback();
  adapter->SetCallerSize(8);
  // No header line comes before this write, so the size given by the caller has to be in force
  // already: 4 of 8 bytes are 50 %.
  adapter->Write("abcd", 4);
  auto list = reports.Copy();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].FullSize, 8);
  EXPECT_FLOAT_EQ(list[0].Percent, 50.0f);
}

TEST_F(TAdapterTest, BuffersUntilFullAndFlushesOnDestruction) {
  auto adapter = MakeAdapter(SteppingTick(1));
  ASSERT_EQ(adapter->BufferSize(), TStreamAdapter::kLargeBufferSize);
  std::string bytes = Pattern(TStreamAdapter::kLargeBufferSize + 5000);
  // Fill the buffer exactly: nothing reaches the file yet.
  for (int64_t offset = 0; offset < TStreamAdapter::kLargeBufferSize; offset += 4096) {
    // The last piece is cut to the space left, so that the loop ends with the buffer exactly full
    // and not one byte over.
    int64_t count = std::min<int64_t>(4096, TStreamAdapter::kLargeBufferSize - offset);
    ASSERT_EQ(adapter->Write(bytes.data() + offset, count), count);
  }
  EXPECT_EQ(fs::file_size(path_), 0u);
  // One more piece pushes the full buffer out.
  adapter->Write(bytes.data() + TStreamAdapter::kLargeBufferSize, 5000);
  // Only the full buffer has gone out. The 5000 new bytes now wait in the emptied buffer and must
  // reach the file before the huge piece that follows.
  EXPECT_EQ(fs::file_size(path_), static_cast<uintmax_t>(TStreamAdapter::kLargeBufferSize));
  // A write larger than the whole buffer goes straight through, in order.
  std::string huge = Pattern(TStreamAdapter::kLargeBufferSize * 2);
  adapter->Write(huge.data(), static_cast<int64_t>(huge.size()));
  // Received counts the bytes accepted, whether they are in the file yet or still in the buffer.
  EXPECT_EQ(adapter->Received(), static_cast<int64_t>(bytes.size() + huge.size()));
  // Destroying the adapter writes out what is buffered, so the file must not be compared before
  // this.
  adapter.reset();
  EXPECT_EQ(test::ReadWholeFile(path_), bytes + huge);
}

TEST_F(TAdapterTest, LargePiecesGoStraightToTheFileAfterWhatIsBuffered) {
  auto adapter = MakeAdapter(SteppingTick(1));
  const std::string small = Pattern(3000);
  const std::string large = Pattern(TStreamAdapter::kDirectWriteBytes);
  ASSERT_EQ(adapter->Write(small.data(), 3000), 3000);
  EXPECT_EQ(fs::file_size(path_), 0u);
  ASSERT_EQ(adapter->Write(large.data(), TStreamAdapter::kDirectWriteBytes),
            TStreamAdapter::kDirectWriteBytes);
  // No copy through the buffer: the file holds both pieces, in order, at once.
  EXPECT_EQ(fs::file_size(path_), 3000u + TStreamAdapter::kDirectWriteBytes);
  // After a direct write small pieces are buffered again; this one reaches the file only with the
  // reset below.
  ASSERT_EQ(adapter->Write(small.data(), 3000), 3000);
  EXPECT_EQ(adapter->Received(), 6000 + TStreamAdapter::kDirectWriteBytes);
  adapter.reset();
  EXPECT_EQ(test::ReadWholeFile(path_), small + large + small);
}

TEST_F(TAdapterTest, WorksAsTheBodyStreamOfAnOstream) {
  auto adapter = MakeAdapter(SteppingTick(1));
  {
    // The ostream does not own the adapter, which is why the adapter can still be closed after
    // this block.
    std::ostream out(adapter.get());
    out << "hello" << ' ' << 42;
    out.write("\0\1", 2);
    EXPECT_TRUE(out.good());
  }
  adapter->Close();
  // The explicit length 10 keeps the zero byte and the byte after it, where a plain literal would
  // end at "hello 42".
  EXPECT_EQ(test::ReadWholeFile(path_), std::string("hello 42\0\1", 10));
}

// Fixture for whole downloads. The services and ShortVer are global, so SetUp replaces them and
// TearDown puts ShortVer back and installs default services; otherwise later tests would run with
// these values.
class TDownloadFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseTestServices();
    savedShortVer_ = ShortVer;
    ShortVer = " Orvani 0.7";
  }
  void TearDown() override {
    SetServices(TServices());
    ShortVer = savedShortVer_;
  }
  std::string savedShortVer_;

  // Runs DownloadFile and returns what it printed.
  std::string Download(const std::string& url, int64_t size, TTickSource tick = {}) {
    // Each call gets a new client, so no connection or stop request carries over from one download
    // to the next within a test.
    THttpClient client;
    ::testing::internal::CaptureStdout();
    DownloadFile(client, reports_.Callback(), url, path_, size, std::move(tick));
    return ::testing::internal::GetCapturedStdout();
  }

  test::TTestServer server_;
  test::TScratchDir dir_;
  std::string path_ = dir_ / "file.bin";
  TReports reports_;
};

TEST_F(TDownloadFileTest, LengthAnsweredBodyIsWrittenExactlyWithProgressUpToTheLength) {
  std::string body = Pattern(100000);
  TScriptedAnswer answer = TScriptedAnswer::Text(body, "application/octet-stream");
  answer.PieceSize = 10000;
  server_.Answer("GET", "/file.bin", answer);
  test::WriteWholeFile(path_, std::string(200000, 'o')); // an older file is replaced

  // A step of 600 is above the 500 limit, so every write is reported and the last report must show
  // the final count. The caller's size of 1000 is wrong on purpose.
  EXPECT_EQ(Download(server_.Url("/file.bin", test::kTestHost), 1000, SteppingTick(600)), "");

  EXPECT_EQ(test::ReadWholeFile(path_), body);
  auto list = reports_.Copy();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().Downloaded, 100000);
  EXPECT_EQ(list.back().FullSize, 100000); // the answer's length beats the caller's 1000
  EXPECT_FLOAT_EQ(list.back().Percent, 100.0f);
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_GE(list[i].Downloaded, list[i - 1].Downloaded);
  }

  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "GET");
  // The value begins with a blank, which the server record trims.
  EXPECT_EQ(requests[0].Header("User-Agent"), "Orvani 0.7 arm-AROS");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
  EXPECT_EQ(requests[0].HeaderCount("Host"), 1);
  // The server does not listen on the default port, so the Host value has to carry the port
  // number.
  EXPECT_EQ(requests[0].Header("Host"),
            std::string(test::kTestHost) + ":" + std::to_string(server_.Port()));
}

TEST_F(TDownloadFileTest, LengthThatIsNoNumberCountsAsUnknownAndTheDownloadGoesOn) {
  std::string body = Pattern(30000);
  TScriptedAnswer answer = TScriptedAnswer::Text(body, "application/octet-stream");
  // The end of the connection marks the end of the body here, so the unreadable length cannot cut
  // the transfer short.
  answer.Mode = test::TBodyMode::CloseDelimited;
  answer.Headers.push_back({"Content-Length", "abc"});
  answer.PieceSize = 3000;
  server_.Answer("GET", "/odd-length", answer);

  EXPECT_EQ(Download(server_.Url("/odd-length"), 0, SteppingTick(600)), "");
  EXPECT_EQ(test::ReadWholeFile(path_), body);
  auto list = reports_.Copy();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().FullSize, 0);
  EXPECT_EQ(list.back().Downloaded, 30000);
}

TEST_F(TDownloadFileTest, ChunkedBodyWithoutLengthReportsTheCallerSize) {
  std::string body = Pattern(30000);
  TScriptedAnswer answer = TScriptedAnswer::Text(body);
  answer.Mode = test::TBodyMode::Chunked;
  answer.PieceSize = 3000;
  server_.Answer("GET", "/chunked", answer);

  EXPECT_EQ(Download(server_.Url("/chunked"), 0, SteppingTick(600)), "");
  EXPECT_EQ(test::ReadWholeFile(path_), body);
  auto list = reports_.Copy();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().FullSize, 0);
  EXPECT_EQ(list.back().Percent, 0.0f);
  EXPECT_EQ(list.back().Downloaded, 30000);

  // Cleared without the lock, which is fine because Download has returned and nothing else is
  // adding reports.
  reports_.List.clear();
  EXPECT_EQ(Download(server_.Url("/chunked"), 60000, SteppingTick(600)), "");
  list = reports_.Copy();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().FullSize, 60000);
  // 30000 bytes received of the 60000 the caller named.
  EXPECT_FLOAT_EQ(list.back().Percent, 50.0f);

  // A size beyond 32 bits (uploads over 2 GiB exist) is reported whole.
  const int64_t large = int64_t{3} << 30;
  reports_.List.clear();
  EXPECT_EQ(Download(server_.Url("/chunked"), large, SteppingTick(600)), "");
  list = reports_.Copy();
  ASSERT_FALSE(list.empty());
  // 3 << 30 is 3221225472; passed through a signed 32-bit integer it would come back as
  // -1073741824.
  EXPECT_EQ(list.back().FullSize, large);
}

TEST_F(TDownloadFileTest, RedirectToAnotherHostIsFollowedAndNamesThatHost) {
  test::TTestServer other;
  other.Answer("GET", "/real.zip", TScriptedAnswer::Text("zip bytes"));
  server_.Answer("GET", "/go",
                 TScriptedAnswer::Redirect(302, other.Url("/real.zip", test::kOtherTestHost)));

  EXPECT_EQ(Download(server_.Url("/go", test::kTestHost), 0), "");
  EXPECT_EQ(test::ReadWholeFile(path_), "zip bytes");
  auto requests = other.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The second request needs a newly made Host line. Keeping the first one would name the wrong
  // host and port, and adding to it would send two.
  EXPECT_EQ(requests[0].HeaderCount("Host"), 1);
  EXPECT_EQ(requests[0].Header("Host"),
            std::string(test::kOtherTestHost) + ":" + std::to_string(other.Port()));
}

TEST_F(TDownloadFileTest, KillFromAnotherThreadEndsWithoutFailureAndKeepsThePartialFile) {
  TScriptedAnswer answer = TScriptedAnswer::Text(Pattern(50000));
  answer.StallAfterBodyBytes = 7000;
  server_.Answer("GET", "/slow", answer);

  THttpClient client;
  std::string printed;
  std::thread downloader([&] {
    ::testing::internal::CaptureStdout();
    DownloadFile(client, reports_.Callback(), server_.Url("/slow"), path_, 0, SteppingTick(600));
    printed = ::testing::internal::GetCapturedStdout();
  });
  ASSERT_TRUE(server_.WaitForStalled(1, 10s));
  // The stalled bytes are on their way; wait until the client has taken them.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // WaitForStalled speaks for the server's side only. With the stepping tick each write is
  // reported, so a count of 7000 shows that the client has taken all the bytes before the stop.
  while (std::chrono::steady_clock::now() < deadline) {
    auto list = reports_.Copy();
    if (!list.empty() && list.back().Downloaded == 7000) {
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  KillDownload(&client);
  // Joining first makes the text set by the other thread readable here, and DownloadFile has then
  // finished with the file.
  downloader.join();

  EXPECT_EQ(printed, "");
  ASSERT_TRUE(fs::exists(path_));
  // What arrived before the stop was flushed to the file.
  EXPECT_EQ(test::ReadWholeFile(path_), Pattern(50000).substr(0, 7000));
  KillDownload(nullptr); // an empty client is ignored
}

TEST_F(TDownloadFileTest, FailuresPrintOneLineAndLeaveNoFile) {
  TScriptedAnswer dropped = TScriptedAnswer::Text(Pattern(40000));
  // The connection ends after 10000 of 40000 bytes, so a shortened body must count as a failure
  // and not as a complete file.
  dropped.DropAfterBodyBytes = 10000;
  server_.Answer("GET", "/dropped", dropped);
  server_.Answer("GET", "/missing", TScriptedAnswer::WithStatus(404, "Not Found", "nothing"));

  struct TCase {
    std::string Path;
    std::string MessagePart;
  };
  for (const TCase& c : {TCase{"/dropped", ""}, TCase{"/missing", "404 Not Found"}}) {
    std::string printed = Download(server_.Url(c.Path), 0);
    // rfind with start position 0 can match only at the beginning, so this tests the prefix.
    EXPECT_EQ(printed.rfind("Error downloading file: ", 0), 0u) << printed;
    EXPECT_NE(printed.find(c.MessagePart), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    // Longer than the prefix and its line end together, so some reason must be printed between
    // them.
    EXPECT_GT(printed.size(), std::string("Error downloading file: \n").size());
    EXPECT_FALSE(fs::exists(path_)) << c.Path;
  }
}

// The body of a refused status (an error page with its length) is never taken as the file: no
// progress is reported for it, so the bar cannot show 100 % before the failure.
TEST_F(TDownloadFileTest, AnErrorPageIsNeitherStoredNorCountedAsProgress) {
  TScriptedAnswer missing = TScriptedAnswer::WithStatus(404, "Not Found", Pattern(100000));
  missing.PieceSize = 10000;
  server_.Answer("GET", "/missing", missing);
  const std::string printed = Download(server_.Url("/missing"), 0, SteppingTick(600));
  EXPECT_NE(printed.find("404 Not Found"), std::string::npos) << printed;
  // The stepping tick makes every counted write visible, so even one piece of the page taken as
  // file data would appear here.
  for (const auto& report : reports_.Copy()) {
    EXPECT_EQ(report.Downloaded, 0) << "the error page was counted";
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TDownloadFileTest, WriteErrorIsAFailureWhetherMidTransferOrAtTheLastFlush) {
  // 5000 bytes stay in the buffer until the end; 1.5 MB overflow it during the transfer.
  for (size_t length : {size_t(5000), size_t(1500000)}) {
    server_.Answer("GET", "/big", TScriptedAnswer::Text(Pattern(length)));
    std::string printed;
    {
      // The limit covers only the download and ends with this block, before the results are
      // checked. With 5000 bytes the error shows up only when the rest is flushed at the end, so
      // that flush has to be checked as well as the writes.
      test::TFileSizeLimit limit(1000);
      printed = Download(server_.Url("/big"), 0);
    }
    EXPECT_EQ(printed.rfind("Error downloading file: Write error", 0), 0u) << printed;
    EXPECT_FALSE(fs::exists(path_)) << length;
  }
}

TEST_F(TDownloadFileTest, UncreatableFileIsReportedAndNothingIsDeleted) {
  server_.Answer("GET", "/a", TScriptedAnswer::Text("a"));
  fs::create_directory(dir_ / "adir");
  THttpClient client;
  ::testing::internal::CaptureStdout();
  DownloadFile(client, reports_.Callback(), server_.Url("/a"), dir_ / "adir", 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("Error downloading file: Cannot create file", 0), 0u) << printed;
  // The drawer is empty, so a careless removal after the failure could really delete it.
  EXPECT_TRUE(fs::is_directory(dir_ / "adir"));
  // The file is opened before the server is contacted, so a target that cannot be created costs no
  // request.
  EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(TDownloadFileTest, BodySmallerThanOnePieceGivesAtMostOneReport) {
  server_.Answer("GET", "/tiny", TScriptedAnswer::Text("tiny"));
  EXPECT_EQ(Download(server_.Url("/tiny"), 0), "");
  EXPECT_LE(reports_.Copy().size(), 1u);
  EXPECT_EQ(test::ReadWholeFile(path_), "tiny");
}

} // namespace
} // namespace orvani
