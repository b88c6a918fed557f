#include "admin/admin_controls.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace fiscora::admin_controls {

QPushButton* ListButton(const char* name, const QIcon& icon, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(icon);
  button->setIconSize(QSize(28, 28));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QToolButton* FieldButton(const char* name, const QIcon& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("iconOnly", true);
  button->setIcon(icon);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(36, 36);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

void NameIconButton(QAbstractButton* button, const QString& name) {
  button->setToolTip(name);
  button->setAccessibleName(name);
}

QLabel* AddCaptioned(QBoxLayout* layout, const char* caption_name, QWidget* field) {
  auto* caption = new QLabel(field->parentWidget());
  caption->setObjectName(QString::fromLatin1(caption_name));
  caption->setProperty("caption", true);
  caption->setBuddy(field);
  caption->setWordWrap(true);
  layout->addWidget(caption);
  layout->addWidget(field);
  return caption;
}

void SetCaption(QLabel* caption, QWidget* field, const QString& text) {
  caption->setText(text);
  field->setAccessibleName(text);
}

QListWidgetItem* SelectedRow(const QListWidget* list) {
  QListWidgetItem* item = list->currentItem();
  return item != nullptr && item->isSelected() ? item : nullptr;
}

void ClearRowSelection(QListWidget* list) {
  list->clearSelection();
  list->setCurrentItem(nullptr);
}

}  // namespace fiscora::admin_controls
