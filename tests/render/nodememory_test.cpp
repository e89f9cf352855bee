// The memory a node reports to the distributor, on real Chromium: a client's tab on a heavy page
// makes the report grow by what that tab's renderer holds, counted once. The server runs in a
// scratch TMPDIR, so that its profile drawer (and by it its renderers) can be found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "distributor/nodeclient.h"
#include "distributor/nodewire.h"
#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "protocol/wrphtml.h"
#include "render/renderermemory.h"
#include "render/renderserver.h"
#include "support/processtree.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/testserver.h"

namespace orvani::render {
namespace {

constexpr const char* kSecret = "memory-test-node-secret-0123";
constexpr int64_t kMiB = 1 << 20;
constexpr int kHeldMiB = 160;

// Private_Clean + Private_Dirty of /proc/<pid>/smaps_rollup: pages no other process maps.
int64_t PrivateBytes(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  int64_t kib = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("Private_Clean:") || line.starts_with("Private_Dirty:")) {
      kib += std::stoll(line.substr(line.find(':') + 1));
    }
  }
  return kib * 1024;
}

// Holds kHeldMiB of written array buffers from its first script on, so the memory is there by
// the time its picture is answered.
std::string HeavyPage() {
  return "<html><body><p>Heavy</p><script>window.held = [];"
         "for (let i = 0; i < " +
         std::to_string(kHeldMiB / 16) +
         "; ++i) held.push(new Uint8Array(16 << 20).fill(7));</script></body></html>";
}

TEST(NodeMemoryTest, AHeavyTabGrowsTheReportByItsRenderersMemoryCountedOnce) {
  test::TScratchDir scratch;
  test::TScopedEnv tmpdir("TMPDIR", scratch.Path());
  test::TTestServer site;
  site.Answer("GET", "/light.html",
              test::TScriptedAnswer::Text("<html><body><p>Light</p></body></html>", "text/html"));
  site.Answer("GET", "/heavy.html", test::TScriptedAnswer::Text(HeavyPage(), "text/html"));
  TRenderOptions options;
  options.Port = 0;
  options.Node.Port = 0;
  options.Node.Address = "127.0.0.1";
  options.Node.Secret = kSecret;
  TRenderServer server(options);
  server.Start();
  const distributor::TNodeClient node(server.NodeBaseUrl(), kSecret, 5000);
  const std::string drawer = std::filesystem::directory_iterator(scratch.Path())->path();

  auto page = [&](const std::string& path) {
    const std::string token = distributor::RandomHex(distributor::kSessionTokenBytes);
    EXPECT_TRUE(node.Accept(token));
    THttpClient http;
    http.SetRequestHeader("Bearer", token);
    std::ostringstream answer;
    http.Post(server.BaseUrl() + "/", kFormContentType,
              BuildFormBody({{"url", site.Url(path)}, {"w", "640"}, {"h", "480"}}), answer);
    return ReadWrpAnswer(answer.str()).PicturePath;
  };
  // A light tab first, so that what every first tab starts is already counted.
  ASSERT_FALSE(page("/light.html").empty());
  const std::vector<pid_t> before = RenderersOf(drawer);
  const int64_t reportBefore = node.Load().MemoryBytes;

  ASSERT_FALSE(page("/heavy.html").empty());
  const int64_t reportAfter = node.Load().MemoryBytes;
  int64_t heavyPss = 0;     // what the new renderers take, shared pages split among mappers
  int64_t heavyPrivate = 0; // what they alone map
  for (pid_t renderer : RenderersOf(drawer)) {
    if (std::find(before.begin(), before.end(), renderer) == before.end()) {
      heavyPss += test::PssKiB(renderer) * 1024;
      heavyPrivate += PrivateBytes(renderer);
    }
  }
  ASSERT_GT(heavyPrivate, (kHeldMiB - 16) * kMiB) << "the heavy page's renderer was not found";
  // The renderer's share of the shared program comes partly from other processes of the
  // machine (other Chromiums too), so the report grows by about its private memory: here 183
  // MiB for 181 private and 212 PSS. Missing the renderer would leave a few MiB; counting it
  // twice, about twice its PSS.
  const int64_t growth = reportAfter - reportBefore;
  const std::string figures = std::to_string(growth / kMiB) + " MiB for a renderer of " +
                              std::to_string(heavyPrivate / kMiB) + " MiB private, " +
                              std::to_string(heavyPss / kMiB) + " MiB PSS";
  EXPECT_GT(growth, heavyPrivate - 32 * kMiB) << figures;
  EXPECT_LT(growth, heavyPss + 64 * kMiB) << figures;
}

} // namespace
} // namespace orvani::render
