/*
 * A collapsible section: a checkable tool button stacked above a content widget. The button's
 * checked state is the only record of being open. Its toggled signal updates the arrow, shows or
 * hides the content, tells the screen reader and emits ExpandedChanged. SetExpanded goes through
 * setChecked, so code and clicks take the same path, and setting the current state emits nothing.
 */
#include "widgets/expander.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/accessibility.h"

namespace fiscora {

TExpander::TExpander(const char* name, QWidget* parent) : QWidget(parent) {
  ui::InstallAccessibleInterfaces();
  setObjectName(QString::fromLatin1(name));
  // Without this attribute, the style sheet's background and border rules paint nothing on a plain
  // QWidget subclass.
  setAttribute(Qt::WA_StyledBackground);
  header_ = new QToolButton(this);
  header_->setObjectName(QStringLiteral("ExpanderHeader"));
  header_->setCheckable(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setArrowType(Qt::RightArrow);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header_->setCursor(Qt::PointingHandCursor);
  ui::MarkExpanderHeader(header_);  // announced as expandable, not as a check box
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("ExpanderContent"));
  content_->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  layout->addWidget(content_);

  connect(header_, &QToolButton::toggled, this, [this](bool expanded) {
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
    ui::AnnounceExpanderChange(header_);
    emit ExpandedChanged(expanded);
  });
}

void TExpander::SetText(const QString& text) {
  header_->setText(text);
  header_->setAccessibleName(text);
}

QString TExpander::Text() const {
  return header_->text();
}

bool TExpander::IsExpanded() const {
  return header_->isChecked();
}

void TExpander::SetExpanded(bool expanded) {
  header_->setChecked(expanded);
}

}  // namespace fiscora
