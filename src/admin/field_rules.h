#pragma once

// What the administration pages say when a field holds what cannot be sent: the
// request is not made, and the message names the field by its caption as the
// page shows it. Plain C++, no Qt.

#include <string>
#include <string_view>

namespace fiscora {

inline constexpr const char* kWholeNumberRefusedText =
    "Не отправлено: в поле «%s» должно быть целое число от 0 до 4294967295.";
inline constexpr const char* kAmountRefusedText =
    "Не отправлено: в поле «%s» должна быть сумма цифрами с точкой, например 150.50.";

// A field's name: its caption ("ID кассы:") in the applied language, without the
// closing colon.
std::string FieldName(std::string_view caption);

// A register id or token the service cannot take (above 4294967295).
std::string WholeNumberRefusal(std::string_view caption);
// An amount that is not a number ("1.2.3", ".").
std::string AmountRefusal(std::string_view caption);

}  // namespace fiscora
