// The toolkit's own settings and their window.
#include "platform/qt/toolkitsettings_qt.h"

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"
#include "platform/os/requesters.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace orvani {

// The two fields are applied independently: an empty one leaves the current style or font alone,
// and a font is still applied when the style name is unknown.
void ApplyToolkitSettings(const TToolkitSettings& settings) {
  if (!settings.Style.empty()) {
    // The factory returns null for a name it does not know; otherwise QApplication takes ownership
    // of the new style.
    if (QStyle* style = QStyleFactory::create(QString::fromStdString(settings.Style)))
      QApplication::setStyle(style);
  }
  if (!settings.Font.empty()) {
    QFont font;
    if (font.fromString(QString::fromStdString(settings.Font)))
      QApplication::setFont(font);
  }
}

void OpenToolkitSettingsWindow(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("ToolkitSettingsWin");
  dialog.setWindowTitle(QObject::tr("Toolkit settings"));

  auto* styleChoice = new QComboBox(&dialog);
  styleChoice->setObjectName("StyleChoice");
  styleChoice->addItems(QStyleFactory::keys());
  styleChoice->setCurrentText(QApplication::style()->name());
  // The running style's name may differ from the factory key in case only, as "fusion" does from
  // "Fusion". The exact match above then selects nothing, and this loop finds the entry.
  for (int i = 0; i < styleChoice->count(); ++i)
    if (styleChoice->itemText(i).compare(QApplication::style()->name(), Qt::CaseInsensitive) == 0)
      styleChoice->setCurrentIndex(i);

  auto* fontChoice = new QFontComboBox(&dialog);
  fontChoice->setObjectName("FontChoice");
  fontChoice->setCurrentFont(QApplication::font());
  auto* sizeChoice = new QSpinBox(&dialog);
  sizeChoice->setObjectName("FontSize");
  sizeChoice->setRange(6, 48);
  // pointSize() is -1 for a font whose size was set in pixels; the box then starts at 6, the low
  // end of its range.
  sizeChoice->setValue(qMax(6, QApplication::font().pointSize()));

  auto* form = new QFormLayout;
  form->addRow(QObject::tr("Style"), styleChoice);
  form->addRow(QObject::tr("Font"), fontChoice);
  form->addRow(QObject::tr("Size"), sizeChoice);

  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* save = buttons->addButton(QObject::tr("&Save"), QDialogButtonBox::AcceptRole);
  QPushButton* use = buttons->addButton(QObject::tr("&Use"), QDialogButtonBox::ApplyRole);
  buttons->addButton(QObject::tr("&Cancel"), QDialogButtonBox::RejectRole);
  save->setObjectName("SaveButton");
  use->setObjectName("UseButton");

  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // Capturing by reference works because exec() below runs the handlers while these locals still
  // exist.
  auto chosen = [&] {
    QFont font = fontChoice->currentFont();
    font.setPointSize(sizeChoice->value());
    return TToolkitSettings{styleChoice->currentText().toStdString(),
                            font.toString().toStdString()};
  };
  // The choice is read once and applied before it is written, so a failed write still leaves it in
  // force for this run.
  QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
    const TToolkitSettings settings = chosen();
    ApplyToolkitSettings(settings);
    // Accepting first hides the dialog, so a message about a failed write does not appear on top
    // of it.
    dialog.accept();
    try {
      // An exception must not leave this handler, since it is called from Qt's event loop; it ends
      // as a message instead.
      SaveToolkitSettings(ToolkitSettingsPath(), settings);
    } catch (const std::exception& e) {
      ShowMessage(std::string("Toolkit settings not saved: ") + e.what());
    }
  });
  QObject::connect(use, &QPushButton::clicked, &dialog, [&] {
    ApplyToolkitSettings(chosen());
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.exec();
}

} // namespace orvani
