// Fuzz target of the history files: the first part of the input (up to the first NUL) is the
// index, the rest a day file. Both read without fault; every record of a day file re-encodes to
// bytes that decode to the same record.
#include "history/historyrecord.h"
#include "history/historysaveunit.h"

#include <cstdlib>
#include <cstring>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = orvani::fuzz::AsText(data, size);
  const size_t split = std::min(input.find('\0'), input.size());
  const std::string drawer = orvani::fuzz::ScratchDrawer() + "/History";
  std::filesystem::create_directories(drawer);
  orvani::SetHistoryBaseDir(drawer);
  orvani::fuzz::WriteScratchFile("History/index.dat", input.substr(0, split));
  std::vector<std::string> days;
  orvani::GetDayList(days);
  for (const std::string& day : days) {
    if (day.find('\n') != std::string::npos) {
      std::abort();
    }
  }

  const std::string_view dayBytes = split < input.size() ? input.substr(split + 1) : "";
  for (const orvani::THistoryRecord& record : orvani::DecodeDayFile(dayBytes)) {
    const std::string again = orvani::EncodeHistoryRecord(record.Time, record.Url);
    const auto back = orvani::DecodeDayFile(again);
    if (back.size() != 1 || back[0].Url != record.Url) {
      std::abort();
    }
  }
  return 0;
}
