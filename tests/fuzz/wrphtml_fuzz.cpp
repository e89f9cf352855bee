// Feeds arbitrary bytes to the reader of the rendering server's HTML answer and checks that what
// it reports keeps the shapes the fetch thread relies on: no field past its cap, nothing but the
// reason from a failed answer. CI runs it with inputs of up to 1 MiB and a memory limit, so that
// an answer that the reader handles in more than linear time or memory shows.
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
  for (const std::string* field :
       {&answer.Title, &answer.PicturePath, &answer.MapPath, &answer.WRPVersionText,
        &answer.ServerVersionText, &answer.DownloadLink, &answer.DownloadMime, &answer.Url}) {
    if (field->size() > orvani::kMaxAnswerFieldBytes) {
      abort();
    }
    if (!answer.Error.empty() && !field->empty()) {
      abort();
    }
  }
  (void)orvani::ServerErrorText(html);
  (void)orvani::ClipboardAnswerText(html);
  return 0;
}
