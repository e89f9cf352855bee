// Feeds arbitrary bytes to the reader of the rendering server's HTML answer and checks that what
// it reports keeps the shapes the fetch thread relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/pageanswer.h"
#include "protocol/wrphtml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  orvani::TWrpAnswer answer = orvani::ReadWrpAnswer(html);
  if (!answer.MapPath.empty() && !answer.MapPath.starts_with("/map/")) {
    abort();
  }
  if (!answer.DownloadMime.empty() && answer.DownloadLink.empty()) {
    abort();
  }
  (void)orvani::ServerErrorText(html);
  (void)orvani::ClipboardAnswerText(html);
  return 0;
}
