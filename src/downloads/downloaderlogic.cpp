// Texts of the download manager's list and the downloadable content-type rule.
#include "downloads/downloaderlogic.h"

#include "platform/amisslsockets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orvani {

// Entries must be lower case, because IsDownloadableMime lower-cases only the type it is given.
const std::array<const char*, 9> DoNotDownload = {"application/javascript",
                                                  "application/xhtml+xml",
                                                  "application/x-httpd-php",
                                                  "application/json",
                                                  "image/gif",
                                                  "image/jpeg",
                                                  "image/png",
                                                  "text/html",
                                                  "text/javascript"};

// The order must follow TDownloadColumn, whose values DownloadRowTexts uses as cell indexes.
const std::array<const char*, kDownloadColumns> DownloadColumnTitles = {
    "Name", "Progress", "Downloaded", " Size ", "Speed", "Time to go"};

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// One decimal with "." whatever the locale.
std::string OneDecimal(float value) {
  char text[64];
  // to_chars writes no terminating zero, so the string ends at result.ptr. The buffer holds even
  // the largest float, which has 39 digits before the point.
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

// Nearest integer, ties to even.
int64_t RoundEven(double value) {
  // nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 gives 2
  // and 3.5 gives 4.
  double rounded = std::nearbyint(value);
  // Values that int64_t might not hold are replaced by its limits, since casting them would be
  // undefined. The negated test also catches NaN, which yields the maximum.
  if (!(rounded >= -9.2e18 && rounded <= 9.2e18)) {
    return rounded < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return static_cast<int64_t>(rounded);
}

} // namespace

bool IsDownloadableMime(const std::string& mime) {
  const std::string lower = Lower(mime);
  return std::none_of(DoNotDownload.begin(), DoNotDownload.end(),
                      [&lower](const char* entry) { return lower == entry; });
}

std::string FormatBytes(int64_t value) {
  // Negative values also take this branch and keep their sign.
  if (value < 1000) {
    return std::to_string(value) + "bytes";
  }
  float f = static_cast<float>(value);
  static const char* const kPrefixes[] = {"k", "M", "G", "T"};
  for (const char* prefix : kPrefixes) {
    // The switch to the next unit comes at 1000, not 1024: 1000 gives "1.0kbytes" (0.98 rounded),
    // and 1500000 passes 1464.8 k to become "1.4Mbytes".
    f /= 1024;
    if (f < 1000 || prefix[0] == 'T') {
      return OneDecimal(f) + prefix + "bytes";
    }
  }
  return {}; // not reached: the "T" form always returns
}

std::string FormatTime(int32_t seconds) {
  // Widened before taking the absolute value, because the lowest int32_t has no positive
  // counterpart in 32 bits.
  int64_t total = std::llabs(static_cast<int64_t>(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%2.2lld:%2.2lld:%2.2lld", static_cast<long long>(total / 3600),
                static_cast<long long>((total / 60) % 60), static_cast<long long>(total % 60));
  return text;
}

std::string DownloadName(const std::string& path) {
  // The colon counts as a separator for device names: "Work:dir/file.zip" gives "file.zip". A path
  // ending in a separator gives an empty name.
  size_t cut = path.find_last_of("/:\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::array<std::string, kDownloadColumns> DownloadRowTexts(const std::string& fileName,
                                                           const TDownloadFigures& figures) {
  std::array<std::string, kDownloadColumns> row;
  row[ColName] = DownloadName(fileName);
  row[ColProgress] = OneDecimal(figures.Percent) + "%";
  row[ColDownloaded] = FormatBytes(figures.Downloaded);
  row[ColSize] = FormatBytes(figures.FullSize);
  row[ColSpeed] = FormatBytes(RoundEven(figures.Speed)) + "/s";
  // Without a positive speed there is no estimate, and the division below would not make sense.
  if (figures.Speed <= 0) {
    row[ColTimeToGo] = std::string(1, '-');
  } else {
    // With 10000 bytes in full, 4000 loaded and a speed of 1500, 4 seconds are left, shown as
    // "00:00:04".
    double left = static_cast<double>(figures.FullSize - figures.Downloaded) / figures.Speed;
    // Clamped before narrowing, so a very slow download shows at most "596523:14:07" and does not
    // wrap around.
    int64_t seconds = std::clamp<int64_t>(RoundEven(left), std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max());
    row[ColTimeToGo] = FormatTime(static_cast<int32_t>(seconds));
  }
  return row;
}

bool DownloadNeedsMissingTls(const std::string& url) {
  // The library is asked about only for an "https:" address; substr accepts shorter texts.
  return Lower(url.substr(0, 6)) == "https:" && !AmiSSLAvailable();
}

} // namespace orvani
