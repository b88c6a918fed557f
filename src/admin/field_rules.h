#pragma once

// What the administration pages say when a field holds what cannot be sent: the
// request is not made, and the message says what was not done and names the
// field by its caption as the page shows it, in the words the ticket page uses
// for its own fields. Plain C++, no Qt.

#include <string>
#include <string_view>

namespace fiscora {

// What was not done (the first line of a refusal).
inline constexpr const char* kRequestNotSentText = "Запрос не отправлен.";
inline constexpr const char* kKKMNotSavedText = "Касса не сохранена.";

// Why (the second line; "%s" is the field's name).
inline constexpr const char* kWholeNumberReasonText =
    "В поле \"%s\" должно быть целое число от 0 до 4294967295.";
inline constexpr const char* kNumberReasonText = "В поле \"%s\" должно быть число.";

// A field's name: its caption ("ID кассы:") in the applied language, without the
// closing colon.
std::string FieldName(std::string_view caption);

// A register id or token the service cannot take (above 4294967295).
std::string WholeNumberRefusal(std::string_view not_done, std::string_view caption);
// An amount that is not a number ("1.2.3", ".").
std::string NumberRefusal(std::string_view not_done, std::string_view caption);

}  // namespace fiscora
