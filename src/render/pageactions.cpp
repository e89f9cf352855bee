/*
 * Tries a table of plain key presses first, then a switch for history, reload, scrolling and typed
 * text, so each request leads to at most one call on the tab.
 */
#include "render/pageactions.h"

#include <map>

namespace orvani::render {

void ApplyPageAction(TBrowserTab& tab, const TPageRequest& request) {
  static const std::map<TPageAction, const char*> keys = {
      {TPageAction::KeyUp, "ArrowUp"},       {TPageAction::KeyDown, "ArrowDown"},
      {TPageAction::KeyRight, "ArrowRight"}, {TPageAction::KeyLeft, "ArrowLeft"},
      {TPageAction::Return, "Enter"},        {TPageAction::Backspace, "Backspace"},
      {TPageAction::Home, "Home"},           {TPageAction::End, "End"},
  };
  if (auto key = keys.find(request.Action); key != keys.end()) {
    tab.PressKey(key->second);
    return;
  }
  switch (request.Action) {
  case TPageAction::Back:
    tab.Back();
    break;
  case TPageAction::Forward:
    tab.Forward();
    break;
  case TPageAction::Reload:
    tab.Reload();
    break;
  case TPageAction::PageUp:
    // A negative distance scrolls up: a ViewHeight of 600 moves the tab by -600.
    tab.ScrollBy(-request.ViewHeight);
    break;
  case TPageAction::PageDown:
    tab.ScrollBy(request.ViewHeight);
    break;
  case TPageAction::Text:
    tab.TypeText(request.Text);
    break;
  // None and Reget end here and leave the tab as it is.
  default:
    break;
  }
}

} // namespace orvani::render
