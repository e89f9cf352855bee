// TDownloadChooser: the window that lists the files (uploads) of an itch.io project, one row with
// a download button each, and DownloadFromItchIo, which asks the marketplace and fills it. The
// lookup itself is toolkit-free (downloads/itchiolookup.h).
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace orvani {

class TDownloadChooser : public QWidget {
public:
  explicit TDownloadChooser(QWidget* parent = nullptr);

  struct TEntry {
    std::string FileName; // UTF-8, as the marketplace names it
    int64_t Id = 0;
    int64_t Size = 0;
    QPushButton* Button = nullptr;
  };

  // Adds one row: a text (name, or filename when name is empty) and a button that downloads the
  // upload. Texts are UTF-8.
  void AddDownloadLink(const std::string& name, const std::string& filename, int64_t size,
                       int64_t id);
  // A row's button: asks where to save the upload and starts its download through the proxy;
  // the chooser stays open for more.
  void DownloadClick(QPushButton* sender);

  const std::vector<TEntry>& Entries() const { return entries_; }

private:
  QVBoxLayout* rows_ = nullptr;
  std::vector<TEntry> entries_;
};

// The current chooser, or null.
extern TDownloadChooser* DownloadChooser;

// Destroys the current chooser and makes a new, hidden one current.
TDownloadChooser* NewDownloadChooser();
// Destroys the current chooser.
void CloseDownloadChooser();

// Time allowed for each request of the lookup (the GUI thread waits for it); tests shorten it.
extern uint32_t ItchRequestTimeoutMs;

// The download bar's itch.io action on a project page URL: asks the marketplace for the
// project's uploads (the window waits meanwhile) and shows them in a new chooser, or tells the
// user why not. A failure of a request is raised as an error for the action's guard, with the
// API key masked.
void DownloadFromItchIo(const std::string& pageUrl);

} // namespace orvani
