// "URL as QR code" against a double of the QR code service: the temporary file's name, the
// picture shown, the file removed afterwards in every case, and the external viewer command.
#include "integrations/qrcode.h"

#include "platform/net/httpclient.h"
#include "platform/os/drawers.h"
#include "platform/os/runprogram.h"
#include "support/makerservicedoubles.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/testserver.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace orvani {
namespace {

// Records what it was shown: the path and the file's content while it is shown.
struct TRecordingViewer : TPictureViewer {
  std::vector<std::string> Paths;
  std::vector<std::string> Contents;
  void ShowPicture(const std::string& path) override {
    Paths.push_back(path);
    // The content has to be read during the call, because ShowQRCode deletes the file once the
    // viewer returns.
    Contents.push_back(test::ReadWholeFile(path));
  }
};

class QRCodeTest : public ::testing::Test {
protected:
  void SetUp() override { test::UseTestServices(test::MakerServicesFor(server)); }
  void TearDown() override {
    // Takes away the files a test left in "T:", so that the next test starts again at the plain
    // name "ovqr.png".
    RemoveTempDrawer();
    ReloadServices();
  }
  test::TTestServer server;
  test::TScriptedRequesters requesters;
  TRecordingViewer viewer;
};

TEST_F(QRCodeTest, ShowsThePictureAndRemovesItsFile) {
  test::AnswerQRCodeService(server);
  ShowQRCode("http://page.test/a&b_c", viewer);
  ASSERT_EQ(viewer.Paths.size(), 1u);
  EXPECT_EQ(viewer.Paths[0], ResolvePath("T:ovqr.png"));
  EXPECT_EQ(viewer.Contents[0], test::QRCodePicture());
  // The recording viewer read the content while the file existed; by now only the recorded path is
  // left to check.
  EXPECT_FALSE(PathExists(viewer.Paths[0]));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The page URL travels as one query value, so its own ":", "/", "&" and "_" arrive escaped, for
  // example "&b_c" as "%26b%5Fc".
  EXPECT_EQ(requests[0].Target, "/qrcode.php?url=http%3A%2F%2Fpage.test%2Fa%26b%5Fc");
  EXPECT_EQ(requests[0].HeaderCount("Bearer"), 0);
}

TEST_F(QRCodeTest, TakesTheNextFreeNameWhenEarlierOnesExist) {
  // Asking for a name does not reserve it. The result moves on to "ovqr1.png" only after a file
  // has been written under the first name.
  EXPECT_EQ(FreeQRCodeFileName(), "T:ovqr.png");
  test::WriteWholeFile(ResolvePath("T:ovqr.png"), "old");
  EXPECT_EQ(FreeQRCodeFileName(), "T:ovqr1.png");
  test::WriteWholeFile(ResolvePath("T:ovqr1.png"), "old");
  EXPECT_EQ(FreeQRCodeFileName(), "T:ovqr2.png");

  test::AnswerQRCodeService(server);
  ShowQRCode("http://page.test/", viewer);
  ASSERT_EQ(viewer.Paths.size(), 1u);
  EXPECT_EQ(viewer.Paths[0], ResolvePath("T:ovqr2.png"));
  EXPECT_FALSE(PathExists(ResolvePath("T:ovqr2.png")));
  // Files of earlier runs are not touched.
  EXPECT_EQ(test::ReadWholeFile(ResolvePath("T:ovqr.png")), "old");
}

TEST_F(QRCodeTest, FailedFetchRemovesTheFileAndRaises) {
  server.Answer("GET", "/qrcode.php", test::TScriptedAnswer::WithStatus(500, "Broken", "partial"));
  EXPECT_THROW(ShowQRCode("http://page.test/", viewer), THttpError);
  auto dropped = test::TScriptedAnswer::Text(std::string(4000, 'x'));
  // The connection ends after 100 of the 4000 body bytes, so part of a picture may already be on
  // disk when the fetch fails.
  dropped.DropAfterBodyBytes = 100;
  server.Answer("GET", "/qrcode.php", dropped);
  EXPECT_THROW(ShowQRCode("http://page.test/", viewer), THttpError);
  // Neither failure may reach the viewer: the error status comes with a body, "partial", and the
  // dropped answer with a fragment.
  EXPECT_TRUE(viewer.Paths.empty());
  EXPECT_FALSE(PathExists(ResolvePath("T:ovqr.png")));
  EXPECT_TRUE(requesters.Asked().empty()); // the failure goes to standard output, not a box
}

TEST_F(QRCodeTest, EmptyPictureIsNotShown) {
  // The request itself succeeds here, so nothing is raised; the empty body alone keeps the viewer
  // from being called.
  server.Answer("GET", "/qrcode.php", test::TScriptedAnswer::Text("", "image/png"));
  ShowQRCode("http://page.test/", viewer);
  EXPECT_TRUE(viewer.Paths.empty());
  EXPECT_FALSE(PathExists(ResolvePath("T:ovqr.png")));
}

TEST_F(QRCodeTest, NoPageUrlSaysSo) {
  ShowQRCode("", viewer);
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"No URL loaded"});
  // The empty URL is caught before the service is asked.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(CommandViewer, RunsTheCommandWithTheFileAndWaitsForIt) {
  test::TScratchDir dir;
  // The blank in the script's name makes the quotes around it in the command necessary; without
  // them the name would split into two words.
  const std::string script = dir / "my viewer";
  // The script sleeps before it writes, so a ShowPicture that did not wait would find "args" and
  // "seen" missing. "$1" is the flag from the command and "$2" the picture's path, which shows
  // that the path is added after the command's own arguments.
  test::WriteWholeFile(script, "#!/bin/sh\nsleep 0.2\necho \"$1\" > \"$(dirname \"$0\")/args\"\n"
                               "cat \"$2\" > \"$(dirname \"$0\")/seen\"\n");
  ::chmod(script.c_str(), 0755);
  test::WriteWholeFile(dir / "pic.png", "PNGDATA");
  TCommandViewer viewer("\"" + script + "\" --flag");
  viewer.ShowPicture(dir / "pic.png");
  // The viewer has ended before ShowPicture returns, so its files are complete.
  EXPECT_EQ(test::ReadWholeFile(dir / "args"), "--flag\n");
  EXPECT_EQ(test::ReadWholeFile(dir / "seen"), "PNGDATA");

  // A program that cannot be found and an empty command both raise TRunError, so the caller learns
  // that no picture was shown.
  EXPECT_THROW(TCommandViewer("no-such-viewer-program").ShowPicture(dir / "pic.png"), TRunError);
  EXPECT_THROW(TCommandViewer("").ShowPicture(dir / "pic.png"), TRunError);
}

} // namespace
} // namespace orvani
