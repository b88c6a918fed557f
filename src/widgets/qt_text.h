#pragma once

// Texts between the Qt-free rules (UTF-8 std::string) and the controls (QString).

#include <QString>
#include <string>

namespace fiscora {

// A UTF-8 text for a control.
inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A control's text as UTF-8 for the rules and the wire.
inline std::string S(const QString& text) {
  return text.toStdString();
}

}  // namespace fiscora
