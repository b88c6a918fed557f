/*
 * Builds the two-line refusals for fields that cannot be sent: a translated line saying what was
 * not done, then a translated reason with the field's cleaned caption in place of "%s".
 */
#include "admin/field_rules.h"

#include "api/readings.h"
#include "lang/translate.h"

namespace fiscora {

namespace {

std::string Refusal(std::string_view not_done, std::string_view reason, std::string_view caption) {
  // The two lines are joined by CRLF.
  return TranslateText(not_done) + "\r\n" + FormatText(TranslateText(reason), {FieldName(caption)});
}

}  // namespace

std::string FieldName(std::string_view caption) {
  std::string name = TranslateText(caption);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string WholeNumberRefusal(std::string_view not_done, std::string_view caption) {
  return Refusal(not_done, kWholeNumberReasonText, caption);
}

std::string NumberRefusal(std::string_view not_done, std::string_view caption) {
  return Refusal(not_done, kNumberReasonText, caption);
}

}  // namespace fiscora
