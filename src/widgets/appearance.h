#pragma once

// The look of the configurator: fonts, colours, the one style sheet and the
// pictures drawn for buttons and rows.

#include <QColor>
#include <QIcon>
#include <QString>

class QApplication;

namespace fiscora::ui {

// The accent of the header, the buttons and the busy indicator (#1f6fd1 in the
// style sheet).
inline const QColor kAccent{0x1f, 0x6f, 0xd1};

// Loads Roboto, sets the application font and the style sheet.
void ApplyAppearance(QApplication& app);
QString StyleSheet();

// The image list: 0 the circular flag, 1 the copy picture.
QIcon FlagIcon();
QIcon CopyIcon();
// The two looks of the header button.
QIcon MenuIcon();
QIcon BackIcon();
// Buttons of the list pages: add a row, reload, delete the selected row.
QIcon AddIcon(const QColor& colour = kAccent);
QIcon RefreshIcon(const QColor& colour = kAccent);
QIcon DeleteIcon(const QColor& colour = kAccent);

}  // namespace fiscora::ui
