// Tests of the download threads and the manager's list against the local test server: downloads
// run side by side, report their figures, stop with their file deleted, and leave the list when
// finished; without TLS an https download only shows the message.
#include "downloads/downloadlist.h"

#include <gtest/gtest.h>

#include "platform/amisslsockets.h"
#include "platform/os/drawers.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/testserver.h"
#include "support/wholefile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace orvani {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TScriptedAnswer;

bool WaitUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TDownloadListTest : public ::testing::Test {
protected:
  test::TTestServer server_;
  test::TScratchDir dir_;
  test::TScriptedRequesters requesters_;
};

TEST_F(TDownloadListTest, TwoDownloadsRunAtOnceAndOneIsStopped) {
  TScriptedAnswer stalled = TScriptedAnswer::Text(std::string(80000, 'a'));
  stalled.StallAfterBodyBytes = 20000;
  server_.Answer("GET", "/a", stalled);
  server_.Answer("GET", "/b", stalled);
  TDownloadList list;
  ASSERT_TRUE(list.Add(server_.Url("/a"), dir_ / "a.bin", 0));
  ASSERT_TRUE(list.Add(server_.Url("/b"), dir_ / "b.bin", 80000));
  ASSERT_EQ(list.Count(), 2u);
  // Both transfers are held by the server at the same time.
  ASSERT_TRUE(server_.WaitForStalled(2, 20s));
  // The first piece is reported at once (the first report is never held back).
  ASSERT_TRUE(WaitUntil([&] { return list.At(1).Figures().Downloaded > 0; }));
  EXPECT_EQ(list.At(1).Figures().FullSize, 80000);
  auto rows = list.Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][ColName], "a.bin");
  EXPECT_EQ(rows[1][ColName], "b.bin");
  EXPECT_EQ(rows[1][ColSize], "78.1kbytes");

  list.Stop(5);  // outside the list: nothing
  list.Stop(-1); // no selection: nothing
  list.Stop(0);
  ASSERT_TRUE(WaitUntil([&] { return list.At(0).Finished(); }));
  EXPECT_FALSE(list.At(1).Finished());
  list.RemoveFinished();
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Rows()[0][ColName], "b.bin");
  EXPECT_FALSE(fs::exists(dir_ / "a.bin"));

  server_.ReleaseStalls();
  ASSERT_TRUE(WaitUntil([&] { return list.At(0).Finished(); }));
  list.RemoveFinished();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(test::ReadWholeFile(dir_ / "b.bin"), std::string(80000, 'a'));
}

TEST_F(TDownloadListTest, DestroyingTheListStopsEveryDownloadAndDeletesTheFiles) {
  TScriptedAnswer stalled = TScriptedAnswer::Text(std::string(50000, 'z'));
  stalled.StallAfterBodyBytes = 1000;
  server_.Answer("GET", "/s", stalled);
  {
    TDownloadList list;
    list.Add(server_.Url("/s"), dir_ / "one", 0);
    list.Add(server_.Url("/s"), dir_ / "two", 0);
    ASSERT_TRUE(server_.WaitForStalled(2, 20s));
  }
  EXPECT_FALSE(fs::exists(dir_ / "one"));
  EXPECT_FALSE(fs::exists(dir_ / "two"));
}

TEST_F(TDownloadListTest, StopBeforeTheTransferStartsLeavesNoFile) {
  server_.Answer("GET", "/f", TScriptedAnswer::Text("content"));
  TDownloadThread thread(server_.Url("/f"), dir_ / "f", 0);
  thread.KillMe();
  ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }));
  EXPECT_TRUE(thread.Killed());
  EXPECT_FALSE(fs::exists(dir_ / "f"));
}

TEST_F(TDownloadListTest, ProgramPathsAreResolved) {
  server_.Answer("GET", "/t", TScriptedAnswer::Text("temp"));
  TDownloadThread thread(server_.Url("/t"), "T:dl-test-file", 0);
  ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }));
  std::string path = ResolvePath("T:dl-test-file");
  EXPECT_EQ(test::ReadWholeFile(path), "temp");
  RemoveTempDrawer(); // the drawer this test made, as program end removes it
}

TEST_F(TDownloadListTest, WithoutTlsHttpsShowsTheMessageAndPlainHttpStarts) {
  server_.Answer("GET", "/p", TScriptedAnswer::Text("plain"));
  CloseAmiSSL();
  TDownloadList list;
  EXPECT_FALSE(list.Add("HTTPS://" + server_.Url("/p").substr(7), dir_ / "s", 0));
  EXPECT_EQ(list.Count(), 0u);
  ASSERT_EQ(requesters_.Texts().size(), 1u);
  EXPECT_EQ(requesters_.Texts()[0], "This download need a SSL connection. Please install AmiSSL");
  EXPECT_EQ(requesters_.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters_.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
  EXPECT_TRUE(list.Add(server_.Url("/p"), dir_ / "p", 0));
  ASSERT_TRUE(WaitUntil([&] { return list.At(0).Finished(); }));
  EXPECT_EQ(test::ReadWholeFile(dir_ / "p"), "plain");
  OpenAmiSSL();
  EXPECT_EQ(server_.RequestCount(), 1u);
}

} // namespace
} // namespace orvani
