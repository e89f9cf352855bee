// Fuzz target of the tool types: up to the first NUL the input is the tool-types file, after it
// the NAME=VALUE arguments, one per NUL-separated piece. Reading them and the settings taken from
// them runs without fault; an argument that is a tool type is found by its name.
#include "app/startsettings.h"
#include "platform/os/tooltypes.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = orvani::fuzz::AsText(data, size);
  static const bool homeSet = [] {
    return ::setenv("ORVANI_HOME", orvani::fuzz::ScratchDrawer().c_str(), 1) == 0;
  }();
  (void)homeSet;
  const size_t split = std::min(input.find('\0'), input.size());
  orvani::fuzz::WriteScratchFile("Orvani.tooltypes", input.substr(0, split));
  std::vector<std::string> arguments{"orvani"};
  for (size_t start = split + 1; start <= input.size();) {
    const size_t end = std::min(input.find('\0', start), input.size());
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  orvani::SetProgramArguments(static_cast<int>(argv.size()), argv.data());
  const std::unique_ptr<orvani::TDiskObject> icon = orvani::GetDiskObject();
  if (icon) {
    for (const std::string& entry : icon->ToolTypes) {
      const std::string name = entry.substr(0, entry.find('='));
      if (!orvani::FindToolType(icon->ToolTypes, name)) {
        std::abort();
      }
    }
    orvani::GetIconSettingsFrom(icon.get());
  }
  orvani::GetParamsFrom(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  return 0;
}
