// The search window: one search bar (engine label, terms field, "X", "Search") per valid engine
// of SearchEngines, stacked in list order. A bar's search hands the finished URL to OnSearchStart
// (search/searchurl.h), which the main window sets to its SearchStartEvent. The window is rebuilt,
// not edited, when the engine list changes (RedoSearchWindow).
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "search/websearchunit.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvani {

class TGeneralPrefs;

class TSearchBar : public QWidget {
public:
  TSearchBar(const TSearchBarInfo& info, QWidget* parent = nullptr);

  // "Search": the field's text, encoded for the search bar, in the bar's template, handed to
  // OnSearchStart when that is set.
  void SearchClick();
  // "X": empties the field.
  void ClearClick();

  const std::string& UrlTemplate() const { return urlTemplate_; }
  std::size_t EngineIndex() const { return engineIndex_; }
  QLabel* Label() const { return label_; }
  QLineEdit* SearchField() const { return field_; }

private:
  std::string urlTemplate_;
  std::size_t engineIndex_;
  QLabel* label_ = nullptr;
  QLineEdit* field_ = nullptr;
};

class TWebSearchWindow : public QWidget {
public:
  // Fills SearchEngines from the engine list of the settings (InitSearchEngines) and builds one
  // bar per valid engine. Title "Search Engines", window identifier "WEBS". Not shown.
  explicit TWebSearchWindow(const TGeneralPrefs& prefs, QWidget* parent = nullptr);

  const std::vector<TSearchBar*>& Bars() const { return bars_; }

private:
  std::vector<TSearchBar*> bars_;
};

// The one search window; null before CreateWebSearchWindow and after DestroyWebSearchWindow.
extern TWebSearchWindow* WebSearchWindow;

// Program start: creates the search window from the settings (Prefs must exist), which fills
// SearchEngines. Replaces a window that exists already.
void CreateWebSearchWindow();
// Frees the search window (closing it when open) and creates a new one from the settings, which
// rebuilds SearchEngines. The new window is not opened. Called after the engine editor saved.
void RedoSearchWindow();
// Program end: frees the search window.
void DestroyWebSearchWindow();

} // namespace orvani
