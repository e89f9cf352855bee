/*
 * Translates between the stream interface of the clipboard units and Qt's clipboard data. Once
 * installed on unit 0, it is reached through GetTextFromClip and PutTextToClip. It holds no state
 * of its own, so each call works on the clipboard as it is at that moment.
 */
#include "platform/clipboardunit_qt.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

#include "platform/ftxtcodec.h"
#include "platform/widgets_qt.h"

namespace orvani {

std::optional<std::string> TDesktopClipboardUnit::ReadStream() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    return std::nullopt;
  }
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr) {
    return std::string();
  }
  if (data->hasFormat(kFtxtMimeType)) {
    const QByteArray stream = data->data(kFtxtMimeType);
    return std::string(stream.constData(), static_cast<size_t>(stream.size()));
  }
  if (data->hasText()) {
    // Text that EncodeFtxt cannot take reads as an empty clipboard, not as one that failed to
    // open.
    return EncodeFtxt(QStringToSystem(data->text())).value_or(std::string());
  }
  return std::string();
}

bool TDesktopClipboardUnit::WriteStream(const std::string& stream) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    return false;
  }
  auto* data = new QMimeData;
  data->setData(kFtxtMimeType, QByteArray(stream.data(), static_cast<qsizetype>(stream.size())));
  data->setText(SystemToQString(DecodeFtxt(stream)));
  clipboard->setMimeData(data); // the clipboard takes the data over
  return true;
}

void InstallDesktopClipboard() {
  SetClipboardUnit(0, std::make_shared<TDesktopClipboardUnit>());
}

} // namespace orvani
