#pragma once

// What a screen reader is given: the accessible interfaces of the widgets, read
// as an assistive technology reads them, not what the widgets were set to.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <QtTest/QTest>

namespace fiscora::testing {

// The interface of `widget`; null when it has none.
inline QAccessibleInterface* Accessible(const QObject* widget) {
  return QAccessible::queryAccessibleInterface(const_cast<QObject*>(widget));
}

// The name a screen reader announces for `widget`.
inline QString AccessibleName(const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

inline QString AccessibleDescription(const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Description) : QString();
}

// The value of a control (a combo box's chosen item).
inline QString AccessibleValue(const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Value) : QString();
}

inline QAccessible::Role AccessibleRole(const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(widget);
  return accessible != nullptr ? accessible->role() : QAccessible::NoRole;
}

inline QAccessible::State AccessibleState(const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(widget);
  return accessible != nullptr ? accessible->state() : QAccessible::State();
}

// The whole text of a widget's text interface (a document, a label's text);
// empty when it has none.
inline QString AccessibleText(const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(widget);
  QAccessibleTextInterface* text = accessible != nullptr ? accessible->textInterface() : nullptr;
  return text != nullptr ? text->text(0, text->characterCount()) : QString();
}

// Whether `widget` is among the children a screen reader finds under `root`.
inline bool ReachableFrom(const QObject* root, const QObject* widget) {
  QAccessibleInterface* accessible = Accessible(root);
  if (accessible == nullptr) return false;
  if (accessible->object() == widget) return true;
  for (int i = 0; i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    if (child != nullptr && child->object() != nullptr && child->object() != root &&
        ReachableFrom(child->object(), widget))
      return true;
  }
  return false;
}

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

// The combo boxes under `root` whose accessible name is not their caption but
// their chosen item, with that name.
inline QStringList CombosNamedByTheirChoice(const QWidget* root) {
  QStringList wrong;
  for (QComboBox* combo : root->findChildren<QComboBox*>()) {
    if (combo->count() == 0) continue;
    if (AccessibleName(combo) == combo->currentText())
      wrong << combo->objectName() + QStringLiteral(": ") + AccessibleName(combo);
  }
  return wrong;
}

// Walks the keyboard focus with Tab from `start`, `steps` times, and gives
// each widget that takes the focus on the way.
inline QList<QWidget*> TabWalk(QWidget* start, int steps) {
  QList<QWidget*> walk;
  start->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < steps; ++i) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) break;
    QTest::keyClick(focused, Qt::Key_Tab);
    walk << QApplication::focusWidget();
  }
  return walk;
}

}  // namespace fiscora::testing
