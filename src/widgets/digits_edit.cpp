/*
 * TDigitsEdit lets a validator take only ASCII digits and asks for a numeric keyboard.
 * TRegisterIdEdit sets its caption and placeholder in RetranslateUi, which runs at construction
 * and again on each language change.
 */
#include "widgets/digits_edit.h"

#include <QEvent>
#include <QRegularExpressionValidator>

#include "widgets/ui_text.h"

namespace fiscora {

TDigitsEdit::TDigitsEdit(const char* name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(QString::fromLatin1(name));
  // The pattern must match the whole input, so pasted text with any other character is refused.
  // The empty text also matches, so the field can be cleared.
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  setInputMethodHints(Qt::ImhDigitsOnly);
}

TRegisterIdEdit::TRegisterIdEdit(const char* name, QWidget* parent) : TDigitsEdit(name, parent) {
  RetranslateUi();
}

void TRegisterIdEdit::changeEvent(QEvent* event) {
  TDigitsEdit::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void TRegisterIdEdit::RetranslateUi() {
  setAccessibleName(UiText("ID кассы:"));
  setPlaceholderText(accessibleName());
}

}  // namespace fiscora
