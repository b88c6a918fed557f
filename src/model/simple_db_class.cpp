/*
 * Implements TSimpleDBClass's JSON methods by passing *this to the json helpers; derived classes
 * get their own versions through JsonMethods.
 */
#include "model/simple_db_class.h"

namespace fiscora {

std::string TSimpleDBClass::AsJSON(bool Ident, bool UniversalTime) const {
  return json::ToText(*this, Ident, UniversalTime);
}

Json TSimpleDBClass::AsJSONObject() const {
  return json::ToJson(*this);
}

void TSimpleDBClass::AssignFromJSON(std::string_view text) {
  json::AssignFromText(*this, text);
}

void TSimpleDBClass::AssignFromJSON(const Json& value) {
  json::AssignFromJson(*this, value);
}

}  // namespace fiscora
