#pragma once

// Controls the registers and cashiers pages build alike: icon-only buttons,
// captioned fields, the button row under a list, the selected row of a list.

#include <QString>

class QAbstractButton;
class QBoxLayout;
class QIcon;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QWidget;

namespace fiscora::admin_controls {

// A button of the row under a list: an icon on the accent colour, no text.
QPushButton* ListButton(const char* name, const QIcon& icon, QWidget* parent);
// A small icon-only button beside a field.
QToolButton* FieldButton(const char* name, const QIcon& icon, QWidget* parent);
// An icon-only button's short name, which is also its tooltip.
void NameIconButton(QAbstractButton* button, const QString& name);

// A caption over a field, added to `layout`; returns the caption.
QLabel* AddCaptioned(QBoxLayout* layout, const char* caption_name, QWidget* field);
// Sets a caption's text and names its field after it.
void SetCaption(QLabel* caption, QWidget* field, const QString& text);

// The selected row of a single-selection list, or null.
QListWidgetItem* SelectedRow(const QListWidget* list);
// No row selected, none current.
void ClearRowSelection(QListWidget* list);

}  // namespace fiscora::admin_controls
