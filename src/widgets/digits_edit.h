#pragma once

// Edits for numbers typed by the user.

#include <QLineEdit>

namespace fiscora {

// An edit that takes only the digits 0 to 9 and asks for the numeric on-screen
// keyboard.
class TDigitsEdit : public QLineEdit {
  Q_OBJECT
 public:
  TDigitsEdit(const char* name, QWidget* parent);
};

// The register-id field "ID кассы:" of the ticket and reports pages; a register
// shown on the registers page fills it.
class TRegisterIdEdit : public TDigitsEdit {
  Q_OBJECT
 public:
  TRegisterIdEdit(const char* name, QWidget* parent);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();
};

}  // namespace fiscora
