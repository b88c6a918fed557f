#pragma once

// TSimpleDBClass, the base of the cash register class, and JsonMethods, a mixin
// that gives a mapped class AsJSON / AsJSONObject / AssignFromJSON acting on the
// most derived class. A class derived from TSimpleDBClass uses it like this:
//
//   class TKKMObject : public json::JsonMethods<TKKMObject, TSimpleDBClass> {
//     using json_base = TSimpleDBClass;  // ... then FISCORA_JSON_MEMBERS(TKKMObject, ...)
//
// Any other class takes the mixin without a base (`public json::JsonMethods<TExtendedResponse>`);
// a class derived from such a class names it as the base of its own mixin
// (`json::JsonMethods<TExtendedTicketResponse, TExtendedResponse>`) and declares
// `using json_base = TExtendedResponse;`. With TSimpleDBClass as the base the four
// methods are virtual, so they act on the most derived class through a base pointer.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/json_mapping.h"
#include "model/json_types.h"

namespace fiscora {

class TSimpleDBClass {
 public:
  // Identifier under which the service keeps the record; 0 until it is stored.
  int32_t id = 0;

  TSimpleDBClass() = default;
  TSimpleDBClass(const TSimpleDBClass&) = default;
  TSimpleDBClass& operator=(const TSimpleDBClass&) = default;
  TSimpleDBClass(TSimpleDBClass&&) = default;
  TSimpleDBClass& operator=(TSimpleDBClass&&) = default;
  virtual ~TSimpleDBClass() = default;

  // The object's JSON text: indented when `Ident`, date-times in UTC when
  // `UniversalTime`.
  virtual std::string AsJSON(bool Ident = false, bool UniversalTime = false) const;
  virtual Json AsJSONObject() const;
  // Parses the text (SyntaxError) and reads the members present (ConversionError).
  virtual void AssignFromJSON(std::string_view text);
  virtual void AssignFromJSON(const Json& value);
  void AssignFromJSON(const char* text) { AssignFromJSON(std::string_view(text)); }
  void AssignFromJSON(const std::string& text) { AssignFromJSON(std::string_view(text)); }

  FISCORA_JSON_MEMBERS(TSimpleDBClass, FJ_FIELD(id))
};

namespace json {

struct NoJsonBase {};

// CRTP mixin: the four JSON methods acting on `Derived`. Base's constructors are
// inherited; when Base declares the methods virtual, these override them.
template <class Derived, class Base = NoJsonBase>
class JsonMethods : public Base {
 public:
  using Base::Base;
  JsonMethods() = default;

  // These override Base's methods when Base declares them virtual, and cannot say
  // so: with the default Base there is nothing to override.
  // NOLINTBEGIN(modernize-use-override)
  std::string AsJSON(bool Ident = false, bool UniversalTime = false) const {
    return ToText(self(), Ident, UniversalTime);
  }
  Json AsJSONObject() const { return ToJson(self()); }
  void AssignFromJSON(std::string_view text) { AssignFromText(self(), text); }
  void AssignFromJSON(const Json& value) { AssignFromJson(self(), value); }
  // Helps overload resolution for string literals and std::string.
  void AssignFromJSON(const char* text) { AssignFromText(self(), std::string_view(text)); }
  void AssignFromJSON(const std::string& text) { AssignFromText(self(), std::string_view(text)); }
  // NOLINTEND(modernize-use-override)

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace json
}  // namespace fiscora
