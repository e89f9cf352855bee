// TAboutWin: the About window (logo, version, credits with clickable addresses, and which server is
// in use with the versions it reported), and the program logo that it loads at start and that the
// main window's status bar draws too.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>

class QPainter;
class QPushButton;

namespace orvani {

class TDrawArea;

// A centred, underlined address that runs OnClick with itself when clicked with the left button.
class TAddressLabel : public QLabel {
public:
  TAddressLabel(const std::string& address, QWidget* parent);
  const std::string& Address() const { return address_; }
  std::function<void(const std::string& address)> OnClick;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::string address_;
  bool pressed_ = false;
};

class TAboutWin : public QWidget {
public:
  // Builds the window, hidden: title "About Orvani"; rows from the logo down to "Close", the
  // three server rows hidden while their texts are empty.
  explicit TAboutWin(QWidget* parent = nullptr);

  // Loads an address in the main window (its GotoUrl); a clicked address calls it and then
  // closes the window. Set by the main window; empty: the window only closes.
  std::function<void(const std::string& url)> OnGotoUrl;

  // Rows 12 to 14: each is set to the text and shown exactly when the text is not empty.
  void SetServerText(const std::string& text);
  void SetServerVersionText(const std::string& text);
  void SetOrvaniVersionText(const std::string& text);

  // The main menu's "Orvani...": the server rows from the session variables (OwnServer,
  // OrvaniBaseURL, WRPVers, OrvaniServerVers), then the window is shown.
  void AboutOrvani();

  QLabel* ServerTextLabel() const { return serverText_; }
  QLabel* ServerVersionLabel() const { return serverVersion_; }
  QLabel* OrvaniVersionLabel() const { return orvaniVersion_; }

private:
  void AddressClick(const std::string& address);

  QLabel* serverText_ = nullptr;
  QLabel* serverVersion_ = nullptr;
  QLabel* orvaniVersion_ = nullptr;
};

// The one About window, created at start; null before.
extern TAboutWin* AboutWin;

// Main menu "Orvani...": AboutWin->AboutOrvani() when the window exists.
void AboutOrvani();

// Program start, before any window opens: writes the embedded logo to a free temporary file
// ("T:tmp0", else the next free number) and loads it. A logo that cannot be written or loaded
// leaves the logo areas empty.
void LoadLogo();
// Program end, before the temporary drawer is removed: releases the logo and deletes its file.
void DestroyLogo();
// Draws the logo at the rectangle's top-left corner, at most its size; nothing while no logo is
// loaded. Used by the About window and the main window's status bar.
void DrawLogo(QPainter& painter, const QRect& rect);
// The logo's temporary file ("T:tmp0", ...) and whether a picture is loaded.
std::string LogoFileName();
bool LogoLoaded();

} // namespace orvani
