// Texts of the download manager's list (byte counts, time left, one row per download) and the
// rule of which content types a page may offer for download.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvani {

// Content types a page answer may not offer for download, all lower case.
extern const std::array<const char*, 9> DoNotDownload;

// False exactly when the lower-cased mime equals a DoNotDownload entry as a whole text.
bool IsDownloadableMime(const std::string& mime);

// Below 1000: "999bytes"; else the value in k, M, G or T units of 1024 with one decimal until it
// is below 1000: "1.0kbytes", "1.5Mbytes" (the "T" form past that).
std::string FormatBytes(int64_t value);
// The absolute value as hours:minutes:seconds, each at least two digits: 3725 gives "01:02:05".
std::string FormatTime(int32_t seconds);

// The last component of a file path: after the last "/", ":" or "\".
std::string DownloadName(const std::string& path);

// The figures a download last reported.
struct TDownloadFigures {
  float Percent = 0;
  float Speed = 0;
  int64_t FullSize = 0;
  int64_t Downloaded = 0;
};

enum TDownloadColumn { ColName, ColProgress, ColDownloaded, ColSize, ColSpeed, ColTimeToGo };
constexpr int kDownloadColumns = 6;
// Column titles, in order.
extern const std::array<const char*, kDownloadColumns> DownloadColumnTitles;

// The six cell texts of a download's row.
std::array<std::string, kDownloadColumns> DownloadRowTexts(const std::string& fileName,
                                                           const TDownloadFigures& figures);

// True when url needs TLS (it begins with "https:" in any case) but no TLS library is available.
bool DownloadNeedsMissingTls(const std::string& url);
// The message shown then.
inline constexpr const char* kNeedsSslMessage =
    "This download need a SSL connection. Please install AmiSSL";

} // namespace orvani
