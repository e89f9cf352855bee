// Small building blocks for the windows' layouts: groups laid out without a frame of their own,
// buttons that never become the window's default, named text fields and labelled grid rows.
#pragma once

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

namespace orvani {

// A column or row layout on group with no margins, so nested groups line up with their parent.
QVBoxLayout* FramelessColumn(QWidget* group);
QHBoxLayout* FramelessRow(QWidget* group);
QGridLayout* FramelessGrid(QWidget* group);

// A new child group of parent, already holding a frameless column or row layout.
QWidget* NewColumn(QWidget* parent);
QWidget* NewRow(QWidget* parent);

// A push button with a literal label (no shortcut underscores) and an object name; it never takes
// Return as the window's default button, so Return stays with the field that has the focus.
QPushButton* NewButton(const char* label, const char* objectName, QWidget* parent);

// An empty line edit with an object name.
QLineEdit* NewField(const char* objectName, QWidget* parent);

// Puts label and field side by side into row of grid.
void AddLabelledRow(QGridLayout* grid, int row, const QString& label, QWidget* field);

} // namespace orvani
