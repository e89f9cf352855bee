// TPageInput: what the user does on the page picture, turned into requests to the rendering
// server. A press and release become a click request with picture coordinates, pointer moves show
// the picture position or the link under the pointer and start a link lookup once the pointer
// rests, keys and typed text become action fields of form requests, and the Edit menu exchanges
// text between the server's browser and the clipboard.
//
// The unit is toolkit-free. The main window derives from it, hands it the page view's events, the
// send-text bar's buttons and the menu items, and supplies the hooks below besides those of the
// page cycle's view (TPageLoadView); requests themselves are built by the page cycle's owner
// (browser/pageloads.h), reached through LoadPage and StartClickRequest. The handlers live in
// pageinput.cpp (pointer and link lookups), pagekeys.cpp (keys and text) and pageclipboard.cpp
// (clipboard exchange). All of it runs in the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browser/poslinks.h"
#include "platform/os/inputevents.h"
#include "protocol/geometry.h"
#include "protocol/pageloadview.h"

namespace orvani {

// Tags of the Edit menu items that CopyTextEvent serves.
inline constexpr int kCopyTextTag = 1;        // "Copy Text": the text selected in the server's page
inline constexpr int kServerClipboardTag = 0; // "Get Server Clipboard"

// Press and release further apart than this in either direction make a drag.
inline constexpr int32_t kClickTolerance = 5;
// Longer texts from the long-text window are sent only after the user confirms.
inline constexpr std::size_t kLongTextLimit = 2000;
// Clipboard texts up to this length are previewed whole in the paste question.
inline constexpr std::size_t kPastePreviewLength = 20;

// The release position a click request sends: the press position itself when the release lies
// within kClickTolerance of it in both directions (a click), else the release position (a drag).
TPoint ClickReleasePos(TPoint press, TPoint release);

// The "Fn" value of a cursor key (raw codes 76 to 79) with or without Shift: "^" and "v", with
// Shift "Pu" and "Pd"; ">" and "<" either way. Page Up and Page Down give "Pu" and "Pd" too.
// Nothing for every other raw code.
std::optional<std::string> CursorKeyAction(uint16_t rawKey, bool shift);

// A picture position as the status line shows it: "120,340".
std::string PositionText(TPoint point);

// The question put before a long text is sent, for a text of byteCount bytes.
std::string LongTextQuestion(std::size_t byteCount);

// The question put before clipboard text is sent to the page: the text whole when it is shorter
// than 21 bytes, else its first 20 bytes and "...".
std::string PasteQuestion(const std::string& clip);

// The server's clipboard text for a clipboard answer, fetched with the blocking GetFile and
// OrvaniServerToken. A transport failure leaves what was received before it; the failure is
// written as one line to standard output.
std::string FetchServerText(const std::string& url);

class TPageInput : public TPageLoadView {
public:
  TPageInput() = default;
  // Takes back the link lookup's receiver when this window set it.
  virtual ~TPageInput();
  TPageInput(const TPageInput&) = delete;
  TPageInput& operator=(const TPageInput&) = delete;

  // --- State of the page input (window fields) ---
  bool LeftDown = false;  // left button pressed inside the page view and not yet released
  TPoint DownPos;         // picture position of that press
  TPoint PointerPos;      // last pointer position over the page, picture pixels
  bool RightDown = false; // right button held over the page view
  // Link areas of the current page, in the order the server reported them; the page load
  // empties them with every new page.
  TPosLinks PosLinks;
  // The server answers link lookups by position (its version is 0.3 or later).
  bool PosLookupAvailable = false;
  std::string LinkUnderPointer; // absolute URL of the link last reported under the pointer

  // --- Handlers of the page view; x and y count from the view's top-left corner ---
  // A press is recorded also while a request runs.
  void MouseDown(TMouseButton button, int32_t x, int32_t y);
  // Does nothing while a request runs or while no page with a URL is shown.
  void MouseUp(TMouseButton button, int32_t x, int32_t y);
  void MouseMove(int32_t x, int32_t y);
  // Key presses on the page never reach other components: always true (handled).
  bool KeyDown(const TKeyInfo& key);
  // The pointer has rested for MoveTimer's interval on a point no known area covers.
  void MoveTimerEvent();
  // The link of the first known area that contains point; empty when none does.
  std::string IsKnownLink(TPoint point) const;
  // The link lookup's result (the receiver of OnGotPosition).
  void GotPositionLink(const std::string& link, const TRect& rect);
  // Makes link absolute against the current page URL and keeps it as LinkUnderPointer, with the
  // page menu's "Download link" and "Copy link" enabled exactly when it is not empty. Does nothing
  // while no page with a URL is shown.
  void SetDownloadLink(const std::string& link);

  // --- Send-text bar, long-text window, Edit menu ---
  void SendText(); // sends the send-text field as typed text and empties the field
  void SendReturn();
  void SendBackspace();
  void MoreTextClick();
  // The long-text window's send handler, with that window's text.
  void LongTextEvent(const std::string& text);
  // tag: kCopyTextTag or kServerClipboardTag, the tag of the menu item that fired.
  void CopyTextEvent(int tag);
  void PasteTextEvent();

  // --- What the window supplies ---
  // A page request is running.
  virtual bool RequestInProgress() const = 0;
  // The click-map path of the page shown.
  virtual std::string CurrentMapPath() const = 0;
  // The positions of the horizontal (X) and vertical (Y) scrollbars: the picture point shown at
  // the view's top-left corner.
  virtual TPoint ScrollPositions() const = 0;
  // A page form request for the page shown with the action field name=value; false when none
  // was started (the URL check refused the page's URL).
  virtual bool LoadPage(const std::string& name, const std::string& value,
                        const std::string& url) = 0;
  // A click request on the page shown, press and release in picture pixels.
  virtual void StartClickRequest(TPoint press, TPoint release) = 0;
  virtual void SetMoveTimerEnabled(bool enabled) = 0;
  // The send-text field: its text in the system code page, and making it the window's active
  // and default object so that the following keys go into it.
  virtual std::string SendTextFieldText() const = 0;
  virtual void SetSendTextFieldText(const std::string& text) = 0;
  virtual void ActivateSendTextField() = 0;
  // The URL field is the window's active object; replacing its text loads nothing.
  virtual bool UrlFieldActive() const = 0;
  virtual void SetUrlFieldText(const std::string& text) = 0;
  // Enables or disables the page menu's "Download link" and "Copy link" together.
  virtual void SetLinkItemsEnabled(bool enabled) = 0;
  // Shows the long-text window, made on first use, with LongTextEvent as its send handler.
  virtual void ShowTextInputWin() = 0;

  // Makes GotPositionLink the receiver of lookups and looks point up on the page shown
  // (NewPosThread).
  virtual void StartPosLookup(TPoint point);

private:
  // The view point (x, y) as a picture point.
  TPoint PicturePoint(int32_t x, int32_t y) const;

  bool lookupReceiverSet_ = false;
};

} // namespace orvani
