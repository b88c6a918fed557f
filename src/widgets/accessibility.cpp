#include "widgets/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <algorithm>

namespace fiscora::ui {

namespace {

const char* const kExpanderHeaderProperty = "fiscoraExpanderHeader";

// A combo box named by its caption, its chosen item being its value, which is
// also its text (what a screen reader reads as the shown value when the list
// of items tells no selection). Its children are those of Qt's own: the list of
// items and, when it can be typed into, its edit.
class TAccessibleComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TAccessibleComboBox(QComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface && !Combo()->isEditable())
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  using QAccessibleWidget::text;

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value)
      return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText();
    if (t == QAccessible::Accelerator)
      return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return Combo()->currentText();  // no caption given: the choice, as Qt says it
    return QAccessibleWidget::text(t);
  }

  int childCount() const override { return Combo()->isEditable() ? 2 : 1; }

  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1 && Combo()->isEditable())
      return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == Combo()->view()) return 0;
    if (Combo()->isEditable() && child->object() == Combo()->lineEdit()) return 1;
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (!Combo()->isEditable()) return nullptr;
    const QPoint local = Combo()->lineEdit()->mapFromGlobal(QPoint(x, y));
    return Combo()->lineEdit()->rect().contains(local) ? child(1) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    // An editable combo box takes the focus for its edit.
    return Combo()->isEditable() ? child(1) : nullptr;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    const bool open = Combo()->view() != nullptr && Combo()->view()->isVisible();
    s.expanded = open;
    s.collapsed = !open;
    s.editable = Combo()->isEditable();
    return s;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      if (Combo()->view()->isVisible())
        Combo()->hidePopup();
      else
        Combo()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  // QAccessibleTextInterface: the chosen item's text, read only.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString shown = Combo()->currentText();
    start = std::clamp(start, 0, int(shown.size()));
    end = end < 0 ? int(shown.size()) : std::clamp(end, start, int(shown.size()));
    return shown.mid(start, end - start);
  }
  int characterCount() const override { return int(Combo()->currentText().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// The header of an expander: a button that opens and closes what is under it,
// announced as expandable and as expanded or collapsed rather than as a check
// box that is checked.
class TAccessibleExpanderHeader : public QAccessibleWidget {
 public:
  explicit TAccessibleExpanderHeader(QAbstractButton* header)
      : QAccessibleWidget(header, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Header()->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = false;
    s.checked = false;
    s.expandable = true;
    s.expanded = Header()->isChecked();
    s.collapsed = !Header()->isChecked();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names{pressAction()};
    if (Header()->isEnabled()) names << QAccessibleWidget::actionNames();
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction() || action == toggleAction()) {
      if (Header()->isEnabled()) Header()->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  QAbstractButton* Header() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QMetaObject* kind = object->metaObject();
  // The program's own windows are windows to a screen reader, which speaks only
  // for the window that is active (Qt calls a plain widget a filler).
  if (widget->isWindow() && qobject_cast<QDialog*>(object) == nullptr &&
      QByteArray(kind->className()).startsWith("fiscora::"))
    return new QAccessibleWidget(widget, QAccessible::Window);
  // A plain frame that holds controls (a card, a window's bar) is a group: Qt
  // calls it a frame, which a screen reader takes for a window of its own and
  // then, that window never being active, says nothing of its controls.
  if (kind == &QFrame::staticMetaObject && !widget->isWindow())
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  if (auto* combo = qobject_cast<QComboBox*>(object)) return new TAccessibleComboBox(combo);
  if (auto* button = qobject_cast<QAbstractButton*>(object);
      button != nullptr && button->property(kExpanderHeaderProperty).toBool())
    return new TAccessibleExpanderHeader(button);
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeInterface);
    return true;
  }();
  (void)installed;
}

void MarkExpanderHeader(QAbstractButton* header) {
  header->setProperty(kExpanderHeaderProperty, true);
}

void AnnounceExpanderChange(QAbstractButton* header) {
  QAccessible::State changed;
  changed.expanded = true;
  changed.collapsed = true;
  QAccessibleStateChangeEvent event(header, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace fiscora::ui
