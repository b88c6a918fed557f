#include "widgets/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

namespace fiscora::ui {

namespace {

const char* const kExpanderHeaderProperty = "fiscoraExpanderHeader";

// A combo box named by its caption, its chosen item being its value. Its
// children are those of Qt's own: the list of items and, when it can be typed
// into, its edit.
class TAccessibleComboBox : public QAccessibleWidget {
 public:
  explicit TAccessibleComboBox(QComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}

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
