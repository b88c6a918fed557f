#pragma once

// The bars at the top and bottom of the program's secondary windows (the
// document viewer, the barcode scanner) and the round icon buttons on them.

#include <QStyle>

class QFrame;
class QToolButton;
class QWidget;

namespace fiscora::ui {

constexpr int kWindowBarHeight = 50;
constexpr int kBarButtonSize = 48;

// A white bar with rounded corners and a soft black shadow down and to the right.
QFrame* MakeWindowBar(QWidget* parent, const char* name);

// A round, flat icon button of kBarButtonSize for a window bar.
QToolButton* MakeBarButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon);

}  // namespace fiscora::ui
