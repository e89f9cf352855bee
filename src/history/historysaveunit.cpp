// The history store's operations and the state of this run.
#include "history/historysaveunit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"

namespace orvani {

namespace {

constexpr char IndexName[] = "index.dat";

struct THistoryState {
  std::string BaseDir;
  bool BaseDirSet = false;
  bool Initialized = false; // the day of this run is chosen and entered in the index
  std::string DayName;
  std::string HistName;
  std::string IndexFile;
  std::vector<std::string> Dates; // the index as this run knows it, while Initialized
  THistoryClock Clock;
};

THistoryState& State() {
  static THistoryState state;
  return state;
}

std::string IndexPath() {
  return BaseDir() + "/" + IndexName;
}

[[noreturn]] void RaiseFileError(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(error));
}

enum class TIndexRead { Read, Missing, Unreadable };

// The lines of the index file; line ends may be LF or CR LF. A last line without an end counts.
TIndexRead ReadIndexLines(const std::string& path, std::vector<std::string>& lines, int& error) {
  TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    error = errno;
    return error == ENOENT ? TIndexRead::Missing : TIndexRead::Unreadable;
  }
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error = errno;
      return TIndexRead::Unreadable;
    }
    if (n == 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(std::move(line));
    start = next;
  }
  return TIndexRead::Read;
}

// Replaces the index with `lines`: written to a new file beside it, then renamed over it, so that a
// failure leaves the old index whole.
void WriteIndexLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text.append(line).push_back('\n');
  // Browsing history is private: a first index is made readable by its owner alone.
  if (const int error = ReplaceFileContents(path, text, 0600); error != 0)
    RaiseFileError("Cannot write", path, error);
}

// Appends one record to a day file, creating the file. When the record cannot be written whole,
// the file is cut back to its old length, so that later records stay readable.
void AppendToDayFile(const std::string& path, const std::string& record) {
  // A day file that is a symbolic link is refused rather than followed: visits go nowhere else.
  TFileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file.Get() < 0)
    RaiseFileError("Cannot open", path, errno);
  struct stat before {};
  if (::fstat(file.Get(), &before) != 0)
    RaiseFileError("Cannot open", path, errno);
  if (!WriteAllBytes(file.Get(), record)) {
    int error = errno;
    if (::ftruncate(file.Get(), before.st_size) != 0)
      RaiseFileError("Cannot write (and cannot cut back a partial record of)", path, error);
    RaiseFileError("Cannot write", path, error);
  }
  if (!file.Close())
    RaiseFileError("Cannot write", path, errno);
}

void RemoveFileIgnoringErrors(const std::string& path) {
  if (!path.empty())
    ::unlink(path.c_str());
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string>::iterator FindDay(std::vector<std::string>& days, const std::string& day) {
  for (auto it = days.begin(); it != days.end(); ++it) {
    if (SameTextIgnoringCase(*it, day))
      return it;
  }
  return days.end();
}

// Chooses today's day and enters it into the index; the state changes only when all of it worked.
void InitializeToday(const TLocalDateTime& now) {
  THistoryState& state = State();
  ::mkdir(BaseDir().c_str(), 0700); // most often it exists already
  std::string dayName = DayNameOf(now);
  std::string indexFile = IndexPath();
  std::vector<std::string> days;
  int error = 0;
  if (ReadIndexLines(indexFile, days, error) == TIndexRead::Unreadable)
    RaiseFileError("Cannot read", indexFile, error); // writing a new one would lose the old days
  if (FindDay(days, dayName) == days.end())
    days.push_back(dayName);
  WriteIndexLines(indexFile, days);

  state.DayName = dayName;
  state.HistName = BaseDir() + "/" + dayName + ".dat";
  state.IndexFile = indexFile;
  state.Dates = std::move(days);
  state.Initialized = true;
}

} // namespace

const std::string& BaseDir() {
  THistoryState& state = State();
  if (!state.BaseDirSet) {
    state.BaseDir = ProgramDrawer() + "/History";
    state.BaseDirSet = true;
  }
  return state.BaseDir;
}

std::string DayFilePath(const std::string& day) {
  if (day.find('/') != std::string::npos || day.find('\0') != std::string::npos)
    return {};
  return BaseDir() + "/" + day + ".dat";
}

void SetHistoryBaseDir(const std::string& dir) {
  THistoryState& state = State();
  state.BaseDir = dir;
  state.BaseDirSet = !dir.empty();
  state.Initialized = false;
  state.DayName.clear();
  state.HistName.clear();
  state.IndexFile.clear();
  state.Dates.clear();
}

void SetHistoryClock(THistoryClock clock) {
  State().Clock = std::move(clock);
}

void AddHistory(const std::string& url) {
  THistoryState& state = State();
  const TLocalDateTime now = state.Clock ? state.Clock() : LocalNow();
  std::string record = EncodeHistoryRecord(DaysSince1899(now), url);
  if (!state.Initialized)
    InitializeToday(now);
  AppendToDayFile(state.HistName, record);
}

void GetDayList(std::vector<std::string>& list) {
  THistoryState& state = State();
  if (state.Initialized) {
    list.insert(list.end(), state.Dates.begin(), state.Dates.end());
    return;
  }
  std::vector<std::string> days;
  int error = 0;
  if (ReadIndexLines(IndexPath(), days, error) == TIndexRead::Read)
    list = std::move(days);
}

void DeleteDay(const std::string& day) {
  THistoryState& state = State();
  if (state.Initialized && day == state.DayName)
    state.Initialized = false;
  state.IndexFile = IndexPath();
  std::vector<std::string> days;
  int error = 0;
  ReadIndexLines(state.IndexFile, days, error);
  auto it = FindDay(days, day);
  if (it != days.end()) {
    days.erase(it);
    WriteIndexLines(state.IndexFile, days);
    RemoveFileIgnoringErrors(DayFilePath(day));
  }
  state.Dates = std::move(days);
}

void DeleteAllDays() {
  THistoryState& state = State();
  state.IndexFile = IndexPath();
  std::vector<std::string> days;
  int error = 0;
  ReadIndexLines(state.IndexFile, days, error);
  for (const std::string& day : days)
    RemoveFileIgnoringErrors(DayFilePath(day));
  RemoveFileIgnoringErrors(state.IndexFile);
  state.Initialized = false;
  state.Dates.clear();
}

} // namespace orvani
