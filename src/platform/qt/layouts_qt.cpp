/*
 * Widgets and layouts are created here directly under the parent or group passed in, which then
 * deletes them, so the returned pointers serve only for further setup. The column and row makers
 * build on the frameless layout helpers, and callers reach that layout through the new widget.
 */
#include "platform/qt/layouts_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/widgets_qt.h"

namespace orvani {

QVBoxLayout* FramelessColumn(QWidget* group) {
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  return column;
}

QHBoxLayout* FramelessRow(QWidget* group) {
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  return row;
}

QGridLayout* FramelessGrid(QWidget* group) {
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(0, 0, 0, 0);
  return grid;
}

QWidget* NewColumn(QWidget* parent) {
  auto* column = new QWidget(parent);
  FramelessColumn(column);
  return column;
}

QWidget* NewRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  FramelessRow(row);
  return row;
}

QPushButton* NewButton(const char* label, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(LiteralLabel(label), parent);
  button->setObjectName(QString::fromLatin1(objectName));
  // Inside a QDialog a push button starts out auto-default, so this has to be switched off
  // explicitly.
  button->setAutoDefault(false);
  return button;
}

QLineEdit* NewField(const char* objectName, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(objectName));
  return field;
}

// The grid should already sit on a widget, since that widget becomes the label's parent.
void AddLabelledRow(QGridLayout* grid, int row, const QString& label, QWidget* field) {
  grid->addWidget(new QLabel(label, grid->parentWidget()), row, 0);
  grid->addWidget(field, row, 1);
}

} // namespace orvani
