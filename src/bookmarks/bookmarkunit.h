// The user's bookmarks as plain data: the bookmark record, the owning list that the main window
// keeps, the text of the file "Bookmarks.dat" (one "title<TAB>URL" line per bookmark) and its
// reading and atomic writing, and the rules of the bookmark manager's rows. No toolkit here.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvani {

// A bookmark: the address it opens, the label it shows, and the Bookmarks menu item that shows it
// now (not owned; an opaque reference to the toolkit's item, used to find the bookmark when the
// item is chosen).
struct TBookmark {
  std::string URL;
  std::string Title;
  const void* MenuItem = nullptr;

  // Copies all three fields, the menu item reference included.
  void Assign(const TBookmark& source);
};

// An ordered, owning list of bookmarks: the order of the menu, of the manager and of the file.
using TBookmarkList = std::vector<std::unique_ptr<TBookmark>>;

// A failure to write the bookmark file; the message names the file and the reason.
class TBookmarkFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// How many bytes of the URL stand in for an empty title.
inline constexpr std::size_t kUntitledBookmarkLength = 20;

// A new bookmark as AddBook makes it: an empty title becomes the first 20 bytes of the URL (the
// whole URL when shorter). Nothing else is checked.
std::unique_ptr<TBookmark> MakeBookmark(const std::string& title, const std::string& url);

// One line of the file, split: title before the first tab, URL after it.
struct TBookmarkLine {
  std::string Title;
  std::string URL;
  bool operator==(const TBookmarkLine&) const = default;
};

// The bookmarks in a file's text. Lines end with LF, CR LF or CR alone; a line without a tab is
// skipped; nothing is trimmed, and the URL keeps any further tabs.
// bytesLooked, when given, receives the bytes the reading looked at, which stays in proportion
// to the text however damaged it is (tests compare it across sizes).
std::vector<TBookmarkLine> ParseBookmarkText(const std::string& text,
                                             std::size_t* bytesLooked = nullptr);

// The file's text for a list: per bookmark its title with every tab and line break turned into a
// blank (so that it reads back as the same one bookmark), one tab, the URL unchanged and a line
// feed (the last line too). Raw bytes, no header, no escaping.
std::string FormatBookmarkText(const TBookmarkList& list);
std::string FormatBookmarkLines(const std::vector<TBookmarkLine>& lines);

// The list as the lines its file text holds (titles as FormatBookmarkText writes them).
std::vector<TBookmarkLine> BookmarkLinesOf(const TBookmarkList& list);

// Merges the bookmarks of this copy of the program with a file that another copy may have
// changed since this copy last read or wrote it (`base`: the lines then; `disk`: the lines now).
// Lines compare whole. Lines the other copy removed are dropped from `ours`; lines it added are
// appended in the file's order, unless `ours` already holds them. This copy's order wins.
std::vector<TBookmarkLine> MergeBookmarkLines(const std::vector<TBookmarkLine>& base,
                                              const std::vector<TBookmarkLine>& disk,
                                              const std::vector<TBookmarkLine>& ours);

// "Bookmarks.dat" in the program drawer.
std::string BookmarkFileName();

// What reading the bookmark file found.
enum class TBookmarkFileRead {
  Read,      // the file was read (it may have held no bookmark)
  Missing,   // there is no such file
  Unreadable // it is there but could not be read; `lines` is left empty
};

TBookmarkFileRead ReadBookmarkFile(const std::string& path, std::vector<TBookmarkLine>& lines);

// Replaces the file with the list's text: written to a new file beside it and renamed over it, so
// that a failure leaves the old file whole. Raises TBookmarkFileError.
void WriteBookmarkFile(const std::string& path, const TBookmarkList& list);
void WriteBookmarkLines(const std::string& path, const std::vector<TBookmarkLine>& lines);

// Writes this copy's list (`ours`) to the file after merging in, by MergeBookmarkLines, what
// another copy changed since `base` was read or written. Reading, merging and replacing happen
// under the drawer's lock (see UpdateSharedFile), so that a copy writing at the same moment is
// merged, not overwritten. A file that cannot be read is replaced by `ours`; one that already
// holds the merged lines is left alone. Returns the lines now in the file (the next base). Raises
// TBookmarkFileError.
std::vector<TBookmarkLine> SaveMergedBookmarks(const std::string& path,
                                               const std::vector<TBookmarkLine>& base,
                                               const std::vector<TBookmarkLine>& ours);

// --- Rows of the bookmark manager ---
// Each row of the manager's list holds the decimal index of a working copy ("0", "1", ...).

// The working-copy index a row text names, or -1 when the text is no number or names no copy.
int RowBookmarkIndex(const std::string& rowText, std::size_t workingCount);

// What a row shows: the title of the copy it names, else the row text itself.
std::string RowDisplayText(const std::string& rowText, const TBookmarkList& working);

// "Ok" of the manager: makes target hold exactly one bookmark per row (removing entries from its
// front while it is longer, appending empty ones while it is shorter), then copies the working
// copy that row i names into target's entry i.
void WriteBackRows(const std::vector<std::string>& rowTexts, const TBookmarkList& working,
                   TBookmarkList& target);

} // namespace orvani
