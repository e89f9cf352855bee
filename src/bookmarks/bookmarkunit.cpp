/*
 * Turns bookmark lists into tab-separated text and back, merges them with what another running
 * copy wrote, and resolves the manager's row texts to working copies. Parsing, merging and
 * formatting work on plain TBookmarkLine values, so a list goes through BookmarkLinesOf before it
 * is written. SaveMergedBookmarks parses, merges and formats inside the callback it gives
 * UpdateSharedFile. A failed write is thrown as TBookmarkFileError, while a failed read comes back
 * as an enum value.
 */
#include "bookmarks/bookmarkunit.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"
#include "platform/os/sharedfile.h"

namespace orvani {

namespace {

[[noreturn]] void RaiseWriteError(const std::string& path, int error) {
  throw TBookmarkFileError("Cannot write bookmarks file " + path + ": " + std::strerror(error));
}

} // namespace

void TBookmark::Assign(const TBookmark& source) {
  URL = source.URL;
  Title = source.Title;
  MenuItem = source.MenuItem;
}

std::unique_ptr<TBookmark> MakeBookmark(const std::string& title, const std::string& url) {
  auto bookmark = std::make_unique<TBookmark>();
  bookmark->URL = url;
  bookmark->Title = title.empty() ? url.substr(0, kUntitledBookmarkLength) : title;
  return bookmark;
}

std::vector<TBookmarkLine> ParseBookmarkText(const std::string& text, std::size_t* bytesLooked) {
  std::vector<TBookmarkLine> lines;
  std::size_t start = 0;
  std::size_t looked = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    looked += (end == std::string::npos ? text.size() : end + 1) - start;
    std::size_t next = end;
    // A last line without a line break ends at the end of the text. end must be replaced here,
    // because the tab search below uses end - start as its length.
    if (end == std::string::npos) {
      end = text.size();
      next = end;
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      // CR LF is one break: in "A\tB\r\nC\tD" the CR is at 3, so the next line starts at 5.
      next = end + 2;
    } else {
      next = end + 1;
    }
    // The tab is looked for inside this line only: a file of lines without one stays linear.
    const char* tab = static_cast<const char*>(std::memchr(text.data() + start, '\t', end - start));
    looked += (tab == nullptr ? text.data() + end : tab) - (text.data() + start);
    if (tab != nullptr) {
      const std::size_t at = static_cast<std::size_t>(tab - text.data());
      // A tab that ends the line gives an empty URL, and the line is still kept.
      lines.push_back({text.substr(start, at - start), text.substr(at + 1, end - at - 1)});
    }
    start = next;
  }
  if (bytesLooked != nullptr)
    *bytesLooked = looked;
  return lines;
}

std::vector<TBookmarkLine> BookmarkLinesOf(const TBookmarkList& list) {
  std::vector<TBookmarkLine> lines;
  lines.reserve(list.size());
  for (const auto& bookmark : list) {
    // Blanks go into a copy, so the bookmark in the list keeps its title as it was.
    std::string title = bookmark->Title;
    for (char& c : title) {
      if (c == '\t' || c == '\n' || c == '\r')
        c = ' ';
    }
    lines.push_back({std::move(title), bookmark->URL});
  }
  return lines;
}

std::string FormatBookmarkLines(const std::vector<TBookmarkLine>& lines) {
  std::string text;
  for (const TBookmarkLine& line : lines) {
    text.append(line.Title).append(1, '\t').append(line.URL).append(1, '\n');
  }
  return text;
}

std::string FormatBookmarkText(const TBookmarkList& list) {
  return FormatBookmarkLines(BookmarkLinesOf(list));
}

// Works on counts per line rather than on sets, so duplicates survive. With base A A B, disk A C
// and ours A A B D, one A and the B are to be dropped and one C is to be added, which gives A D C.
std::vector<TBookmarkLine> MergeBookmarkLines(const std::vector<TBookmarkLine>& base,
                                              const std::vector<TBookmarkLine>& disk,
                                              const std::vector<TBookmarkLine>& ours) {
  using TCounts = std::unordered_map<std::string, long>;
  // Titles from the parser or from BookmarkLinesOf hold no tab, so the first tab in a key marks
  // the split and two different lines cannot share a key.
  auto keyOf = [](const TBookmarkLine& line) { return line.Title + '\t' + line.URL; };
  auto count = [&](const std::vector<TBookmarkLine>& lines) {
    TCounts counts;
    for (const TBookmarkLine& line : lines)
      ++counts[keyOf(line)];
    return counts;
  };
  const TCounts baseCounts = count(base);
  const TCounts diskCounts = count(disk);
  const TCounts ourCounts = count(ours);
  auto countIn = [](const TCounts& counts, const std::string& key) {
    const auto found = counts.find(key);
    return found == counts.end() ? 0L : found->second;
  };
  TCounts toDrop; // removed by the other copy
  for (const auto& [key, n] : baseCounts)
    toDrop[key] = std::max(0L, n - countIn(diskCounts, key));
  TCounts toAdd; // added by the other copy and not already here
  // Counting base as well keeps a bookmark removed here from coming back: base 1, disk 1, ours 0
  // adds 0. Counting ours avoids a double when both copies added the same line: base 0, disk 1,
  // ours 1 also adds 0.
  for (const auto& [key, n] : diskCounts)
    toAdd[key] = std::max(0L, n - std::max(countIn(baseCounts, key), countIn(ourCounts, key)));

  std::vector<TBookmarkLine> merged;
  merged.reserve(ours.size() + disk.size());
  for (const TBookmarkLine& line : ours) {
    const auto drop = toDrop.find(keyOf(line));
    // Each drop uses up one count, so of several equal lines the earliest go and the rest stay.
    if (drop != toDrop.end() && drop->second > 0) {
      --drop->second;
      continue;
    }
    merged.push_back(line);
  }
  for (const TBookmarkLine& line : disk) {
    const auto add = toAdd.find(keyOf(line));
    if (add != toAdd.end() && add->second > 0) {
      --add->second;
      merged.push_back(line);
    }
  }
  return merged;
}

