#pragma once

// A label that shows a value: a total, a sum, the state of a shift, the last
// scanned code. A screen reader names a label by its accessible name and never
// reads on to its text, so the name carries the caption together with the
// value ("Итого: 400.99"), in the applied language, and follows every change of
// either.

#include <QLabel>
#include <QString>

namespace fiscora {

class TValueLabel : public QLabel {
  Q_OBJECT
 public:
  // Where the caption stands: beside the label (the label shows the value
  // alone), or in the label's own text ("Смена № 5"), which then is the whole
  // name while it is not empty.
  enum class TCaptionPlace { Beside, InText };

  explicit TValueLabel(QWidget* parent = nullptr, TCaptionPlace place = TCaptionPlace::Beside);

  // The caption's source text, looked up in the applied language pack now and on
  // every language change.
  void SetCaption(const char* source);
  // Shows `value` and names the label after the caption and the value.
  void SetValue(const QString& value);
  void ClearValue() { SetValue(QString()); }

  // The accessible name of a value under `caption`: "Итого: 400.99"; the caption
  // alone while there is no value. A caption without its own colon gets ": ".
  static QString NameFor(const QString& caption, const QString& value);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Rename();

  TCaptionPlace place_;
  const char* caption_ = nullptr;
};

}  // namespace fiscora
