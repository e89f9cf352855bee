// Fuzz target of the settings file reader: any bytes read without fault, and the text written
// from what was read reads back to the same text.
#include "settings/inifile.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(orvani::fuzz::AsText(data, size));
  const orvani::TIniFile ini = orvani::TIniFile::FromText("Orvani.ini", text);
  const std::string written = ini.ToText();
  if (orvani::TIniFile::FromText("Orvani.ini", written).ToText() != written) {
    std::abort();
  }
  (void)ini.ReadString("Page", "Format", "1");
  (void)ini.ReadValue("Search", "SE0");
  // The same bytes through the file reader.
  const orvani::TIniFile fromFile(orvani::fuzz::WriteScratchFile("Orvani.ini", text));
  if (fromFile.ToText() != written) {
    std::abort();
  }
  return 0;
}
