// Clipboard unit 0 on the desktop clipboard.
#include "platform/qt/clipboard_qt.h"

#include "platform/ftxtcodec.h"
#include "platform/os/codepage.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <iostream>
#include <memory>

namespace orvani {

namespace {

// The desktop clipboard when the calling thread may use it, else null.
QClipboard* DesktopClipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    // A programming error of the caller; the caller sees a clipboard that cannot be opened.
    std::cout << "Clipboard unit 0 used outside the GUI thread" << std::endl;
    return nullptr;
  }
  return QGuiApplication::clipboard();
}

} // namespace

std::optional<std::string> TDesktopClipboardUnit::ReadStream() {
  QClipboard* clipboard = DesktopClipboard();
  if (clipboard == nullptr)
    return std::nullopt;
  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
  if (data == nullptr)
    return std::string();
  const QString ownType = QString::fromLatin1(kFtxtMimeType);
  if (data->hasFormat(ownType)) {
    const QByteArray stream = data->data(ownType);
    return std::string(stream.constData(), static_cast<std::size_t>(stream.size()));
  }
  if (data->hasText()) {
    // Another program's text: the text as our own code page holds it, in an FTXT stream. A text
    // too long for one is no text we can take.
    return EncodeFtxt(Utf8ToSystem(data->text().toStdString()));
  }
  return std::string();
}

bool TDesktopClipboardUnit::WriteStream(const std::string& stream) {
  QClipboard* clipboard = DesktopClipboard();
  if (clipboard == nullptr)
    return false;
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(kFtxtMimeType),
                QByteArray(stream.data(), static_cast<qsizetype>(stream.size())));
  data->setText(QString::fromStdString(SystemToUtf8(DecodeFtxt(stream))));
  clipboard->setMimeData(data.release(), QClipboard::Clipboard); // the clipboard owns it
  return true;
}

void InstallDesktopClipboard() {
  SetClipboardUnit(0, std::make_shared<TDesktopClipboardUnit>());
}

void RemoveDesktopClipboard() {
  SetClipboardUnit(0, nullptr);
}

} // namespace orvani
