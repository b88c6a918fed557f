#include "admin/field_rules.h"

#include "api/readings.h"
#include "lang/translate.h"

namespace fiscora {

std::string FieldName(std::string_view caption) {
  std::string name = TranslateText(caption);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string WholeNumberRefusal(std::string_view caption) {
  return FormatText(TranslateText(kWholeNumberRefusedText), {FieldName(caption)});
}

std::string AmountRefusal(std::string_view caption) {
  return FormatText(TranslateText(kAmountRefusedText), {FieldName(caption)});
}

}  // namespace fiscora
