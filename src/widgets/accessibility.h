#pragma once

// What a screen reader is told beyond Qt's own accessible interfaces:
//
// - a combo box is named by its caption (its accessible name) and gives its
//   chosen item as its value; on Linux Qt names it after the chosen item, so
//   "Тип операции:" would never be heard;
// - an expander's header is a button that is announced as expandable, expanded
//   or collapsed, not as a check box;
// - the program's windows are windows (Qt makes a plain widget a filler), and a
//   plain frame holding controls is a group (Qt makes it a frame, which a screen
//   reader takes for a window of its own, never active, and keeps silent about).
//
// Every window of the program installs them before it builds its controls.

class QAbstractButton;

namespace fiscora::ui {

// Installs the program's accessible interfaces; later calls do nothing.
void InstallAccessibleInterfaces();

// Marks `header` as the header of an expander: announced as an expandable
// button, expanded while it is checked. Call before the button is shown.
void MarkExpanderHeader(QAbstractButton* header);
// Tells a screen reader that the expander of `header` opened or closed.
void AnnounceExpanderChange(QAbstractButton* header);

}  // namespace fiscora::ui
