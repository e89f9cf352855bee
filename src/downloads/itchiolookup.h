// Asking the itch.io marketplace which files (uploads) a project has: the project's data.json on
// the creator's host for its id and title, then the upload list of the marketplace's interface.
// Also the texts of the chooser that lists them and the download proxy's address.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/services.h"

namespace orvani {

// A failure of the lookup that ends it without a message box (a transport failure, an answer
// that is not JSON). Its text never holds the API key.
class TItchLookupError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TItchUpload {
  std::string DisplayName; // UTF-8, empty when the upload has none
  std::string FileName;    // UTF-8
  int64_t Id = 0;
  int64_t Size = 0; // bytes
};

struct TItchProject {
  // Not empty: the lookup ended with this message for the user (UTF-8); nothing else counts.
  std::string Message;
  std::string Title; // UTF-8
  std::vector<TItchUpload> Uploads;
  // The upload-list URL with the API key masked, for messages.
  std::string ShownUploadListUrl;
};

struct TItchLookupOptions {
  std::string UserAgent;
  // Time allowed for each of the two requests; the lookup blocks the window meanwhile.
  uint32_t RequestTimeoutMs = 20000;
  uint32_t ConnectTimeoutMs = 10000;
  // The most bytes an answer may have; project data and upload lists are a few kilobytes.
  int64_t MaxAnswerBytes = 8 * 1024 * 1024;
};

// What replaces the API key in every text shown or written.
inline constexpr const char* kMaskedKey = "****";

// text with every occurrence of key replaced by kMaskedKey (an empty key changes nothing).
std::string MaskKey(const std::string& text, const std::string& key);

// The project data URL of a page URL: its first three "/"-separated pieces (empty pieces
// dropped) as scheme + "//" + host + "/" + project + "/data.json". Empty when there are fewer
// than three pieces.
std::string ItchProjectDataUrl(const std::string& pageUrl);
// The upload list of a project, and the same with the key masked.
std::string ItchUploadListUrl(int64_t projectId, const TServices& services);
// The download proxy's address for an upload.
std::string ItchProxyUrl(int64_t uploadId, const TServices& services);

// Looks the project of pageUrl up: both requests on one client that follows redirects. The
// user's messages come back in Message; a transport failure or an answer that is not JSON raises
// TItchLookupError.
TItchProject LookUpItchProject(const std::string& pageUrl, const TServices& services,
                               const TItchLookupOptions& options);

// The size text of a chooser row: below 1024 "<n> B", else in steps of 1024 with one decimal
// and " kB", " MB" or " GB".
std::string SizeScale(int64_t size);

// The labels of a chooser row: the text shows the display name, or the file name when there is
// none; the button reads "Download " + file name + " " + size text, or "Download " + size text
// when the upload has no display name.
std::string ChooserRowText(const TItchUpload& upload);
std::string ChooserButtonLabel(const TItchUpload& upload);

// The starting name for saving an upload: its file name, or, when that is longer than 25
// characters, the first 25 characters of the name without its extension followed by the
// extension.
std::string ChooserStartingName(const std::string& fileName);

} // namespace orvani
