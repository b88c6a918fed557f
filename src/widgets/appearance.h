#pragma once

// The look of the configurator: fonts, colours, the one style sheet and the
// pictures drawn for buttons and rows.

#include <QColor>
#include <QIcon>
#include <QString>

class QApplication;

namespace fiscora::ui {

inline const QColor kAccent{0x1f, 0x6f, 0xd1};      // header, buttons
inline const QColor kAccentDark{0x17, 0x58, 0xa8};  // pressed buttons
inline const QColor kBackground{0xf1, 0xf4, 0xf8};  // page background
inline const QColor kText{0x1d, 0x27, 0x33};

// Loads Roboto, sets the application font and the style sheet.
void ApplyAppearance(QApplication& app);
QString StyleSheet();

// The image list: 0 the circular flag, 1 the copy picture.
QIcon FlagIcon();
QIcon CopyIcon();
// The two looks of the header button.
QIcon MenuIcon();
QIcon BackIcon();

}  // namespace fiscora::ui