std::string BookmarkFileName() {
  return ProgramDrawer() + "/Bookmarks.dat";
}

TBookmarkFileRead ReadBookmarkFile(const std::string& path, std::vector<TBookmarkLine>& lines) {
  const TSharedFileState file = ReadSharedFile(path);
  // Assigned before the result is looked at, so lines from an earlier call never remain.
  lines = ParseBookmarkText(file.Text);
  switch (file.Read) {
  case TSharedFileRead::Read:
    return TBookmarkFileRead::Read;
  case TSharedFileRead::Missing:
    return TBookmarkFileRead::Missing;
  case TSharedFileRead::Unreadable:
    break;
  }
  return TBookmarkFileRead::Unreadable;
}

void WriteBookmarkLines(const std::string& path, const std::vector<TBookmarkLine>& lines) {
  if (const int error = ReplaceFileContents(path, FormatBookmarkLines(lines)); error != 0)
    RaiseWriteError(path, error);
}

std::vector<TBookmarkLine> SaveMergedBookmarks(const std::string& path,
                                               const std::vector<TBookmarkLine>& base,
                                               const std::vector<TBookmarkLine>& ours) {
  std::vector<TBookmarkLine> merged;
  const int error = UpdateSharedFile(path, [&](const TSharedFileState& file) {
    // Unreadable contents are not merged: an empty disk list would count every base line as
    // removed by the other copy and drop it from ours.
    merged = file.Read == TSharedFileRead::Unreadable
                 ? ours
                 : MergeBookmarkLines(base, ParseBookmarkText(file.Text), ours);
    std::string text = FormatBookmarkLines(merged);
    // The comparison is on raw bytes, so a file with the same bookmarks but CR LF line ends is
    // written again. A missing file is written even when the merged text is empty.
    return file.Read == TSharedFileRead::Read && text == file.Text ? std::nullopt
                                                                   : std::optional(std::move(text));
  });
  if (error != 0)
    RaiseWriteError(path, error);
  return merged;
}

void WriteBookmarkFile(const std::string& path, const TBookmarkList& list) {
  WriteBookmarkLines(path, BookmarkLinesOf(list));
}

// The whole text must be a number in range. With three working copies "2" gives 2, while "3",
// "2x", " 2" and "-1" give -1, as does a number too large for int.
int RowBookmarkIndex(const std::string& rowText, std::size_t workingCount) {
  int index = -1;
  const char* first = rowText.data();
  const char* last = first + rowText.size();
  const auto [end, error] = std::from_chars(first, last, index);
  if (rowText.empty() || error != std::errc() || end != last)
    return -1;
  if (index < 0 || static_cast<std::size_t>(index) >= workingCount)
    return -1;
  return index;
}

std::string RowDisplayText(const std::string& rowText, const TBookmarkList& working) {
  const int index = RowBookmarkIndex(rowText, working.size());
  return index < 0 ? rowText : working[static_cast<std::size_t>(index)]->Title;
}

// Entries that stay in target are overwritten in place, not replaced by new objects. A row that
// names no copy leaves its entry as it was. working must not be target itself: with two rows
// swapped, the second Assign would read an entry that the first had already overwritten.
void WriteBackRows(const std::vector<std::string>& rowTexts, const TBookmarkList& working,
                   TBookmarkList& target) {
  const std::size_t n = rowTexts.size();
  if (target.size() > n)
    target.erase(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(target.size() - n));
  while (target.size() < n)
    target.push_back(std::make_unique<TBookmark>());
  for (std::size_t i = 0; i < n; ++i) {
    const int index = RowBookmarkIndex(rowTexts[i], working.size());
    if (index >= 0)
      target[i]->Assign(*working[static_cast<std::size_t>(index)]);
  }
}

} // namespace orvani
