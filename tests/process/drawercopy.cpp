// A second copy of the program as far as the shared drawer is concerned: it reads the bookmarks or
// the settings at its start, makes one change and writes it as the program does (a bookmark added
// and saved at once; settings written on Quit), through the same core calls. The race tests start
// two of these on one drawer and line them up with SIGSTOP and SIGCONT:
//
//   drawercopy bookmark TITLE [stops]     adds the bookmark TITLE -> http://TITLE/
//   drawercopy zoom|languages VALUE [stops]
//   drawercopy nothing - [stops]          reads the settings and quits without a change
//
// stops: "after-load" stops the copy (SIGSTOP to itself) once it has read the drawer, "in-write"
// once its write has read the file, before the file is replaced. The drawer is $ORVANI_HOME.
#include <csignal>
#include <iostream>
#include <string>

#include "bookmarks/bookmarkunit.h"
#include "platform/os/sharedfile.h"
#include "settings/prefsunit.h"

namespace {

void StopHere() {
  ::raise(SIGSTOP);
}

int ChangeBookmarks(const std::string& title, bool stopAfterLoad) {
  using namespace orvani;
  const std::string path = BookmarkFileName();
  std::vector<TBookmarkLine> base;
  ReadBookmarkFile(path, base);
  if (stopAfterLoad)
    StopHere();
  std::vector<TBookmarkLine> ours = base;
  ours.push_back({title, "http://" + title + "/"});
  SaveMergedBookmarks(path, base, ours);
  return 0;
}

int ChangeSettings(const std::string& what, const std::string& value, bool stopAfterLoad) {
  using namespace orvani;
  CreatePrefs(SettingsFileName());
  if (stopAfterLoad)
    StopHere();
  if (what == "zoom")
    Prefs->SetZoom(value);
  else if (what == "languages")
    Prefs->SetLanguages(value);
  Prefs->UpdateFile(); // Quit writes the settings
  DestroyPrefs();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr
        << "usage: drawercopy bookmark|zoom|languages|nothing VALUE [after-load] [in-write]\n";
    return 2;
  }
  const std::string what = argv[1];
  bool stopAfterLoad = false;
  for (int i = 3; i < argc; ++i) {
    const std::string stop = argv[i];
    if (stop == "after-load")
      stopAfterLoad = true;
    else if (stop == "in-write")
      orvani::SetSharedFileReadHook(StopHere);
  }
  try {
    if (what == "bookmark")
      return ChangeBookmarks(argv[2], stopAfterLoad);
    return ChangeSettings(what, argv[2], stopAfterLoad);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}
