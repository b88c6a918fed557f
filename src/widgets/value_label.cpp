/*
 * Keeps a label's accessible name in step with its caption, its value and the language.
 * SetCaption, SetValue and every language change recompute the name through Rename.
 */
#include "widgets/value_label.h"

#include <QEvent>

#include "widgets/ui_text.h"

namespace fiscora {

TValueLabel::TValueLabel(QWidget* parent, TCaptionPlace place) : QLabel(parent), place_(place) {}

void TValueLabel::SetCaption(const char* source) {
  caption_ = source;
  Rename();
}

void TValueLabel::SetValue(const QString& value) {
  setText(value);
  Rename();
}

QString TValueLabel::NameFor(const QString& caption, const QString& value) {
  if (value.isEmpty()) return caption;
  if (caption.isEmpty()) return value;
  // A caption already ending in a colon gets only a space: "Итого:" and "Итого" both give "Итого:
  // 400.99" with the value "400.99".
  return caption + (caption.endsWith(u':') ? QStringLiteral(" ") : QStringLiteral(": ")) + value;
}

void TValueLabel::Rename() {
  const QString caption = caption_ != nullptr ? UiText(caption_) : QString();
  setAccessibleName(place_ == TCaptionPlace::InText ? (text().isEmpty() ? caption : text())
                                                    : NameFor(caption, text()));
}

void TValueLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) Rename();
}

}  // namespace fiscora
