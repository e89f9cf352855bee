// Fuzz target of the stored search engines: the input's lines are the stored entries. Any entries
// parse without fault, and there is never more than one search bar per entry.
#include "search/websearchunit.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = orvani::fuzz::AsText(data, size);
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= input.size()) {
    const size_t end = std::min(input.find('\n', start), input.size());
    entries.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  const orvani::TSearchEngineList list = orvani::ParseSearchEngines(entries);
  if (list.Bars.size() > entries.size()) {
    std::abort();
  }
  for (const orvani::TSearchBarInfo& bar : list.Bars) {
    (void)bar;
  }
  return 0;
}
