// Fuzz target of the rendering server's request readers: any form body and any query must read
// without fault; a page request read is inside the limits, an error is one line; and the fields
// of a body, written again the client's way, read back the same.
#include "protocol/formbody.h"
#include "render/pageanswerwriter.h"
#include "render/pagerequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvani;
using namespace orvani::render;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TRequestLimits limits;
  const TFormFields fields = ParseFormBody(text);
  if (ParseFormBody(BuildFormBody(fields)) != fields) {
    std::abort();
  }
  const auto page = ReadPageRequest(fields, limits);
  if (page.Value) {
    const TPageRequest& r = *page.Value;
    if (r.Url.empty() || r.Width < 1 || r.Width > limits.MaxWidth || r.Height < 0 ||
        r.Height > limits.MaxHeight || r.ViewHeight < 1 || r.ViewHeight > limits.MaxHeight ||
        !(r.Zoom >= 0.25 && r.Zoom <= 5) || r.Text.size() > limits.MaxTextBytes) {
      std::abort();
    }
    CheckPageUrl(r.Url);
  } else if (page.Error.empty() ||
             WriteErrorAnswer(page.Error).find('\n') + 1 != WriteErrorAnswer(page.Error).size()) {
    std::abort();
  }
  const auto click = ReadClickQuery(text, limits);
  if (click.Value && (click.Value->X1 > limits.MaxWidth || click.Value->Y2 > limits.MaxHeight ||
                      click.Value->X1 < 0 || click.Value->Y2 < 0)) {
    std::abort();
  }
  ReadPointQuery(text, limits);
  return 0;
}
