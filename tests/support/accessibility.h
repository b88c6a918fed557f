#pragma once

// What a screen reader would announce without a name.

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QWidget>

namespace fiscora::testing {

// The object names of the buttons, edits, combo boxes and lists under `root`
// that have no accessible name.
inline QStringList UnnamedControls(const QWidget* root) {
  QStringList unnamed;
  for (QWidget* control : root->findChildren<QWidget*>()) {
    const bool is_control = qobject_cast<QAbstractButton*>(control) != nullptr ||
                            qobject_cast<QLineEdit*>(control) != nullptr ||
                            qobject_cast<QComboBox*>(control) != nullptr ||
                            qobject_cast<QListWidget*>(control) != nullptr;
    if (!is_control) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty())
      unnamed << control->objectName();
  }
  return unnamed;
}

}  // namespace fiscora::testing
