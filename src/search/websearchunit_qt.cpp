// The search window and its search bars.
#include "search/websearchunit_qt.h"

#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "search/searchurl.h"
#include "settings/prefsunit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace orvani {

TWebSearchWindow* WebSearchWindow = nullptr;

// The bar keeps its own copy of the template and index, because info belongs to a list that lives
// only while the window is being built.
TSearchBar::TSearchBar(const TSearchBarInfo& info, QWidget* parent)
    : QWidget(parent), urlTemplate_(info.UrlTemplate), engineIndex_(info.Index) {
  setObjectName(QStringLiteral("SearchBar%1").arg(info.Index));

  label_ = new QLabel(SystemToQString(info.Label), this);
  label_->setObjectName(QStringLiteral("SearchLabel"));
  // Engine names are the user's text: never taken for markup.
  label_->setTextFormat(Qt::PlainText);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("SearchField"));

  auto* clearButton = new QPushButton(QStringLiteral("X"), this);
  clearButton->setObjectName(QStringLiteral("ClearButton"));
  SetFixedWidthOfText(clearButton, clearButton->text());
  auto* searchButton = new QPushButton(QStringLiteral("Search"), this);
  searchButton->setObjectName(QStringLiteral("SearchButton"));
  SetFixedWidthOfText(searchButton, searchButton->text());
  // Return in the field must not press a button of the bar.
  clearButton->setAutoDefault(false);
  searchButton->setAutoDefault(false);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(label_);
  // The other widgets have no stretch of their own, so the field takes up the spare width.
  layout->addWidget(field_, 2000);
  layout->addWidget(clearButton);
  layout->addWidget(searchButton);

  connect(clearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(searchButton, &QPushButton::clicked, this, [this] { SearchClick(); });
}

void TSearchBar::SearchClick() {
  // The encoder works on bytes, so the text is converted from Qt's form before it is handed on.
  StartBarSearch(urlTemplate_, QStringToSystem(field_->text()));
}

void TSearchBar::ClearClick() {
  field_->clear();
}

TWebSearchWindow::TWebSearchWindow(const TGeneralPrefs& prefs, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("WebSearchWindow"));
  setWindowTitle(QStringLiteral("Search Engines"));
  SetWindowId(this, "WEBS");

  auto* layout = new QVBoxLayout(this);
  // The call also replaces SearchEngines, so merely constructing a window changes the list the
  // rest of the program uses.
  for (const TSearchBarInfo& info : InitSearchEngines(prefs)) {
    // The window is the Qt parent and frees the bars; bars_ only points to them.
    auto* bar = new TSearchBar(info, this);
    layout->addWidget(bar);
    bars_.push_back(bar);
  }
}

void CreateWebSearchWindow() {
  if (Prefs == nullptr)
    throw std::logic_error("the search window needs the settings");
  // The new window is complete before the old one is freed, so WebSearchWindow keeps pointing to
  // the old one if construction throws.
  auto* window = new TWebSearchWindow(*Prefs);
  DestroyWebSearchWindow();
  WebSearchWindow = window;
}

void RedoSearchWindow() {
  // There is nothing to close before the first window exists; the calls below work in that case
  // too and simply create one.
  if (WebSearchWindow != nullptr)
    WebSearchWindow->close();
  DestroyWebSearchWindow();
  CreateWebSearchWindow();
}

void DestroyWebSearchWindow() {
  delete WebSearchWindow;
  // Reset so that a second call deletes null, which does nothing, and RedoSearchWindow doesn't
  // close a freed window.
  WebSearchWindow = nullptr;
}

} // namespace orvani
