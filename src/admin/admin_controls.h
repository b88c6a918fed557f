#pragma once

// Controls the registers and cashiers pages build alike: icon-only buttons,
// captioned fields, the button row under a list, the selected row of a list.

#include <QString>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QGroupBox;
class QIcon;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace fiscora {
class TSearchList;
}

namespace fiscora::admin_controls {

// A button of the row under a list: an icon on the accent colour, no text.
QPushButton* ListButton(const char* name, const QIcon& icon, QWidget* parent);
// A small icon-only button beside a field.
QToolButton* FieldButton(const char* name, const QIcon& icon, QWidget* parent);
// An icon-only button's short name, which is also its tooltip.
void NameIconButton(QAbstractButton* button, const QString& name);

// A group box of the pages (a white card with its title above it).
QGroupBox* Group(const char* name, QWidget* parent);
// A column of controls filling `box`: the box's own style gives the margins.
QVBoxLayout* Column(QWidget* box);

// A caption over a field, added to `layout`; returns the caption.
QLabel* AddCaptioned(QBoxLayout* layout, const char* caption_name, QWidget* field);
// Sets a caption's text and names its field after it.
void SetCaption(QLabel* caption, QWidget* field, const QString& text);

// A control inside a scroll box that the mouse wheel scrolls past: only once it
// has the focus does the wheel reach it (a combo box would change its choice).
void LetWheelScrollPast(QWidget* control);

// A named edit, and one that is read-only.
QLineEdit* NamedEdit(const char* name, QWidget* parent);
QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent);
// A label that shows a state (a shift, a sum), wrapping its text.
QLabel* StateLabel(const char* name, QWidget* parent);
// A list of four sums: 24-unit rows that take no clicks.
QListWidget* SumsList(const char* name, QWidget* parent);
void FillSums(QListWidget* list, const std::vector<std::string>& rows);

// Sets a field's text showing its beginning: a long name, address or factory
// number is read from its first character.
void SetField(QLineEdit* edit, const std::string& text);
// Makes `edit` at least as wide as its text needs to be shown whole (a read-only
// number that must never be cut short).
void FitToText(QLineEdit* edit);

// The selected row of a single-selection list, or null; a row the search hides
// is never taken for the selected one.
QListWidgetItem* SelectedRow(const QListWidget* list);
// No row selected, none current.
void ClearRowSelection(QListWidget* list);
// Clears the selection when the search hides the selected row, so that an action
// never acts on a row the user cannot see.
void DropHiddenSelection(QListWidget* list);
// Clears the search of `search` when it hides `row`, so the row shows.
void RevealRow(TSearchList* search, const QListWidgetItem* row);

}  // namespace fiscora::admin_controls
